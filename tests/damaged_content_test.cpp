// Damaged content: every format the player reads, given as the player meets it (a file under the
// content folder, an archive member, a stream inside an archive, a text in memory), whole and then
// damaged five ways: empty, cut in half, with a size or count field far too large, replaced by
// random bytes of the same length, and with one byte flipped at a spread of offsets.
//
// Each damage has its expected status and a part of the message that says what is wrong. A flipped
// byte can leave a valid file (a byte of pixels, of a name, of a number), so for flips the table
// says which outcomes are acceptable: the file loads, or it is refused with a message. After every
// load the owner's release must leave no more blocks held than a whole load leaves (a scene's
// records, kept for block_free_all by design, are not counted); the sanitizers see the rest.
// TAVRIX_DAMAGE_PROBE=1 prints every outcome with its lines, for reading what a reader says.
#include "app/music.h"
#include "app/showfile.h"
#include "app/settings.h"
#include "core/block.h"
#include "core/log.h"
#include "core/status.h"
#include "core/text.h"
#include "image/texture.h"
#include "object/object_load.h"
#include "scene/scene_load.h"
#include "storage/archive.h"
#include "storage/pak.h"
#include "tests/support/feature_show.h"
#include "tests/support/node_graph_fixture.h"
#include "tests/support/shading_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// What a load must give: its status and a part of one logged line ("" when no line is expected).
struct Expect {
    int status;
    const char* message;
};

struct Format {
    std::string name;
    Bytes valid;
    std::function<int(const Bytes&)> load; // loads the bytes as the player does and releases them
    int whole;                             // what load gives for the valid bytes
    Expect empty, cut, oversized, random;
    std::function<Bytes(Bytes)> oversize; // the valid file with a size or count field far too large
    // A flipped byte may leave a valid file: the load gives 0, or it refuses the file with a line
    // holding this text ("" for a reader that refuses nothing).
    const char* refusal;
    // The scene readers' records stay until block_free_all by design, and a damaged scene can make
    // more of them than the whole one (a key count that swallows the lines after it), so no count
    // of blocks kept is asked of them; the sanitizers still see every block.
    bool records_stay = false;
};

void put32le(Bytes* bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) (*bytes)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

void put32be(Bytes* bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) (*bytes)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void put16(Bytes* bytes, size_t at, uint16_t value, bool big_endian) {
    (*bytes)[at + (big_endian ? 1 : 0)] = static_cast<uint8_t>(value);
    (*bytes)[at + (big_endian ? 0 : 1)] = static_cast<uint8_t>(value >> 8);
}

// The offset of the first occurrence of text in bytes (the test fails when there is none).
size_t find(const Bytes& bytes, const std::string& text, size_t from = 0) {
    auto at = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), text.begin(), text.end());
    EXPECT_NE(at, bytes.end()) << "no \"" << text << "\" in the fixture";
    return at == bytes.end() ? 0 : static_cast<size_t>(at - bytes.begin());
}

// The number written after the first occurrence of before (up to the line's end) replaced by value.
Bytes with_number(Bytes bytes, const std::string& before, const std::string& value) {
    size_t at = find(bytes, before) + before.size();
    size_t end = at;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') end++;
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(end));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), value.begin(), value.end());
    return bytes;
}

Bytes random_bytes(size_t size, uint32_t seed) {
    Bytes bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    return bytes;
}

// A JPEG whose frame header (baseline or progressive) claims 65535 x 65535 pixels.
Bytes jpeg_frame_oversize(Bytes b) {
    size_t frame = b.size();
    for (size_t i = 0; i + 9 < b.size() && frame == b.size(); i++) {
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) frame = i;
    }
    EXPECT_LT(frame, b.size()) << "no frame header in the JPEG fixture";
    if (frame == b.size()) return b;
    put16(&b, frame + 5, 0xFFFF, true);
    put16(&b, frame + 7, 0xFFFF, true);
    return b;
}

// A DAT1 image of one PAK1 member called "\scene.lws" whose data are stream, laid out as the
// archive writer lays out a packed member: the player meets PAK1 streams only there.
Bytes pak_archive(const Bytes& stream, uint32_t unpacked) {
    const char name[] = "\\scene.lws";
    uint32_t entry = 20 + sizeof name;
    Bytes image(8 + entry);
    memcpy(image.data(), "DAT1", 4);
    put32le(&image, 4, 1);
    put32le(&image, 8, entry + static_cast<uint32_t>(stream.size()));
    put32le(&image, 12, 1);
    put32le(&image, 16, static_cast<uint32_t>(stream.size()));
    put32le(&image, 20, unpacked);
    put32le(&image, 24, 8 + entry);
    memcpy(image.data() + 28, name, sizeof name);
    image.insert(image.end(), stream.begin(), stream.end());
    return image;
}

} // namespace

class DamagedContentTest : public ::testing::Test {
  protected:
    TempDir dir;
    FeatureFiles files = feature_show_files();
    std::string show = dir.at("show");
    ScopedEnv drive{"TAVRIX_DRIVE_C", dir.at("drive-c").c_str()};
    ScopedEnv audio{"SDL_AUDIODRIVER", "none"};
    std::unique_ptr<ScopedCwd> cwd;
    LogCapture log;

    void SetUp() override {
        dir.write("drive-c/.keep", "");
        feature_show_write(files, show);
        for (const auto& [path, bytes] : shading_fixture_files()) dir.write("show/" + path, bytes);
        cwd = std::make_unique<ScopedCwd>(show);
        block_free_all();
        file_set_root("");
        log_set_echo(0);
    }
    void TearDown() override {
        log_set_echo(1);
        texture_delete_all();
        archive_close();
        block_free_all();
    }

    const Bytes& member(const char* name) {
        return files.at(name);
    }

    // Loaders of each kind of content; each releases what it made as its owner would.
    std::function<int(const Bytes&)> object_loader(void) {
        return [this](const Bytes& bytes) {
            dir.write("show/Objects/damaged.lwo", bytes);
            auto object = std::make_unique<ObjectRecord>();
            int status = object_load(object.get(), "Objects/damaged.lwo", 1.0f);
            object_release(object.get());
            texture_delete_all();
            return status;
        };
    }
    std::function<int(const Bytes&)> scene_loader(void) {
        return [this](const Bytes& bytes) {
            dir.write("show/Scenes/damaged.lws", bytes);
            Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
            int status = scene_load(scene, "Scenes/damaged.lws", nullptr);
            scene_release(scene);
            texture_delete_all();
            return status;
        };
    }
    std::function<int(const Bytes&)> picture_loader(const std::string& extension) {
        return [this, extension](const Bytes& bytes) {
            std::string path = "Images/damaged." + extension;
            dir.write("show/" + path, bytes);
            TextureRecord record = {};
            text_copy(record.path, sizeof record.path, path.c_str());
            texture_init();
            int status = texture_register(&record);
            if (status != 0 && record.image_kind == IMAGE_UNKNOWN) status = STATUS_UNSUPPORTED_IMAGE;
            texture_delete_all();
            return status;
        };
    }
    std::function<int(const Bytes&)> music_loader(const std::string& name) {
        return [this, name](const Bytes& bytes) {
            std::string path = dir.write(name, bytes);
            music_set_path(path.c_str());
            int status = music_start();
            music_stop();
            music_set_path("");
            return status;
        };
    }
    // Every member of the archive extracted in turn, then every entry the header counts listed as
    // the packer lists them (a name is found by walking the entries up to it, so a count too large
    // shows only to a walk past the last entry); the first failure ends the load.
    std::function<int(const Bytes&)> archive_loader(void) {
        return [this](const Bytes& bytes) {
            std::string path = dir.write("damaged.tvx", bytes);
            int status = archive_open(path.c_str());
            for (auto at = files.begin(); status == 0 && at != files.end(); ++at) {
                void* block = nullptr;
                uint32_t length = 0;
                status = archive_extract(&block, at->first.c_str(), &length);
                block_free(block);
            }
            for (int32_t i = 0; status == 0 && i < archive_member_count(); i++) {
                ArchiveMemberInfo info = {};
                status = archive_member(i, &info);
            }
            archive_close();
            return status;
        };
    }

    std::vector<Format> formats(void);
    void add_pictures(std::vector<Format>* table);
    void add_texts(std::vector<Format>* table);
    void add_music(std::vector<Format>* table);
    void check(const Format& format, const std::string& damage, const Bytes& bytes, const Expect* expect,
               int kept);
};

std::vector<Format> DamagedContentTest::formats(void) {
    std::vector<Format> table;
    Bytes archive;
    {
        std::string path = dir.at("whole.tvx");
        EXPECT_TRUE(feature_show_pack(files, path));
        archive = read_file_bytes(path);
    }
    // DAT1: the member count (offset 4) claims more entries than the image could hold.
    table.push_back({"DAT1", archive, archive_loader(), 0,
                     {STATUS_BAD_SIGNATURE, "Wrong archive signature"},
                     {STATUS_MEMBER_MISSING, "Damaged archive file"},
                     {STATUS_MEMBER_MISSING, "lies past the end of the archive"},
                     {STATUS_BAD_SIGNATURE, "Wrong archive signature"},
                     [](Bytes b) { put32le(&b, 4, 0x7FFFFFFF); return b; }, "archive"});

    const Bytes& scene = member("\\Scenes\\main.lws");
    uint8_t* stream = nullptr;
    uint32_t stream_length = 0;
    EXPECT_EQ(pak_pack(scene.data(), static_cast<uint32_t>(scene.size()), &stream, &stream_length), 0);
    Bytes pak(stream, stream + stream_length);
    block_free(stream);
    uint32_t unpacked = static_cast<uint32_t>(scene.size());
    // PAK1 inside an archive entry: the unpacked length (offset 8) far beyond what the bits carry.
    // Bytes without the "PAK1" signature (random ones) unpack to an empty member, as stored
    // archives hold them.
    table.push_back({"PAK1", pak, [unpacked](const Bytes& bytes) {
                         Bytes image = pak_archive(bytes, unpacked);
                         archive_open_memory(image.data(), static_cast<uint32_t>(image.size()));
                         void* block = nullptr;
                         uint32_t length = 0;
                         int status = archive_extract(&block, "\\scene.lws", &length);
                         block_free(block);
                         archive_close();
                         return status;
                     },
                     0, {STATUS_MEMBER_MISSING, "the packed stream is cut short"},
                     {STATUS_MEMBER_MISSING, "the packed stream is cut short"},
                     {STATUS_MEMBER_MISSING, "claims more bytes than it holds"}, {0, ""},
                     [](Bytes b) { put32le(&b, 8, 0x7FFFFFF0); return b; }, "Damaged archive file"});

    // Scenes are read forgivingly, keyword by keyword: a file that does not start with LWSC is
    // read with a warning (and, being no scene, gives an empty one); a scene has no length to check,
    // so one cut at a line of the LightWave 6+ layout loads what it has without a word, and a key
    // count is never trusted beyond the lines there are. A refused scene says why in an error line:
    // a parsing problem, or (under the strict rules) an object it names that cannot be opened.
    const char* not_a_scene = "does not start with LWSC";
    // LightWave 6+ scenes: an envelope's key count of a hundred million.
    for (const char* name : {"\\Scenes\\main.lws", "\\Scenes\\nine.lws"}) {
        table.push_back({name, member(name), scene_loader(), 0,
                         {0, not_a_scene}, {0, ""}, {0, "envelope ends with the file after"}, {0, not_a_scene},
                         [](Bytes b) { return with_number(b, "{ Envelope\r\n  ", "100000000"); },
                         "Error", true});
    }
    // LightWave 5 scenes: a motion's key count of a hundred million.
    struct Lw5 {
        const char* name;
        const char* cut;
    } lw5[] = {{"\\Scenes\\lw5a.lws", "a motion block ends after"}, {"\\Scenes\\lw5b.lws", "a channel ends after"}};
    for (const Lw5& scene5 : lw5) {
        table.push_back({scene5.name, member(scene5.name), scene_loader(), 0,
                         {0, not_a_scene}, {0, scene5.cut}, {0, scene5.cut}, {0, not_a_scene},
                         [](Bytes b) { return with_number(b, "ObjectMotion (unnamed)\r\n  9\r\n  ", "100000000"); },
                         "Error", true});
    }
    // Objects (LWO2, LWO2 layers, LWO3, LWOB): the points chunk's size far beyond the file. The
    // FORM's own size is not a test: the chunks are walked to the end of the file, whatever it says.
    const char* not_an_object = "is not a LWO2 file";
    for (const char* name : {"\\Objects\\surfaces.lwo", "\\Objects\\layers.lwo", "\\Objects\\nodes.lwo",
                             "\\Objects\\lw5.lwo"}) {
        table.push_back({name, member(name), object_loader(), 0,
                         {-1, not_an_object}, {-1, "is damaged (the"}, {-1, "PNTS chunk runs past the end of the file"},
                         {-1, not_an_object},
                         [](Bytes b) { put32be(&b, find(b, "PNTS") + 4, 0x7FFFFFF0); return b; },
                         "damaged.lwo"});
    }
    // A node graph: a value's count of two billion numbers, which the node's data cannot hold.
    table.push_back({"LWO3 node graph", node_graph_object("Images/planes.iff"), object_loader(), 0,
                     {-1, not_an_object}, {-1, "is damaged (the"}, {0, "is built from nodes"}, {-1, not_an_object},
                     [](Bytes b) { put32be(&b, find(b, "VALU", find(b, "vparam")) + 12, 0x7FFFFFF0); return b; },
                     "damaged.lwo"});
    // Surfaces that say everything the shading readers read: the LWO2 one's image sequence
    // claims 32767 images (cut to what a sequence keeps, with a warning), the LWOB one's points
    // chunk is far too large.
    std::map<std::string, Bytes> shading = shading_fixture_files();
    table.push_back({"shading.lwo", shading.at("Objects/shading.lwo"), object_loader(), 0,
                     {-1, not_an_object}, {-1, "is damaged (the"}, {0, "the first 120 are shown"},
                     {-1, not_an_object},
                     [](Bytes b) { put16(&b, find(b, "ISEQ") + 14, 0x7FFF, true); return b; }, "damaged.lwo"});
    // Its luminosity's envelope: the second key's sub-chunk claims more than the ENVL chunk holds,
    // which leaves that envelope out with a warning.
    table.push_back({"shading.lwo envelope", shading.at("Objects/shading.lwo"), object_loader(), 0,
                     {-1, not_an_object}, {-1, "is damaged (the"}, {0, "envelope 4 is damaged"},
                     {-1, not_an_object},
                     [](Bytes b) {
                         // The only key at 1 s: its size field (U2) after the ID.
                         put16(&b, find(b, std::string("KEY \0\x08\x3f", 7)) + 4, 0xFFFF, true);
                         return b;
                     },
                     "damaged.lwo"});
    table.push_back({"shading5.lwo", shading.at("Objects/shading5.lwo"), object_loader(), 0,
                     {-1, not_an_object}, {-1, "is damaged (the"}, {-1, "PNTS chunk runs past the end of the file"},
                     {-1, not_an_object},
                     [](Bytes b) { put32be(&b, find(b, "PNTS") + 4, 0x7FFFFFF0); return b; }, "damaged.lwo"});
    add_pictures(&table);
    add_texts(&table);
    add_music(&table);
    return table;
}

// Every picture of the show: its width and height fields set to their largest.
void DamagedContentTest::add_pictures(std::vector<Format>* table) {
    // A picture whose bytes and name give no kind (an empty file, random bytes, a flipped signature
    // byte) is refused by the registry without a word, since the object that names it says what
    // the file is not: the loader gives STATUS_UNSUPPORTED_IMAGE then. stb_image fills in what a
    // cut BMP, GIF or PSD lacks, and libjpeg what a cut progressive JPEG lacks: those load.
    const Expect no_kind = {STATUS_UNSUPPORTED_IMAGE, ""};
    const Expect jpeg_refused = {-1, "Error while decompressing JPEG"};
    const Expect filled = {0, ""};
    const Expect too_large = {-1, "is too large"};
    struct Kind {
        const char* ending;
        Expect empty, cut, oversized, random;
        std::function<Bytes(Bytes)> oversize;
    } kinds[] = {
        {"tga", {-1, "too short for a TGA header"}, {-1, "ends before"}, too_large,
         {-1, "is not a TGA picture the player reads"}, [](Bytes b) { put16(&b, 12, 0xFFFF, false); put16(&b, 14, 0xFFFF, false); return b; }},
        {"progressive.jpg", jpeg_refused, filled, jpeg_refused, jpeg_refused, jpeg_frame_oversize},
        {"jpg", jpeg_refused, jpeg_refused, jpeg_refused, jpeg_refused, jpeg_frame_oversize},
        {"png", no_kind, {-1, "cannot be decoded as PNG"}, {-1, "cannot be decoded as PNG (too large)"}, no_kind,
         [](Bytes b) { put32be(&b, 16, 0x7FFFFFFF); put32be(&b, 20, 0x7FFFFFFF); return b; }},
        {"bmp", no_kind, filled, too_large, no_kind, [](Bytes b) { put32le(&b, 18, 0x7FFFFFFF); put32le(&b, 22, 0x7FFFFFFF); return b; }},
        {"gif", no_kind, filled, too_large, no_kind, [](Bytes b) { put16(&b, 6, 0xFFFF, false); put16(&b, 8, 0xFFFF, false); return b; }},
        {"psd", no_kind, filled, too_large, no_kind, [](Bytes b) { put32be(&b, 14, 0x7FFFFFFF); put32be(&b, 18, 0x7FFFFFFF); return b; }},
        {"iff", no_kind, {-1, "is damaged (its"}, too_large, no_kind, [](Bytes b) {
             size_t header = find(b, "BMHD") + 8;
             put16(&b, header, 0xFFFF, true);
             put16(&b, header + 2, 0xFFFF, true);
             return b;
         }},
    };
    for (const auto& [name, bytes] : files) {
        if (name.rfind("\\Images\\", 0) != 0) continue;
        for (const Kind& kind : kinds) {
            std::string ending = kind.ending;
            if (name.size() < ending.size() || name.compare(name.size() - ending.size(), ending.size(), ending) != 0) continue;
            table->push_back({name, bytes, picture_loader(name.substr(name.size() - 3)), 0, kind.empty, kind.cut,
                              kind.oversized, kind.random, kind.oversize, "damaged."});
            break;
        }
    }
}

// The show file (64 scenes, one more than a playlist holds) and the settings file (a content root
// of 5000 characters), both read as text.
void DamagedContentTest::add_texts(std::vector<Format>* table) {
    // Random bytes make lines that are read as the paths of scenes: a show file is only text.
    table->push_back({"show file", member("\\tavrix.show"), [](const Bytes& bytes) {
                          auto show = std::make_unique<ShowFile>();
                          return showfile_read(show.get(), bytes.data(), static_cast<uint32_t>(bytes.size()),
                                               "tavrix.show", "");
                      },
                      0, {-1, "names no scene"}, {-1, "names no scene"}, {-1, "more scenes than a show holds"},
                      {0, ""},
                      [](Bytes b) {
                          for (int i = 0; i < 64; i++) {
                              std::string line = "Scenes/more" + std::to_string(i) + ".lws\n";
                              b.insert(b.end(), line.begin(), line.end());
                          }
                          return b;
                      },
                      "tavrix.show"});
    // The settings file has no status: its loader gives the length of the content root read.
    std::string settings = "[GUI]\r\nLWPath=C:\\Content\r\nScenePath=Scenes\r\nAudioPath=Audio\r\n"
                           "Resolution=800x600\r\nFullScreen=0\r\n";
    table->push_back({"settings file", Bytes(settings.begin(), settings.end()), [this](const Bytes& bytes) {
                          settings_set_file(dir.write("Tavrix.ini", bytes).c_str());
                          char root[TEXT_SIZE];
                          settings_read(SETTINGS_LW_PATH, root);
                          settings_set_file(nullptr);
                          return static_cast<int>(strlen(root));
                      },
                      10, {0, ""}, {10, ""}, {TEXT_MAX, ""}, {0, ""},
                      [](Bytes b) { return with_number(b, "LWPath=", std::string(5000, 'x')); },
                      ""});
}

// A tracker module (with 65535 patterns and instruments) and an MP3 (behind an ID3 tag that
// claims 256 MB).
void DamagedContentTest::add_music(std::vector<Format>* table) {
    const char* unplayable = "cannot be played";
    // A cut module or MP3 plays what it has.
    table->push_back({"XM module", member("\\music\\track.xm"), music_loader("track.xm"), 0,
                      {-3, unplayable}, {0, ""}, {-3, unplayable}, {-3, unplayable},
                      [](Bytes b) { put16(&b, 70, 0xFFFF, false); put16(&b, 72, 0xFFFF, false); return b; },
                      unplayable});
    Bytes mp3 = read_file_bytes(std::string(TAVRIX_SOURCE_DIR) + "/tests/data/tone_440hz_22050_mono.mp3");
    table->push_back({"MP3", mp3, music_loader("track.mp3"), 0,
                      {-3, unplayable}, {0, ""}, {-3, unplayable}, {-3, unplayable},
                      [](Bytes b) {
                          const uint8_t tag[] = {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
                          b.insert(b.begin(), tag, tag + sizeof tag);
                          return b;
                      },
                      unplayable});
}

void DamagedContentTest::check(const Format& format, const std::string& damage, const Bytes& bytes,
                               const Expect* expect, int kept) {
    const std::string at = format.name + ", " + damage;
    log.clear();
    int status = format.load(bytes);
    std::string lines;
    for (const std::string& line : log.lines) lines += "\n    " + line;
    if (getenv("TAVRIX_DAMAGE_PROBE") != nullptr) printf("%s: %d%s\n", at.c_str(), status, lines.c_str());
    if (expect != nullptr) {
        EXPECT_EQ(status, expect->status) << at << lines;
        if (expect->message[0] != '\0') {
            EXPECT_TRUE(log.contains(expect->message)) << at << ": no line says \"" << expect->message << "\"" << lines;
        }
    } else if (format.refusal[0] != '\0' && status != 0 && status != STATUS_UNSUPPORTED_IMAGE) {
        EXPECT_TRUE(log.contains(format.refusal)) << at << ": refused (" << status << ") without a line saying \""
                                                  << format.refusal << "\"" << lines;
    }
    if (!format.records_stay) {
        EXPECT_LE(block_held_count(), kept) << at << ": blocks kept after the release";
    }
    block_free_all();
}

TEST_F(DamagedContentTest, EveryFormatRefusesDamageWithAMessageAndKeepsNoBlock) {
    for (const Format& format : formats()) {
        SCOPED_TRACE(format.name);
        block_free_all();
        log.clear();
        ASSERT_EQ(format.load(format.valid), format.whole) << format.name << " does not load whole";
        int kept = block_held_count();
        block_free_all();
        const Bytes& valid = format.valid;
        check(format, "empty", {}, &format.empty, kept);
        check(format, "cut", Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2)),
              &format.cut, kept);
        check(format, "oversized", format.oversize(valid), &format.oversized, kept);
        check(format, "random", random_bytes(valid.size(), 7), &format.random, kept);
        constexpr size_t FLIPS = 24;
        for (size_t i = 0; i < FLIPS; i++) {
            size_t offset = valid.size() * i / FLIPS;
            Bytes flipped = valid;
            flipped[offset] ^= 0xFF;
            check(format, "byte " + std::to_string(offset) + " flipped", flipped, nullptr, kept);
        }
    }
}
