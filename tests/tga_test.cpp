#include "image/tga.h"

#include "content/writer/tga_writer.h"
#include "core/block.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// The 18 header bytes, with the fields the reader looks at.
static Bytes tga_header(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor) {
    Bytes h(18, 0);
    h[2] = type;
    h[12] = static_cast<uint8_t>(width & 0xFF);
    h[13] = static_cast<uint8_t>(width >> 8);
    h[14] = static_cast<uint8_t>(height & 0xFF);
    h[15] = static_cast<uint8_t>(height >> 8);
    h[16] = depth;
    h[17] = descriptor;
    return h;
}

static Bytes join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class TgaTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    TextureRecord record = {};

    void TearDown() override { block_free_all(); }

    // Writes bytes as a file and reads it through the file loader.
    int read(const Bytes& bytes) {
        std::string path = dir.write("image.tga", bytes);
        record = {};
        strcpy(record.path, path.c_str());
        return tga_read(&record);
    }
    Bytes pixels() const {
        return Bytes(record.pixels, record.pixels + static_cast<size_t>(record.width) * record.height * 4);
    }
};

// A picture of w x h whose left half is one colour (runs for the packet writer) and right half
// changes from pixel to pixel (raw packets), with varied alpha. At most 200 colours, so that a
// colour map holds them. Grey pictures keep red, green and blue equal.
static TgaPicture test_picture(int width, int height, bool grey) {
    TgaPicture picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            int k = x < width / 2 ? 17 : (x * 7 + y * 13) % 200;
            uint8_t r = static_cast<uint8_t>(k);
            uint8_t g = grey ? r : static_cast<uint8_t>(255 - k);
            uint8_t b = grey ? r : static_cast<uint8_t>(k * 3);
            picture.rgba.insert(picture.rgba.end(), {r, g, b, static_cast<uint8_t>(40 + k)});
        }
    }
    return picture;
}

// What the reader gives back for a picture written with these options.
static Bytes expected_pixels(const TgaPicture& picture, const TgaWriterOptions& options) {
    Bytes out = picture.rgba;
    for (size_t i = 0; i < out.size(); i += 4) {
        if (options.layout == TGA_WRITER_TRUE_COLOUR && options.depth == 16) {
            for (int c = 0; c < 3; c++) out[i + c] &= 0xF8;
        }
        bool keeps_alpha =
            options.depth == 32 || (options.layout == TGA_WRITER_GREYSCALE && options.depth == 16);
        if (!keeps_alpha) out[i + 3] = 255;
    }
    return out;
}

TEST_F(TgaTest, EveryVariantReadsBackBottomRowFirst) {
    struct Case {
        const char* name;
        TgaWriterLayout layout;
        int depth;
        bool run_length;
        bool top_to_bottom;
        bool cross_rows;
        int width;
        int height;
    } cases[] = {
        {"colour-mapped", TGA_WRITER_COLOUR_MAPPED, 8, false, false, false, 5, 3},
        {"colour-mapped packed", TGA_WRITER_COLOUR_MAPPED, 8, true, false, false, 300, 3},
        {"16-bit", TGA_WRITER_TRUE_COLOUR, 16, false, false, false, 5, 3},
        {"16-bit packed", TGA_WRITER_TRUE_COLOUR, 16, true, true, false, 300, 3},
        {"24-bit", TGA_WRITER_TRUE_COLOUR, 24, false, false, false, 5, 3},
        {"24-bit top to bottom", TGA_WRITER_TRUE_COLOUR, 24, false, true, false, 5, 4},
        {"24-bit packed", TGA_WRITER_TRUE_COLOUR, 24, true, false, false, 300, 3},
        {"24-bit packed across rows", TGA_WRITER_TRUE_COLOUR, 24, true, true, true, 7, 5},
        {"32-bit", TGA_WRITER_TRUE_COLOUR, 32, false, true, false, 5, 3},
        {"32-bit packed", TGA_WRITER_TRUE_COLOUR, 32, true, false, false, 300, 3},
        {"32-bit one row top to bottom", TGA_WRITER_TRUE_COLOUR, 32, false, true, false, 6, 1},
        {"grey", TGA_WRITER_GREYSCALE, 8, false, false, false, 5, 3},
        {"grey packed", TGA_WRITER_GREYSCALE, 8, true, true, false, 300, 3},
        {"grey with alpha", TGA_WRITER_GREYSCALE, 16, false, false, false, 5, 3},
        {"grey with alpha packed", TGA_WRITER_GREYSCALE, 16, true, false, true, 300, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TgaWriterOptions options;
        options.layout = c.layout;
        options.depth = c.depth;
        options.run_length = c.run_length;
        options.top_to_bottom = c.top_to_bottom;
        options.packets_cross_rows = c.cross_rows;
        TgaPicture picture = test_picture(c.width, c.height, c.layout == TGA_WRITER_GREYSCALE);
        Bytes file = tga_writer_encode(picture, options);
        ASSERT_FALSE(file.empty());
        ASSERT_EQ(read(file), 0);
        EXPECT_EQ(record.width, c.width);
        EXPECT_EQ(record.height, c.height);
        EXPECT_EQ(block_size_of(record.pixels), static_cast<uint32_t>(c.width * c.height * 4));
        EXPECT_EQ(pixels(), expected_pixels(picture, options));
        // Only the pixel block stays held: the file's bytes are released.
        EXPECT_EQ(block_held_count(), 1);
        block_free_all();
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(TgaTest, HandWrittenFilesGiveTheDocumentedPixels) {
    Bytes colour_map(768, 0);
    colour_map[15] = 1; // entry 5: blue, green, red = 1, 2, 3
    colour_map[16] = 2;
    colour_map[17] = 3;
    struct Case {
        const char* name;
        Bytes file;
        int width;
        int height;
        Bytes pixels;
    } cases[] = {
        {"a run packet 0x83 of 32-bit values",
         join(tga_header(10, 4, 1, 32, 8), {0x83, 10, 20, 30, 40}),
         4,
         1,
         {30, 20, 10, 40, 30, 20, 10, 40, 30, 20, 10, 40, 30, 20, 10, 40}},
        {"colour-map index 5", join(join(tga_header(1, 1, 1, 8, 0), colour_map), {5}), 1, 1, {3, 2, 1, 255}},
        {"16-bit 0x7FFF and 0x8000",
         join(tga_header(2, 2, 1, 16, 0), {0xFF, 0x7F, 0x00, 0x80}),
         2,
         1,
         {248, 248, 248, 255, 0, 0, 0, 255}},
        {"24-bit, first row in the file is row 0",
         join(tga_header(2, 1, 2, 24, 0), {1, 2, 3, 4, 5, 6}),
         1,
         2,
         {3, 2, 1, 255, 6, 5, 4, 255}},
        {"24-bit with bit 5, rows reversed",
         join(tga_header(2, 1, 2, 24, 0x20), {1, 2, 3, 4, 5, 6}),
         1,
         2,
         {6, 5, 4, 255, 3, 2, 1, 255}},
        {"colour-mapped read as packets for any type but 1",
         join(join(tga_header(9, 3, 1, 8, 0), colour_map), {0x82, 5}),
         3,
         1,
         {3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255}},
        {"a header's ID length does not move true-colour pixels",
         join(
             [] {
                 Bytes h = tga_header(2, 1, 1, 24, 0);
                 h[0] = 4;
                 return h;
             }(),
             {7, 8, 9, 0, 0, 0, 0}),
         1,
         1,
         {9, 8, 7, 255}},
        {"greyscale pixels start after the image ID",
         join(
             [] {
                 Bytes h = tga_header(3, 2, 1, 8, 0);
                 h[0] = 3;
                 return h;
             }(),
             {'i', 'd', '!', 60, 200}),
         2,
         1,
         {60, 60, 60, 255, 200, 200, 200, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(read(c.file), 0);
        EXPECT_EQ(record.width, c.width);
        EXPECT_EQ(record.height, c.height);
        EXPECT_EQ(pixels(), c.pixels);
    }
}

// A file taken for TGA by its name may be no TGA file at all: the refusal says what its header
// gives, once, and keeps no block.
TEST_F(TgaTest, UnknownDepthsAreRefusedWithTheirTypeAndDepthAndNoBlock) {
    struct Case {
        uint8_t type;
        uint8_t depth;
    } cases[] = {{2, 15}, {2, 0}, {10, 64}, {3, 24}, {11, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " depth " << int(c.depth));
        log.clear();
        EXPECT_EQ(read(join(tga_header(c.type, 2, 2, c.depth, 0), Bytes(64, 0))), STATUS_UNSUPPORTED_IMAGE);
        EXPECT_EQ(record.pixels, nullptr);
        EXPECT_EQ(block_held_count(), 0);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(" is not a TGA picture the player reads (image type " +
                                    std::to_string(c.type) + ", " + std::to_string(c.depth) +
                                    " bits a pixel) !"),
                  std::string::npos)
            << log.lines[0];
    }
}

TEST_F(TgaTest, DamagedFilesAreRefusedAndNothingStaysHeld) {
    Bytes map(768, 0);
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"empty file", {}, "is too short for a TGA header"},
        {"17 header bytes", Bytes(17, 0), "is too short for a TGA header"},
        {"width 0", join(tga_header(2, 0, 4, 24, 0), Bytes(30, 0)),
         "has no pixels (its width or height is 0)"},
        {"height 0 with bit 5", join(tga_header(2, 4, 0, 24, 0x20), Bytes(30, 0)),
         "has no pixels (its width or height is 0)"},
        {"colour-mapped file of 785 bytes", join(tga_header(1, 1, 1, 8, 0), Bytes(767, 0)),
         "ends before its colour map ends"},
        {"colour-mapped indexes short by one", join(join(tga_header(1, 2, 2, 8, 0), map), {1, 2, 3}),
         "ends before its last pixel"},
        {"24-bit pixels short by one byte", join(tga_header(2, 2, 1, 24, 0), Bytes(5, 0)),
         "ends before its last pixel"},
        {"packed file with no packets", tga_header(10, 2, 2, 24, 0), "ends before its last pixel"},
        {"run packet without its value", join(tga_header(10, 2, 2, 32, 0), {0x81, 1, 2, 3, 0x00, 1, 2}),
         "ends before its last pixel"},
        {"raw packet short of values", join(tga_header(10, 4, 1, 24, 0), {0x03, 1, 2, 3, 4, 5, 6, 7, 8}),
         "ends before its last pixel"},
        {"packets stop before the last pixel",
         join(tga_header(10, 300, 1, 24, 0), {0xFF, 1, 2, 3, 0xFF, 1, 2, 3}), "ends before its last pixel"},
        {"run past the last pixel", join(tga_header(10, 2, 2, 24, 0), {0x84, 1, 2, 3, 0, 0, 0, 0}),
         "has a packet that runs past its last pixel"},
        {"raw packet past the last pixel", join(tga_header(10, 2, 1, 16, 0), {0x02, 1, 2, 3, 4, 5, 6}),
         "has a packet that runs past its last pixel"},
        {"colour-mapped packets past the last pixel",
         join(join(tga_header(9, 2, 1, 8, 0), map), {0x82, 7, 0}),
         "has a packet that runs past its last pixel"},
        {"grey image ID longer than the file",
         join(
             [] {
                 Bytes h = tga_header(3, 1, 1, 8, 0);
                 h[0] = 200;
                 return h;
             }(),
             {1}),
         "ends before its pixels start"},
        // At the picture size limit: the length is checked before a block is asked for.
        {"8192 x 8192 promised by a short file", join(tga_header(10, 8192, 8192, 32, 0), Bytes(100, 0)),
         "ends before its last pixel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(read(c.file), STATUS_FAILED);
        EXPECT_EQ(record.pixels, nullptr);
        EXPECT_EQ(record.width, 0);
        EXPECT_EQ(record.height, 0);
        EXPECT_EQ(block_held_count(), 0);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], std::string("Error : ") + record.path + " " + c.reason + " !");
    }
}

TEST_F(TgaTest, MissingFileAndMissingRecord) {
    strcpy(record.path, "\\tavrix-nowhere\\wall.tga");
    EXPECT_EQ(tga_read(&record), STATUS_NOT_FOUND);
    EXPECT_STREQ(record.path, "C:\\tavrix-nowhere\\wall.tga");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error while opening C:\\tavrix-nowhere\\wall.tga !");
    EXPECT_EQ(tga_read(nullptr), STATUS_MISSING_ARGUMENT);
    EXPECT_EQ(tga_decode(nullptr, nullptr, 0), STATUS_MISSING_ARGUMENT);
    EXPECT_EQ(block_held_count(), 0);
}
