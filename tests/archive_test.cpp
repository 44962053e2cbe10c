#include "storage/archive.h"

#include "core/block.h"
#include "core/text.h"
#include "storage/archive_write.h"
#include "storage/pak.h"
#include "tests/support/pak_reference.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Pads with zeros up to size (resize draws a false overflow warning from GCC 12 here).
void grow(Bytes* image, size_t size) {
    image->insert(image->end(), size - image->size(), 0);
}

void put32(Bytes* image, uint32_t at, int64_t value) {
    for (int i = 0; i < 4; i++)
        (*image)[at + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

// A DAT1 image laid out as the format's worked example (each member's data straight after its
// entry), in the order given and with any method, so that tests can damage it field by field.
struct RawMember {
    std::string name;
    int32_t method;
    Bytes data;
};

struct RawArchive {
    Bytes image;
    std::vector<uint32_t> entries; // where each entry starts
    // Entry fields: next +0, method +4, length +8, offset +16, name +20.
    void set(size_t member, uint32_t field, int64_t value) { put32(&image, entries[member] + field, value); }
    uint32_t data_at(size_t member) const {
        uint32_t at = entries[member] + 16;
        return image[at] | (image[at + 1] << 8) | (image[at + 2] << 16) |
               (static_cast<uint32_t>(image[at + 3]) << 24);
    }
};

RawArchive raw_archive(const std::vector<RawMember>& members) {
    RawArchive raw;
    raw.image = bytes_of("DAT1");
    grow(&raw.image, 8);
    put32(&raw.image, 4, static_cast<int64_t>(members.size()));
    for (const RawMember& member : members) {
        uint32_t at = static_cast<uint32_t>(raw.image.size());
        uint32_t name_size = static_cast<uint32_t>(member.name.size()) + 1;
        raw.entries.push_back(at);
        grow(&raw.image, at + 20);
        put32(&raw.image, at, 20 + name_size + member.data.size());
        put32(&raw.image, at + 4, member.method);
        put32(&raw.image, at + 8, static_cast<int64_t>(member.data.size()));
        put32(&raw.image, at + 16, at + 20 + name_size);
        raw.image.insert(raw.image.end(), member.name.begin(), member.name.end());
        raw.image.push_back(0);
        raw.image.insert(raw.image.end(), member.data.begin(), member.data.end());
    }
    return raw;
}

Bytes packed(const Bytes& input) {
    uint8_t* stream = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(pak_pack(input.data(), static_cast<uint32_t>(input.size()), &stream, &length), 0);
    Bytes result(stream, stream + length);
    block_free(stream);
    return result;
}

const Bytes TEXTURE = bytes_of(std::string(300, 'w') + std::string(100, 'x') + "wall");

class ArchiveTest : public ::testing::Test {
  protected:
    LogCapture log;

    void TearDown() override {
        archive_close();
        block_free_all();
    }

    void open(const Bytes& image) {
        ASSERT_EQ(archive_open_memory(image.data(), static_cast<uint32_t>(image.size())), 0);
    }

    // Extracts name; the bytes come back as a vector, the block is released at once.
    int extract(const char* name, Bytes* out = nullptr) {
        void* block = reinterpret_cast<void*>(1);
        uint32_t length = 7;
        int status = archive_extract(&block, name, &length);
        if (status != 0) {
            EXPECT_EQ(block, nullptr) << name;
            EXPECT_EQ(length, 0u) << name;
            return status;
        }
        EXPECT_NE(block, nullptr) << name;
        EXPECT_EQ(block_size_of(block), length) << name;
        if (out != nullptr) *out = Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
        block_free(block);
        return status;
    }
};

TEST_F(ArchiveTest, NamesAreNormalisedAndFoundThatWay) {
    struct Normal {
        const char* name;
        const char* normalised;
    } normals[] = {
        {"C:\\Scenes\\Intro.LWS", "/scenes/intro.lws"},
        {"\\scenes\\intro.lws", "/scenes/intro.lws"},
        {"d:objects\\Ship.LWO", "objects/ship.lwo"},
        {"x:", ""},
        {"/Already/Fine", "/already/fine"},
        {"\xC4Mixed\\\xE9", "\xC4mixed/\xE9"},
        // "." and ".." reach what they reach on disk; doubled separators are part of stored names.
        {"\\Scenes\\..\\Objects\\Box.lwo", "/objects/box.lwo"},
        {"C:\\Scenes\\.\\a.lws", "/scenes/a.lws"},
        {"\\a\\b\\..\\..\\c", "/c"},
        {"\\..\\a.lws", "/a.lws"},
        {"..\\a.lws", "../a.lws"},
        {"a\\..\\..\\b", "../b"},
        {"\\x\\..", "/"},
        {"Q\\\\a.tga", "q//a.tga"},
        {"\\q\\\\..\\b.tga", "/b.tga"},
        {"\\a\\...\\.b", "/a/.../.b"},
    };
    for (const Normal& n : normals) {
        char name[TEXT_SIZE];
        text_copy(name, sizeof name, n.name);
        archive_normalize_name(name);
        EXPECT_STREQ(name, n.normalised) << n.name;
    }
    struct Lookup {
        const char* stored;
        const char* request;
        bool found;
    } lookups[] = {
        {"\\scenes\\intro.lws", "C:\\Scenes\\Intro.LWS", true},
        {"\\scenes\\intro.lws", "/scenes/intro.lws", true},
        {"/Scenes/Intro.LWS", "\\scenes\\intro.lws", true},
        {"scenes\\intro.lws", "scenes/intro.lws", true},
        {"scenes\\intro.lws", "SCENES\\INTRO.LWS", true},
        {"scenes\\intro.lws", "\\scenes\\intro.lws", false},
        {"\\textures\\wall.tga", "C:\\textures\\wall.tga", true},
        {"textures\\wall.tga", "C:\\textures\\wall.tga", false},
        {"\\Objects\\box.lwo", "C:\\Scenes\\..\\Objects\\box.lwo", true},
        {"\\Objects\\box.lwo", "\\Scenes\\..\\..\\Objects\\.\\box.lwo", true},
        {"\\Objects\\box.lwo", "Scenes\\..\\..\\Objects\\box.lwo", false},
    };
    for (const Lookup& l : lookups) {
        open(raw_archive({{l.stored, 0, bytes_of("x")}}).image);
        log.clear();
        EXPECT_EQ(extract(l.request), l.found ? 0 : -8) << l.stored << " / " << l.request;
        EXPECT_EQ(archive_contains(l.request), l.found ? 1 : 0) << l.stored << " / " << l.request;
        if (!l.found) {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0], std::string("Missing file (") + l.request + ") in archive !");
        }
    }
    // A request longer than any stored name can be is missing, not cut down to a match.
    std::string stored = "\\" + std::string(190, 'n');
    open(raw_archive({{stored, 0, bytes_of("x")}}).image);
    EXPECT_EQ(extract((stored + "n").c_str()), -8);
    EXPECT_EQ(extract(stored.c_str()), 0);
}

TEST_F(ArchiveTest, MembersComeOutStoredOrUnpackedAndTheFirstOfANameWins) {
    Bytes stream = packed(TEXTURE);
    Bytes bad_sum = stream;
    bad_sum[7] ^= 1;
    Bytes unsigned_stream = stream;
    unsigned_stream[0] = 'Q';
    open(raw_archive({{"\\scenes\\intro.lws", 0, bytes_of("first")},
                      {"\\textures\\wall.tga", 1, stream},
                      {"\\SCENES\\INTRO.LWS", 0, bytes_of("second")},
                      {"\\empty", 0, {}},
                      {"\\sum.tga", 1, bad_sum},
                      {"\\unsigned.tga", 1, unsigned_stream}})
             .image);
    struct Case {
        const char* name;
        Bytes expected;
    } cases[] = {
        {"c:\\scenes\\intro.lws", bytes_of("first")},
        {"\\textures\\wall.tga", TEXTURE},
        {"\\empty", {}},
        // Not reported: a checksum that fails gives zeros, a stream without "PAK1" nothing.
        {"\\sum.tga", Bytes(TEXTURE.size(), 0)},
        {"\\unsigned.tga", {}},
    };
    for (const Case& c : cases) {
        Bytes out = {9};
        EXPECT_EQ(extract(c.name, &out), 0) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(block_held_count(), 1); // the image only
}

TEST_F(ArchiveTest, AWrongSignatureIsFoundLazilyThenTheArchiveIsGone) {
    Bytes image = raw_archive({{"\\a", 0, bytes_of("a")}}).image;
    image[3] = '2';
    open(image);
    EXPECT_EQ(archive_is_open(), 1);
    EXPECT_TRUE(log.lines.empty());
    // Asking whether a member exists leaves the report to the extraction that follows.
    EXPECT_EQ(archive_contains("\\a"), 0);
    EXPECT_EQ(archive_is_open(), 1);
    EXPECT_EQ(extract("\\a"), -7);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Wrong archive signature on archive file (\\a)");
    EXPECT_EQ(archive_is_open(), 0);
    EXPECT_EQ(extract("\\a"), -1);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(block_held_count(), 0);

    open(bytes_of("DA"));
    EXPECT_EQ(extract("\\a"), -7);
}

TEST_F(ArchiveTest, AnEmptyArchiveHasNoMembers) {
    open(raw_archive({}).image);
    EXPECT_EQ(extract("\\a"), -8);
    EXPECT_EQ(extract(""), -8);
    EXPECT_EQ(archive_member_count(), 0);
    ArchiveMemberInfo info;
    EXPECT_EQ(archive_member(0, &info), -8);
    EXPECT_EQ(log.lines,
              std::vector<std::string>({"Missing file (\\a) in archive !", "Missing file () in archive !"}));
}

TEST_F(ArchiveTest, OpeningClosingAndMissingArguments) {
    TempDir dir;
    Bytes image = raw_archive({{"\\a", 0, bytes_of("from the file")}}).image;
    std::string path = dir.write("Moonrise.TVX", image);
    EXPECT_EQ(archive_close(), -1);
    EXPECT_EQ(archive_open(dir.at("nothing.tvx").c_str()), -1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Cannot open archive file (" + dir.at("nothing.tvx") + ")");
    EXPECT_EQ(archive_is_open(), 0);
    EXPECT_EQ(extract("\\a"), -1);

    ASSERT_EQ(archive_open(path.c_str()), 0);
    Bytes out;
    EXPECT_EQ(extract("\\a", &out), 0);
    EXPECT_EQ(out, bytes_of("from the file"));
    // A second open replaces the first, whose image is let go.
    open(raw_archive({{"\\b", 0, bytes_of("b")}}).image);
    EXPECT_EQ(block_held_count(), 1);
    EXPECT_EQ(extract("\\a"), -8);
    // A failed open leaves no archive behind.
    EXPECT_EQ(archive_open(dir.at("nothing.tvx").c_str()), -1);
    EXPECT_EQ(archive_is_open(), 0);

    void* block = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(archive_open(nullptr), -2);
    EXPECT_EQ(archive_open_memory(nullptr, 4), -2);
    open(image);
    EXPECT_EQ(archive_extract(nullptr, "\\a", &length), -2);
    EXPECT_EQ(archive_extract(&block, nullptr, &length), -2);
    EXPECT_EQ(archive_extract(&block, "\\a", nullptr), -2);
    EXPECT_EQ(archive_contains(nullptr), 0);
    EXPECT_EQ(archive_member(0, nullptr), -2);
    EXPECT_EQ(archive_close(), 0);
    EXPECT_EQ(archive_close(), -1);
    EXPECT_EQ(block_held_count(), 0);
}

// Every kind of damage is refused where it is met, without reading past the image (held in a
// block of exactly its size, under the sanitizers): the member asked for is missing, the
// message says what is damaged, and the archive stays open for the members before it.
TEST_F(ArchiveTest, DamagedArchivesAreRefusedAndStayOpen) {
    PakStreamBuilder nowhere; // x is "0", y is "10": the data "11" lead nowhere
    nowhere.header('x' + 'y', 2, {'x', 'y'}, 2);
    for (int field : {1, 0, 2, 2}) nowhere.put(static_cast<uint64_t>(field), field == 0 ? 1 : 2);
    nowhere.put(0b011, 3);
    Bytes stream = packed(TEXTURE);
    struct Case {
        const char* what;
        std::function<void(RawArchive*)> damage;
        const char* request;
        const char* problem;
        bool first_stays; // the first member is still there to extract
    } cases[] = {
        {"a chain leading past the end", [](RawArchive* r) { r->set(0, 0, 0x7FFFFF00); }, "\\c",
         "entry 1 of 3 leads outside", true},
        {"a chain leading backwards out", [](RawArchive* r) { r->set(0, 0, -100); }, "\\c",
         "entry 1 of 3 leads outside", true},
        {"more members counted than written", [](RawArchive* r) { put32(&r->image, 4, 5); }, "\\nothing",
         "entry 4 of 5 lies past the end", true},
        {"a count no image could hold",
         [](RawArchive* r) {
             r->set(0, 0, 0);
             put32(&r->image, 4, 1000000);
         },
         "\\nothing", "cannot fit in the archive", true},
        {"a negative count", [](RawArchive* r) { put32(&r->image, 4, -1); }, "\\c",
         "member count -1 is negative", false},
        {"a count cut off", [](RawArchive* r) { r->image.resize(6); }, "\\a", "member count is cut off",
         false},
        {"a name running past the end", [](RawArchive* r) { r->image.resize(r->entries[2] + 22); },
         "\\nothing", "entry 3 of 3 has a name that runs past the end", true},
        {"no room for a name", [](RawArchive* r) { r->image.resize(r->entries[2] + 20); }, "\\nothing",
         "entry 3 of 3 has a name that runs past the end", true},
        {"a name over 191 characters",
         [](RawArchive* r) {
             r->image.resize(r->entries[2] + 20);
             r->image.insert(r->image.end(), 200, 'n');
             r->image.push_back(0);
         },
         "\\nothing", "entry 3 of 3 has a name longer than 191 characters", true},
        {"stored data past the end", [](RawArchive* r) { r->set(1, 8, 100000); }, "\\b",
         "its data lie outside", true},
        {"a negative data offset", [](RawArchive* r) { r->set(1, 16, -4); }, "\\b", "its data lie outside",
         true},
        {"a negative length", [](RawArchive* r) { r->set(1, 8, -1); }, "\\b", "its data lie outside", true},
        {"packed data past the end",
         [](RawArchive* r) { r->set(2, 16, static_cast<int64_t>(r->image.size()) + 1); }, "\\c",
         "its data lie outside", true},
        {"a cut packed stream", [](RawArchive* r) { r->image.erase(r->image.end() - 10, r->image.end()); },
         "\\c", "cut short", true},
        {"a packed stream that ends with its signature",
         [](RawArchive* r) { r->image.resize(r->data_at(2) + 3); }, "\\c", "cut short", true},
        // The length field is big-endian: bytes 00 FF FF FF.
        {"a packed length beyond the stream",
         [](RawArchive* r) { put32(&r->image, r->data_at(2) + 8, 0xFFFFFF00); }, "\\c",
         "claims more bytes than it holds", true},
        {"an unknown method", [](RawArchive* r) { r->set(1, 4, 7); }, "\\b", "unknown packing method 7",
         true},
    };
    for (const Case& c : cases) {
        RawArchive raw =
            raw_archive({{"\\a", 0, bytes_of("first")}, {"\\b", 0, bytes_of("second")}, {"\\c", 1, stream}});
        c.damage(&raw);
        open(raw.image);
        log.clear();
        EXPECT_EQ(extract(c.request), -8) << c.what;
        ASSERT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_EQ(log.lines[0].rfind(std::string("Damaged archive file (") + c.request + "): ", 0), 0u)
            << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.problem), std::string::npos) << c.what << ": " << log.lines[0];
        EXPECT_EQ(archive_is_open(), 1) << c.what;
        if (c.first_stays) {
            EXPECT_EQ(extract("\\a"), 0) << c.what;
        }
    }
    // A tree walk into a branch that no code made.
    Bytes walk = nowhere.bytes();
    open(raw_archive({{"\\walk", 1, walk}}).image);
    log.clear();
    EXPECT_EQ(extract("\\walk"), -8);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("no code made"), std::string::npos) << log.lines[0];
    EXPECT_EQ(block_held_count(), 1);
}

TEST_F(ArchiveTest, ContainsAnswersWithoutLoggingOrExtracting) {
    open(raw_archive({{"\\Demo\\scns\\0.lws", 0, bytes_of("scene")}}).image);
    EXPECT_EQ(archive_contains("c:\\demo\\SCNS\\0.lws"), 1);
    EXPECT_EQ(archive_contains("\\Demo\\scns\\1.lws"), 0);
    EXPECT_EQ(block_held_count(), 1);
    EXPECT_TRUE(log.lines.empty());
    archive_close();
    EXPECT_EQ(archive_contains("\\Demo\\scns\\0.lws"), 0);
}

TEST_F(ArchiveTest, MembersAreDescribedInFileOrder) {
    Bytes stream = packed(TEXTURE);
    open(raw_archive(
             {{"\\b.txt", 0, bytes_of("stored")}, {"\\a.tga", 1, stream}, {"\\odd", 9, bytes_of("??")}})
             .image);
    ASSERT_EQ(archive_member_count(), 3);
    struct Expected {
        const char* name;
        int32_t method;
        uint32_t stored;
        uint32_t unpacked;
        uint32_t checksum;
        int32_t signed_pak;
    } expected[] = {
        {"\\b.txt", 0, 6, 6, 0, 0},
        {"\\a.tga", 1, static_cast<uint32_t>(stream.size()), static_cast<uint32_t>(TEXTURE.size()),
         pak_checksum(stream.data(), static_cast<uint32_t>(stream.size())), 1},
        {"\\odd", 9, 2, 0, 0, 0},
    };
    for (int i = 0; i < 3; i++) {
        ArchiveMemberInfo info;
        ASSERT_EQ(archive_member(i, &info), 0);
        EXPECT_STREQ(info.name, expected[i].name);
        EXPECT_EQ(info.method, expected[i].method);
        EXPECT_EQ(info.stored, expected[i].stored);
        EXPECT_EQ(info.unpacked, expected[i].unpacked);
        EXPECT_EQ(info.checksum, expected[i].checksum);
        EXPECT_EQ(info.signed_pak, expected[i].signed_pak);
    }
    ArchiveMemberInfo info;
    EXPECT_EQ(archive_member(3, &info), -8);
    EXPECT_EQ(archive_member(-1, &info), -8);
    EXPECT_TRUE(log.lines.empty());
}

std::vector<ArchiveSource> sources_of(const std::vector<std::pair<std::string, Bytes>>& files) {
    std::vector<ArchiveSource> sources(files.size());
    for (size_t i = 0; i < files.size(); i++) {
        text_copy(sources[i].name, sizeof sources[i].name, files[i].first.c_str());
        sources[i].data = files[i].second.data();
        sources[i].size = static_cast<uint32_t>(files[i].second.size());
    }
    return sources;
}

Bytes written_image(const std::vector<ArchiveSource>& sources) {
    uint8_t* image = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(archive_write_image(sources.data(), static_cast<int32_t>(sources.size()), &image, &size), 0);
    Bytes result(image, image + size);
    block_free(image);
    return result;
}

TEST_F(ArchiveTest, TheWriterLaysOutTheWorkedExample) {
    Bytes scene(100);
    for (int i = 0; i < 100; i++) scene[i] = static_cast<uint8_t>(i * 7);
    Bytes stream = packed(TEXTURE);
    uint32_t p = static_cast<uint32_t>(stream.size());
    // Given in the other order: the writer sorts.
    std::vector<std::pair<std::string, Bytes>> files = {{"textures\\wall.tga", TEXTURE},
                                                        {"scenes\\intro.lws", scene}};
    Bytes image = written_image(sources_of(files));
    Bytes expected = bytes_of("DAT1");
    grow(&expected, 28);
    put32(&expected, 4, 2);
    put32(&expected, 8, 137);
    put32(&expected, 16, 100);
    put32(&expected, 24, 45);
    for (char ch : std::string("scenes\\intro.lws")) expected.push_back(static_cast<uint8_t>(ch));
    expected.push_back(0);
    expected.insert(expected.end(), scene.begin(), scene.end());
    grow(&expected, 165);
    put32(&expected, 145, 38 + p);
    put32(&expected, 149, 1);
    put32(&expected, 153, p);
    put32(&expected, 161, 183);
    for (char ch : std::string("textures\\wall.tga")) expected.push_back(static_cast<uint8_t>(ch));
    expected.push_back(0);
    expected.insert(expected.end(), stream.begin(), stream.end());
    EXPECT_EQ(image, expected);
}

TEST_F(ArchiveTest, WrittenArchivesReadBackWhateverTheOrderGiven) {
    Bytes noise(5000);
    uint32_t seed = 1;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    std::vector<std::pair<std::string, Bytes>> files = {
        {"\\Demo\\scns\\0.lws", bytes_of(std::string(2000, 'k') + "LWSC")}, // packs
        {"\\Demo\\noise.raw", noise},                                       // would grow: stored
        {"\\Demo\\tiny", bytes_of("ab")},                                   // the header alone is longer
        {"\\Demo\\same", Bytes(64, 0x42)},                                  // one byte value: stored
        {"\\Demo\\empty", {}},
    };
    Bytes image = written_image(sources_of(files));
    std::vector<std::pair<std::string, Bytes>> reversed(files.rbegin(), files.rend());
    EXPECT_EQ(written_image(sources_of(reversed)), image);
    open(image);
    const int32_t methods[] = {0, 0, 0, 1, 0}; // in sorted order: empty, noise.raw, same, scns\0.lws, tiny
    for (int32_t i = 0; i < 5; i++) {
        ArchiveMemberInfo info;
        ASSERT_EQ(archive_member(i, &info), 0);
        EXPECT_EQ(info.method, methods[i]) << info.name;
    }
    for (const auto& [name, bytes] : files) {
        Bytes out = {1};
        EXPECT_EQ(extract(name.c_str(), &out), 0) << name;
        EXPECT_EQ(out, bytes) << name;
    }
}

TEST_F(ArchiveTest, TheWriterRefusesNamesTheReaderCouldNotTellApart) {
    std::vector<std::pair<std::string, Bytes>> files = {{"\\Demo\\A.lws", bytes_of("1")},
                                                        {"\\demo\\a.LWS", bytes_of("2")}};
    std::vector<ArchiveSource> sources = sources_of(files);
    uint8_t* image = reinterpret_cast<uint8_t*>(1);
    uint32_t size = 5;
    EXPECT_EQ(archive_write_image(sources.data(), 2, &image, &size), -1);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(size, 0u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Two members named alike (\\Demo\\A.lws, \\demo\\a.LWS) in archive");
    EXPECT_EQ(archive_write_image(nullptr, 1, &image, &size), -2);
    EXPECT_EQ(block_held_count(), 0);
}

TEST_F(ArchiveTest, WritingAFileReplacesItOnlyWhenComplete) {
    TempDir dir;
    std::vector<std::pair<std::string, Bytes>> files = {{"\\a", bytes_of("new")}};
    std::vector<ArchiveSource> sources = sources_of(files);
    std::string path = dir.write("show.tvx", "the old archive");
    ASSERT_EQ(archive_write_file(path.c_str(), sources.data(), 1), 0);
    EXPECT_EQ(read_file_bytes(path), written_image(sources));
    EXPECT_FALSE(file_exists(path + ".part"));

    std::string nowhere = dir.at("no/folder/show.tvx");
    EXPECT_EQ(archive_write_file(nowhere.c_str(), sources.data(), 1), -4);
    EXPECT_EQ(log.lines.back(), "Cannot write archive file (" + nowhere + ")");
    EXPECT_FALSE(file_exists(nowhere));
    EXPECT_EQ(block_held_count(), 0);
}

} // namespace
