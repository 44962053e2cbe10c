#include "image/jpeg.h"

#include "content/writer/corpus_locate.h"
#include "content/writer/jpeg_writer.h"
#include "core/block.h"
#include "image/texture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

typedef std::vector<uint8_t> Bytes;

class JpegTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    TextureRecord record = {};

    void TearDown() override {
        texture_delete_all();
        block_free_all();
    }

    int read_path(const std::string& path) {
        record = {};
        strcpy(record.path, path.c_str());
        return jpeg_read(&record);
    }
    int read(const Bytes& bytes) { return read_path(dir.write("image.jpg", bytes)); }
};

// 3 x 2 pixels, top row first as the compressor takes them.
static const Bytes TOP_RED_BOTTOM_BLUE = {230, 20, 20,  230, 20, 20,  230, 20, 20,
                                          20,  20, 230, 20,  20, 230, 20,  20, 230};

static void expect_near(const uint8_t* got, std::initializer_list<int> want, int tolerance) {
    int i = 0;
    for (int value : want) {
        EXPECT_NEAR(got[i], value, tolerance) << "byte " << i;
        i++;
    }
}

TEST_F(JpegTest, BaselineColourImageComesOutBottomRowFirst) {
    Bytes file = jpeg_writer_encode(3, 2, 3, TOP_RED_BOTTOM_BLUE);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(read(file), 0);
    EXPECT_EQ(record.width, 3);
    EXPECT_EQ(record.height, 2);
    EXPECT_EQ(block_size_of(record.pixels), 24u);
    // Lossy coding: colours come back within a few levels, alpha exactly 255.
    for (int pixel = 0; pixel < 3; pixel++) {
        expect_near(record.pixels + pixel * 4, {20, 20, 230, 255}, 6);
        expect_near(record.pixels + 12 + pixel * 4, {230, 20, 20, 255}, 6);
        EXPECT_EQ(record.pixels[pixel * 4 + 3], 255);
    }
    // The pixel block is the only thing left held: file buffer and library memory are gone.
    EXPECT_EQ(block_held_count(), 1);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(JpegTest, GreyscaleImageDecodesToGreyPixels) {
    Bytes grey = {0, 80, 160, 240, 255, 180, 100, 20};
    ASSERT_EQ(read(jpeg_writer_encode(4, 2, 1, grey)), 0);
    ASSERT_EQ(record.width, 4);
    ASSERT_EQ(record.height, 2);
    for (int i = 0; i < 8; i++) {
        const uint8_t* p = record.pixels + i * 4;
        int source = grey[(i < 4 ? 4 : 0) + i % 4]; // bottom row first
        EXPECT_NEAR(p[0], source, 3) << i;
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[0], p[2]);
        EXPECT_EQ(p[3], 255);
    }
}

// Truncating a file just before its end-of-image marker leaves all its data: only the marker is
// missing, which the library treats as a warning.
static Bytes cut(const Bytes& file, size_t length) {
    return Bytes(file.begin(), file.begin() + static_cast<long>(length));
}

// A second frame header after the scan: the library notices it only when it finishes, after
// the pixel block was taken.
static Bytes with_second_frame(const Bytes& file) {
    Bytes out(file.begin(), file.end() - 2);
    const Bytes sof0 = {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x02, 0x00,
                        0x03, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};
    out.insert(out.end(), sof0.begin(), sof0.end());
    return out;
}

TEST_F(JpegTest, TheLibraryDecidesWhatADamagedFileGives) {
    Bytes colour = jpeg_writer_encode(3, 2, 3, TOP_RED_BOTTOM_BLUE);
    Bytes big_samples(64 * 48 * 3);
    for (size_t i = 0; i < big_samples.size(); i++) big_samples[i] = static_cast<uint8_t>(i * 37);
    Bytes big = jpeg_writer_encode(64, 48, 3, big_samples);
    Bytes cmyk = jpeg_writer_encode(2, 2, 4, Bytes(16, 100));
    // Start of image, one quantisation table, end of image: tables but no picture.
    Bytes tables_only = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    tables_only.insert(tables_only.end(), 64, 1);
    tables_only.insert(tables_only.end(), {0xFF, 0xD9});
    ASSERT_FALSE(colour.empty());
    ASSERT_FALSE(cmyk.empty());
    struct Case {
        const char* name;
        Bytes file;
        int status;
    } cases[] = {
        {"not a JPEG at all", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}, STATUS_FAILED},
        {"empty file", Bytes{}, STATUS_FAILED},
        {"cut inside the headers", cut(colour, 40), STATUS_FAILED},
        {"tables only", tables_only, STATUS_FAILED},
        {"four components", cmyk, STATUS_FAILED},
        {"second frame header after the scan", with_second_frame(colour), STATUS_FAILED},
        {"cut in the middle of the scan: a warning", cut(big, big.size() / 2), 0},
        {"end-of-image marker missing: a warning", cut(colour, colour.size() - 2), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(read(c.file), c.status);
        if (c.status != 0) {
            EXPECT_EQ(record.pixels, nullptr);
            EXPECT_EQ(record.width, 0);
            EXPECT_EQ(block_held_count(), 0);
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0],
                      std::string("Error while decompressing JPEG image with ") + record.path + " !");
        } else {
            EXPECT_NE(record.pixels, nullptr);
            EXPECT_GT(record.width, 0);
            EXPECT_EQ(block_held_count(), 1);
            EXPECT_TRUE(log.lines.empty());
        }
        block_free_all();
    }
}

TEST_F(JpegTest, MissingFileAndMissingArguments) {
    EXPECT_EQ(read_path("\\tavrix-nowhere\\sky.jpg"), STATUS_NOT_FOUND);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "Error while opening C:\\tavrix-nowhere\\sky.jpg !");
    EXPECT_EQ(log.lines[1], "Error : can not open C:\\tavrix-nowhere\\sky.jpg !");
    EXPECT_EQ(block_held_count(), 0);
    EXPECT_EQ(jpeg_read(nullptr), STATUS_MISSING_ARGUMENT);
    EXPECT_EQ(jpeg_decode(nullptr, stdin), STATUS_MISSING_ARGUMENT);
    EXPECT_EQ(jpeg_decode(&record, nullptr), STATUS_MISSING_ARGUMENT);
}

// Sets a resource limit for the life of the object (the test runs in a process of its own).
class ScopedLimit {
  public:
    ScopedLimit(int resource, rlim_t value) : resource_(resource) {
        getrlimit(resource, &old_);
        rlimit limit = old_;
        limit.rlim_cur = value;
        setrlimit(resource, &limit);
    }
    ~ScopedLimit() { setrlimit(resource_, &old_); }
    ScopedLimit(const ScopedLimit&) = delete;
    ScopedLimit& operator=(const ScopedLimit&) = delete;

  private:
    int resource_;
    rlimit old_;
};

TEST_F(JpegTest, TheTemporaryFileMustOpenAndTakeTheWholeImage) {
    std::string path = dir.write("image.jpg", jpeg_writer_encode(3, 2, 3, TOP_RED_BOTTOM_BLUE));
    strcpy(record.path, path.c_str());
    {
        ScopedLimit no_files(RLIMIT_NOFILE, 0);
        EXPECT_EQ(jpeg_read(&record), STATUS_FAILED);
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error : can not open temporary file (JPEG) !");

    // A temporary file cut at 16 bytes would decode, with a warning, into a grey picture.
    log.clear();
    signal(SIGXFSZ, SIG_IGN);
    {
        ScopedLimit small_files(RLIMIT_FSIZE, 16);
        EXPECT_EQ(jpeg_read(&record), STATUS_FAILED);
    }
    signal(SIGXFSZ, SIG_DFL);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error : can not write temporary file (JPEG) !");
    EXPECT_EQ(record.pixels, nullptr);
    EXPECT_EQ(block_held_count(), 0);
}

// The decoder said why; the registry adds no line of its own to that.
TEST_F(JpegTest, ADecoderFailureIsReportedOnce) {
    ScopedEnv drive("TAVRIX_DRIVE_C", dir.path().c_str());
    dir.write("broken.jpg", "this is no picture");
    strcpy(record.path, "\\Broken.JPG");
    EXPECT_EQ(texture_register(&record), STATUS_FAILED);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error while decompressing JPEG image with C:\\broken.jpg !");
    EXPECT_EQ(texture_init(), 0); // nothing was linked
}

// Runs djpeg on a file with a fixed argument vector (no shell) and reads its binary PPM output:
// width, height and RGB samples, top row first.
static bool djpeg_decode(const std::string& jpeg, const std::string& ppm, int* width, int* height,
                         Bytes* rgb) {
    const char* argv[] = {"djpeg", "-ppm", "-outfile", ppm.c_str(), jpeg.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    Bytes bytes = read_file_bytes(ppm);
    int maxval = 0;
    int consumed = 0;
    std::string text(bytes.begin(), bytes.begin() + static_cast<long>(std::min<size_t>(bytes.size(), 64)));
    if (sscanf(text.c_str(), "P6 %d %d %d%n", width, height, &maxval, &consumed) != 3 || maxval != 255)
        return false;
    size_t start = static_cast<size_t>(consumed) + 1; // one whitespace byte ends the header
    rgb->assign(bytes.begin() + static_cast<long>(start), bytes.end());
    return rgb->size() == static_cast<size_t>(*width) * static_cast<size_t>(*height) * 3;
}

TEST_F(JpegTest, CorpusImagesMatchTheLibrarysOwnDecoder) {
    std::string corpus = corpus_locate_dir();
    if (corpus.empty()) GTEST_SKIP() << "no ../shared/corpus beside this checkout";
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        std::string name = entry.path().string();
        std::string lower = name;
        for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        if (lower.ends_with(".jpg") || lower.ends_with(".jpeg")) files.push_back(name);
    }
    ASSERT_FALSE(files.empty()) << "no JPEG files under " << corpus;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        int width = 0;
        int height = 0;
        Bytes rgb;
        ASSERT_TRUE(djpeg_decode(file, dir.at("reference.ppm"), &width, &height, &rgb));
        ASSERT_EQ(read_path(file), 0);
        ASSERT_EQ(record.width, width);
        ASSERT_EQ(record.height, height);
        size_t mismatches = 0;
        for (int y = 0; y < height; y++) {
            const uint8_t* want = rgb.data() + static_cast<size_t>(height - 1 - y) * width * 3;
            const uint8_t* got = record.pixels + static_cast<size_t>(y) * width * 4;
            for (int x = 0; x < width; x++) {
                bool same = got[x * 4] == want[x * 3] && got[x * 4 + 1] == want[x * 3 + 1] &&
                            got[x * 4 + 2] == want[x * 3 + 2] && got[x * 4 + 3] == 255;
                mismatches += same ? 0 : 1;
            }
        }
        EXPECT_EQ(mismatches, 0u);
        block_free_all();
    }
}
