// The ILBM and PBM reader against netpbm's ilbmtoppm as an independent decoder, on files that
// netpbm's ppmtoilbm writes (indexed, HAM6, HAM8, 24-bit; packed and not) and files of the
// test's own ILBM writer (every plane count, EHB, HAM and EHB without CAMG, mask planes, PBM, no
// CMAP). Then the choices ilbmtoppm does not make the same way, and what is refused.
#include "image/ilbm.h"

#include "core/block.h"
#include "tests/support/child_process.h"
#include "content/writer/ilbm_writer.h"
#include "tests/support/picture_reference.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

class IlbmTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    TextureRecord record = {};

    void TearDown() override { block_free_all(); }

    int decode(const Bytes& bytes, const char* name = "picture.iff") {
        record = {};
        strcpy(record.path, name);
        return ilbm_decode(&record, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    Bytes pixels() const {
        return Bytes(record.pixels, record.pixels + static_cast<size_t>(record.width) * record.height * 4);
    }
    void require_netpbm() {
        if (reference_program("ilbmtoppm").empty() || reference_program("ppmtoilbm").empty())
            GTEST_SKIP() << "netpbm is not installed";
    }
    // Decodes the file both ways; ilbmtoppm has no alpha, so every pixel must be opaque here.
    void expect_same_as_ilbmtoppm(const std::string& name, const Bytes& file,
                                  const std::vector<std::string>& options = {}) {
        SCOPED_TRACE(name);
        std::string path = dir.write(name, file);
        ASSERT_EQ(decode(file, name.c_str()), 0) << (log.lines.empty() ? "" : log.lines.back());
        ReferencePicture reference;
        ASSERT_TRUE(reference_ilbmtoppm(path, options, dir.path(), &reference));
        EXPECT_EQ(record.width, reference.width);
        EXPECT_EQ(record.height, reference.height);
        EXPECT_EQ(pixels(), reference.rgba);
        EXPECT_EQ(block_held_count(), 1);
        block_free_all();
    }
};

static uint32_t test_next(uint32_t* seed) {
    *seed = *seed * 1103515245u + 12345u;
    return *seed >> 8;
}

// A picture for ppmtoilbm: with colours set, at most that many distinct colours, so that it
// writes an indexed file; otherwise every pixel its own colour. Top row first, as PPM stores it.
static ReferencePicture test_ppm_picture(int width, int height, int colours) {
    ReferencePicture picture;
    picture.width = width;
    picture.height = height;
    uint32_t seed = 5;
    for (int i = 0; i < width * height; i++) {
        uint32_t v = test_next(&seed);
        if (colours > 0) v = (v % static_cast<uint32_t>(colours)) * 0x010305u * 37u;
        picture.rgba.insert(picture.rgba.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                                 static_cast<uint8_t>(v >> 16), 255});
    }
    return picture;
}

// ppmtoilbm with an argument vector; its file, or empty when it fails.
static Bytes test_ppmtoilbm(const TempDir& dir, const ReferencePicture& picture,
                            const std::vector<std::string>& options) {
    std::string ppm = dir.write("input.ppm", reference_ppm(picture));
    std::vector<std::string> arguments = {reference_program("ppmtoilbm")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(ppm);
    ChildRun run = child_run(arguments, {}, "", dir.path());
    return run.exit_code == 0 ? Bytes(run.out.begin(), run.out.end()) : Bytes();
}

TEST_F(IlbmTest, FilesWrittenByPpmtoilbmMatchIlbmtoppm) {
    require_netpbm();
    struct Case {
        const char* name;
        int colours; // 0: a colour per pixel
        std::vector<std::string> options;
    } cases[] = {
        {"indexed_packed.iff", 20, {}},
        {"indexed.iff", 20, {"-nocompress"}},
        {"two_colours.iff", 2, {}},
        {"eight_planes.iff", 200, {"-aga"}},
        {"fixed_planes.iff", 6, {"-fixplanes", "7", "-nocompress"}},
        {"ham6_packed.iff", 0, {"-ham6"}},
        {"ham6.iff", 0, {"-ham6", "-nocompress"}},
        {"ham8_packed.iff", 0, {"-ham8"}},
        {"ham8.iff", 0, {"-ham8", "-nocompress"}},
        {"deep_packed.iff", 0, {"-24force"}},
        {"deep.iff", 0, {"-24force", "-nocompress"}},
    };
    for (const Case& c : cases) {
        // 37 columns: plane rows of three 16-bit words, the last one partly padding.
        Bytes file = test_ppmtoilbm(dir, test_ppm_picture(37, 9, c.colours), c.options);
        ASSERT_FALSE(file.empty()) << c.name;
        expect_same_as_ilbmtoppm(c.name, file);
    }
}

// Values below 1 << planes, and a CMAP of the registers those planes index.
static IlbmPicture test_indexed(int width, int height, int planes, uint32_t seed) {
    IlbmPicture picture;
    picture.width = width;
    picture.height = height;
    picture.planes = planes;
    for (int i = 0; i < width * height; i++) picture.values.push_back(test_next(&seed) % (1u << planes));
    for (int i = 0; i < (1 << planes); i++) {
        picture.cmap.insert(picture.cmap.end(),
                            {static_cast<uint8_t>(i * 53 + 7), static_cast<uint8_t>(255 - i * 3),
                             static_cast<uint8_t>(i * 11)});
    }
    return picture;
}

// HAM values: control bits in the top two planes, data below, a colour register now and then.
static IlbmPicture test_ham(int planes, int registers) {
    IlbmPicture picture = test_indexed(29, 6, planes, 77);
    picture.cmap.resize(static_cast<size_t>(registers) * 3);
    picture.cmap[0] = picture.cmap[1] = picture.cmap[2] = 0; // ilbmtoppm starts each row black
    return picture;
}

TEST_F(IlbmTest, FilesOfTheTestWriterMatchIlbmtoppm) {
    require_netpbm();
    struct Case {
        std::string name;
        IlbmPicture picture;
        std::vector<std::string> options;
    };
    std::vector<Case> cases;
    for (int planes = 1; planes <= 8; planes++) {
        for (bool compress : {false, true}) {
            IlbmPicture picture = test_indexed(planes * 5 + 3, 4, planes, static_cast<uint32_t>(planes));
            picture.compress = compress;
            cases.push_back(
                {"planes" + std::to_string(planes) + (compress ? "_packed" : "") + ".iff", picture, {}});
        }
    }
    IlbmPicture ehb = test_indexed(21, 5, 6, 3);
    ehb.cmap.resize(32 * 3);
    ehb.has_camg = true;
    ehb.camg = 0x80;
    cases.push_back({"ehb.iff", ehb, {}});
    ehb.has_camg = false; // 32 registers for 6 planes: EHB without being told
    cases.push_back({"ehb_without_camg.iff", ehb, {"-isehb"}});
    IlbmPicture ham6 = test_ham(6, 16);
    cases.push_back({"ham6_without_camg.iff", ham6, {"-isham"}});
    ham6.has_camg = true;
    ham6.camg = 0x800;
    ham6.compress = true;
    cases.push_back({"ham6_camg.iff", ham6, {}});
    cases.push_back({"ham8_without_camg.iff", test_ham(8, 64), {"-isham"}});
    IlbmPicture masked = test_indexed(19, 4, 4, 9);
    masked.masking = 1; // a mask plane after every row's planes, stepped over
    masked.compress = true;
    cases.push_back({"mask_plane.iff", masked, {}});
    IlbmPicture grey = test_indexed(10, 3, 3, 4);
    grey.cmap.clear(); // no CMAP: grey levels
    cases.push_back({"no_cmap.iff", grey, {}});
    IlbmPicture deep = test_indexed(17, 4, 24, 8);
    deep.values.clear();
    uint32_t seed = 8;
    for (int i = 0; i < 17 * 4; i++) deep.values.push_back(test_next(&seed) & 0xFFFFFF);
    deep.cmap.clear();
    cases.push_back({"deep_writer.iff", deep, {}});
    IlbmPicture pbm = test_indexed(14, 5, 8, 12);
    pbm.pbm = true;
    cases.push_back({"chunky.lbm", pbm, {}});
    pbm.compress = true;
    cases.push_back({"chunky_packed.lbm", pbm, {}});
    for (const Case& c : cases) expect_same_as_ilbmtoppm(c.name, ilbm_writer_encode(c.picture), c.options);
}

// Sets bytes of a file at a position.
static Bytes test_patch(Bytes file, size_t at, std::vector<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<long>(at));
    return file;
}

static std::vector<uint8_t> test_u32(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

// The file with the data of its BODY (the writer's last chunk) replaced, sizes set to match.
static Bytes test_with_body(const Bytes& file, const Bytes& body) {
    size_t at = 12;
    while (std::string(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4) !=
           "BODY") {
        uint32_t size = (file[at + 4] << 24) | (file[at + 5] << 16) | (file[at + 6] << 8) | file[at + 7];
        at += 8 + size + (size & 1);
    }
    Bytes out(file.begin(), file.begin() + static_cast<long>(at) + 4);
    std::vector<uint8_t> size = test_u32(static_cast<uint32_t>(body.size()));
    out.insert(out.end(), size.begin(), size.end());
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) out.push_back(0);
    return test_patch(out, 4, test_u32(static_cast<uint32_t>(out.size() - 8)));
}

// The unpacked or packed BODY data of a picture.
static Bytes test_body(const IlbmPicture& picture) {
    IlbmPicture bare = picture;
    bare.cmap.clear();
    bare.has_camg = false;
    bare.extra.clear();
    Bytes file = ilbm_writer_encode(bare);
    return Bytes(file.begin() + 12 + 8 + 20 + 8, file.end() - static_cast<long>(file.size() % 2 == 1));
}

// PBM rows of an odd width are padded to an even length, as DeluxePaint writes them and ffmpeg
// reads them; ilbmtoppm reads them unpadded, so ffmpeg is the yardstick here.
TEST_F(IlbmTest, PbmRowsOfAnOddWidthMatchFfmpeg) {
    if (reference_program("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
    for (bool compress : {false, true}) {
        IlbmPicture pbm = test_indexed(13, 5, 8, 12);
        pbm.pbm = true;
        pbm.compress = compress;
        std::string path = dir.write(compress ? "odd_packed.lbm" : "odd.lbm", ilbm_writer_encode(pbm));
        SCOPED_TRACE(path);
        ASSERT_EQ(decode(read_file_bytes(path)), 0);
        ReferencePicture reference;
        ASSERT_TRUE(reference_ffmpeg(path, 13, 5, false, dir.path(), &reference));
        EXPECT_EQ(pixels(), reference.rgba);
    }
}

TEST_F(IlbmTest, MissingCmapGivesAGreyRampOverTheRegisters) {
    struct Case {
        int planes;
        std::vector<uint32_t> values;
        Bytes grey;
    } cases[] = {
        {1, {0, 1}, {0, 255}},
        {2, {0, 1, 2, 3}, {0, 85, 170, 255}},
        {3, {0, 1, 6, 7}, {0, 36, 219, 255}},
        {8, {0, 1, 128, 255}, {0, 1, 128, 255}},
    };
    for (const Case& c : cases) {
        IlbmPicture picture;
        picture.width = static_cast<int>(c.values.size());
        picture.height = 1;
        picture.planes = c.planes;
        picture.values = c.values;
        ASSERT_EQ(decode(ilbm_writer_encode(picture)), 0) << c.planes;
        Bytes expected;
        for (uint8_t g : c.grey) expected.insert(expected.end(), {g, g, g, 255});
        EXPECT_EQ(pixels(), expected) << c.planes;
    }
}

// Rows are stored top first; row 0 of the result is the bottom one.
TEST_F(IlbmTest, TheBottomRowComesFirst) {
    IlbmPicture picture;
    picture.width = 1;
    picture.height = 2;
    picture.planes = 1;
    picture.values = {1, 0};
    picture.cmap = {10, 20, 30, 200, 150, 100};
    ASSERT_EQ(decode(ilbm_writer_encode(picture)), 0);
    EXPECT_EQ(pixels(), (Bytes{10, 20, 30, 255, 200, 150, 100, 255}));
}

// The choices ilbmtoppm makes otherwise: a HAM row starts from register 0, as the display
// holds the border colour there (ilbmtoppm starts from black); a modification replaces the top
// bits and keeps the low bits of the component held.
TEST_F(IlbmTest, HamRowsStartFromRegisterZeroAndKeepTheLowBits) {
    IlbmPicture picture;
    picture.width = 5;
    picture.height = 1;
    picture.planes = 6;
    picture.has_camg = true;
    picture.camg = 0x800;
    picture.cmap = Bytes(16 * 3, 0);
    Bytes reg0 = {0x37, 0x5A, 0xC3};
    std::copy(reg0.begin(), reg0.end(), picture.cmap.begin());
    picture.cmap[3 * 2 + 0] = 0x11; // register 2
    // new red 0xA; new green 0x1; new blue 0xF; register 2; new blue 0x0
    picture.values = {(2u << 4) | 0xA, (3u << 4) | 0x1, (1u << 4) | 0xF, 2, (1u << 4) | 0x0};
    ASSERT_EQ(decode(ilbm_writer_encode(picture)), 0);
    EXPECT_EQ(pixels(), (Bytes{0xA7, 0x5A, 0xC3, 255, 0xA7, 0x1A, 0xC3, 255, 0xA7, 0x1A,
                               0xF3, 255,  0x11, 0,   0,    255,  0x11, 0,   0x00, 255}));

    picture.planes = 8; // HAM8: six data bits, the low two of the component kept
    picture.cmap = Bytes(64 * 3, 0);
    std::copy(reg0.begin(), reg0.end(), picture.cmap.begin());
    picture.values = {(2u << 6) | 0x3F, (1u << 6) | 0x01};
    picture.width = 2;
    ASSERT_EQ(decode(ilbm_writer_encode(picture)), 0);
    EXPECT_EQ(pixels(), (Bytes{0xFF, 0x5A, 0xC3, 255, 0xFF, 0x5A, 0x07, 255}));
}

// Which mode a 6- or 8-plane picture is in: CAMG when it is there, else the register count.
// Which mode a 6- or 8-plane picture is in: CAMG when it is there, else the register count.
// Registers are (200, 100, i); pixel 0 is register 1, and pixel 1's value shows the mode.
TEST_F(IlbmTest, HamAndEhbWithoutCamgComeFromTheRegisterCount) {
    struct Case {
        int planes;
        int registers;
        bool has_camg;
        uint32_t camg;
        uint32_t second;
        Bytes expected;
    } cases[] = {
        // 33 = 0b10'0001: HAM6 new red 1 over register 1; EHB register 1 halved; else register 33.
        {6, 16, false, 0, 33, {0x18, 100, 1}},
        {6, 32, false, 0, 33, {100, 50, 0}},
        {6, 64, false, 0, 33, {200, 100, 33}},
        {6, 16, true, 0, 33, {0, 0, 0}}, // indexed, register 33 is not in the CMAP
        {6, 64, true, 0x800, 33, {0x18, 100, 1}},
        {6, 64, true, 0x80, 33, {100, 50, 0}},
        // 129 = 0b10'000001: HAM8 new red 1 (top six bits) over register 1; else register 129.
        {8, 64, false, 0, 129, {0x04, 100, 1}},
        {8, 256, false, 0, 129, {200, 100, 129}},
        {8, 64, true, 0, 129, {0, 0, 0}},
        // The modes exist for these plane counts only.
        {5, 16, true, 0x800, 3, {200, 100, 3}},
        {8, 256, true, 0x80, 129, {200, 100, 129}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.planes) + " planes, " + std::to_string(c.registers) +
                     " registers, CAMG " + (c.has_camg ? std::to_string(c.camg) : "none"));
        IlbmPicture picture;
        picture.width = 2;
        picture.height = 1;
        picture.planes = c.planes;
        picture.has_camg = c.has_camg;
        picture.camg = c.camg;
        for (int i = 0; i < c.registers; i++)
            picture.cmap.insert(picture.cmap.end(), {200, 100, static_cast<uint8_t>(i)});
        picture.values = {1, c.second};
        ASSERT_EQ(decode(ilbm_writer_encode(picture)), 0);
        EXPECT_EQ(Bytes(record.pixels + 4, record.pixels + 7), c.expected);
    }
}

TEST_F(IlbmTest, AlphaFromTheTransparentColourAndFromDeepPlanes) {
    IlbmPicture keyed = test_indexed(4, 1, 2, 1);
    keyed.values = {0, 1, 2, 1};
    keyed.masking = 2;
    keyed.transparent = 1;
    ASSERT_EQ(decode(ilbm_writer_encode(keyed)), 0);
    EXPECT_EQ((Bytes{record.pixels[3], record.pixels[7], record.pixels[11], record.pixels[15]}),
              (Bytes{255, 0, 255, 0}));
    EXPECT_EQ(Bytes(record.pixels + 4, record.pixels + 7),
              Bytes(keyed.cmap.begin() + 3, keyed.cmap.begin() + 6));

    keyed.pbm = true; // the same in a PBM picture
    keyed.planes = 8;
    ASSERT_EQ(decode(ilbm_writer_encode(keyed)), 0);
    EXPECT_EQ((Bytes{record.pixels[3], record.pixels[7], record.pixels[11], record.pixels[15]}),
              (Bytes{255, 0, 255, 0}));

    IlbmPicture deep;
    deep.width = 2;
    deep.height = 1;
    deep.planes = 32;
    deep.values = {0x80C0FF10u, 0x01020304u};
    ASSERT_EQ(decode(ilbm_writer_encode(deep)), 0);
    EXPECT_EQ(pixels(), (Bytes{0x10, 0xFF, 0xC0, 0x80, 0x04, 0x03, 0x02, 0x01}));
}

// ByteRun1 packets may run on across row and plane ends, and 128 is a packet of nothing. Three
// rows of one plane, 16 pixels each (two bytes a row).
TEST_F(IlbmTest, ByteRunPacketsMayCrossRowsAndSkipNoOps) {
    IlbmPicture picture;
    picture.width = 16;
    picture.height = 3;
    picture.planes = 1;
    picture.values = std::vector<uint32_t>(48, 0);
    picture.cmap = {0, 0, 0, 255, 255, 255};
    // A run of 3 x 0xFF, a no-op, a literal of the 3 bytes 0x00 0xF0 0x0F.
    picture.compress = true;
    Bytes file = test_with_body(ilbm_writer_encode(picture), {0xFE, 0xFF, 0x80, 0x02, 0x00, 0xF0, 0x0F});
    ASSERT_EQ(decode(file), 0);
    // Rows (top first): FF FF | FF 00 | F0 0F; the bottom row comes first.
    Bytes rows[3] = {{0xFF, 0xFF}, {0xFF, 0x00}, {0xF0, 0x0F}};
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 16; x++) {
            bool set = rows[y][static_cast<size_t>(x / 8)] & (0x80 >> (x % 8));
            EXPECT_EQ(record.pixels[((2 - y) * 16 + x) * 4], set ? 255 : 0) << "row " << y << " pixel " << x;
        }
    }
}

// Chunks the reader does not know are stepped over, odd sizes with their pad byte; nothing after
// the BODY is read, so a damaged chunk there does not matter.
TEST_F(IlbmTest, OtherChunksAreSteppedOver) {
    IlbmPicture picture = test_indexed(3, 2, 2, 6);
    picture.extra = {{"ANNO", {'a', 'b', 'c'}}, {"CRNG", Bytes(8, 1)}, {"GRAB", {0, 1, 0}}};
    Bytes file = ilbm_writer_encode(picture);
    ASSERT_EQ(decode(file), 0);
    Bytes expected = pixels();
    picture.extra.clear();
    ASSERT_EQ(decode(ilbm_writer_encode(picture)), 0);
    EXPECT_EQ(pixels(), expected);
    file.insert(file.end(), {'J', 'U', 'N', 'K', 0x7F, 0, 0, 0}); // runs far past the end
    EXPECT_EQ(decode(test_patch(file, 4, test_u32(static_cast<uint32_t>(file.size() - 8)))), 0);
}

TEST_F(IlbmTest, DamagedAndUnreadFilesAreRefusedWithTheirReason) {
    IlbmPicture base = test_indexed(20, 4, 3, 2);
    Bytes plain = ilbm_writer_encode(base);
    base.compress = true;
    Bytes packed_body = test_body(base);
    Bytes packed_cut = test_with_body(plain, Bytes(packed_body.begin(), packed_body.end() - 3));
    packed_cut = test_patch(packed_cut, 20 + 10, {1}); // BMHD compression: ByteRun1
    IlbmPicture pbm = test_indexed(6, 2, 8, 2);
    pbm.pbm = true;
    // The BMHD's data starts at 20 (FORM header 12, chunk header 8).
    constexpr size_t BMHD = 20;
    const size_t body_size_at = plain.size() - 4 * 4 * 3 - 4; // 4 rows of 3 planes of 4 bytes
    struct Case {
        const char* name;
        Bytes bytes;
        int status;
        const char* message;
    } cases[] = {
        {"cut.iff", Bytes(plain.begin(), plain.end() - 10), STATUS_FAILED,
         "Error : cut.iff is damaged (its BODY chunk runs past the end of the file) !"},
        {"short_body.iff", test_patch(plain, body_size_at, {0, 0, 0, 40}), STATUS_FAILED,
         "Error : short_body.iff is damaged (its BODY chunk is too short for its rows) !"},
        {"short_packed.iff", packed_cut, STATUS_FAILED,
         "Error : short_packed.iff is damaged (its BODY chunk ends before its last row) !"},
        {"header.iff", Bytes(plain.begin(), plain.begin() + 30), STATUS_FAILED,
         "Error : header.iff is damaged (its BMHD chunk runs past the end of the file) !"},
        {"chunk_header.iff", Bytes(plain.begin(), plain.begin() + 16), STATUS_FAILED,
         "Error : chunk_header.iff is damaged (it ends inside a chunk header) !"},
        {"no_header.iff", test_patch(plain, 12, {'X', 'X', 'X', 'X'}), STATUS_FAILED,
         "Error : no_header.iff is damaged (it has no BMHD chunk) !"},
        {"no_body.iff", Bytes(plain.begin(), plain.begin() + static_cast<long>(body_size_at) - 4),
         STATUS_FAILED, "Error : no_body.iff is damaged (it has no BODY chunk) !"},
        {"small_header.iff", test_patch(plain, 16, {0, 0, 0, 10}), STATUS_FAILED,
         "Error : small_header.iff is damaged (its BMHD chunk is shorter than 20 bytes) !"},
        {"no_pixels.iff", test_patch(plain, BMHD, {0, 0}), STATUS_FAILED,
         "Error : no_pixels.iff is damaged (it has no pixels) !"},
        {"form.iff", test_patch(plain, 4, {0, 0, 0, 2}), STATUS_FAILED,
         "Error : form.iff is damaged (its FORM size is smaller than its type) !"},
        {"planes.iff", test_patch(plain, BMHD + 8, {12}), STATUS_UNSUPPORTED_IMAGE,
         "Error : planes.iff has a bitplane count of 12, which the player does not read !"},
        {"zero_planes.iff", test_patch(plain, BMHD + 8, {0}), STATUS_UNSUPPORTED_IMAGE,
         "Error : zero_planes.iff has a bitplane count of 0, which the player does not read !"},
        {"vertical.iff", test_patch(plain, BMHD + 10, {2}), STATUS_UNSUPPORTED_IMAGE,
         "Error : vertical.iff has compression 2, which the player does not read !"},
        {"pbm_planes.lbm", test_patch(ilbm_writer_encode(pbm), BMHD + 8, {4}), STATUS_UNSUPPORTED_IMAGE,
         "Error : pbm_planes.lbm has a PBM bitplane count of 4, which the player does not read !"},
        {"pbm_mask.lbm", test_patch(ilbm_writer_encode(pbm), BMHD + 9, {1}), STATUS_FAILED,
         "Error : pbm_mask.lbm is damaged (a PBM picture cannot have a mask plane) !"},
        {"other.iff", test_patch(plain, 8, {'A', 'N', 'I', 'M'}), STATUS_FAILED,
         "Error : other.iff is not an IFF ILBM or PBM picture !"},
        {"short.iff", Bytes{'F', 'O', 'R', 'M'}, STATUS_FAILED,
         "Error : short.iff is not an IFF ILBM or PBM picture !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(decode(c.bytes, c.name), c.status);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], c.message);
        EXPECT_EQ(record.pixels, nullptr);
        EXPECT_EQ(record.width, 0);
        EXPECT_EQ(block_held_count(), 0);
    }
}

// A header may promise 8192 x 8192 pixels, as many as the picture size limit allows; a BODY of a
// few bytes cannot hold them, and the picture is refused before any block is taken for it.
TEST_F(IlbmTest, AHugeHeaderWithASmallBodyTakesNoBlock) {
    IlbmPicture picture = test_indexed(2, 1, 1, 1);
    Bytes file = test_patch(ilbm_writer_encode(picture), 20, {0x20, 0x00, 0x20, 0x00});
    EXPECT_EQ(decode(file), STATUS_FAILED);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error : picture.iff is damaged (its BODY chunk is too short for its rows) !");
    EXPECT_EQ(block_held_count(), 0);
}

TEST_F(IlbmTest, KindsAndMissingArguments) {
    struct Case {
        Bytes bytes;
        int32_t kind;
    } cases[] = {
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B', 'M'}, IMAGE_ILBM},
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'P', 'B', 'M', ' '}, IMAGE_PBM},
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'L', 'W', 'O', '2'}, IMAGE_NONE},
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B'}, IMAGE_NONE},
        {{'L', 'I', 'S', 'T', 0, 0, 0, 4, 'I', 'L', 'B', 'M'}, IMAGE_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ilbm_kind(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.kind);
    EXPECT_EQ(ilbm_kind(nullptr, 12), IMAGE_NONE);
    EXPECT_EQ(ilbm_decode(nullptr, nullptr, 0), STATUS_MISSING_ARGUMENT);
    EXPECT_EQ(ilbm_decode(&record, nullptr, 12), STATUS_MISSING_ARGUMENT);
}
