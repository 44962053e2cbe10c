// The run driver playing small shows offscreen on the virtual clock. Every loaded scene clears to
// a backdrop of its own (green = slot / 8, blue 1), so the centre pixel of each finished frame
// says which scene was drawn, and red says the invalid-scene screen was.
#include "app/run.h"
#include "storage/file.h"

#include "app/music.h"
#include "app/playlist.h"
#include "app/reload.h"
#include "app/show.h"
#include "app/show_clock.h"
#include "content/writer/lwo2_writer.h"
#include "content/writer/lws_writer.h"
#include "content/writer/render_content.h"
#include "content/writer/tga_writer.h"
#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "object/object.h"
#include "object/object_load.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/classic.h"
#include "render/render.h"
#include "scene/scene.h"
#include "scene/view.h"
#include "tests/support/test_support.h"
#include "tests/support/show_run.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const RunHooks SHOW_HOOKS = {SHOW_TITLE, nullptr, RUN_PLAN_SHOW, 0};
constexpr int32_t START = SHOW_RUN_START; // the virtual clock at window creation
constexpr int WIDTH = 160;
constexpr int HEIGHT = 120;
constexpr int LINE_PIXELS = 19; // one overlay text line of the window's font
constexpr int RED = -1;

struct ShownFrame {
    int32_t tick;
    int drawn;     // slot whose backdrop fills the frame, or RED
    int line0_ink; // pixels of the top text line that are not the backdrop
    int line1_ink;
    int line2_ink;
    int line4_ink;          // where the transport's texts start
    float fraction;         // time_fraction of the drawn scene (0 for red frames)
    float current_fraction; // time_fraction of the playing slot's scene
    float scroll;           // its scroll_offset
    int lines_mode;         // its lines_mode
    float overlay_fraction;
    int32_t overlay_start;
};

struct {
    std::vector<ShownFrame> frames;
    std::function<void(const ShownFrame&)> on_frame; // after the frame has been recorded
    int limit;                                  // safety net against a show without end
} probe;

int classify(const uint8_t* rgb) {
    if (rgb[0] == 255 && rgb[1] == 0 && rgb[2] == 0) return RED;
    return static_cast<int>(std::lround(rgb[1] * 8.0 / 255.0));
}

int ink(const std::vector<uint8_t>& pixels, int from_top, int to_top, const uint8_t* background) {
    int count = 0;
    for (int row = from_top; row < to_top; row++) {
        const uint8_t* line = pixels.data() + (HEIGHT - 1 - row) * WIDTH * 3;
        for (int x = 0; x < WIDTH; x++) count += memcmp(line + x * 3, background, 3) != 0;
    }
    return count;
}

void record_frame() {
    std::vector<uint8_t> pixels(WIDTH * HEIGHT * 3);
    render_read_pixels(WIDTH, HEIGHT, RENDER_PIXELS_RGB, pixels.data());
    const uint8_t* centre = pixels.data() + (HEIGHT / 2 * WIDTH + WIDTH / 2) * 3;
    ShownFrame frame{};
    frame.tick = clock_ticks();
    frame.drawn = classify(centre);
    frame.line0_ink = ink(pixels, 0, LINE_PIXELS, centre);
    frame.line1_ink = ink(pixels, LINE_PIXELS, 2 * LINE_PIXELS, centre);
    frame.line2_ink = ink(pixels, 2 * LINE_PIXELS, 3 * LINE_PIXELS, centre);
    frame.line4_ink = ink(pixels, 4 * LINE_PIXELS, 5 * LINE_PIXELS, centre);
    if (frame.drawn >= 0) {
        const SceneView* drawn = run_slot_view(frame.drawn);
        frame.fraction = drawn->time_fraction;
        frame.scroll = drawn->scroll_offset;
        frame.lines_mode = drawn->lines_mode;
    }
    if (playlist_count() > 0) frame.current_fraction = run_slot_view(playlist_current_index())->time_fraction;
    frame.overlay_fraction = run_slot_view(0)->time_fraction;
    frame.overlay_start = run_show_clock()->overlay_start_tick;
    probe.frames.push_back(frame);
    if (probe.on_frame) probe.on_frame(frame);
    if (static_cast<int>(probe.frames.size()) >= probe.limit) window_request_quit();
}

struct Timing {
    int first, last, step, fps;
};

// A scene of null objects and a camera; its backdrop names its slot.
std::string scene_text(Timing timing, int slot) {
    LwsWriter writer;
    lws_begin(&writer);
    lws_timing(&writer, timing.first, timing.last, timing.step, timing.fps);
    lws_line(&writer, "BackdropColor 0 " + std::to_string(slot / 8.0) + " 1");
    lws_null_object(&writer, "Null");
    lws_camera(&writer, "Camera");
    return lws_finish(&writer);
}

// Frames in a row that drew the same thing: (what, how many).
std::vector<std::pair<int, int>> runs_of(const std::vector<ShownFrame>& frames) {
    std::vector<std::pair<int, int>> runs;
    for (const ShownFrame& frame : frames) {
        if (runs.empty() || runs.back().first != frame.drawn)
            runs.push_back({frame.drawn, 1});
        else
            runs.back().second++;
    }
    return runs;
}

std::vector<std::string> lines_from(const std::vector<std::string>& lines, const std::string& first) {
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i] == first)
            return std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.end());
    }
    return {};
}

} // namespace

class RunTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;

    void SetUp() override {
        show_run_begin(WIDTH, HEIGHT, record_frame);
        probe.frames.clear();
        probe.on_frame = nullptr;
        probe.limit = 3000;
    }
    void TearDown() override { show_run_end(); }

    // Adds a slot playing a scene with this timing (or a missing file when timing is null).
    std::string add_scene(int slot, const Timing* timing) {
        std::string name = std::to_string(slot) + ".lws";
        std::string path = timing != nullptr ? dir.write(name, scene_text(*timing, slot)) : dir.at(name);
        EXPECT_EQ(playlist_add(path.c_str()), 0);
        return path;
    }
};

TEST_F(RunTest, SlotsOneToSevenPlayInOrderWithSlotZeroOverSeventeenToEightySeconds) {
    const Timing overlay = {0, 300, 1, 30}; // 10 s
    const Timing twelve = {0, 360, 1, 30};  // 12 s
    add_scene(0, &overlay);
    for (int slot = 1; slot <= 7; slot++) add_scene(slot, &twelve);
    ASSERT_EQ(run_show(&SHOW_HOOKS), 0);

    // Each scene starts on a frame, is drawn until the frame at its end (that one included) and
    // hands over with the next frame; the show ends on the frame where slot 7 ends.
    std::vector<std::pair<int, int>> expected;
    for (int slot = 1; slot <= 7; slot++) expected.push_back({slot, 121});
    EXPECT_EQ(runs_of(probe.frames), expected);
    const int32_t first = START + 100;
    EXPECT_EQ(run_show_clock()->first_frame_tick, first);
    ASSERT_FALSE(probe.frames.empty());
    EXPECT_EQ(probe.frames.back().tick, first + 6 * 12100 + 12000);

    // Slot 0 is drawn on every frame strictly between 17 and 80 seconds after the first one, its
    // fraction counted from its first overlay frame and not clamped at 1.
    const int32_t overlay_start = first + 17100;
    for (const ShownFrame& frame : probe.frames) {
        int32_t since = frame.tick - first;
        float expected_fraction = 0.0f;
        if (since > 17000) expected_fraction = static_cast<float>(std::min(since, 79900) - 17100) / 10000.0f;
        ASSERT_FLOAT_EQ(frame.overlay_fraction, expected_fraction) << "at " << since << " ms";
        ASSERT_EQ(frame.overlay_start, since > 17000 ? overlay_start : 0) << "at " << since << " ms";
    }

    // The playing scene's fraction runs from 0 on its first frame to 1 on its last.
    for (size_t i = 0; i < probe.frames.size(); i += 121) {
        EXPECT_FLOAT_EQ(probe.frames[i].fraction, 0.0f);
        EXPECT_FLOAT_EQ(probe.frames[i + 60].fraction, 0.5f);
        EXPECT_FLOAT_EQ(probe.frames[i + 120].fraction, 1.0f);
    }
}

TEST_F(RunTest, ScrollOffsetFallsOverTheFirstTwoSecondsThenIsASawtoothBelowZero) {
    const Timing long_scene = {0, 300, 1, 30};
    add_scene(0, &long_scene);
    add_scene(1, &long_scene);
    probe.limit = 60;
    ASSERT_EQ(run_show(&SHOW_HOOKS), 0);
    // The window was created at START; cycle_base is 2000 ms later.
    struct Case {
        int32_t since_created;
        float offset;
    } cases[] = {{100, 0.95f},   {1900, 0.05f}, {2000, 0.0f},  {2100, -0.05f},
                 {3900, -0.95f}, {4000, 0.0f},  {4100, -0.05f}};
    for (const Case& c : cases) {
        const ShownFrame& frame = probe.frames[static_cast<size_t>(c.since_created / 100 - 1)];
        ASSERT_EQ(frame.tick, START + c.since_created);
        EXPECT_FLOAT_EQ(frame.scroll, c.offset) << c.since_created;
    }
}

TEST_F(RunTest, PlayLengthFollowsTheFrameRangeAndNoTimingDividesByZero) {
    struct Case {
        const char* name;
        Timing timing;
        int32_t length_ms;
        int frames; // frames that draw the scene at 100 ms per frame
        bool warned;
    } cases[] = {
        {"300 frames at 30 fps", {0, 300, 1, 30}, 10000, 101, false},
        {"the same with frame step 2", {0, 300, 2, 30}, 5000, 51, false},
        {"a range that cuts to 0 ms", {10, 10, 1, 30}, 0, 2, false},
        {"0 frames per second", {0, 300, 1, 0}, 0, 2, true},
        {"frame step 0", {0, 300, 0, 30}, 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        log.clear();
        const Timing other = {0, 30, 1, 30};
        add_scene(0, &other);
        add_scene(1, &c.timing);
        ASSERT_EQ(run_show(&SHOW_HOOKS), 0);
        ASSERT_EQ(static_cast<int>(probe.frames.size()), c.frames);
        EXPECT_EQ(probe.frames.back().tick - probe.frames.front().tick, c.length_ms > 0 ? c.length_ms : 100);
        for (const ShownFrame& frame : probe.frames) {
            EXPECT_EQ(frame.drawn, 1);
            EXPECT_TRUE(std::isfinite(frame.fraction));
        }
        // A scene without length shows its start, then its end, and hands over.
        if (c.length_ms == 0) {
            EXPECT_EQ(probe.frames[0].fraction, 0.0f);
            EXPECT_EQ(probe.frames[1].fraction, 1.0f);
        }
        EXPECT_EQ(log.contains("give no play length, it ends at once"), c.warned);
    }
}

TEST_F(RunTest, AnUnloadedSceneShowsRedForALittleOverTwoSecondsWithItsTextThenIsSkipped) {
    const Timing one_second = {0, 30, 1, 30};
    add_scene(0, &one_second);
    add_scene(1, nullptr);
    add_scene(2, &one_second);
    ASSERT_EQ(run_show(&SHOW_HOOKS), 0);
    // Red from the first frame T (deadline T + 2000) to the first frame after the deadline.
    std::vector<std::pair<int, int>> expected = {{RED, 22}, {2, 11}};
    EXPECT_EQ(runs_of(probe.frames), expected);
    // Timing never started on the red frames: the first drawn scene sets the show's first tick.
    EXPECT_EQ(run_show_clock()->first_frame_tick, START + 2300);
    // The red screen names the scene and, on the line below, why it did not load, even without
    // statistics; scenes show no text then.
    for (const ShownFrame& frame : probe.frames) {
        if (frame.drawn == RED) {
            EXPECT_GT(frame.line0_ink, 40);
            EXPECT_GT(frame.line1_ink, 40);
        } else
            EXPECT_EQ(frame.line0_ink + frame.line1_ink, 0);
    }
}

// A heap with no room for the second Scene record asked for (slot 1's).
static int scene_records_refused;
static void* heap_without_a_scene(size_t size) {
    if (size == sizeof(Scene) && ++scene_records_refused == 2) return nullptr;
    return malloc(size);
}

TEST_F(RunTest, ASceneWithoutMemoryForItsRecordIsReportedAndPlaysAsUnloaded) {
    const Timing one_second = {0, 30, 1, 30};
    add_scene(0, &one_second);
    std::string starved = add_scene(1, &one_second);
    add_scene(2, &one_second);
    scene_records_refused = 0;
    block_set_heap(heap_without_a_scene);
    int status = run_show(&SHOW_HOOKS);
    block_set_heap(nullptr);
    ASSERT_EQ(status, 0);
    const std::string message = "Not enough memory for scene " + starved;
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), message), log.lines.end());
    std::vector<std::pair<int, int>> expected = {{RED, 22}, {2, 11}};
    EXPECT_EQ(runs_of(probe.frames), expected);
}

TEST_F(RunTest, AnEmptyPlaylistShowsRedUntilEscapeAndTheShutdownStillRuns) {
    probe.on_frame = [](const ShownFrame&) {
        if (probe.frames.size() == 30) show_push_key(SDLK_ESCAPE);
    };
    ASSERT_EQ(run_show(&SHOW_HOOKS), 0);
    ASSERT_EQ(probe.frames.size(), 30u);
    for (const ShownFrame& frame : probe.frames) EXPECT_EQ(frame.drawn, RED);
    std::vector<std::string> shutdown = {"", "Removing from memory..", "textures..", "misc..", "", "Done.",
                                         ""};
    EXPECT_EQ(lines_from(log.lines, "Removing from memory.."),
              std::vector<std::string>(shutdown.begin() + 1, shutdown.end()));
    EXPECT_EQ(block_held_count(), 0);
}

TEST_F(RunTest, LKeyTogglesLinesModeAndSKeySavesTheNextFrameOverThePreviousFile) {
    ScopedCwd cwd(dir.path());
    run_set_stats(1);
    const Timing two_seconds = {0, 60, 1, 30};
    add_scene(0, &two_seconds);
    add_scene(1, &two_seconds);
    add_scene(2, &two_seconds);
    std::vector<std::vector<uint8_t>> shots;
    probe.on_frame = [&](const ShownFrame&) {
        size_t n = probe.frames.size();
        if (n == 3 || n == 6) show_push_key(SDLK_l);
        if (n == 8 || n == 25) show_push_key(SDLK_s);
        if (n == 9 || n == 26) shots.push_back(read_file_bytes(dir.at("Tavrix.tga")));
    };
    ASSERT_EQ(run_show(&SHOW_HOOKS), 0);
    ASSERT_EQ(probe.frames.size(), 42u);
    for (size_t i = 0; i < probe.frames.size(); i++) {
        int on = i >= 3 && i < 6;
        EXPECT_EQ(probe.frames[i].lines_mode, on) << "frame " << i + 1;
        // With statistics, the frame rate and scene name are on line 0, the show time and the mode
        // on line 1, and "Lines mode" on line 2 (the title overlay, not drawn before 17 s, would
        // take line 2 and push it down).
        EXPECT_GT(probe.frames[i].line0_ink, 40);
        EXPECT_GT(probe.frames[i].line1_ink, 40);
        EXPECT_EQ(probe.frames[i].line2_ink > 0, on == 1) << "frame " << i + 1;
    }
    // Each press saves the frame after it (read before its buffer swap): slot 1, then slot 2.
    ASSERT_EQ(shots.size(), 2u);
    const uint8_t expected_green[2] = {32, 64};
    for (size_t i = 0; i < shots.size(); i++) {
        ASSERT_EQ(shots[i].size(), static_cast<size_t>(WIDTH * HEIGHT * 3 + 18));
        EXPECT_EQ(shots[i][2], 2);
        EXPECT_EQ(shots[i][16], 24);
        const uint8_t* centre = shots[i].data() + 18 + (HEIGHT / 2 * WIDTH + WIDTH / 2) * 3;
        EXPECT_EQ(centre[0], 255); // blue, green, red
        EXPECT_EQ(centre[1], expected_green[i]);
        EXPECT_EQ(centre[2], 0);
    }
}

TEST_F(RunTest, LoadingAndShutdownLogTheirLinesInOrder) {
    const Timing one_second = {0, 30, 1, 30};
    std::string p0 = add_scene(0, &one_second);
    std::string p1 = add_scene(1, nullptr);
    std::string p2 = add_scene(2, &one_second);
    music_set_path(TAVRIX_SOURCE_DIR "/tests/data/tone_440hz_22050_mono.mp3");
    probe.limit = 1;
    ASSERT_EQ(run_show(&SHOW_HOOKS), 0);
    std::vector<std::string> expected = {
        "", "Loading scene 1 of 3 (" + p0 + ")", "N seconds", "", "Loading scene 2 of 3 (" + p1 + ")",
        "Error while opening " + p1 + " !", "", "Loading scene 3 of 3 (" + p2 + ")", "N seconds", "",
        "Initializing window..", "Managing textures..", "", "Loading audio file..", "", "Drawing..", "",
        "Removing from memory..", "scene 1 of 3 (" + p0 + ")", "scene 2 of 3 (" + p1 + ")",
        "scene 3 of 3 (" + p2 + ")", "textures..", "misc..", "", "Done.", "",
        // Read last: what did not load, and why.
        "1 of 3 scenes did not load:", "  " + p1 + ": Error while opening " + p1 + " !"};
    EXPECT_EQ(log_without_times(log.lines), expected);
    EXPECT_EQ(run_scenes_loaded(), 2);
    EXPECT_EQ(run_scenes_failed(), 1);
    EXPECT_EQ(run_scene_error(1, 0), "Error while opening " + p1 + " !");
    EXPECT_STREQ(run_scene_error(1, 1), "");
    EXPECT_STREQ(run_scene_error(0, 0), "");
    ASSERT_GE(log.progress.size(), 2u);
    EXPECT_EQ(log.progress[log.progress.size() - 2], "100 %");
    EXPECT_EQ(log.progress.back(), "wait..");
    EXPECT_STREQ(window_display_settings()->title, SHOW_TITLE);
    // Everything went back, and the slots no longer point at the released records.
    EXPECT_EQ(block_held_count(), 0);
    EXPECT_EQ(playlist_slot(0)->scene, nullptr);
}

TEST_F(RunTest, TexturesAreUploadedBeforeTheFirstFrameAndEveryBlockGoesBackAtTheEnd) {
    // A textured square: its image is decoded while loading, uploaded when the window exists.
    std::string image = dir.write(
        "stone.tga", tga_writer_encode(tga_picture_filled(8, 8, 200, 120, 40, 255), TgaWriterOptions{}));
    Lwo2Surface surface;
    surface.name = "Stone";
    Lwo2ImageBlock block;
    block.projection = 0; // planar along z
    surface.blocks.push_back(block);
    std::vector<Lwo2Point> square = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    Lwo2Writer object;
    object.tags({"Stone"}).layer().points(square).bbox(square).polygons({{0, 1, 2, 3}}).polygon_tags({0});
    object.still_clip(1, image).surface(surface);
    std::string object_path = dir.write("square.lwo", object.finish());
    LwsWriter writer;
    lws_begin(&writer);
    lws_timing(&writer, 0, 30, 1, 30);
    lws_line(&writer, "BackdropColor 0 0.125 1");
    lws_object(&writer, object_path);
    lws_camera(&writer, "Camera");
    std::string scene = dir.write("square.lws", lws_finish(&writer));
    ASSERT_EQ(playlist_add(scene.c_str()), 0);
    ASSERT_EQ(playlist_add(scene.c_str()), 0);

    struct Seen {
        uint32_t name = 0;
        int is_texture = 0;
        const uint8_t* pixels = nullptr;
    };
    static Seen seen;
    seen = Seen{};
    probe.on_frame = [](const ShownFrame&) {
        if (probe.frames.size() > 1) return;
        const ObjectRecord* square = playlist_slot(1)->scene->objects->object;
        ASSERT_NE(square, nullptr);
        ASSERT_EQ(square->texture_count, 1);
        seen.name = classic_texture_name(square->textures[0].picture);
        seen.is_texture = glIsTexture(seen.name);
        seen.pixels = square->textures[0].pixels;
    };
    ASSERT_EQ(run_show(&SHOW_HOOKS), 0);
    EXPECT_NE(seen.name, 0u);
    EXPECT_EQ(seen.is_texture, 1);
    EXPECT_EQ(seen.pixels, nullptr); // released once uploaded
    EXPECT_FALSE(log.contains("Error"));
    EXPECT_EQ(block_held_count(), 0);
}

TEST_F(RunTest, AShowPlaysOnUnchangedWhileTheTickCounterPassesItsSignedLimit) {
    clock_set_virtual(INT32_MAX - 5000);
    const Timing ten_seconds = {0, 300, 1, 30};
    const Timing one_second = {0, 30, 1, 30};
    add_scene(0, &one_second);
    add_scene(1, &ten_seconds);
    add_scene(2, &one_second);
    ASSERT_EQ(run_show(&SHOW_HOOKS), 0);
    std::vector<std::pair<int, int>> expected = {{1, 101}, {2, 11}};
    EXPECT_EQ(runs_of(probe.frames), expected);
}

TEST_F(RunTest, AWindowThatCannotBeMadeEndsTheShowAtOnceWithoutTheShutdown) {
    const Timing one_second = {0, 30, 1, 30};
    add_scene(0, &one_second);
    {
        ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
        EXPECT_EQ(run_show(&SHOW_HOOKS), -1);
    }
    EXPECT_TRUE(probe.frames.empty());
    EXPECT_FALSE(log.contains("Removing from memory.."));
    EXPECT_EQ(playlist_slot(0)->loaded, 1);
}

// Without a window: the driver's arithmetic.

TEST_F(RunTest, CountFrameReportsTheFramesOfEachSecondOnce) {
    struct Call {
        int32_t tick;
        int reported;
    };
    const std::vector<std::vector<Call>> runs = {
        // The first call reports 1, then each call more than a second after the last report.
        {{2000, 1}, {2500, 0}, {2900, 0}, {3100, 3}, {3500, 0}, {4200, 2}},
        // Ticks below zero (a machine up for more than 24.8 days) still report.
        {{-5000, 1}, {-4500, 0}, {-3999, 2}},
        // So does the counter passing from 2^31 - 1 to -2^31.
        {{2147482000, 1}, {2147482500, 0}, {INT32_MIN + 100, 2}, {INT32_MIN + 600, 0}},
    };
    for (const std::vector<Call>& calls : runs) {
        run_reset();
        for (const Call& call : calls) EXPECT_EQ(run_count_frame(call.tick), call.reported) << call.tick;
    }
}

TEST_F(RunTest, SceneLoadProgressGivesTheWholeLoadingsPercentage) {
    struct Case {
        int scene_count, loading_index, percent;
        const char* shown; // null: nothing shown
    } cases[] = {
        {8, 2, 50, "31 %"},  {8, 0, 0, "0 %"},     {8, 7, 100, "99 %"},
        {3, 2, 100, "99 %"}, {1, 0, 100, "100 %"}, {0, 0, 50, nullptr},
    };
    for (const Case& c : cases) {
        log.clear();
        run_state()->scene_count = c.scene_count;
        run_state()->loading_index = c.loading_index;
        run_load_progress(c.percent);
        if (c.shown == nullptr)
            EXPECT_TRUE(log.progress.empty());
        else
            EXPECT_EQ(log.progress, std::vector<std::string>({c.shown}));
    }
}

TEST_F(RunTest, PlayLengthAndFractionAnswerEveryTiming) {
    struct Length {
        float first, last, step, fps;
        int32_t ms;
    } lengths[] = {
        {0, 300, 1, 30, 10000}, {0, 300, 2, 30, 5000}, {0, 100, 1, 24, 4166}, // cut towards zero
        {10, 10, 1, 30, 0},     {0, 300, 1, 0, 0},     {0, 300, 0, 30, 0},         {0, 300, -1, 30, 0},
        {300, 0, 1, 30, 0},     {0, 300, 1, NAN, 0},   {0, 3.0e9f, 1, 1, 1 << 30}, // beyond 12 days: cut to
                                                                                   // that
    };
    for (const Length& c : lengths) {
        Scene scene{};
        scene.first_frame = c.first;
        scene.last_frame = c.last;
        scene.frame_step = c.step;
        scene.frames_per_second = c.fps;
        EXPECT_EQ(scene_play_length(&scene), c.ms)
            << c.first << ".." << c.last << " step " << c.step << " at " << c.fps;
    }
    EXPECT_EQ(scene_play_length(nullptr), 0);

    struct Fraction {
        int32_t tick, start, end;
        float fraction;
    } fractions[] = {
        {1000, 1000, 11000, 0.0f},
        {6000, 1000, 11000, 0.5f},
        {16000, 1000, 11000, 1.5f}, // not clamped
        {1000, 1000, 1000, 0.0f},
        {1100, 1000, 1000, 1.0f},
        {1100, 1000, 900, 1.0f},                                   // no length
        {INT32_MIN + 199, INT32_MAX - 100, INT32_MIN + 899, 0.3f}, // across the wrap
    };
    // Ticks wrap around: the driver hands over the differences as the counter's arithmetic gives them.
    auto diff = [](int32_t later, int32_t earlier) {
        return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
    };
    for (const Fraction& c : fractions)
        EXPECT_FLOAT_EQ(scene_time_fraction(diff(c.tick, c.start), diff(c.end, c.start)), c.fraction)
            << c.tick << " " << c.start;
}

// A plan of the user's own content: no title overlay, play from slot 0.
static const RunHooks OWN_HOOKS = {"Own", nullptr, {0, 0, 0, 0, {PLAY_RANGE_SHOW, 0.0f, 0.0f}, 0}, 0};

// Space, Left and Right, Page Up and Page Down, Home, F, on the virtual clock (100 ms a frame)
// over three scenes of 10 s. Each key takes effect on the frame after the one it was pressed in.
TEST_F(RunTest, TransportKeysPauseSeekAndStepThroughTheShow) {
    const Timing ten = {0, 300, 1, 30};
    for (int slot = 0; slot < 3; slot++) add_scene(slot, &ten);
    music_set_path(TAVRIX_SOURCE_DIR "/tests/data/tone_440hz_44100_stereo.mp3");
    struct Press {
        size_t after; // frames drawn when the key is pressed
        SDL_Keycode key;
    } presses[] = {
        {3, SDLK_SPACE},     {8, SDLK_SPACE},     {10, SDLK_RIGHT},  {12, SDLK_LEFT},
        {14, SDLK_PAGEDOWN}, {16, SDLK_PAGEDOWN}, {18, SDLK_PAGEUP}, {20, SDLK_HOME},
        {22, SDLK_f},        {24, SDLK_f},        {26, SDLK_F1},     {28, SDLK_F1},
    };
    std::vector<int> paused;
    std::vector<int> fullscreen;
    probe.limit = 30;
    probe.on_frame = [&](const ShownFrame&) {
        paused.push_back(run_show_clock()->paused);
        fullscreen.push_back(window_display_settings()->fullscreen);
        for (const Press& press : presses) {
            if (probe.frames.size() == press.after) show_push_key(press.key);
        }
    };
    ASSERT_EQ(run_show(&OWN_HOOKS), 0);
    ASSERT_EQ(probe.frames.size(), 30u);
    auto at = [](size_t frame) { return probe.frames[frame - 1]; };
    // Frames 1 to 3 move on 100 ms each; paused from frame 4 to 8 the picture holds.
    EXPECT_FLOAT_EQ(at(3).fraction, 0.02f);
    for (size_t f = 4; f <= 8; f++) {
        EXPECT_FLOAT_EQ(at(f).fraction, 0.02f) << f;
        EXPECT_EQ(paused[f - 1], 1) << f;
    }
    EXPECT_EQ(paused[8], 0);
    EXPECT_FLOAT_EQ(at(10).fraction, 0.04f);
    EXPECT_FLOAT_EQ(at(11).fraction, 0.55f); // 5 s on
    EXPECT_FLOAT_EQ(at(13).fraction, 0.07f); // and back
    // A key moves the show at the moment it is pressed; the next frame comes 100 ms later.
    EXPECT_EQ(at(15).drawn, 1); // the next scene, from its start
    EXPECT_FLOAT_EQ(at(15).fraction, 0.01f);
    EXPECT_EQ(at(17).drawn, 2);
    EXPECT_EQ(at(19).drawn, 1); // the previous one
    EXPECT_EQ(at(21).drawn, 0); // the start
    EXPECT_FLOAT_EQ(at(21).fraction, 0.01f);
    EXPECT_EQ(fullscreen[22], 1); // F switched full screen on, and off again
    EXPECT_EQ(fullscreen[24], 0);
    EXPECT_EQ(at(26).line4_ink, 0); // F1 shows the key list, and hides it again
    EXPECT_GT(at(27).line4_ink, 0);
    EXPECT_EQ(at(29).line4_ink, 0);
}

// The same presses while the tick counter passes its signed limit (between the pause and the
// seeks) move the show as they do far from it.
TEST_F(RunTest, TransportKeysMoveTheShowTheSameWayWhileTheTickCounterWraps) {
    const Timing ten = {0, 300, 1, 30};
    for (int slot = 0; slot < 3; slot++) add_scene(slot, &ten);
    auto play = [&](int32_t start) {
        clock_set_virtual(start);
        probe.frames.clear();
        probe.limit = 24;
        std::vector<std::pair<int, float>> seen;
        probe.on_frame = [&](const ShownFrame& frame) {
            seen.push_back({frame.drawn, frame.fraction});
            const std::pair<size_t, SDL_Keycode> presses[] = {
                {3, SDLK_SPACE}, {8, SDLK_SPACE},     {10, SDLK_RIGHT},
                {13, SDLK_LEFT}, {16, SDLK_PAGEDOWN}, {20, SDLK_HOME},
            };
            for (const auto& press : presses) {
                if (probe.frames.size() == press.first) show_push_key(press.second);
            }
        };
        EXPECT_EQ(run_show(&OWN_HOOKS), 0);
        return seen;
    };
    const std::vector<std::pair<int, float>> far = play(START);
    ASSERT_EQ(far.size(), 24u);
    EXPECT_EQ(play(INT32_MAX - 900), far);
}

// A file of the playing scene that changes on disk loads it again at the same moment; a reload
// that fails leaves the old version playing with its reason on the screen, and the file is still
// watched: when it comes back (an editor that moved the old one away first), it is loaded.
TEST_F(RunTest, AChangedFileReloadsThePlayingSceneAndAFailedReloadKeepsIt) {
    const Timing ten = {0, 300, 1, 30};
    std::string path = add_scene(1, &ten); // its backdrop names slot 1
    reload_set_watching(1);
    probe.limit = 16;
    probe.on_frame = [&](const ShownFrame&) {
        size_t n = probe.frames.size();
        if (n == 4) dir.write("1.lws", scene_text(ten, 3)); // now slot 3's backdrop
        if (n == 8) std::remove(path.c_str());
        if (n == 10) show_push_key(SDLK_r);
        if (n == 14) dir.write("1.lws", scene_text(ten, 5));
    };
    ASSERT_EQ(run_show(&OWN_HOOKS), 0);
    reload_set_watching(0);
    EXPECT_EQ(probe.frames[3].drawn, 1);
    EXPECT_EQ(probe.frames[4].drawn, 3); // loaded again
    // at the same moment of its play as the old version
    EXPECT_FLOAT_EQ(probe.frames[4].current_fraction, probe.frames[3].current_fraction + 0.01f);
    for (size_t f = 9; f < 14; f++) {
        EXPECT_EQ(probe.frames[f].drawn, 3) << f; // the file went: the old version plays on
        EXPECT_GT(probe.frames[f].line4_ink, 0);  // why, on the screen
    }
    EXPECT_EQ(probe.frames[14].drawn, 5); // it came back
    EXPECT_EQ(probe.frames[14].line4_ink, 0);
    EXPECT_EQ(reload_count(), 2);
}

// In the forgiving mode an object or a picture that was missing is watched where the loader looks
// for it (here under the content root): when it comes, the scene is loaded again with it.
TEST_F(RunTest, AMissingObjectOrPictureThatComesLoadsTheSceneAgain) {
    file_set_root(dir.path().c_str());
    LwsWriter w;
    lws_begin(&w);
    lws_timing(&w, 0, 300, 1, 30);
    lws_object(&w, "Objects/late.lwo");
    lws_object(&w, "Objects/pictured.lwo");
    lws_camera(&w, "Camera");
    ASSERT_EQ(playlist_add(dir.write("own.lws", lws_finish(&w)).c_str()), 0);
    ObjectSpec pictured = flat_quad(-1, -1, 1, 1, 0.8f, 0.4f, 0.2f);
    pictured.clips = {"Images/late.tga"};
    pictured.surfaces[0].blocks.push_back(image_block("COLR", 1));
    dir.write("Objects/pictured.lwo", object_spec_bytes(pictured));
    dir.write("Images/readme.txt", "the picture comes later");
    reload_set_watching(1);
    probe.limit = 8;
    std::vector<std::pair<int, int>> seen; // per frame: the late object loaded, the picture used
    probe.on_frame = [&](const ShownFrame&) {
        const Scene* scene = playlist_current_slot()->scene;
        seen.push_back({!scene->item_table[0]->object->is_null_object,
                        scene->item_table[1]->object->surfaces[0].texture != nullptr});
        if (probe.frames.size() == 2)
            dir.write("Objects/late.lwo", object_spec_bytes(flat_quad(0, 0, 1, 1, 1, 1, 1)));
        if (probe.frames.size() == 5)
            dir.write("Images/late.tga", tga_writer_encode(tga_picture_filled(4, 4, 200, 100, 50, 255), {}));
    };
    RunHooks forgiving = OWN_HOOKS;
    forgiving.forgiving = 1;
    ASSERT_EQ(run_show(&forgiving), 0);
    reload_set_watching(0);
    std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 0}, {1, 0}, {1, 0},
                                                 {1, 0}, {1, 1}, {1, 1}, {1, 1}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(reload_count(), 2);
}

// --loop starts again after the last scene; --scene and --start begin later.
TEST_F(RunTest, APlanLoopsAndBeginsWhereItSays) {
    const Timing half = {0, 15, 1, 30};
    for (int slot = 0; slot < 3; slot++) add_scene(slot, &half);
    RunHooks looping = OWN_HOOKS;
    looping.plan.loop = 1;
    probe.limit = 40;
    ASSERT_EQ(run_show(&looping), 0);
    std::vector<std::pair<int, int>> expected = {{0, 6}, {1, 6}, {2, 6}, {0, 6}, {1, 6}, {2, 6}, {0, 4}};
    EXPECT_EQ(runs_of(probe.frames), expected);
    std::vector<ShownFrame> unbroken = probe.frames; // frame n at n x 100 ms of the show

    // A later first slot begins where the show has come to then (the show's clock, on which the
    // seek keys and the title overlay run, says so); start_ms counts from that slot's start. A
    // slot the playlist lacks is said, and the show begins with the first.
    struct Case {
        int32_t first_slot, start_ms;
        int drawn;
        float fraction;
        int32_t show_ms;
        const char* said;
    } cases[] = {
        {2, 0, 2, 0.0f, 1000, nullptr},
        {0, 700, 1, 0.2f + 0.2f, 700, nullptr},
        {1, 200, 1, 0.2f + 0.2f, 700, nullptr},
        {3, 0, 0, 0.0f, 0, "Warning : the show has 3 scenes, not 4: it begins with the first"},
    };
    for (const Case& c : cases) {
        probe.frames.clear();
        probe.limit = 1;
        int32_t show_ms = -1;
        probe.on_frame = [&](const ShownFrame&) { show_ms = run_show_time(); };
        RunHooks hooks = OWN_HOOKS;
        hooks.plan.first_slot = c.first_slot;
        hooks.plan.start_ms = c.start_ms;
        int32_t said = log_count();
        ASSERT_EQ(run_show(&hooks), 0);
        ASSERT_EQ(probe.frames.size(), 1u);
        EXPECT_EQ(probe.frames[0].drawn, c.drawn) << c.first_slot;
        EXPECT_FLOAT_EQ(probe.frames[0].fraction, c.fraction) << c.first_slot;
        EXPECT_EQ(show_ms, c.show_ms) << c.first_slot;
        // The scrolling textures stand where the unbroken play has them.
        EXPECT_FLOAT_EQ(probe.frames[0].scroll, unbroken[static_cast<size_t>(c.show_ms / 100)].scroll)
            << c.first_slot;
        bool warned = false;
        for (int32_t n = said; n < log_count(); n++)
            warned = warned || (c.said != nullptr && strcmp(log_recent(n), c.said) == 0);
        EXPECT_EQ(warned, c.said != nullptr) << c.first_slot;
    }
}

// The user's scene overwritten while it plays with garbage, with a text cut short or with
// nothing: each reload fails and the version that played stays on, its reason on the screen
// (such a file once reloaded as an empty black scene).
TEST_F(RunTest, AScenesFileOverwrittenWithNoSceneKeepsTheVersionThatPlayed) {
    const Timing ten = {0, 300, 1, 30};
    add_scene(1, &ten);
    const std::string texts[] = {std::string("\x01\x02garbage\xff", 10), "LWSC\r\n", ""};
    RunHooks hooks = OWN_HOOKS;
    hooks.forgiving = 1;
    reload_set_watching(1);
    probe.limit = 16;
    probe.on_frame = [&](const ShownFrame&) {
        size_t n = probe.frames.size();
        if (n % 4 == 0 && n / 4 <= 3) dir.write("1.lws", texts[n / 4 - 1]);
    };
    ASSERT_EQ(run_show(&hooks), 0);
    reload_set_watching(0);
    for (size_t f = 4; f < 16; f++) {
        EXPECT_EQ(probe.frames[f].drawn, 1) << f;
        EXPECT_GT(probe.frames[f].line4_ink, 0) << f;
    }
    EXPECT_EQ(reload_count(), 0);
    EXPECT_TRUE(log.contains("1.lws is empty: there is no scene in it"));
}
