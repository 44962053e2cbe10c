#include "image/texture.h"

#include "content/writer/ilbm_writer.h"
#include "content/writer/jpeg_writer.h"
#include "content/writer/png_writer.h"
#include "content/writer/tga_writer.h"
#include "core/block.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// The drive stays: a picture found on drive Z is read from drive Z, not from C.
TEST(TextureNormalizeTest, KeepsTheDriveAndLowersAsciiCapitals) {
    struct Case {
        const char* given;
        const char* normalised;
    } cases[] = {
        {"C:\\Textures\\Wall.TGA", "C:\\textures\\wall.tga"},
        {"\\textures\\wall.tga", "\\textures\\wall.tga"},
        {"d:Maps/Sky.JPG", "D:maps/sky.jpg"},
        {"Z:\\Dev\\Images\\DiffMap.tga", "Z:\\dev\\images\\diffmap.tga"},
        {"Logo.TGA", "logo.tga"},
        {"X:", "X:"},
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
    std::deque<TextureRecord> records; // stable addresses, as in an object's texture array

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

// The registry compares names as the archive does (storage/path.h's path_key): slashes and
// backslashes are one separator, so one picture named both ways is decoded once.
TEST_F(TextureTest, NamesThatDifferOnlyInTheirSeparatorsAreOneImage) {
    write_tga("textures/sea/wave.tga");
    TextureRecord* first = make("\\textures\\sea\\wave.tga");
    TextureRecord* second = make("/Textures/Sea/Wave.TGA");
    ASSERT_EQ(texture_register(first), 0);
    ASSERT_EQ(texture_register(second), 0);
    EXPECT_EQ(second->alias, first);
    EXPECT_EQ(second->pixels, nullptr);
    EXPECT_EQ(block_held_count(), 1);
}

// A picture on drive Z is read from drive Z's folder, and a picture of the same name on drive C
// is another picture.
TEST_F(TextureTest, APictureOnAnotherDriveIsReadFromThatDrive) {
    TempDir z;
    ScopedEnv drive_z("TAVRIX_DRIVE_Z", z.path().c_str());
    z.write("Dev/Images/DiffMap.tga", tga_writer_encode(tga_picture_filled(3, 1, 10, 20, 30, 255), {}));
    write_tga("dev/images/diffmap.tga", 5, 1);
    TextureRecord* on_z = make("Z:\\Dev\\Images\\DiffMap.tga");
    TextureRecord* on_c = make("C:\\Dev\\Images\\DiffMap.tga");
    ASSERT_EQ(texture_register(on_z), 0) << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_STREQ(on_z->path, "Z:\\dev\\images\\diffmap.tga");
    EXPECT_EQ(on_z->width, 3);
    ASSERT_EQ(texture_register(on_c), 0);
    EXPECT_EQ(on_c->alias, nullptr);
    EXPECT_EQ(on_c->width, 5);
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

// Small files of every kind the registry reads, each one pixel of (10, 20, 30) but the PBM's.
static Bytes texture_png(void) {
    PngImage image;
    image.width = 1;
    image.height = 1;
    image.samples = {10, 20, 30};
    return png_writer_encode(image);
}

static Bytes texture_bmp(void) {
    Bytes bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                 0,   0,   0,  1, 0, 0, 0, 1, 0, 0, 0,  1, 0, 24, 0};
    bmp.resize(54, 0);
    bmp.insert(bmp.end(), {30, 20, 10, 0}); // blue, green, red, row padding
    return bmp;
}

// One pixel of colour 0 of a two-colour table, coded with 2-bit LZW codes: clear, 0, end.
static Bytes texture_gif(void) {
    return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 10,   20,   30, 0,  0,
            0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 0x01, 0,  ';'};
}

static Bytes texture_psd(void) {
    Bytes psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0, 3};
    psd.resize(psd.size() + 12 + 2, 0); // empty colour data, resources, layers; raw pixels
    psd.insert(psd.end(), {10, 20, 30});
    return psd;
}

static Bytes texture_ilbm(bool pbm) {
    IlbmPicture picture;
    picture.width = 1;
    picture.height = 1;
    picture.planes = pbm ? 8 : 1;
    picture.pbm = pbm;
    picture.values = {1};
    picture.cmap = {0, 0, 0, 10, 20, 30};
    return ilbm_writer_encode(picture);
}

static Bytes texture_tga(void) {
    return tga_writer_encode(tga_picture_filled(1, 1, 10, 20, 30, 255), {});
}

// The kind comes from the first bytes wherever they say one; TGA, which has no signature, and
// JPEG by name only for bytes that say nothing.
TEST_F(TextureTest, ImageKindComesFromTheBytesThenTheName) {
    Bytes jpeg = jpeg_writer_encode(1, 1, 3, {10, 20, 30});
    struct Case {
        const char* file; // under drive C
        Bytes bytes;
        int status;
        int32_t kind;
    } cases[] = {
        {"logo.tga.jpg", texture_tga(), 0, IMAGE_TGA},
        {"SHOUT.TGA", texture_tga(), 0, IMAGE_TGA},
        {"sky.jpg", jpeg, 0, IMAGE_JPEG},
        {"sky.jpeg", jpeg, 0, IMAGE_JPEG},
        {"wall.tga", texture_png(), 0, IMAGE_PNG}, // a .tga that is really a PNG
        {"photo.jpg", texture_png(), 0, IMAGE_PNG},
        {"wood.png", texture_png(), 0, IMAGE_PNG},
        {"noextension", texture_bmp(), 0, IMAGE_BMP},
        {"white.bmp", texture_bmp(), 0, IMAGE_BMP},
        {"anim.gif", texture_gif(), 0, IMAGE_GIF},
        {"layers.psd", texture_psd(), 0, IMAGE_PSD},
        {"amiga.iff", texture_ilbm(false), 0, IMAGE_ILBM},
        {"amiga.lbm", texture_ilbm(true), 0, IMAGE_PBM},
        {"tga.tga.iff", texture_ilbm(false), 0, IMAGE_ILBM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dir.write(c.file, c.bytes);
        TextureRecord* record = make(("\\" + std::string(c.file)).c_str());
        EXPECT_EQ(texture_register(record), c.status);
        EXPECT_EQ(record->image_kind, c.kind);
        ASSERT_NE(record->pixels, nullptr);
        EXPECT_EQ(Bytes(record->pixels, record->pixels + 4), (Bytes{10, 20, 30, 255}));
    }
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(block_held_count(), static_cast<int32_t>(std::size(cases)));
}

// Bytes of no kind are read by name: a .jpg holding a TGA goes to the JPEG reader (which refuses
// it), and under a name of no kind at all the file is refused without a line of the registry's
// own, its kind set to IMAGE_UNKNOWN so that the caller can say what it was.
TEST_F(TextureTest, BytesOfNoKindFallBackOnTheName) {
    dir.write("picture.jpg", texture_tga());
    dir.write("picture.png", texture_tga());
    TextureRecord* jpeg = make("\\picture.jpg");
    EXPECT_EQ(texture_register(jpeg), STATUS_FAILED);
    EXPECT_EQ(jpeg->image_kind, IMAGE_JPEG);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Error while decompressing JPEG image with C:\\picture.jpg !"}));
    log.clear();
    TextureRecord* unknown = make("\\picture.png");
    EXPECT_EQ(texture_register(unknown), STATUS_FAILED);
    EXPECT_EQ(unknown->image_kind, IMAGE_UNKNOWN);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(block_held_count(), 0);
    EXPECT_EQ(texture_init(), 0); // nothing was linked
}

// Every name is loaded now, since the bytes decide: a file found nowhere is the loader's
// report, whatever its name, and only that: one failure, one line.
TEST_F(TextureTest, AMissingFileOfAnyNameIsReportedByTheLoader) {
    struct Case {
        const char* path;
        std::vector<std::string> lines;
    } cases[] = {
        {"\\logo.png", {"Error while opening C:\\logo.png !"}},
        {"\\noextension", {"Error while opening C:\\noextension !"}},
        {"\\wall.tga", {"Error while opening C:\\wall.tga !"}},
        {"\\sky.jpg", {"Error while opening C:\\sky.jpg !"}},
    };
    for (const Case& c : cases) {
        log.clear();
        TextureRecord* record = make(c.path);
        EXPECT_EQ(texture_register(record), STATUS_FAILED) << c.path;
        EXPECT_EQ(record->image_kind, IMAGE_NONE) << c.path;
        EXPECT_EQ(log.lines, c.lines) << c.path;
    }
    EXPECT_EQ(texture_init(), 0);
}

// Each reader's own line, and no more; nothing linked and no block held.
TEST_F(TextureTest, ADamagedFileOfEachKindIsRefusedAndHoldsNothing) {
    Bytes tga = texture_tga();
    Bytes png = texture_png();
    Bytes bmp = texture_bmp();
    Bytes gif = texture_gif();
    Bytes ilbm = texture_ilbm(false);
    Bytes pbm = texture_ilbm(true);
    pbm[20 + 8] = 4; // BMHD planes
    Bytes psd = texture_psd();
    psd[25] = 4; // CMYK
    struct Case {
        const char* file;
        Bytes bytes;
        const char* line;
    } cases[] = {
        {"cut.tga", Bytes(tga.begin(), tga.begin() + 12),
         "Error : C:\\cut.tga is too short for a TGA header !"},
        {"cut.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'},
         "Error while decompressing JPEG image with C:\\cut.jpg !"},
        {"cut.png", Bytes(png.begin(), png.begin() + 40),
         "Error : C:\\cut.png cannot be decoded as PNG (IDA) !"},
        {"cut.bmp", Bytes(bmp.begin(), bmp.begin() + 20),
         "Error : C:\\cut.bmp cannot be decoded as BMP (bad BMP) !"},
        {"cut.gif", Bytes(gif.begin(), gif.begin() + 10),
         "Error : C:\\cut.gif cannot be decoded as GIF (unknown code) !"},
        {"cmyk.psd", psd, "Error : C:\\cmyk.psd cannot be decoded as PSD (wrong color format) !"},
        {"cut.iff", Bytes(ilbm.begin(), ilbm.end() - 2),
         "Error : C:\\cut.iff is damaged (its BODY chunk runs past the end of the file) !"},
        {"planes.lbm", pbm,
         "Error : C:\\planes.lbm has a PBM bitplane count of 4, which the player does not read !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        log.clear();
        dir.write(c.file, c.bytes);
        TextureRecord* record = make(("\\" + std::string(c.file)).c_str());
        EXPECT_EQ(texture_register(record), STATUS_FAILED);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], c.line);
        EXPECT_EQ(record->pixels, nullptr);
        EXPECT_EQ(block_held_count(), 0);
    }
    EXPECT_EQ(texture_init(), 0);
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
    EXPECT_EQ(texture_upload_all(nullptr), STATUS_MISSING_ARGUMENT);
    EXPECT_EQ(texture_free_pixels(), 0);
    EXPECT_EQ(texture_delete_all(), 0);
}

// What a renderer was told: the pictures it made textures of and the ones it let go.
namespace {
struct RendererLog {
    std::vector<int32_t> made;
    std::vector<int32_t> gone;
};
RendererLog renderer_log;
int renderer_upload(int32_t picture, int32_t, int32_t, const uint8_t* pixels) {
    renderer_log.made.push_back(picture);
    return pixels != nullptr ? 0 : -1;
}
void renderer_remove(int32_t picture) {
    renderer_log.gone.push_back(picture);
}
} // namespace

class TexturePictureTest : public TextureTest {
  protected:
    void SetUp() override {
        renderer_log = RendererLog{};
        texture_set_remove(renderer_remove);
        for (const char* name : {"a.tga", "b.tga", "c.tga"}) write_tga(name);
    }
    void TearDown() override {
        TextureTest::TearDown();
        texture_set_remove(nullptr);
    }
};

TEST_F(TexturePictureTest, PicturesAreNumberedFromOneAndAliasesShareTheirs) {
    TextureRecord* a = make("\\a.tga");
    TextureRecord* b = make("\\b.tga");
    TextureRecord* again = make("C:\\A.TGA");
    for (TextureRecord* record : {a, b, again}) ASSERT_EQ(texture_register(record), 0);
    EXPECT_EQ(a->picture, 0); // not handed out yet
    ASSERT_EQ(texture_upload_all(renderer_upload), 0);
    EXPECT_EQ(renderer_log.made, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(a->picture, 1);
    EXPECT_EQ(b->picture, 2);
    EXPECT_EQ(again->picture, 1);
    // Registered after the upload, an alias takes the number at once; nothing new is made.
    TextureRecord* late = make("\\b.tga");
    ASSERT_EQ(texture_register(late), 0);
    EXPECT_EQ(late->picture, 2);
    ASSERT_EQ(texture_upload_all(renderer_upload), 0);
    EXPECT_EQ(renderer_log.made.size(), 2u);
    texture_delete_all();
    EXPECT_EQ(renderer_log.gone, (std::vector<int32_t>{1, 2}));
}

// Two scenes show one picture; releasing the scene that read it first must leave the other's
// record showing it, with its texture, and the last one to go lets the texture go.
TEST_F(TexturePictureTest, AReleasedRecordHandsItsPictureToAnAliasAndTheLastLetsItGo) {
    TextureRecord* owner = make("\\a.tga");
    TextureRecord* first_alias = make("\\A.tga");
    TextureRecord* second_alias = make("C:\\a.tga");
    for (TextureRecord* record : {owner, first_alias, second_alias}) ASSERT_EQ(texture_register(record), 0);
    ASSERT_EQ(texture_upload_all(renderer_upload), 0);
    const uint8_t* pixels = owner->pixels;

    texture_release(owner);
    EXPECT_FALSE(texture_is_registered(owner));
    EXPECT_EQ(owner->picture, 0);
    EXPECT_TRUE(renderer_log.gone.empty());
    EXPECT_EQ(first_alias->alias, nullptr); // the heir holds the picture now
    EXPECT_EQ(first_alias->pixels, pixels);
    EXPECT_EQ(first_alias->picture, 1);
    EXPECT_EQ(second_alias->alias, first_alias);

    texture_release(second_alias);
    EXPECT_TRUE(renderer_log.gone.empty());
    texture_release(first_alias);
    EXPECT_EQ(renderer_log.gone, (std::vector<int32_t>{1}));
    EXPECT_EQ(block_held_count(), 0); // the pixels went with the last record
    texture_release(first_alias);      // not linked any more: nothing
    texture_release(nullptr);
    EXPECT_EQ(renderer_log.gone.size(), 1u);
    EXPECT_EQ(texture_init(), 0);
}

TEST_F(TexturePictureTest, AFreedNumberIsTakenByTheNextPicture) {
    TextureRecord* a = make("\\a.tga");
    TextureRecord* b = make("\\b.tga");
    for (TextureRecord* record : {a, b}) ASSERT_EQ(texture_register(record), 0);
    ASSERT_EQ(texture_upload_all(renderer_upload), 0);
    texture_release(a);
    TextureRecord* c = make("\\c.tga");
    ASSERT_EQ(texture_register(c), 0);
    ASSERT_EQ(texture_upload_all(renderer_upload), 0);
    EXPECT_EQ(c->picture, 1); // the smallest number free, so a renderer's table stays small
    EXPECT_EQ(b->picture, 2);
}

// A scene loaded again retires its records first: the new records read their pictures again
// even where another scene's alias still shows the old one.
TEST_F(TexturePictureTest, AReloadReadsAPictureAgainWhateverAliasesOtherScenesHold) {
    TextureRecord* old_record = make("\\a.tga");
    TextureRecord* other_scene = make("\\a.tga");
    for (TextureRecord* record : {old_record, other_scene}) ASSERT_EQ(texture_register(record), 0);
    ASSERT_EQ(other_scene->alias, old_record);
    texture_set_retired(old_record, 1);
    TextureRecord* fresh = make("\\a.tga");
    ASSERT_EQ(texture_register(fresh), 0);
    EXPECT_EQ(fresh->alias, nullptr);
    EXPECT_NE(fresh->pixels, nullptr);
    EXPECT_EQ(block_held_count(), 2); // the picture was read again
}
