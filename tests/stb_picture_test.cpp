// The stb_image reader against ffmpeg as an independent decoder: every PNG colour type and bit
// depth (written by the test's own PNG writer and by ffmpeg), BMP and GIF files written by
// ffmpeg, PSD files written here, and the real pictures of the corpus. Then what it refuses.
#include "image/stb_picture.h"

#include "core/block.h"
#include "content/writer/corpus_locate.h"
#include "tests/support/picture_reference.h"
#include "content/writer/png_writer.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

class StbPictureTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    TextureRecord record = {};

    void SetUp() override {
        if (reference_program("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
    }
    void TearDown() override { block_free_all(); }

    int decode(const Bytes& bytes, const char* name = "picture") {
        record = {};
        strcpy(record.path, name);
        return stb_picture_decode(&record, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    Bytes pixels() const {
        return Bytes(record.pixels, record.pixels + static_cast<size_t>(record.width) * record.height * 4);
    }
    // Decodes the file both ways and compares; the file's name says which case failed.
    void expect_same_as_ffmpeg(const std::string& path, bool sixteen = false) {
        SCOPED_TRACE(path);
        ASSERT_EQ(decode(read_file_bytes(path), path.c_str()), 0)
            << (log.lines.empty() ? "" : log.lines.back());
        ReferencePicture reference;
        ASSERT_TRUE(reference_ffmpeg(path, record.width, record.height, sixteen, dir.path(), &reference));
        EXPECT_EQ(pixels(), reference.rgba);
        EXPECT_EQ(block_held_count(), 1);
        block_free_all();
    }
};

// Samples that differ from pixel to pixel and use the whole range of the depth.
static std::vector<uint16_t> test_samples(size_t count, int depth, uint32_t seed) {
    std::vector<uint16_t> samples;
    uint32_t limit = 1u << depth;
    for (size_t i = 0; i < count; i++) {
        seed = seed * 1103515245u + 12345u;
        samples.push_back(static_cast<uint16_t>((seed >> 8) % limit));
    }
    return samples;
}

static PngImage test_png(int colour_type, int depth, bool interlaced, bool transparency) {
    PngImage image;
    image.width = 13; // odd, and wider than one Adam7 block, so every pass has pixels
    image.height = 11;
    image.colour_type = colour_type;
    image.bit_depth = depth;
    image.interlaced = interlaced;
    size_t count = static_cast<size_t>(image.width * image.height * png_channels(colour_type));
    image.samples = test_samples(count, depth, static_cast<uint32_t>(colour_type * 100 + depth));
    if (colour_type == PNG_PALETTE) {
        int entries = 1 << depth;
        for (int i = 0; i < entries; i++) {
            image.palette.insert(image.palette.end(),
                                 {static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i),
                                  static_cast<uint8_t>(i * 5 + 3)});
            // Fewer alphas than entries: the rest are opaque.
            if (transparency && i < entries / 2 + 1)
                image.transparency.push_back(static_cast<uint8_t>(i * 50));
        }
    } else if (transparency) {
        // The colour of the first pixel becomes transparent wherever it stands.
        for (int c = 0; c < png_channels(colour_type); c++) {
            image.transparency.push_back(static_cast<uint8_t>(image.samples[static_cast<size_t>(c)] >> 8));
            image.transparency.push_back(static_cast<uint8_t>(image.samples[static_cast<size_t>(c)]));
        }
    }
    return image;
}

TEST_F(StbPictureTest, EveryPngColourTypeAndDepthMatchesFfmpeg) {
    struct Case {
        int colour_type;
        int depth;
        bool transparency;
    } cases[] = {
        {PNG_GREY, 1, false},       {PNG_GREY, 2, false},        {PNG_GREY, 4, false},
        {PNG_GREY, 8, false},       {PNG_GREY, 16, false},       {PNG_GREY, 8, true},
        {PNG_GREY_ALPHA, 8, false}, {PNG_GREY_ALPHA, 16, false}, {PNG_PALETTE, 1, false},
        {PNG_PALETTE, 2, false},    {PNG_PALETTE, 4, false},     {PNG_PALETTE, 8, false},
        {PNG_PALETTE, 4, true},     {PNG_PALETTE, 8, true},      {PNG_RGB, 8, false},
        {PNG_RGB, 16, false},       {PNG_RGB, 8, true},          {PNG_RGBA, 8, false},
        {PNG_RGBA, 16, false},
    };
    for (const Case& c : cases) {
        for (bool interlaced : {false, true}) {
            std::string name = "type" + std::to_string(c.colour_type) + "_depth" + std::to_string(c.depth) +
                               (c.transparency ? "_trns" : "") + (interlaced ? "_adam7" : "") + ".png";
            std::string path = dir.write(
                name, png_writer_encode(test_png(c.colour_type, c.depth, interlaced, c.transparency)));
            expect_same_as_ffmpeg(path, c.depth == 16);
        }
    }
}

// ffmpeg as the writer too: the PNG variants it makes from 16-bit raw input, so the 16-bit files
// carry low bytes that differ from their high bytes.
TEST_F(StbPictureTest, PngsWrittenByFfmpegMatchFfmpeg) {
    Bytes raw;
    for (uint16_t sample : test_samples(9 * 7 * 4, 16, 7))
        raw.insert(raw.end(), {static_cast<uint8_t>(sample >> 8), static_cast<uint8_t>(sample)});
    std::string input = dir.write("input.rgba64be", raw);
    struct Case {
        const char* pix_fmt;
        bool sixteen;
    } cases[] = {{"pal8", false},    {"gray", false},  {"ya8", false},    {"rgb24", false},  {"rgba", false},
                 {"gray16be", true}, {"ya16be", true}, {"rgb48be", true}, {"rgba64be", true}};
    for (const Case& c : cases) {
        std::string path = dir.at(std::string(c.pix_fmt) + ".png");
        ASSERT_TRUE(reference_ffmpeg_run({"-f", "rawvideo", "-pix_fmt", "rgba64be", "-s", "9x7", "-i", input,
                                          "-frames:v", "1", "-pix_fmt", c.pix_fmt, path},
                                         dir.path()))
            << c.pix_fmt;
        expect_same_as_ffmpeg(path, c.sixteen);
    }
}

// Sixteen-bit samples keep their high byte, whatever the low one holds.
TEST_F(StbPictureTest, SixteenBitSamplesAreCutToTheirHighByte) {
    PngImage image;
    image.width = 2;
    image.height = 1;
    image.colour_type = PNG_RGBA;
    image.bit_depth = 16;
    image.samples = {0x12FF, 0x3480, 0x567F, 0xFFFF, 0x0080, 0xFF00, 0x00FF, 0x7F80};
    ASSERT_EQ(decode(png_writer_encode(image)), 0);
    EXPECT_EQ(pixels(), (Bytes{0x12, 0x34, 0x56, 0xFF, 0x00, 0xFF, 0x00, 0x7F}));
}

// Two rows of different colours show the row order without any other decoder.
TEST_F(StbPictureTest, TheBottomRowComesFirst) {
    PngImage image;
    image.width = 1;
    image.height = 2;
    image.colour_type = PNG_RGB;
    image.samples = {255, 0, 0, 0, 0, 255}; // top red, bottom blue
    ASSERT_EQ(decode(png_writer_encode(image)), 0);
    EXPECT_EQ(pixels(), (Bytes{0, 0, 255, 255, 255, 0, 0, 255}));
}

static Bytes test_rgba(int width, int height) {
    Bytes rgba;
    for (int i = 0; i < width * height; i++) {
        rgba.insert(rgba.end(),
                    {static_cast<uint8_t>(i * 23), static_cast<uint8_t>(200 - i * 7),
                     static_cast<uint8_t>(i * i), static_cast<uint8_t>(i % 3 == 0 ? 255 : i * 11)});
    }
    return rgba;
}

static std::string test_bmp(const TempDir& dir, const std::string& input, const char* pix_fmt) {
    std::string path = dir.at(std::string(pix_fmt) + ".bmp");
    bool written = reference_ffmpeg_run({"-f", "rawvideo", "-pix_fmt", "rgba", "-s", "11x5", "-i", input,
                                         "-frames:v", "1", "-pix_fmt", pix_fmt, path},
                                        dir.path());
    return written ? path : "";
}

TEST_F(StbPictureTest, BmpsWrittenByFfmpegMatchFfmpeg) {
    std::string input = dir.write("input.rgba", test_rgba(11, 5));
    for (const char* pix_fmt : {"bgra", "bgr24", "rgb565le", "rgb555le", "pal8", "gray", "monob"}) {
        std::string path = test_bmp(dir, input, pix_fmt);
        ASSERT_FALSE(path.empty()) << pix_fmt;
        expect_same_as_ffmpeg(path);
    }
}

// Four bits a channel: stb_image repeats the four bits in the low half, so that 15 gives 255;
// ffmpeg leaves the low half 0. The comparison completes ffmpeg's values the same way.
TEST_F(StbPictureTest, BmpsOfFourBitChannelsFillTheLowBits) {
    std::string path = test_bmp(dir, dir.write("input.rgba", test_rgba(11, 5)), "rgb444le");
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(decode(read_file_bytes(path), path.c_str()), 0);
    ReferencePicture reference;
    ASSERT_TRUE(reference_ffmpeg(path, record.width, record.height, false, dir.path(), &reference));
    for (size_t i = 0; i < reference.rgba.size(); i++) {
        if (i % 4 != 3)
            reference.rgba[i] = static_cast<uint8_t>(reference.rgba[i] | (reference.rgba[i] >> 4));
    }
    EXPECT_EQ(pixels(), reference.rgba);
}

// Only the first frame of an animated GIF is read: the second one here is another picture.
TEST_F(StbPictureTest, GifsWrittenByFfmpegMatchTheirFirstFrame) {
    Bytes frames = test_rgba(10, 6);
    Bytes second(frames.size(), 200);
    frames.insert(frames.end(), second.begin(), second.end());
    std::string input = dir.write("input.rgba", frames);
    for (const char* pix_fmt : {"rgb8", "bgr4_byte", "gray", "pal8"}) {
        std::string path = dir.at(std::string(pix_fmt) + ".gif");
        ASSERT_TRUE(reference_ffmpeg_run({"-f", "rawvideo", "-pix_fmt", "rgba", "-s", "10x6", "-r", "10",
                                          "-i", input, "-pix_fmt", pix_fmt, path},
                                         dir.path()))
            << pix_fmt;
        expect_same_as_ffmpeg(path);
    }
}

// A PSD file of width x height with the given channels (3 RGB or 4 RGBA) of 8 or 16 bits, its
// composite image stored raw or packed (PackBits, one row of one channel at a time).
static Bytes test_psd(int width, int height, int channels, int depth, bool packed,
                      const std::vector<uint16_t>& samples) {
    Bytes file = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    auto put16 = [&](uint32_t v) {
        file.insert(file.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
    };
    auto put32 = [&](uint32_t v) { put16(v >> 16), put16(v & 0xFFFF); };
    put16(static_cast<uint32_t>(channels));
    put32(static_cast<uint32_t>(height));
    put32(static_cast<uint32_t>(width));
    put16(static_cast<uint32_t>(depth));
    put16(3); // RGB
    put32(0); // colour mode data
    put32(0); // image resources
    put32(0); // layers and masks
    put16(packed ? 1 : 0);
    std::vector<Bytes> rows;
    for (int c = 0; c < channels; c++) {
        for (int y = 0; y < height; y++) {
            Bytes row;
            for (int x = 0; x < width; x++) {
                uint16_t s = samples[(static_cast<size_t>(y) * width + x) * channels + c];
                if (depth == 16) row.push_back(static_cast<uint8_t>(s >> 8));
                row.push_back(static_cast<uint8_t>(s));
            }
            if (packed) {
                // Literal packets of at most 128 bytes: valid PackBits, if not small.
                Bytes literal;
                for (size_t at = 0; at < row.size(); at += 128) {
                    size_t n = std::min<size_t>(128, row.size() - at);
                    literal.push_back(static_cast<uint8_t>(n - 1));
                    literal.insert(literal.end(), row.begin() + static_cast<long>(at),
                                   row.begin() + static_cast<long>(at + n));
                }
                row = literal;
            }
            rows.push_back(row);
        }
    }
    if (packed) {
        for (const Bytes& row : rows) put16(static_cast<uint32_t>(row.size()));
    }
    for (const Bytes& row : rows) file.insert(file.end(), row.begin(), row.end());
    return file;
}

// Photoshop stores the composite of a picture with alpha blended with white, and stb_image
// takes the white out again where alpha is neither 0 nor full; ffmpeg does not. Alpha here is
// 0 or full, where both agree.
TEST_F(StbPictureTest, PsdCompositeImagesMatchFfmpeg) {
    struct Case {
        int channels;
        int depth;
        bool packed;
    } cases[] = {{3, 8, false}, {4, 8, false}, {3, 8, true}, {4, 8, true}, {3, 16, false}, {4, 16, false}};
    for (const Case& c : cases) {
        std::vector<uint16_t> samples = test_samples(static_cast<size_t>(7 * 5 * c.channels), c.depth, 99);
        for (size_t i = 3; c.channels == 4 && i < samples.size(); i += 4) {
            samples[i] = (samples[i] & 1) ? static_cast<uint16_t>((1u << c.depth) - 1) : 0;
        }
        std::string name = "rgb" + std::to_string(c.channels) + "_" + std::to_string(c.depth) +
                           (c.packed ? "_packed" : "") + ".psd";
        std::string path = dir.write(name, test_psd(7, 5, c.channels, c.depth, c.packed, samples));
        expect_same_as_ffmpeg(path, c.depth == 16);
    }
}

TEST_F(StbPictureTest, CorpusPicturesMatchFfmpeg) {
    std::string root = corpus_locate_dir();
    if (root.empty()) GTEST_SKIP() << "no corpus beside the repository";
    std::vector<std::string> files = {root + "/LWO/LWO2/boxuv.png", root + "/LWO/LWO2/uvtest.png",
                                      root + "/LWO/LWO2/white.bmp"};
    for (const auto& entry : std::filesystem::directory_iterator(root + "/blender/LWO2/images")) {
        if (entry.path().extension() == ".png") files.push_back(entry.path().string());
    }
    ASSERT_GE(files.size(), 4u);
    for (const std::string& file : files) expect_same_as_ffmpeg(file);
}

// A PNG of 2 x 2 RGB pixels, to be damaged.
static Bytes test_small_png() {
    PngImage image;
    image.width = 2;
    image.height = 2;
    image.samples = std::vector<uint16_t>(12, 90);
    return png_writer_encode(image);
}

TEST_F(StbPictureTest, DamagedPicturesAreRefusedWithTheReason) {
    Bytes png = test_small_png();
    Bytes cut_png(png.begin(), png.begin() + 40);
    Bytes no_pixels = png;
    no_pixels[16 + 3] = 0; // IHDR width 0
    Bytes bad_depth = png;
    bad_depth[24] = 3;                                                        // IHDR bit depth 3
    // A second IDAT whose length says 1.8 GB before IEND: the library would ask for that much.
    Bytes long_idat = png;
    const uint8_t idat[] = {0x6B, 0x00, 0x00, 0x1C, 'I', 'D', 'A', 'T', 0x78, 0xDA};
    long_idat.insert(long_idat.end() - 12, idat, idat + sizeof idat);
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 99, 0, 0, 0}; // no such header size
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0};                   // ends in its header
    std::vector<uint16_t> samples = test_samples(2 * 2 * 3, 8, 1);
    Bytes cmyk = test_psd(2, 2, 3, 8, false, samples);
    cmyk[25] = 4; // colour mode CMYK
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"cut.png", cut_png, "Error : cut.png cannot be decoded as PNG ("},
        {"empty.png", no_pixels, "Error : empty.png cannot be decoded as PNG (0-pixel image) !"},
        {"depth.png", bad_depth, "Error : depth.png cannot be decoded as PNG (1/2/4/8/16-bit only) !"},
        {"idat.png", long_idat, "Error : idat.png cannot be decoded as PNG (a chunk runs past the end of the file) !"},
        {"header.bmp", bmp, "Error : header.bmp cannot be decoded as BMP ("},
        {"cut.gif", gif, "Error : cut.gif cannot be decoded as GIF ("},
        {"cmyk.psd", cmyk, "Error : cmyk.psd cannot be decoded as PSD (wrong color format) !"},
        {"plain.txt", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'},
         "Error : plain.txt is not a PNG, BMP, GIF or PSD picture !"},
        {"tiny.png", Bytes{0x89, 'P', 'N'}, "Error : tiny.png is not a PNG, BMP, GIF or PSD picture !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(decode(c.bytes, c.name), STATUS_FAILED);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind(c.message, 0), 0u) << log.lines[0];
        EXPECT_EQ(record.pixels, nullptr);
        EXPECT_EQ(record.width, 0);
        EXPECT_EQ(block_held_count(), 0);
    }
}

// A GIF header may declare 65535 x 65535 pixels: 16 GiB of RGBA, beyond the picture size limit.
// It is refused from the header, before the library is asked for that memory.
TEST_F(StbPictureTest, APictureLargerThanABlockIsRefusedFromItsHeader) {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0,    0, 0, ',', 0,
                 0,   0,   0,   1,   0,   1,   0,    0,    2,    2,    0x4C, 1, 0, ';'};
    EXPECT_EQ(decode(gif, "huge.gif"), STATUS_NO_MEMORY);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              "Error : huge.gif is too large (65535 x 65535 pixels; the limit is 256 MB of RGBA pixels) !");
    EXPECT_EQ(block_held_count(), 0);
}

TEST_F(StbPictureTest, KindsFromTheFirstBytes) {
    struct Case {
        Bytes bytes;
        int32_t kind;
    } cases[] = {
        {test_small_png(), IMAGE_PNG},
        {Bytes{'G', 'I', 'F', '8', '7', 'a'}, IMAGE_GIF},
        {Bytes{'G', 'I', 'F', '8', '9', 'a'}, IMAGE_GIF},
        {Bytes{'G', 'I', 'F', '8', '8', 'a'}, IMAGE_NONE},
        {Bytes{'8', 'B', 'P', 'S'}, IMAGE_PSD},
        {Bytes{'B', 'M'}, IMAGE_BMP},
        {Bytes{'B'}, IMAGE_NONE},
        {Bytes{0xFF, 0xD8, 0xFF, 0xE0}, IMAGE_NONE}, // JPEG has a reader of its own
        {Bytes{}, IMAGE_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stb_picture_kind(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.kind);
    EXPECT_EQ(stb_picture_kind(nullptr, 8), IMAGE_NONE);
    EXPECT_EQ(stb_picture_decode(nullptr, nullptr, 0), STATUS_MISSING_ARGUMENT);
    EXPECT_EQ(stb_picture_decode(&record, nullptr, 4), STATUS_MISSING_ARGUMENT);
}
