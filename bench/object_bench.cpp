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
// The corpus object earth_uv_cylindrical_y.lwo names its image by the path of the machine that
// made it (Q:ASSIMP/...): each load looks for it (storage/search.h) and finds it beside the
// object. The same object with its image named by the path where it lies is loaded beside it: the
// search should cost little against that.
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
#include "object/object_load.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <algorithm>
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

static uint32_t bench_u32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

static void bench_put_u32(std::vector<uint8_t>* b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++)
        (*b)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The file with the name in its first STIL sub-chunk replaced by name, and the sizes of the
// sub-chunk, of the chunk that holds it and of the FORM changed to fit.
static std::vector<uint8_t> bench_rename_image(const std::vector<uint8_t>& bytes, const std::string& name) {
    const uint8_t stil_id[4] = {'S', 'T', 'I', 'L'};
    size_t stil =
        static_cast<size_t>(std::search(bytes.begin(), bytes.end(), stil_id, stil_id + 4) - bytes.begin());
    if (stil + 6 > bytes.size()) return bytes;
    size_t old_size = (size_t{bytes[stil + 4]} << 8) | bytes[stil + 5];
    std::vector<uint8_t> text(name.begin(), name.end());
    text.resize(text.size() + 1 + (name.size() + 1) % 2, 0);
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + static_cast<long>(stil) + 4);
    out.push_back(static_cast<uint8_t>(text.size() >> 8));
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), bytes.begin() + static_cast<long>(stil + 6 + old_size), bytes.end());
    uint32_t grown = static_cast<uint32_t>(text.size() - old_size);
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + ((bench_u32(bytes, at + 4) + 1) & ~1u)) {
        if (at < stil && stil < at + 8 + bench_u32(bytes, at + 4))
            bench_put_u32(&out, at + 4, bench_u32(bytes, at + 4) + grown);
    }
    bench_put_u32(&out, 4, bench_u32(bytes, 4) + grown);
    return out;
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
    for (const BenchInput& input : std::vector<BenchInput>(inputs)) {
        if (input.name != "earth_uv_cylindrical_y.lwo") continue;
        std::vector<uint8_t> renamed = bench_rename_image(input.bytes, input.image);
        inputs.push_back({input.name + " (image named right)", input.path, renamed, input.image});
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
// the clip records of a layer: they are unlinked before they go.
static int bench_load_layers(const BenchInput& input, ObjectRecord* object, TextureRecord* image,
                             int32_t* triangles) {
    FileBuffer file = {};
    text_copy(file.path, sizeof file.path, input.path.c_str());
    file.size = static_cast<uint32_t>(input.bytes.size());
    file.data = const_cast<uint8_t*>(input.bytes.data());
    *triangles = 0;
    for (int32_t layer : input.layers) {
        ObjectRequest request = {layer, SUBPATCH_DEFAULT_LEVEL, 0};
        if (object_load_layer(object, input.path.c_str(), &file, &request, 1.0f) != 0) return -1;
        *triangles += object->triangle_count;
        // The registry holds the input's image alone, first, and the load linked the clips after
        // it; releasing the object unlinks them and leaves the registry as it was before the
        // load, without decoding the image again.
        int found = input.image.empty() || object->texture_count == 0 || object->textures[0].alias == image;
        object_release(object);
        *object = {};
        if (!found) return -1; // the image was decoded again: the search did not find it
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
        if (bench_load_layers(input, object, &image, &triangles) != 0) {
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
