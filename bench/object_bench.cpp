// object_load (chunk walk and preparation) against assimp 5.2 importing the same bytes from
// memory with no post-processing, on the largest corpus objects and on a generated object of
// about 200,000 triangles with a UV map and a morph map. Both read from memory, so no file system
// time is counted; the one corpus object with an image has it registered beforehand (outside the
// timing), so that its load finds the image in the registry and decodes nothing.
//
// Objects of several layers are loaded layer by layer, as a scene's LoadObjectLayer lines load
// them (assimp reads all layers in one import). SubPatch objects are refined at the default level
// 2; assimp reads their cages as plain polygons and refines nothing, so for them it is only the
// time of reading the file, not of the same result.
//
// Both sides are timed from the bytes in memory to the released result: object_load_layer (per
// layer) and object_release, assimp's ReadFileFromMemory and FreeScene.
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
    std::string image;                                  // an image to register beforehand, or ""
    std::vector<int32_t> layers = {OBJECT_FIRST_LAYER}; // as LoadObjectLayer numbers them
};

// The side x side quads over a grid of (side + 1)^2 points numbered row by row.
static std::vector<std::vector<uint32_t>> bench_quads(int side) {
    std::vector<std::vector<uint32_t>> quads;
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            uint32_t a = static_cast<uint32_t>(y * (side + 1) + x);
            quads.push_back(
                {a, a + 1, a + 1 + static_cast<uint32_t>(side + 1), a + static_cast<uint32_t>(side + 1)});
        }
    }
    return quads;
}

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
    std::vector<std::vector<uint32_t>> quads = bench_quads(side);
    Lwo2Surface surface;
    surface.name = "Skin";
    surface.smoothing = 1.56f;
    Lwo2Writer w;
    w.tags({"Skin"}).layer().points(points).bbox(points).uv_map("Texture", uvs).morph_map("Lift", lift);
    w.polygons(quads).polygon_tags(std::vector<uint16_t>(quads.size(), 0)).surface(surface);
    return w.finish();
}

// Layers of side x side quads each, stacked in depth: a scene object made of parts.
static std::vector<uint8_t> bench_layers(int count, int side) {
    Lwo2Writer w;
    w.tags({"Part"});
    for (int layer = 0; layer < count; layer++) {
        std::vector<Lwo2Point> points;
        for (int y = 0; y <= side; y++) {
            for (int x = 0; x <= side; x++)
                points.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(layer)});
        }
        w.begin_chunk("LAYR").u2(static_cast<uint16_t>(layer)).u2(0).f4(0).f4(0).f4(0).s0("");
        w.u2(static_cast<uint16_t>(layer == 0 ? 0xFFFF : layer - 1)).end_chunk();
        w.points(points).bbox(points).polygons(bench_quads(side));
        w.polygon_tags(std::vector<uint16_t>(static_cast<size_t>(side * side), 0));
    }
    Lwo2Surface surface;
    surface.name = "Part";
    surface.smoothing = 1.56f;
    w.surface(surface);
    return w.finish();
}

// A SubPatch cage of side x side quads with a UV for every point, refined at level 2 into
// 16 side^2 quads.
static std::vector<uint8_t> bench_cage(int side) {
    std::vector<Lwo2Point> points;
    std::vector<Lwo2PointValue> uvs;
    for (int y = 0; y <= side; y++) {
        for (int x = 0; x <= side; x++) {
            float fx = static_cast<float>(x) / static_cast<float>(side);
            float fy = static_cast<float>(y) / static_cast<float>(side);
            uvs.push_back({static_cast<uint32_t>(points.size()), {fx, fy, 0}});
            points.push_back({fx, fy, 0.1f * std::sin(9.0f * fx) * std::cos(9.0f * fy)});
        }
    }
    Lwo2Surface surface;
    surface.name = "Skin";
    surface.smoothing = 1.56f;
    Lwo2Writer w;
    w.tags({"Skin"}).layer().points(points).bbox(points).uv_map("Texture", uvs);
    w.polygons(bench_quads(side), "SUBD")
        .polygon_tags(std::vector<uint16_t>(static_cast<size_t>(side * side), 0));
    w.surface(surface);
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
    fs::path hierarchy = corpus / "LWO/LWO2/hierarchy_smoothed.lwo";
    std::ifstream in(hierarchy, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!bytes.empty())
        inputs.push_back({"hierarchy_smoothed.lwo (4 layers)", hierarchy.string(), bytes, "", {2, 3, 4, 5}});
    fs::path patches = corpus / "LWO/LWO2/Subdivision.lwo";
    std::ifstream in_patches(patches, std::ios::binary);
    bytes.assign((std::istreambuf_iterator<char>(in_patches)), std::istreambuf_iterator<char>());
    if (!bytes.empty()) inputs.push_back({"Subdivision.lwo (PTCH, level 2)", patches.string(), bytes, ""});
    inputs.push_back({"layers_4x50k_triangles", "layers.lwo", bench_layers(4, 158), "", {1, 2, 3, 4}});
    inputs.push_back({"subd_cage_64x64_level_2", "cage.lwo", bench_cage(64), ""});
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

// Every layer of the input, as a scene loads them; the triangles of all layers. The registry links
// the clip records of a layer: it is emptied before they go, and the input's image registered
// again for the next load (outside the timing).
static int bench_load_layers(benchmark::State& state, const BenchInput& input, ObjectRecord* object,
                             TextureRecord* image, int32_t* triangles) {
    FileBuffer file = {};
    text_copy(file.path, sizeof file.path, input.path.c_str());
    file.size = static_cast<uint32_t>(input.bytes.size());
    file.data = const_cast<uint8_t*>(input.bytes.data());
    *triangles = 0;
    for (int32_t layer : input.layers) {
        ObjectRequest request = {layer, SUBPATCH_DEFAULT_LEVEL};
        if (object_load_layer(object, input.path.c_str(), &file, &request, 1.0f) != 0) return -1;
        *triangles += object->triangle_count;
        object_release(object);
        if (object->clip_count > 0) {
            state.PauseTiming();
            bench_register_image(input, image);
            block_free(object->clips);
            state.ResumeTiming();
        }
        *object = {};
    }
    return 0;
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
        if (bench_load_layers(state, input, object, &image, &triangles) != 0) {
            state.SkipWithError("object_load_layer failed");
            break;
        }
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
