// The bundled show's cost: frames per second of each scene drawn at 800 x 600 with the title
// overlay over it (the worst case of the show: the overlay is up from 17 to 80 s) on whatever
// OpenGL the machine has (Mesa's llvmpipe without a GPU), and the time tavrix-showbuild takes to
// generate the whole show.
//
// The show is generated and packed in memory, so the benchmark needs no build output. Read the
// frame rate as items_per_second; it is the time of clearing, drawing and finishing a frame
// (glFinish), without a buffer swap, in wall-clock time since llvmpipe draws on threads of its own.
// SDL_VIDEODRIVER defaults to offscreen here.
#include "content/show/show.h"
#include "content/show/show_features.h"
#include "core/block.h"
#include "core/text.h"
#include "image/texture.h"
#include "platform/gl_offscreen.h"
#include "render/render.h"
#include "scene/scene_load.h"
#include "scene/view.h"
#include "storage/archive.h"
#include "storage/archive_write.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int WIDTH = 800;
const int HEIGHT = 600;

struct BenchShow {
    bool ready;
    Scene* scenes[SHOW_SLOTS];
    Frame* frame;
};

BenchShow bench_show;

void no_progress(int) {}

// Packs the generated show into an archive image, opens it and loads every scene with its
// textures uploaded, once for all benchmarks.
bool bench_show_open(void) {
    if (bench_show.ready) return true;
    if (gl_offscreen_open(WIDTH, HEIGHT) != 0 || render_open() != 0) return false;
    bench_show.frame = frame_create();
    if (bench_show.frame == nullptr) return false;
    std::vector<ShowFile> files = show_build();
    std::vector<ArchiveSource> sources(files.size());
    for (size_t i = 0; i < files.size(); i++) {
        snprintf(sources[i].name, sizeof sources[i].name, "\\%s", files[i].path.c_str());
        sources[i].data = files[i].bytes.data();
        sources[i].size = static_cast<uint32_t>(files[i].bytes.size());
    }
    uint8_t* image = nullptr;
    uint32_t size = 0;
    if (archive_write_image(sources.data(), static_cast<int32_t>(sources.size()), &image, &size) != 0)
        return false;
    bool opened = archive_open_memory(image, size) == 0;
    block_free(image);
    if (!opened) return false;
    texture_init();
    const SceneLoadRequest request = {no_progress, 0};
    for (int slot = 0; slot < SHOW_SLOTS; slot++) {
        char path[TEXT_SIZE];
        snprintf(path, sizeof path, "c:\\Demo\\scns\\%d.lws", slot);
        Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        if (scene == nullptr || scene_load(scene, path, &request) != 0) return false;
        bench_show.scenes[slot] = scene;
    }
    render_upload_textures();
    render_viewport(WIDTH, HEIGHT);
    bench_show.ready = true;
    return true;
}

// One frame as the show draws it, ms into the scene's play (looping) and the overlay's.
void bench_frame(Scene* scene, Scene* overlay, int32_t ms) {
    int32_t length = scene_play_length(scene);
    SceneClock clock = {length > 0 ? ms % length : 0, length, ms, 0, 0, 0};
    SceneView view = {};
    view.width = WIDTH;
    view.height = HEIGHT;
    scene_view_compute(&view, scene, &clock);
    render_view(&view, bench_show.frame);
    SceneClock over = {ms, scene_play_length(overlay), ms, 0, 1, 0};
    scene_view_compute(&view, overlay, &over);
    render_view(&view, bench_show.frame);
    render_finish();
}

void BM_SceneFrame(benchmark::State& state) {
    if (!bench_show_open()) {
        state.SkipWithError("the show does not load, or no OpenGL context");
        return;
    }
    int slot = static_cast<int>(state.range(0));
    Scene* scene = bench_show.scenes[slot];
    int frame = 0;
    for (auto _ : state) {
        // A new moment every frame, 60 frames a second of show time, as the show plays.
        bench_frame(scene, bench_show.scenes[0], frame++ * 1000 / 60);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["triangles"] =
        show_scene_drawn_triangles(scene) + show_scene_drawn_triangles(bench_show.scenes[0]);
    state.SetLabel(show_scene_info()[slot].title);
}
BENCHMARK(BM_SceneFrame)
    ->DenseRange(1, SHOW_SLOTS - 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

void BM_ShowBuild(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<ShowFile> files = show_build();
        bytes = 0;
        for (const ShowFile& file : files) bytes += file.bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ShowBuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
