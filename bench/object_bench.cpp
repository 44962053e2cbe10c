// object_load (chunk walk and preparation) against assimp 5.2 importing the same bytes from
// memory with no post-processing, on the largest corpus objects and on a generated object of
// about 200,000 triangles with a UV map and a morph map. Both read from memory, so no file system
// time is counted; the one corpus object with an image has it registered beforehand (outside the
// timing), so that its load finds the image in the registry and decodes nothing.
//
// Both sides are timed from the bytes in memory to the released result: object_load and
// object_release, assimp's ReadFileFromMemory and FreeScene.
//
// Run from the Release build: build/bench/object_bench.
#include "content/writer/corpus_locate.h"
#include "content/writer/lwo2_writer.h"
#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "image/texture.h"
#include "object/lwo2.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

struct BenchInput {
    std::string name;
    std::string path; // where the object would stand: its images are looked for from there
    std::vector<uint8_t> bytes;
    std::string image; // an image to register beforehand, or ""
};

// A smooth grid of side x side quads (2 side^2 triangles) with a UV for every point and a morph
// that lifts every point: the kind of mesh the show's morphing objects are.
static std::vector<uint8_t> bench_grid(int side) {
    std::vector<Lwo2Point> points;
    std::vector<Lwo2PointValue> uvs;
    std::vector<Lwo2PointValue> lift;
    for (int y = 0; y <= side; y++) {
        for (int x = 0; x <= side; x++) {
            uint32_t p = static_cast<uint32_t>(points.size());
            float fx = static_cast<float>(x) / static_cast<float>(side);
            float fy = static_cast<float>(y) / static_cast<float>(side);
            points.push_back({fx, fy, 0.1f * std::sin(6.0f * fx) * std::cos(6.0f * fy)});
            uvs.push_back({p, {fx, fy, 0}});
            lift.push_back({p, {0, 0, 0.2f * fx * fy}});
        }
    }
    std::vector<std::vector<uint32_t>> quads;
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            uint32_t a = static_cast<uint32_t>(y * (side + 1) + x);
            quads.push_back(
                {a, a + 1, a + 1 + static_cast<uint32_t>(side + 1), a + static_cast<uint32_t>(side + 1)});
        }
    }
    Lwo2Surface surface;
    surface.name = "Skin";
    surface.smoothing = 1.56f;
    Lwo2Writer w;
    w.tags({"Skin"}).layer().points(points).bbox(points).uv_map("Texture", uvs).morph_map("Lift", lift);
    w.polygons(quads).polygon_tags(std::vector<uint16_t>(quads.size(), 0)).surface(surface);
    return w.finish();
}

static std::vector<BenchInput>& bench_inputs(void) {
    static std::vector<BenchInput> inputs;
    if (!inputs.empty()) return inputs;
    fs::path corpus = corpus_locate_dir();
    const char* files[][2] = {
        {"blender/LWO2/ngon/ngon3.lwo", ""},
        {"blender/LWO2/ngon/ngon2.lwo", ""},
        {"LWO/LWO2/ModoExport_vertNormals.lwo", ""},
        {"LWO/LWO2/MappingModes/earth_uv_cylindrical_y.lwo", "LWO/LWO2/MappingModes/earthCylindric.jpg"},
    };
    for (const auto& file : files) {
        fs::path path = corpus / file[0];
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty()) continue;
        inputs.push_back(
            {path.filename().string(), path.string(), bytes, file[1][0] ? (corpus / file[1]).string() : ""});
    }
    inputs.push_back({"grid_200k_triangles", "grid.lwo", bench_grid(316), ""});
    return inputs;
}

// Registers the input's image, so that the load finds it in the registry.
static void bench_register_image(const BenchInput& input, TextureRecord* record) {
    texture_delete_all();
    if (input.image.empty()) return;
    *record = {};
    text_copy(record->path, sizeof record->path, input.image.c_str());
    texture_register(record);
}

static void BM_tavrix_object_load(benchmark::State& state) {
    const BenchInput& input = bench_inputs()[static_cast<size_t>(state.range(0))];
    state.SetLabel(input.name);
    log_set_echo(0);
    TextureRecord image = {};
    bench_register_image(input, &image);
    ObjectRecord* object = static_cast<ObjectRecord*>(block_alloc(sizeof(ObjectRecord)));
    int32_t triangles = 0;
    for (auto _ : state) {
        if (object_load_bytes(object, input.path.c_str(), input.bytes.data(),
                              static_cast<uint32_t>(input.bytes.size()), 1.0f) != 0) {
            state.SkipWithError("object_load failed");
            break;
        }
        triangles = object->triangle_count;
        object_release(object);
        if (object->clip_count > 0) {
            // The registry links the clip records: empty it before they go, then register the
            // image again for the next load.
            state.PauseTiming();
            bench_register_image(input, &image);
            block_free(object->clips);
            state.ResumeTiming();
        }
        *object = {};
    }
    state.counters["triangles"] = triangles;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(input.bytes.size()));
    texture_delete_all();
    block_free_all();
}

static void BM_assimp_read_from_memory(benchmark::State& state) {
    const BenchInput& input = bench_inputs()[static_cast<size_t>(state.range(0))];
    state.SetLabel(input.name);
    Assimp::Importer importer;
    unsigned int meshes = 0;
    for (auto _ : state) {
        const aiScene* scene = importer.ReadFileFromMemory(input.bytes.data(), input.bytes.size(), 0, "lwo");
        if (scene == nullptr) {
            state.SkipWithError(importer.GetErrorString());
            break;
        }
        meshes = scene->mNumMeshes;
        importer.FreeScene();
    }
    state.counters["meshes"] = meshes;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(input.bytes.size()));
}

static void bench_each_input(benchmark::internal::Benchmark* benchmark) {
    for (size_t i = 0; i < bench_inputs().size(); i++) benchmark->Arg(static_cast<int64_t>(i));
}

BENCHMARK(BM_tavrix_object_load)->Apply(bench_each_input)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_assimp_read_from_memory)->Apply(bench_each_input)->Unit(benchmark::kMicrosecond);

// The heap is kept warm for both sides: without this, glibc gives the tens of megabytes of the
// large objects back to the kernel after every release, and the next load mostly measures page
// faults on fresh memory. A first (cold) load pays those faults for both loaders alike.
int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
