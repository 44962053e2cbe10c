// IFF chunks (core/iff.h): a chunk is bounded by what holds it, its pad byte is stepped over
// whether the writer wrote it or not, texts keep to their chunk, and the object and picture
// readers, which walk their chunks through the same rules, read and refuse the same layouts.
#include "core/iff.h"

#include "content/writer/ilbm_writer.h"
#include "content/writer/lwo2_writer.h"
#include "core/block.h"
#include "image/ilbm.h"
#include "object/object_load.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// The words of the level under test: what a reader would say of a header or data cut short.
constexpr IffLevel U4_LEVEL = {IFF_SIZE_U4, "a header runs past the end of %s",
                               "the %s chunk runs past the end of what holds it", 0};
constexpr IffLevel U2_LEVEL = {IFF_SIZE_U2, U4_LEVEL.header_cut, U4_LEVEL.data_cut, 0};

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const char* characters) {
    return Bytes(characters, characters + strlen(characters));
}

Bytes u4(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

Bytes u2(uint16_t value) {
    return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

} // namespace

TEST(IffTest, AChunkIsBoundedByWhatHoldsItAndItsPadByteIsSteppedOver) {
    struct Case {
        const char* what;
        const IffLevel* level;
        Bytes parent;
        int status;
        uint32_t size;  // as the header gives it
        uint32_t after; // parent's position once the chunk has ended
        const char* damage;
    } cases[] = {
        {"an even chunk: the NUL after it is not a pad byte", &U4_LEVEL,
         text("ABCD") + u4(2) + text("xy") + Bytes{0, 'Q'}, STATUS_OK, 2, 10, nullptr},
        {"an odd chunk and its pad byte", &U4_LEVEL,
         text("ABCD") + u4(3) + text("xyz") + Bytes{0} + text("NEXT"), STATUS_OK, 3, 12, nullptr},
        {"an odd chunk whose writer left the pad byte out", &U4_LEVEL,
         text("ABCD") + u4(3) + text("xyz") + text("NEXT"), STATUS_OK, 3, 11, nullptr},
        {"an odd chunk that ends what holds it", &U4_LEVEL, text("ABCD") + u4(3) + text("xyz"), STATUS_OK, 3,
         11, nullptr},
        {"an empty chunk", &U4_LEVEL, text("ABCD") + u4(0), STATUS_OK, 0, 8, nullptr},
        {"a sub-chunk of U2 size and its pad byte", &U2_LEVEL, text("ABCD") + u2(3) + text("xyz") + Bytes{0},
         STATUS_OK, 3, 10, nullptr},
        {"a chunk that claims more than what holds it", &U4_LEVEL, text("ABCD") + u4(9) + text("xyz"),
         STATUS_FAILED, 9, 8, "the ABCD chunk runs past the end of what holds it"},
        {"a size beyond any file", &U4_LEVEL, text("ABCD") + u4(0xFFFFFFFF) + text("xyz"), STATUS_FAILED,
         0xFFFFFFFF, 8, "the ABCD chunk runs past the end of what holds it"},
        {"a sub-chunk that claims more than what holds it", &U2_LEVEL, text("ABCD") + u2(4) + text("xyz"),
         STATUS_FAILED, 4, 6, "the ABCD chunk runs past the end of what holds it"},
        {"a header cut short", &U4_LEVEL, text("ABCD") + Bytes{0, 0, 0}, STATUS_FAILED, 0, 0,
         "a header runs past the end of HOLD"},
        {"a sub-chunk header cut short", &U2_LEVEL, text("ABCD") + Bytes{0}, STATUS_FAILED, 0, 0,
         "a header runs past the end of HOLD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Cursor parent;
        cursor_init(&parent, c.parent.data(), static_cast<uint32_t>(c.parent.size()));
        IffChunk chunk;
        ASSERT_EQ(iff_begin(&parent, c.level, "f.iff", iff_id("HOLD"), &chunk), c.status);
        EXPECT_EQ(chunk.size, c.size);
        if (c.status != STATUS_OK) {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0], std::string("Error : f.iff is damaged (") + c.damage + ") !");
            EXPECT_EQ(chunk.data.size, 0u); // nothing of it can be read
            EXPECT_FALSE(parent.failed);
            continue;
        }
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(chunk.id, iff_id("ABCD"));
        ASSERT_EQ(chunk.data.size, c.size);
        if (c.size > 0) {
            EXPECT_EQ(memcmp(chunk.data.data, "xyz", c.size), 0);
        }
        // A read past the chunk's data fails the chunk, not what holds it.
        cursor_skip(&chunk.data, c.size + 1);
        EXPECT_TRUE(chunk.data.failed);
        iff_end(&parent, &chunk);
        EXPECT_EQ(parent.position, c.after);
        EXPECT_FALSE(parent.failed);
    }
}

// A sub-chunk is bounded by the chunk that holds it, even where the file goes on.
TEST(IffTest, ASubChunkCannotReachPastItsChunkIntoTheFile) {
    LogCapture log;
    Bytes file = text("SURF") + u4(8) + text("COLR") + u2(6) + text("ab") + text("cdef");
    Cursor walk;
    cursor_init(&walk, file.data(), static_cast<uint32_t>(file.size()));
    IffChunk surface;
    ASSERT_EQ(iff_begin(&walk, &U4_LEVEL, "f.iff", 0, &surface), STATUS_OK);
    IffChunk colour;
    EXPECT_EQ(iff_begin(&surface.data, &U2_LEVEL, "f.iff", surface.id, &colour), STATUS_FAILED);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error : f.iff is damaged (the COLR chunk runs past the end of what holds it) !");
}

TEST(IffTest, TextsStopAtTheirNulAndStepOverTheirPadByte) {
    std::string long_text(300, 'n');
    struct Case {
        const char* what;
        Bytes data;
        std::string out;
        uint32_t after;
        bool failed;
    } cases[] = {
        {"an odd length with its pad byte", text("ab") + Bytes{0, 0} + text("rest"), "ab", 4, false},
        {"an even length, no pad byte", text("abc") + Bytes{0} + text("rest"), "abc", 4, false},
        {"an empty text", Bytes{0, 0, 'r'}, "", 2, false},
        {"a pad byte left out at the end of the chunk", text("ab") + Bytes{0}, "ab", 3, false},
        {"no NUL before the end", text("abc"), "", 3, true},
        {"longer than a text holds: cut", text(long_text.c_str()) + Bytes{0, 0},
         long_text.substr(0, TEXT_MAX), 302, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cursor cursor;
        cursor_init(&cursor, c.data.data(), static_cast<uint32_t>(c.data.size()));
        char out[TEXT_SIZE];
        iff_text(&cursor, out);
        EXPECT_EQ(std::string(out), c.out);
        EXPECT_EQ(cursor.position, c.after);
        EXPECT_EQ(cursor.failed != 0, c.failed);
    }
}

namespace {

// The layouts both readers meet: an unknown odd-sized chunk ahead of the ones they read.
enum OddChunk { PADDED, PAD_LEFT_OUT, PAD_NOT_NUL, CLAIMS_TOO_MUCH };

// A two-pixel ILBM picture with an ANNO chunk of three bytes before its BODY.
Bytes picture_with(OddChunk layout) {
    IlbmPicture picture;
    picture.width = 2;
    picture.height = 1;
    picture.planes = 1;
    picture.values = {0, 1};
    picture.cmap = {0, 0, 0, 255, 255, 255};
    picture.extra = {{"ANNO", {'a', 'b', 'c'}}};
    Bytes file = ilbm_writer_encode(picture);
    Bytes id = text("ANNO");
    size_t at =
        static_cast<size_t>(std::search(file.begin(), file.end(), id.begin(), id.end()) - file.begin());
    if (layout == PAD_LEFT_OUT) {
        file.erase(file.begin() + static_cast<long>(at + 8 + 3));
        Bytes form = u4(static_cast<uint32_t>(file.size() - 8));
        std::copy(form.begin(), form.end(), file.begin() + 4);
    }
    if (layout == PAD_NOT_NUL) file[at + 8 + 3] = 'x';
    if (layout == CLAIMS_TOO_MUCH) {
        Bytes size = u4(0x7F000000);
        std::copy(size.begin(), size.end(), file.begin() + static_cast<long>(at + 4));
    }
    return file;
}

// A square with the same ANNO chunk ahead of its geometry.
Bytes object_with(OddChunk layout) {
    Lwo2Writer w;
    if (layout == PADDED) w.chunk("ANNO", {'a', 'b', 'c'});
    if (layout == PAD_LEFT_OUT) w.chunk_with_size("ANNO", 3, {'a', 'b', 'c'});
    if (layout == PAD_NOT_NUL) w.chunk_with_size("ANNO", 3, {'a', 'b', 'c', 'x'});
    if (layout == CLAIMS_TOO_MUCH) w.chunk_with_size("ANNO", 0x7F000000, {'a', 'b', 'c'});
    w.tags({"Default"}).layer().points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}).polygons({{0, 1, 2}});
    return w.finish();
}

} // namespace

// The object and picture readers share the chunk rules but for the pad byte: objects take only
// a NUL for it (a writer that left it out loses nothing), pictures step over whatever byte follows
// an odd chunk, as every picture writer pads. A chunk that claims more than the file holds refuses
// the file, each reader in its own words.
TEST(IffTest, TheObjectAndPictureReadersReadAndRefuseTheSameLayouts) {
    struct Case {
        const char* what;
        OddChunk layout;
        const char* picture_damage; // null: the file reads
        const char* object_damage;
    } cases[] = {
        {"an odd chunk and its pad byte", PADDED, nullptr, nullptr},
        {"an odd chunk whose writer left the pad byte out", PAD_LEFT_OUT,
         "Error : picture.iff is damaged (its ODY? chunk runs past the end of the file) !", nullptr},
        {"an odd chunk padded with another byte than a NUL", PAD_NOT_NUL, nullptr,
         "Error : fixture.lwo is damaged (the xTAG chunk runs past the end of the file) !"},
        {"a chunk that claims more than the file holds", CLAIMS_TOO_MUCH,
         "Error : picture.iff is damaged (its ANNO chunk runs past the end of the file) !",
         "Error : fixture.lwo is damaged (the ANNO chunk runs past the end of the file) !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        TextureRecord record = {};
        strcpy(record.path, "picture.iff");
        Bytes picture = picture_with(c.layout);
        int picture_status =
            ilbm_decode(&record, picture.data(), static_cast<uint32_t>(picture.size()));
        auto object = std::make_unique<ObjectRecord>();
        Bytes bytes = object_with(c.layout);
        int object_status = object_load_bytes(object.get(), "fixture.lwo", bytes.data(),
                                              static_cast<uint32_t>(bytes.size()), 1.0f);
        std::vector<std::string> said;
        if (c.picture_damage == nullptr) {
            EXPECT_EQ(picture_status, STATUS_OK);
            ASSERT_EQ(record.width, 2);
            EXPECT_EQ(record.pixels[4], 255); // the second pixel is register 1, white
        } else {
            EXPECT_EQ(picture_status, STATUS_FAILED);
            said.push_back(c.picture_damage);
        }
        if (c.object_damage == nullptr) {
            EXPECT_EQ(object_status, STATUS_OK);
            EXPECT_EQ(object->triangle_count, 1);
        } else {
            EXPECT_EQ(object_status, STATUS_FAILED);
            said.push_back(c.object_damage);
        }
        EXPECT_EQ(log.lines, said);
        object_release(object.get());
        block_free_all();
    }
}
