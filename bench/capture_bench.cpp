// The capture's speed (frames a second of a capture at 640 x 480, rendering, read-back, music and
// encoding included) and the show's own frame rate when it is played at 800 x 600, with the
// frame rate of each scene. On the bundled show when the build made it (Moonrise.TVX in the
// build folder), otherwise on a fixture show of seven scenes that each turn a smooth object of
// 9,800 triangles in front of a light.
//
// TAVRIX_BENCH_SECONDS (default 20) is the show time that the capture takes and the wall-clock
// time that the show is played for. Both run offscreen on Mesa; on the shared two-core machine the figures
// vary by some per cent from run to run.
#include "app/capture.h"
#include "app/playlist.h"
#include "app/run.h"
#include "app/show.h"
#include "content/writer/lwo2_writer.h"
#include "content/writer/lws_writer.h"
#include "content/writer/render_content.h"
#include "content/writer/workdir.h"
#include "core/log.h"
#include "platform/clock.h"
#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static double bench_now(void) {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A smooth, slightly wavy grid of side x side quads, centred on the origin.
static std::vector<uint8_t> bench_object(int side) {
    std::vector<Lwo2Point> points;
    for (int y = 0; y <= side; y++) {
        for (int x = 0; x <= side; x++) {
            float fx = static_cast<float>(x) / static_cast<float>(side) - 0.5f;
            float fy = static_cast<float>(y) / static_cast<float>(side) - 0.5f;
            points.push_back({fx, fy, 0.08f * std::sin(9.0f * fx) * std::cos(9.0f * fy)});
        }
    }
    std::vector<std::vector<uint32_t>> quads;
    uint32_t row = static_cast<uint32_t>(side + 1);
    for (uint32_t y = 0; y < static_cast<uint32_t>(side); y++) {
        for (uint32_t x = 0; x < static_cast<uint32_t>(side); x++) {
            uint32_t a = y * row + x;
            quads.push_back({a, a + row, a + row + 1, a + 1});
        }
    }
    Lwo2Surface surface;
    surface.name = "Sea";
    surface.color[0] = 0.3f;
    surface.color[1] = 0.5f;
    surface.color[2] = 0.8f;
    surface.sides = 3;
    surface.smoothing = 1.5f;
    Lwo2Writer w;
    w.tags({"Sea"}).layer().points(points).bbox(points).polygons(quads);
    w.polygon_tags(std::vector<uint16_t>(quads.size(), 0)).surface(surface);
    return w.finish();
}

static LwsEnvelopeText bench_ramp(float from, float to, float seconds) {
    LwsEnvelopeText envelope;
    LwsKey start;
    start.value = from;
    LwsKey end;
    end.value = to;
    end.time = seconds;
    envelope.keys = {start, end};
    return envelope;
}

// Slot 0 a short overlay, then seven scenes of 10 s at 30 frames a second, each turning the
// object once round its heading in front of the camera, lit by one distant light from behind it.
static std::string bench_scene(const std::string& object, int slot) {
    LwsWriter writer;
    lws_begin(&writer);
    lws_timing(&writer, 0, slot == 0 ? 30 : 300, 1, 30);
    lws_grid(&writer, 1.0f, 5.0f);
    lws_pair(&writer, "FrameSize", 640, 480);
    lws_value(&writer, "ZoomFactor", 3.2f);
    lws_triple(&writer, "BackdropColor", 0.02f, 0.03f, 0.08f + 0.02f * static_cast<float>(slot));
    lws_triple(&writer, "AmbientColor", 1, 1, 1);
    lws_value(&writer, "AmbientIntensity", 0.2f);
    lws_object(&writer, object);
    std::vector<LwsEnvelopeText> channels = {
        lws_constant(0),           lws_constant(0),    lws_constant(2.0f),
        bench_ramp(0, 6.283f, 10), lws_constant(0.6f), lws_constant(0),
        lws_constant(1),           lws_constant(1),    lws_constant(1)};
    lws_motion(&writer, "ObjectMotion", channels);
    scene_light(&writer, "Moon", 0, 0.9f, 0.9f, 1.0f, 1.0f, placed_at(0, 0, 0, 0.3f, 0.2f));
    scene_camera(&writer);
    return lws_finish(&writer);
}

struct BenchShow {
    TempDir dir;
    std::string folder; // where the program would run: Moonrise.TVX is looked for here
    std::string name;
};

// The bundled show when the build made it, else the fixture written under C: (TAVRIX_DRIVE_C).
static BenchShow& bench_show(void) {
    static BenchShow show;
    if (!show.folder.empty()) return show;
    fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    show.dir.write("drive-c/.keep", "");
    setenv("TAVRIX_DRIVE_C", show.dir.at("drive-c").c_str(), 1);
    if (fs::exists(build / "Moonrise.TVX")) {
        show.folder = build.string();
        show.name = "Moonrise.TVX";
        return show;
    }
    std::string object = show.dir.write("drive-c/Demo/objects/sea.lwo", bench_object(70));
    for (int slot = 0; slot < 8; slot++)
        show.dir.write("drive-c/Demo/scns/" + std::to_string(slot) + ".lws", bench_scene(object, slot));
    show.dir.write("drive-c/Demo/music/night-cruise.mp3",
                   read_file_bytes(TAVRIX_SOURCE_DIR "/tests/data/tone_440hz_44100_stereo.mp3"));
    show.folder = show.dir.path();
    show.name = "fixture, 9,800 triangles a scene";
    return show;
}

// The bundled show's start-up with the archive of the folder the benchmark runs in.
static int bench_show_start(void) {
    return show_start(SHOW_ARCHIVE_NAME, nullptr);
}

static int bench_seconds(void) {
    const char* text = getenv("TAVRIX_BENCH_SECONDS");
    int seconds = text != nullptr ? atoi(text) : 0;
    return seconds > 0 ? seconds : 20;
}

static void BM_Capture640x480(benchmark::State& state) {
    BenchShow& show = bench_show();
    ScopedCwd cwd(show.folder);
    CaptureSettings settings = {};
    settings.mode = CAPTURE_VIDEO;
    snprintf(settings.path, sizeof settings.path, "%s", show.dir.at("bench.mp4").c_str());
    settings.width = 640;
    settings.height = 480;
    settings.rate = {60, 1};
    settings.duration_ms = bench_seconds() * 1000;
    for (auto _ : state) {
        double start = bench_now();
        if (capture_show(&settings, bench_show_start) != 0) {
            state.SkipWithError("the capture failed (is ffmpeg installed?)");
            return;
        }
        double seconds = bench_now() - start;
        state.SetIterationTime(seconds);
        state.counters["frames"] = static_cast<double>(capture_frames_written());
        state.counters["frames_per_second"] = static_cast<double>(capture_frames_written()) / seconds;
    }
    state.SetLabel(show.name);
}
BENCHMARK(BM_Capture640x480)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Wall-clock time and frames of each playlist slot while the show plays.
static struct {
    double start;
    double last;
    double limit; // wall-clock seconds after which the show is ended; 0: plays to its end
    double seconds[8];
    int frames[8];
} bench_play;

static void bench_count_frame(void) {
    double now = bench_now();
    int slot = playlist_current_index();
    if (slot >= 0 && slot < 8) {
        bench_play.seconds[slot] += now - bench_play.last;
        bench_play.frames[slot]++;
    }
    bench_play.last = now;
    if (bench_play.limit > 0.0 && now - bench_play.start >= bench_play.limit) window_request_quit();
}

// The show as a viewer sees it at 800 x 600 in a window: the real clock, no frame pacing (the
// swap does not wait for a display), for TAVRIX_BENCH_SECONDS or to the show's end if sooner.
// The frame rate is the frames drawn over the wall-clock time they took, over all scenes and
// for each scene on its own (the loading before the first frame is left out).
static void BM_Play800x600(benchmark::State& state) {
    BenchShow& show = bench_show();
    ScopedCwd cwd(show.folder);
    for (auto _ : state) {
        bench_play = {};
        bench_play.limit = bench_seconds();
        DisplaySettings* display = window_display_settings();
        display->width = 800;
        display->height = 600;
        display->fullscreen = 0;
        run_set_frame_ms(0);
        clock_set_real();
        window_set_capture_callback(bench_count_frame);
        bench_play.start = bench_now();
        bench_play.last = bench_play.start;
        int result = bench_show_start();
        window_set_capture_callback(nullptr);
        if (result != 0) {
            state.SkipWithError("the show's window could not be opened");
            return;
        }
        int frames = 0;
        double seconds = 0.0;
        double slowest = 0.0;
        for (int slot = 1; slot < 8; slot++) {
            if (bench_play.frames[slot] < 2) continue;
            frames += bench_play.frames[slot];
            seconds += bench_play.seconds[slot];
            double fps = bench_play.frames[slot] / bench_play.seconds[slot];
            state.counters["fps_scene_" + std::to_string(slot)] = fps;
            if (slowest == 0.0 || fps < slowest) slowest = fps;
        }
        state.SetIterationTime(seconds > 0.0 ? seconds : 1e-9);
        state.counters["frames"] = frames;
        state.counters["frames_per_second"] = seconds > 0.0 ? frames / seconds : 0.0;
        state.counters["slowest_scene_fps"] = slowest;
    }
    state.SetLabel(show.name);
}
BENCHMARK(BM_Play800x600)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    // No display is needed, as in a capture. The log's lines would hide the results; with
    // TAVRIX_BENCH_LOG set they are shown, to see what the show loaded.
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver == nullptr || driver[0] == '\0') setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const char* audio = getenv("SDL_AUDIODRIVER");
    if (audio == nullptr || audio[0] == '\0') setenv("SDL_AUDIODRIVER", "dummy", 1);
    log_set_echo(getenv("TAVRIX_BENCH_LOG") != nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
