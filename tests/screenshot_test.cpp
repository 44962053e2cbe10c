#include "image/screenshot.h"

#include "core/block.h"
#include "image/tga.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

class ScreenshotTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    ImageRecord image = {};
    Bytes frame;

    void TearDown() override { block_free_all(); }

    // A frame of blue, green, red bytes, bottom row first, every pixel different.
    void make_frame(uint16_t width, uint16_t height, const std::string& name) {
        frame.resize(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0; i < frame.size(); i++) frame[i] = static_cast<uint8_t>(i * 7 + i / 3);
        image = {};
        strcpy(image.path, dir.at(name).c_str());
        image.width = width;
        image.height = height;
        image.bits_per_pixel = 24;
        image.pixels = frame.data();
    }
};

TEST_F(ScreenshotTest, An800By600FrameGivesTheTgaHeaderAndPixelsAsTheyAre) {
    make_frame(800, 600, "Tavrix.tga");
    ASSERT_EQ(screenshot_write_tga(&image), 0);
    Bytes file = read_file_bytes(image.path);
    ASSERT_EQ(file.size(), 1440018u);
    Bytes header(file.begin(), file.begin() + 18);
    EXPECT_EQ(header, Bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x03, 0x58, 0x02, 24, 0}));
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), file.begin() + 18));
    EXPECT_EQ(block_held_count(), 0);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ScreenshotTest, TheTgaReaderGivesTheFrameBackInTheSameRowOrder) {
    make_frame(5, 3, "shot.tga");
    ASSERT_EQ(screenshot_write_tga(&image), 0);
    TextureRecord record = {};
    strcpy(record.path, image.path);
    ASSERT_EQ(tga_read(&record), 0);
    ASSERT_EQ(record.width, 5);
    ASSERT_EQ(record.height, 3);
    for (size_t i = 0; i < 15; i++) {
        const uint8_t* bgr = &frame[i * 3];
        const uint8_t* rgba = record.pixels + i * 4;
        EXPECT_EQ(Bytes(rgba, rgba + 4), Bytes({bgr[2], bgr[1], bgr[0], 255})) << "pixel " << i;
    }
}

TEST_F(ScreenshotTest, ASecondShotReplacesTheFirst) {
    make_frame(4, 4, "Tavrix.tga");
    ASSERT_EQ(screenshot_write_tga(&image), 0);
    make_frame(2, 1, "Tavrix.tga");
    ASSERT_EQ(screenshot_write_tga(&image), 0);
    EXPECT_EQ(read_file_bytes(image.path).size(), 2u * 3u + 18u);
}

TEST_F(ScreenshotTest, RefusedImagesWriteNothing) {
    make_frame(4, 4, "refused.tga");
    struct Case {
        const char* name;
        ImageRecord image;
        int status;
    } cases[] = {
        {"32 bits per pixel",
         [&] {
             ImageRecord i = image;
             i.bits_per_pixel = 32;
             return i;
         }(),
         STATUS_UNSUPPORTED_IMAGE},
        {"16 bits per pixel",
         [&] {
             ImageRecord i = image;
             i.bits_per_pixel = 16;
             return i;
         }(),
         STATUS_UNSUPPORTED_IMAGE},
        {"no pixels",
         [&] {
             ImageRecord i = image;
             i.pixels = nullptr;
             return i;
         }(),
         STATUS_MISSING_ARGUMENT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screenshot_write_tga(&c.image), c.status) << c.name;
        EXPECT_FALSE(file_exists(image.path)) << c.name;
    }
    EXPECT_EQ(screenshot_write_tga(nullptr), STATUS_MISSING_ARGUMENT);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(block_held_count(), 0);
}

// The key handler does not look at the result, but a file that was not written is not reported
// as written.
TEST_F(ScreenshotTest, AFileThatCannotBeCreatedIsReported) {
    make_frame(2, 2, "no-such-folder/x/Tavrix.tga");
    EXPECT_EQ(screenshot_write_tga(&image), STATUS_CANNOT_CREATE);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Cannot write file");
    EXPECT_EQ(block_held_count(), 0);
}

// 65535 x 65535 x 3 bytes and a header do not fit one block: nothing is written, and the
// pixels are never read.
TEST_F(ScreenshotTest, AFrameTooLargeForOneBlockWritesNothing) {
    make_frame(1, 1, "huge.tga");
    image.width = 65535;
    image.height = 65535;
    EXPECT_EQ(screenshot_write_tga(&image), STATUS_NO_MEMORY);
    EXPECT_FALSE(file_exists(image.path));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Not enough memory");
}
