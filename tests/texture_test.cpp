#include "image/texture.h"

#include "content/writer/jpeg_writer.h"
#include "content/writer/tga_writer.h"
#include "core/block.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

TEST(TextureNormalizeTest, DropsTheDriveAndLowersAsciiCapitals) {
    struct Case {
        const char* given;
        const char* normalised;
    } cases[] = {
        {"C:\\Textures\\Wall.TGA", "\\textures\\wall.tga"},
        {"\\textures\\wall.tga", "\\textures\\wall.tga"},
        {"d:Maps/Sky.JPG", "maps/sky.jpg"},
        {"Logo.TGA", "logo.tga"},
        {"X:", ""},
        {"C", "c"},
        {"", ""},
        {"a\\b:C.TGA", "a\\b:c.tga"},       // a colon elsewhere is no drive
        {"\xC4Q\xE9.TGA", "\xC4q\xE9.tga"}, // bytes above ASCII stay as they are
    };
    for (const Case& c : cases) {
        char path[TEXT_SIZE];
        strcpy(path, c.given);
        texture_normalize_path(path);
        EXPECT_STREQ(path, c.normalised) << c.given;
    }
    texture_normalize_path(nullptr);
}

class TextureTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    ScopedEnv drive{"TAVRIX_DRIVE_C", dir.path().c_str()};
    std::deque<TextureRecord> records; // stable addresses, as in an object's clip array

    void TearDown() override {
        texture_delete_all();
        block_free_all();
    }

    // Writes a small 24-bit TGA at relative (under drive C) of the given size.
    void write_tga(const std::string& relative, int width = 2, int height = 2) {
        dir.write(relative, tga_writer_encode(tga_picture_filled(width, height, 10, 20, 30, 255), {}));
    }
    TextureRecord* make(const char* path) {
        records.emplace_back();
        TextureRecord* record = &records.back();
        *record = {};
        strcpy(record->path, path);
        return record;
    }
};

TEST_F(TextureTest, TheSameImageByAnotherNameBecomesAnAlias) {
    write_tga("textures/wall.tga", 4, 2);
    TextureRecord* first = make("C:\\Textures\\Wall.TGA");
    TextureRecord* second = make("\\textures\\wall.tga");
    ASSERT_EQ(texture_register(first), 0);
    // The loader gave the first path a drive again; the comparison still finds it.
    EXPECT_STREQ(first->path, "C:\\textures\\wall.tga");
    ASSERT_EQ(texture_register(second), 0);
    EXPECT_EQ(second->alias, first);
    EXPECT_EQ(second->pixels, nullptr);
    EXPECT_EQ(second->width, 4);
    EXPECT_EQ(second->height, 2);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(first->alias, nullptr);
    EXPECT_NE(first->pixels, nullptr);
    EXPECT_EQ(block_held_count(), 1); // one image decoded
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(TextureTest, ScrollKindComesFromTheFirstMarkerInTestOrder) {
    struct Case {
        const char* path;
        int32_t scroll;
    } cases[] = {
        {"\\tex\\plain.tga", SCROLL_NONE},           {"\\tex\\water_scup.tga", SCROLL_UP},
        {"\\tex\\lava_SCDN.tga", SCROLL_DOWN},       {"\\tex\\belt_sclt.tga", SCROLL_LEFT},
        {"\\tex\\belt_scrt.tga", SCROLL_RIGHT},      {"\\tex\\both_scdn_scup.tga", SCROLL_UP},
        {"\\tex\\both_sclt_scrt.tga", SCROLL_RIGHT}, {"\\scdn\\folder.tga", SCROLL_DOWN},
    };
    for (const Case& c : cases) {
        std::string relative = c.path + 1;
        for (char& ch : relative) ch = ch == '\\' ? '/' : ch;
        write_tga(relative);
        TextureRecord* record = make(c.path);
        ASSERT_EQ(texture_register(record), 0) << c.path;
        EXPECT_EQ(record->scroll, c.scroll) << c.path;
    }
}

TEST_F(TextureTest, ImageKindComesFromTheNormalisedPath) {
    write_tga("logo.tga.jpg");
    write_tga("SHOUT.TGA");
    dir.write("sky.jpg", jpeg_writer_encode(1, 1, 3, {1, 2, 3}));
    struct Case {
        const char* path;
        int status;
        int32_t kind;
    } cases[] = {
        {"\\logo.tga.jpg", 0, IMAGE_TGA},
        {"\\SHOUT.TGA", 0, IMAGE_TGA},
        {"\\sky.jpg", 0, IMAGE_JPEG},
        {"\\sky.jpeg", STATUS_FAILED, IMAGE_NONE},
        {"\\logo.png", STATUS_FAILED, IMAGE_NONE},
        {"\\noextension", STATUS_FAILED, IMAGE_NONE},
    };
    for (const Case& c : cases) {
        TextureRecord* record = make(c.path);
        EXPECT_EQ(texture_register(record), c.status) << c.path;
        EXPECT_EQ(record->image_kind, c.kind) << c.path;
    }
    EXPECT_TRUE(log.lines.empty()); // refused kinds are refused silently
    EXPECT_EQ(block_held_count(), 3);
}

TEST_F(TextureTest, AFailedReadIsNotLinkedSoTheNextTryReadsAgain) {
    TextureRecord* missing = make("\\tex\\late.tga");
    EXPECT_EQ(texture_register(missing), STATUS_FAILED);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines, std::vector<std::string>({"Error while opening C:\\tex\\late.tga !"}));
    EXPECT_EQ(missing->pixels, nullptr);
    EXPECT_EQ(texture_init(), 0); // the registry is still empty

    write_tga("tex/late.tga");
    TextureRecord* retry = make("\\tex\\late.tga");
    ASSERT_EQ(texture_register(retry), 0);
    EXPECT_EQ(retry->alias, nullptr);
    EXPECT_NE(retry->pixels, nullptr);
}

TEST_F(TextureTest, InitRefusesWhileRecordsAreLinked) {
    write_tga("a.tga");
    TextureRecord* record = make("\\a.tga");
    ASSERT_EQ(texture_register(record), 0);
    EXPECT_EQ(texture_init(), STATUS_FAILED);
    // The records were kept: the same image again is an alias.
    TextureRecord* again = make("\\A.TGA");
    ASSERT_EQ(texture_register(again), 0);
    EXPECT_EQ(again->alias, record);
    texture_delete_all();
    EXPECT_EQ(texture_init(), 0);
}

// Releasing the pixels keeps the list, so that shutdown still finds every texture to delete.
TEST_F(TextureTest, PixelsGoButTheRecordsStayLinkedUntilDeleteAll) {
    write_tga("a.tga", 3, 5);
    write_tga("b.tga", 1, 1);
    TextureRecord* a = make("\\a.tga");
    TextureRecord* b = make("\\b.tga");
    TextureRecord* alias = make("c:\\A.tga");
    ASSERT_EQ(texture_register(a), 0);
    ASSERT_EQ(texture_register(b), 0);
    ASSERT_EQ(texture_register(alias), 0);
    ASSERT_EQ(block_held_count(), 2);

    EXPECT_EQ(texture_free_pixels(), 0);
    EXPECT_EQ(block_held_count(), 0);
    EXPECT_EQ(a->pixels, nullptr);
    EXPECT_EQ(a->width, 3);
    EXPECT_EQ(a->height, 5);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, alias);
    EXPECT_EQ(texture_init(), STATUS_FAILED);
    // Registering the image again after the release finds the record that has its texture.
    TextureRecord* late = make("\\a.tga");
    ASSERT_EQ(texture_register(late), 0);
    EXPECT_EQ(late->alias, a);
    EXPECT_EQ(block_held_count(), 0);

    EXPECT_EQ(texture_delete_all(), 0);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(texture_init(), 0);
}

TEST_F(TextureTest, DeleteAllAlsoReleasesPixelsNeverUploaded) {
    write_tga("a.tga");
    ASSERT_EQ(texture_register(make("\\a.tga")), 0);
    ASSERT_EQ(block_held_count(), 1);
    EXPECT_EQ(texture_delete_all(), 0);
    EXPECT_EQ(block_held_count(), 0);
    EXPECT_EQ(texture_init(), 0);
}

TEST_F(TextureTest, ARecordRegisteredTwiceIsLinkedOnce) {
    write_tga("a.tga");
    write_tga("b.tga");
    TextureRecord* a = make("\\a.tga");
    TextureRecord* b = make("\\b.tga");
    ASSERT_EQ(texture_register(a), 0);
    ASSERT_EQ(texture_register(b), 0);
    uint8_t* pixels = a->pixels;
    EXPECT_EQ(texture_register(a), 0);
    EXPECT_EQ(a->pixels, pixels);
    EXPECT_EQ(a->alias, nullptr);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, nullptr);
}

TEST_F(TextureTest, MissingRecord) {
    EXPECT_EQ(texture_register(nullptr), STATUS_MISSING_ARGUMENT);
    EXPECT_EQ(texture_upload_all(), 0); // empty registry: no OpenGL call is made
    EXPECT_EQ(texture_free_pixels(), 0);
    EXPECT_EQ(texture_delete_all(), 0);
}
