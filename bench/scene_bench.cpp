// Envelope evaluations per second by span shape and key count, and the time to load the largest
// scene of the corpus (with its object) through scene_load.
#include "content/writer/corpus_locate.h"
#include "content/writer/workdir.h"
#include "core/block.h"
#include "core/log.h"
#include "object/envelope.h"
#include "scene/scene_load.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static const char* const SHAPE_NAMES[] = {"tcb", "hermite", "bezier", "linear", "stepped", "bez2"};

// count keys one second apart with a wavy value, all of one shape, linked as the reader links them.
static std::vector<EnvelopeKey> bench_keys(int shape, int count) {
    std::vector<EnvelopeKey> keys(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        EnvelopeKey& key = keys[static_cast<size_t>(i)];
        key.value = std::sin(static_cast<float>(i)) * 10.0f;
        key.time = static_cast<float>(i);
        key.shape = shape;
        key.tension = 0.25f;
        key.bias = -0.25f;
        key.param[0] = shape == SHAPE_BEZ2 ? -0.33f : 0.5f;
        key.param[1] = shape == SHAPE_BEZ2 ? 0.1f : -0.5f;
        key.param[2] = 0.33f;
        key.param[3] = 0.2f;
        key.prev = i > 0 ? &keys[static_cast<size_t>(i - 1)] : nullptr;
        key.next = i + 1 < count ? &keys[static_cast<size_t>(i + 1)] : nullptr;
    }
    return keys;
}

static void BM_EnvelopeEvaluate(benchmark::State& state) {
    int shape = static_cast<int>(state.range(0));
    int count = static_cast<int>(state.range(1));
    std::vector<EnvelopeKey> keys = bench_keys(shape, count);
    Envelope envelope = {keys.data(), count, BEHAVIOR_CONSTANT, BEHAVIOR_CONSTANT};
    // Times sweep the keys' range at an odd step, so every span is visited and few hit a key.
    const float end = static_cast<float>(count - 1);
    const float step = end / 997.0f;
    float time = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(envelope_evaluate(&envelope, time));
        time += step;
        if (time > end) time -= end;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(SHAPE_NAMES[shape]) + ", " + std::to_string(count) + " keys");
}
BENCHMARK(BM_EnvelopeEvaluate)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {2, 5, 20}});

// The largest corpus scene of version 3 or later (LightWave 6 and on), by file size.
static std::string bench_largest_scene(void) {
    std::string corpus = corpus_locate_dir();
    std::string best;
    uintmax_t best_size = 0;
    if (corpus.empty()) return best;
    std::string folder = corpus + "/LWS";
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".lws") continue;
        std::ifstream in(entry.path());
        std::string magic;
        int version = 0;
        in >> magic >> version;
        if (magic == "LWSC" && version >= 3 && entry.file_size() > best_size) {
            best = entry.path().string();
            best_size = entry.file_size();
        }
    }
    return best;
}

static void BM_SceneLoadLargestCorpusScene(benchmark::State& state) {
    std::string path = bench_largest_scene();
    if (path.empty()) {
        state.SkipWithError("the corpus of ../shared/corpus is not there");
        return;
    }
    ScopedCwd cwd(fs::path(path).parent_path().string()); // the scenes name their object relative to it
    log_set_echo(0);
    for (auto _ : state) {
        Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        int status = scene_load(scene, fs::path(path).filename().c_str(), nullptr);
        scene_release(scene);
        block_free_all();
        if (status != 0) {
            state.SkipWithError("the scene did not load");
            break;
        }
    }
    log_set_echo(1);
    state.SetLabel(fs::path(path).filename().string());
}
BENCHMARK(BM_SceneLoadLargestCorpusScene)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
