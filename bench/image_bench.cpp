// Image decoding speed in megapixels per second: the TGA reader by variant, PNG decoding through
// stb_image beside it, and JPEG decoding side by side with libjpeg's own djpeg decoding the same
// file to a null output.
//
// TGA and JPEG "decode" cases work on bytes already in memory; the "read" cases include the file
// loader (and for JPEG the copy into the temporary file), as texture registration pays them.
// djpeg runs as a process per iteration, so its figure includes starting the program; the
// tiny-file case shows that fixed cost on its own.
#include "content/writer/corpus_locate.h"
#include "content/writer/jpeg_writer.h"
#include "content/writer/tga_writer.h"
#include "content/writer/workdir.h"
#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "image/jpeg.h"
#include "image/stb_picture.h"
#include "image/tga.h"
#include "content/writer/png_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

typedef std::vector<uint8_t> Bytes;

constexpr int BENCH_SIDE = 1024;

// A picture with smooth areas, hard edges and some noise: runs for the packet coder, detail for
// the JPEG coder, and at most 256 colours where a colour map needs them.
static TgaPicture bench_picture(bool few_colours) {
    TgaPicture picture;
    picture.width = BENCH_SIDE;
    picture.height = BENCH_SIDE;
    uint32_t noise = 12345;
    for (int y = 0; y < BENCH_SIDE; y++) {
        for (int x = 0; x < BENCH_SIDE; x++) {
            noise = noise * 1103515245u + 12345u;
            bool block = ((x / 64) + (y / 64)) % 2 == 0;
            uint8_t r = static_cast<uint8_t>(block ? 200 : x / 4);
            uint8_t g = static_cast<uint8_t>(block ? 40 : y / 4);
            uint8_t b = static_cast<uint8_t>(((x + y) / 8) + ((noise >> 16) & 7));
            if (few_colours) {
                r &= 0xE0;
                g &= 0xE0;
                b &= 0xC0;
            }
            picture.rgba.insert(picture.rgba.end(), {r, g, b, 255});
        }
    }
    return picture;
}

static void bench_report(benchmark::State& state, int64_t pixels_per_iteration) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(pixels_per_iteration) *
                                                    static_cast<double>(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

static Bytes bench_tga(TgaWriterLayout layout, int depth, bool run_length) {
    TgaWriterOptions options;
    options.layout = layout;
    options.depth = depth;
    options.run_length = run_length;
    return tga_writer_encode(bench_picture(layout == TGA_WRITER_COLOUR_MAPPED), options);
}

static void BM_TgaDecode(benchmark::State& state, TgaWriterLayout layout, int depth, bool run_length) {
    log_set_echo(0);
    Bytes file = bench_tga(layout, depth, run_length);
    TextureRecord record = {};
    for (auto _ : state) {
        if (tga_decode(&record, file.data(), static_cast<uint32_t>(file.size())) != 0) {
            state.SkipWithError("decoding failed");
            break;
        }
        block_free(record.pixels);
    }
    bench_report(state, static_cast<int64_t>(BENCH_SIDE) * BENCH_SIDE);
    block_free_all();
}
BENCHMARK_CAPTURE(BM_TgaDecode, colour_mapped, TGA_WRITER_COLOUR_MAPPED, 8, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TgaDecode, colour_mapped_packed, TGA_WRITER_COLOUR_MAPPED, 8, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TgaDecode, true_colour_16, TGA_WRITER_TRUE_COLOUR, 16, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TgaDecode, true_colour_24, TGA_WRITER_TRUE_COLOUR, 24, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TgaDecode, true_colour_24_packed, TGA_WRITER_TRUE_COLOUR, 24, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TgaDecode, true_colour_32_packed, TGA_WRITER_TRUE_COLOUR, 32, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TgaDecode, grey_8, TGA_WRITER_GREYSCALE, 8, false)->Unit(benchmark::kMillisecond);

// The 24-bit picture as an RGB PNG (filters None, Sub, Up, Average and Paeth in turn, zlib level 9),
// or interlaced, which costs stb_image a second pass.
static Bytes bench_png(bool interlaced) {
    TgaPicture picture = bench_picture(false);
    PngImage image;
    image.width = BENCH_SIDE;
    image.height = BENCH_SIDE;
    image.colour_type = PNG_RGB;
    image.interlaced = interlaced;
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        image.samples.insert(image.samples.end(),
                             {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]});
    }
    return png_writer_encode(image);
}

static void BM_PngDecode(benchmark::State& state, bool interlaced) {
    log_set_echo(0);
    Bytes file = bench_png(interlaced);
    TextureRecord record = {};
    for (auto _ : state) {
        if (stb_picture_decode(&record, file.data(), static_cast<uint32_t>(file.size())) != 0) {
            state.SkipWithError("decoding failed");
            break;
        }
        block_free(record.pixels);
    }
    bench_report(state, static_cast<int64_t>(BENCH_SIDE) * BENCH_SIDE);
    block_free_all();
}
BENCHMARK_CAPTURE(BM_PngDecode, rgb_24, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PngDecode, rgb_24_interlaced, true)->Unit(benchmark::kMillisecond);

// The files both decoders read, written once for the whole run.
struct BenchFiles {
    TempDir dir;
    std::string generated; // 1024 x 1024, quality 85, 2 x 2 chroma subsampling
    std::string tiny;      // 8 x 8
    std::string corpus;    // a real texture, when the corpus is there
    std::string tga;       // the 24-bit picture
};

static BenchFiles& bench_files(void) {
    static BenchFiles files;
    if (!files.generated.empty()) return files;
    TgaPicture picture = bench_picture(false);
    Bytes rgb;
    for (size_t i = 0; i < picture.rgba.size(); i += 4)
        rgb.insert(rgb.end(), {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]});
    JpegWriterOptions options;
    options.quality = 85;
    options.full_chroma = false;
    files.generated =
        files.dir.write("generated.jpg", jpeg_writer_encode(BENCH_SIDE, BENCH_SIDE, 3, rgb, options));
    files.tiny = files.dir.write("tiny.jpg", jpeg_writer_encode(8, 8, 3, Bytes(8 * 8 * 3, 128), options));
    files.tga = files.dir.write("picture.tga", tga_writer_encode(picture, {}));
    std::string corpus = corpus_locate_dir();
    std::string earth = corpus + "/LWO/LWO2/MappingModes/earthSpherical.jpg";
    if (!corpus.empty() && std::filesystem::exists(earth)) files.corpus = earth;
    return files;
}

static const std::string& bench_file(int which) {
    BenchFiles& files = bench_files();
    return which == 0 ? files.generated : which == 1 ? files.corpus : files.tiny;
}

// The pixel count of a JPEG file, from one decode.
static int64_t bench_jpeg_pixels(const std::string& path) {
    TextureRecord record = {};
    text_copy(record.path, sizeof record.path, path.c_str());
    if (jpeg_read(&record) != 0) return 0;
    int64_t pixels = static_cast<int64_t>(record.width) * record.height;
    block_free(record.pixels);
    return pixels;
}

static void BM_JpegDecode(benchmark::State& state) {
    log_set_echo(0);
    const std::string& path = bench_file(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("no such file (corpus missing?)");
        return;
    }
    Bytes bytes = read_file_bytes(path);
    TextureRecord record = {};
    for (auto _ : state) {
        FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
        int status = jpeg_decode(&record, stream);
        fclose(stream);
        if (status != 0) {
            state.SkipWithError("decoding failed");
            break;
        }
        block_free(record.pixels);
    }
    bench_report(state, bench_jpeg_pixels(path));
    block_free_all();
}

// Registration's whole cost of one image: the file loader, then the reader.
static void bench_read_loop(benchmark::State& state, int (*reader)(TextureRecord*), const std::string& path,
                            int64_t pixels) {
    log_set_echo(0);
    TextureRecord record = {};
    for (auto _ : state) {
        text_copy(record.path, sizeof record.path, path.c_str());
        if (reader(&record) != 0) {
            state.SkipWithError("reading failed");
            break;
        }
        block_free(record.pixels);
    }
    bench_report(state, pixels);
    block_free_all();
}

static void BM_JpegRead(benchmark::State& state) {
    const std::string& path = bench_file(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("no such file (corpus missing?)");
        return;
    }
    bench_read_loop(state, jpeg_read, path, bench_jpeg_pixels(path));
}

// djpeg with a fixed argument vector, writing its PPM output to the null device.
static void BM_Djpeg(benchmark::State& state) {
    const std::string& path = bench_file(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("no such file (corpus missing?)");
        return;
    }
    const char* argv[] = {"djpeg", "-ppm", "-outfile", "/dev/null", path.c_str(), nullptr};
    for (auto _ : state) {
        pid_t pid;
        int status = 0;
        if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("djpeg failed");
            break;
        }
    }
    bench_report(state, bench_jpeg_pixels(path));
    block_free_all();
}

// Arguments: 0 the generated 1024 x 1024 file, 1 the corpus texture, 2 the 8 x 8 file.
// Wall-clock time throughout: djpeg's work happens in another process, out of this one's CPU time.
BENCHMARK(BM_JpegDecode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Djpeg)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_TgaRead(benchmark::State& state) {
    bench_read_loop(state, tga_read, bench_files().tga,
                    static_cast<int64_t>(BENCH_SIDE) * BENCH_SIDE);
}
BENCHMARK(BM_TgaRead)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
