// PAK1 unpacking throughput beside zlib's inflate on the same inputs: a scene text, an LWO2
// object and a TGA image. Both sides are measured from the packed bytes to the whole unpacked
// member, table set-up included; zlib reuses one inflate stream (inflateReset), its fastest use.
// The "MB/s" counter is unpacked megabytes (10^6 bytes) per second of processor time; "ratio"
// is the packed size over the unpacked size. On a shared machine run it as
//   pak_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//             --benchmark_report_aggregates_only=true
// and compare the "_max" rows: the repetition least disturbed by other work, on both sides.
#include "core/block.h"
#include "storage/pak.h"

#include "content/writer/corpus_locate.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A file of the shared corpus; empty when there is no corpus.
Bytes read_corpus(const std::string& relative) {
    std::string root = corpus_locate_dir();
    if (root.empty()) return Bytes();
    std::ifstream in(root + "/" + relative, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A scene text as LightWave writes one, for when the shared corpus is not there.
Bytes made_scene_text() {
    std::string text = "LWSC\n3\n\nFirstFrame 1\nLastFrame 300\nFramesPerSecond 30\n\n";
    for (int item = 0; item < 12; item++) {
        text += "LoadObjectLayer 1 Objects/part" + std::to_string(item) + ".lwo\nShowObject 6 3\n";
        text += "ObjectMotion\nNumChannels 9\n";
        for (int channel = 0; channel < 9; channel++) {
            text += "Channel " + std::to_string(channel) + "\n{ Envelope\n  3\n";
            for (int key = 0; key < 3; key++) {
                text += "  Key " + std::to_string(key * 0.25 + item) + " " + std::to_string(key * 3.3) +
                        " 0 0 0 0 0 0 0\n";
            }
            text += "  Behaviors 1 1\n}\n";
        }
    }
    return Bytes(text.begin(), text.end());
}

// A 256 x 256 true-colour TGA: a smooth picture with some grain, as photographed textures have.
Bytes made_tga() {
    const int side = 256;
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, side & 255, side >> 8, side & 255, side >> 8, 24, 0};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            int base = (x * 3 + y) / 4;
            tga.push_back(static_cast<uint8_t>(std::clamp(base + grain(random), 0, 255)));
            tga.push_back(static_cast<uint8_t>(std::clamp(255 - base / 2 + grain(random), 0, 255)));
            tga.push_back(static_cast<uint8_t>(std::clamp((x ^ y) / 4 + 90 + grain(random), 0, 255)));
        }
    }
    return tga;
}

struct Input {
    std::string name;
    Bytes raw;
    Bytes pak;
    Bytes deflated;
};

Input prepare(const std::string& name, Bytes raw) {
    Input input{name, std::move(raw), {}, {}};
    uint8_t* stream = nullptr;
    uint32_t length = 0;
    if (pak_pack(input.raw.data(), static_cast<uint32_t>(input.raw.size()), &stream, &length) == 0) {
        input.pak.assign(stream, stream + length);
    }
    block_free(stream);
    uLongf deflated_length = compressBound(input.raw.size());
    input.deflated.resize(deflated_length);
    compress2(input.deflated.data(), &deflated_length, input.raw.data(), input.raw.size(),
              Z_DEFAULT_COMPRESSION);
    input.deflated.resize(deflated_length);
    return input;
}

double thread_seconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// MB/s from this thread's processor time, measured here: on a machine shared with other work
// the wall clock says more about the neighbours than about the decoder.
void count_bytes(benchmark::State& state, const Input& input, double seconds) {
    double bytes = static_cast<double>(input.raw.size()) * static_cast<double>(state.iterations());
    state.counters["MB/s"] = bytes / seconds / 1e6;
    state.counters["ratio"] = static_cast<double>(state.range(0)) / static_cast<double>(input.raw.size());
}

void bench_pak(benchmark::State& state, const Input* input) {
    Bytes out(input->raw.size());
    double start = thread_seconds();
    for (auto _ : state) {
        pak_unpack(input->pak.data(), static_cast<uint32_t>(input->pak.size()), out.data(),
                   static_cast<uint32_t>(out.size()), nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    double seconds = thread_seconds() - start;
    if (out != input->raw) state.SkipWithError("PAK1 round trip differs");
    count_bytes(state, *input, seconds);
}

void bench_inflate(benchmark::State& state, const Input* input) {
    Bytes out(input->raw.size());
    z_stream z = {};
    inflateInit(&z);
    double start = thread_seconds();
    for (auto _ : state) {
        inflateReset(&z);
        z.next_in = const_cast<Bytef*>(input->deflated.data());
        z.avail_in = static_cast<uInt>(input->deflated.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        inflate(&z, Z_FINISH);
        benchmark::DoNotOptimize(out.data());
    }
    double seconds = thread_seconds() - start;
    inflateEnd(&z);
    if (out != input->raw) state.SkipWithError("inflate round trip differs");
    count_bytes(state, *input, seconds);
}

double largest(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char** argv) {
    Bytes scene = read_corpus("LWS/move_xz_bezier.lws");
    Bytes object = read_corpus("LWO/LWO2/UglyVertexColors.lwo");
    static std::vector<Input> inputs;
    inputs.push_back(prepare("scene_text", scene.empty() ? made_scene_text() : scene));
    if (!object.empty()) inputs.push_back(prepare("lwo2_object", object));
    inputs.push_back(prepare("tga_image", made_tga()));
    for (const Input& input : inputs) {
        printf("%-12s %7zu bytes: PAK1 %7zu, deflate %7zu\n", input.name.c_str(), input.raw.size(),
               input.pak.size(), input.deflated.size());
        benchmark::RegisterBenchmark(("pak_unpack/" + input.name).c_str(), bench_pak, &input)
            ->Arg(static_cast<int64_t>(input.pak.size()))
            ->ComputeStatistics("max", largest);
        benchmark::RegisterBenchmark(("inflate/" + input.name).c_str(), bench_inflate, &input)
            ->Arg(static_cast<int64_t>(input.deflated.size()))
            ->ComputeStatistics("max", largest);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
