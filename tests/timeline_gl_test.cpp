// Time in the viewer, played offscreen on the virtual clock (100 ms a frame, 160 x 120): own
// content's ranges and loops, the `,` and `.` steps, the timeline's strip and its scrubbing, and
// the translucent backing under the texts; then the program itself, for --range, --once and a
// capture that plays its range once. Scenes clear to a backdrop of their own (green = slot / 8).
#include "app/timeline.h"

#include "app/music.h"
#include "app/play_range.h"
#include "app/playlist.h"
#include "app/run.h"
#include "app/show_clock.h"
#include "content/writer/corpus_locate.h"
#include "content/writer/lws_writer.h"
#include "content/writer/png_writer.h"
#include "content/writer/render_content.h"
#include "content/writer/tga_writer.h"
#include "core/block.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/render.h"
#include "scene/view.h"
#include "storage/file.h"
#include "tests/support/player_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/show_run.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t START = SHOW_RUN_START;
constexpr int WIDTH = 160;
constexpr int HEIGHT = 120;

struct Seen {
    int drawn;   // slot whose backdrop fills the middle of the frame
    float frame; // the frame the playing scene shows
    int paused;
    int strip_ink;               // pixels of the bottom 20 rows that are not the backdrop
    std::vector<uint8_t> pixels; // the frame, bottom row first
};

struct {
    std::vector<Seen> frames;
    std::function<void()> on_frame;
    int limit;
} probe;

const uint8_t* pixel(const std::vector<uint8_t>& rgb, int x, int from_top, int width = WIDTH,
                     int height = HEIGHT) {
    return rgb.data() + ((height - 1 - from_top) * width + x) * 3;
}

void record_frame() {
    Seen seen{};
    seen.pixels.resize(WIDTH * HEIGHT * 3);
    render_read_pixels(WIDTH, HEIGHT, RENDER_PIXELS_RGB, seen.pixels.data());
    const uint8_t* middle = pixel(seen.pixels, WIDTH / 2, HEIGHT / 2);
    seen.drawn = static_cast<int>(std::lround(middle[1] * 8.0 / 255.0));
    // The drawn slot's view: on the frame where a scene ends, the playlist has moved on already.
    seen.frame = scene_view_frame(run_slot_view(seen.drawn));
    seen.paused = run_show_clock()->paused;
    for (int row = HEIGHT - 20; row < HEIGHT; row++)
        for (int x = 0; x < WIDTH; x++) seen.strip_ink += memcmp(pixel(seen.pixels, x, row), middle, 3) != 0;
    probe.frames.push_back(seen);
    if (probe.on_frame) probe.on_frame();
    if (static_cast<int>(probe.frames.size()) >= probe.limit) window_request_quit();
}

Uint32 window_id() {
    return SDL_GetWindowID(SDL_GL_GetCurrentWindow());
}

void push_button(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = window_id();
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void push_motion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = window_id();
    event.motion.state = SDL_BUTTON_LMASK;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

// A scene of a null object and a camera with the range lines given; its backdrop names its slot
// (or is white: slot -1).
std::string scene_text(const std::vector<std::string>& timing, int slot) {
    LwsWriter writer;
    lws_begin(&writer);
    for (const std::string& line : timing) lws_line(&writer, line);
    lws_line(&writer,
             slot < 0 ? "BackdropColor 1 1 1" : "BackdropColor 0 " + std::to_string(slot / 8.0) + " 1");
    lws_null_object(&writer, "Null");
    lws_camera(&writer, "Camera");
    return lws_finish(&writer);
}

RunHooks own_hooks(int loop, int timeline, PlayRange range = {PLAY_RANGE_RENDER, 0, 0}) {
    return RunHooks{"Own", nullptr, RunPlan{0, loop, 0, 0, range, timeline}, 1};
}

std::vector<std::pair<int, int>> runs_of(const std::vector<Seen>& frames) {
    std::vector<std::pair<int, int>> runs;
    for (const Seen& frame : frames) {
        if (runs.empty() || runs.back().first != frame.drawn)
            runs.push_back({frame.drawn, 1});
        else
            runs.back().second++;
    }
    return runs;
}

} // namespace

class TimelineShowTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;

    void SetUp() override {
        show_run_begin(WIDTH, HEIGHT, record_frame);
        render_select(RENDER_CLASSIC);
        probe.frames.clear();
        probe.on_frame = nullptr;
        probe.limit = 200;
    }
    void TearDown() override {
        show_run_end();
        render_set_text_backing(1);
        render_select(RENDER_CLASSIC);
    }
    void add_scene(int slot, const std::vector<std::string>& timing) {
        std::string path = dir.write(std::to_string(slot) + ".lws", scene_text(timing, slot));
        ASSERT_EQ(playlist_add(path.c_str()), 0);
    }
    size_t frames() const { return probe.frames.size(); }
};

// A scene with a render range and no preview lines plays that range at real speed (the bundled
// show's timing would end it at once); the whole playlist starts again after its last scene,
// unless the plan plays it once.
TEST_F(TimelineShowTest, OwnContentPlaysItsRenderRangeAndLoopsThePlaylist) {
    struct Case {
        int loop;
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {1, {{0, 11}, {1, 6}, {0, 11}, {1, 6}, {0, 6}}},
        {0, {{0, 11}, {1, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop ? "looping" : "once");
        TearDown();
        SetUp();
        add_scene(0, {"FirstFrame 1", "LastFrame 31", "FramesPerSecond 30"});    // 1 s
        add_scene(1, {"FirstFrame 100", "LastFrame 115", "FramesPerSecond 30"}); // 0.5 s
        probe.limit = 40;
        RunHooks hooks = own_hooks(c.loop, 0);
        ASSERT_EQ(run_show(&hooks), 0);
        EXPECT_EQ(runs_of(probe.frames), c.runs);
        // Frame 1 at the start, 3 frames on every 100 ms, frame 31 at the end; scene 1 from 100.
        EXPECT_FLOAT_EQ(probe.frames[0].frame, 1.0f);
        EXPECT_FLOAT_EQ(probe.frames[5].frame, 16.0f);
        EXPECT_FLOAT_EQ(probe.frames[10].frame, 31.0f);
        EXPECT_FLOAT_EQ(probe.frames[11].frame, 100.0f);
        EXPECT_EQ(log.contains("give no play length"), false);
    }
}

// `,` and `.` pause on the frame before or after the one shown, exactly that frame even where a
// FrameStep shows only every second one while playing, and stop at the range's ends.
TEST_F(TimelineShowTest, CommaAndPeriodStepOneFrameAndPause) {
    add_scene(0, {"FirstFrame 0", "LastFrame 12", "FrameStep 2", "FramesPerSecond 30"});
    const std::pair<size_t, SDL_Keycode> presses[] = {
        {2, SDLK_PERIOD}, {3, SDLK_PERIOD}, {4, SDLK_COMMA},  {5, SDLK_COMMA},   {6, SDLK_COMMA},
        {7, SDLK_COMMA},  {8, SDLK_COMMA},  {10, SDLK_SPACE}, {12, SDLK_PERIOD},
    };
    probe.limit = 30;
    probe.on_frame = [&]() {
        for (const auto& press : presses)
            if (frames() == press.first) show_push_key(press.second);
        // Far along, in steps to the last frame and one past it.
        if (frames() >= 14 && frames() < 24) show_push_key(SDLK_PERIOD);
    };
    RunHooks hooks = own_hooks(1, 0);
    ASSERT_EQ(run_show(&hooks), 0);
    auto at = [](size_t n) { return probe.frames[n - 1]; };
    EXPECT_FLOAT_EQ(at(1).frame, 0.0f);
    EXPECT_FLOAT_EQ(at(2).frame, 2.0f); // 100 ms in: frame 3 by the clock, every second one shown
    EXPECT_EQ(at(2).paused, 0);
    const float stepped[] = {3, 4, 3, 2, 1, 0, 0};
    for (size_t n = 3; n <= 9; n++) {
        EXPECT_FLOAT_EQ(at(n).frame, stepped[n - 3]) << n;
        EXPECT_EQ(at(n).paused, 1) << n;
    }
    EXPECT_EQ(at(11).paused, 0); // Space plays on from frame 0
    EXPECT_FLOAT_EQ(at(11).frame, 2.0f);
    EXPECT_FLOAT_EQ(at(12).frame, 6.0f);
    EXPECT_FLOAT_EQ(at(13).frame, 7.0f); // one on from the frame shown
    EXPECT_FLOAT_EQ(at(24).frame, 12.0f);
    EXPECT_EQ(at(25).paused, 1);
    EXPECT_FLOAT_EQ(at(25).frame, 12.0f); // held on the last frame, not moved on past it
    EXPECT_EQ(at(25).drawn, 0);
}

// The strip is shown from the start when the plan asks for it and T hides and shows it; a press of
// the left button on it pauses on the frame under the pointer, a drag follows, and letting go
// plays on; a press above the strip is left to others.
TEST_F(TimelineShowTest, TheTimelineShowsScrubsAndHides) {
    add_scene(0, {"FirstFrame 0", "LastFrame 300", "FramesPerSecond 30"}); // 10 s
    std::vector<int> taken;
    probe.limit = 24;
    probe.on_frame = [&]() {
        switch (frames()) {
        case 2:
            push_button(SDL_MOUSEBUTTONDOWN, 80, 20);
            break; // above the strip
        case 3:
            push_button(SDL_MOUSEBUTTONUP, 80, 20);
            break;
        case 4:
            push_button(SDL_MOUSEBUTTONDOWN, 80, 115);
            break; // the bar's middle: frame 150
        case 6:
            push_motion(152, 110);
            break; // its right end
        case 8:
            push_motion(8, 110);
            break; // its left end
        case 10:
            push_button(SDL_MOUSEBUTTONUP, 8, 110);
            break;
        case 14:
            show_push_key(SDLK_t);
            break;
        case 18:
            show_push_key(SDLK_t);
            break;
        }
    };
    RunHooks hooks = own_hooks(1, 1);
    ASSERT_EQ(run_show(&hooks), 0);
    auto at = [](size_t n) { return probe.frames[n - 1]; };
    EXPECT_GT(at(1).strip_ink, 200);
    EXPECT_EQ(at(4).paused, 0); // the press above the strip was not the timeline's
    EXPECT_EQ(at(5).paused, 1);
    EXPECT_FLOAT_EQ(at(5).frame, 150.0f);
    EXPECT_FLOAT_EQ(at(7).frame, 300.0f);
    EXPECT_FLOAT_EQ(at(9).frame, 0.0f);
    EXPECT_EQ(at(10).paused, 1);
    EXPECT_EQ(at(11).paused, 0); // let go: it plays on from frame 0
    EXPECT_FLOAT_EQ(at(11).frame, 3.0f);
    EXPECT_GT(at(14).strip_ink, 200);
    EXPECT_EQ(at(15).strip_ink, 0); // T hid it
    EXPECT_EQ(at(18).strip_ink, 0);
    EXPECT_GT(at(19).strip_ink, 200); // and showed it again
    // The mark stands over the bar where the play is: frame 150 at x 80, its middle column
    // brighter than the bar beside it.
    const std::vector<uint8_t>& half = at(5).pixels;
    EXPECT_GT(pixel(half, 80, 110)[0], pixel(half, 84, 110)[0] + 20);
    EXPECT_GT(pixel(half, 70, 110)[0], pixel(half, 90, 110)[0] + 20); // the part played, lighter
}

// A scene loaded again (R) plays its range on from the same frame: the range is the scene's anew.
TEST_F(TimelineShowTest, AReloadedScenePlaysItsRangeOn) {
    add_scene(0, {"FirstFrame 0", "LastFrame 300", "FramesPerSecond 30"}); // no preview lines
    probe.limit = 10;
    probe.on_frame = [&]() {
        if (frames() == 3) show_push_key(SDLK_r);
    };
    RunHooks hooks = own_hooks(0, 0);
    ASSERT_EQ(run_show(&hooks), 0);
    ASSERT_EQ(frames(), 10u);
    for (size_t n = 0; n < 10; n++) EXPECT_FLOAT_EQ(probe.frames[n].frame, 3.0f * n) << n;
    EXPECT_EQ(log.contains("give no play length"), false);
}

// The bundled show's timing keeps no strip unless T is pressed, and its frames never change.
TEST_F(TimelineShowTest, TheBundledShowsTimingHasNoStripUntilT) {
    add_scene(0, {"PreviewFirstFrame 0", "PreviewLastFrame 300", "PreviewFrameStep 1", "FramesPerSecond 30"});
    probe.limit = 6;
    probe.on_frame = [&]() {
        if (frames() == 3) show_push_key(SDLK_t);
    };
    RunHooks hooks = own_hooks(0, 0, PlayRange{PLAY_RANGE_SHOW, 0, 0});
    ASSERT_EQ(run_show(&hooks), 0);
    EXPECT_EQ(probe.frames[2].strip_ink, 0);
    EXPECT_GT(probe.frames[3].strip_ink, 200);
    EXPECT_FLOAT_EQ(probe.frames[3].frame, 9.0f); // last_frame x fraction: 300 x 0.03
}

// Texts lie on a dark translucent backing (under both backends): a pixel of the top line beside
// the statistics' text, white without it, is darkened, and the frame away from the texts is not.
TEST_F(TimelineShowTest, TextsLieOnATranslucentBacking) {
    for (int32_t look : {RENDER_CLASSIC, RENDER_LIGHTWAVE}) {
        for (int backed : {1, 0}) {
            SCOPED_TRACE(std::string(render_kind_name(look)) + (backed ? " with" : " without") + " backing");
            TearDown();
            SetUp();
            render_select(look);
            render_set_text_backing(backed);
            std::string path = dir.write("white.lws", scene_text({"FirstFrame 0", "LastFrame 30"}, -1));
            ASSERT_EQ(playlist_add(path.c_str()), 0);
            run_set_stats(1);
            probe.limit = 2;
            RunHooks hooks = own_hooks(0, 0);
            ASSERT_EQ(run_show(&hooks), 0);
            const std::vector<uint8_t>& rgb = probe.frames[1].pixels;
            int beside = pixel(rgb, 5, 10)[0];          // left of the text's first column (x 8), on line 0
            EXPECT_NEAR(beside, backed ? 102 : 255, 1); // 255 x (1 - 0.6)
            EXPECT_EQ(pixel(rgb, 150, 60)[0], 255);
            // The text itself is drawn over its backing, in its own colour.
            int inked = 0;
            for (int y = 0; y < 19; y++)
                for (int x = 8; x < 60; x++)
                    inked += pixel(rgb, x, y)[2] >= 228 && pixel(rgb, x, y)[2] <= 231;
            EXPECT_GT(inked, 20);
        }
    }
}

// The backing leaves the drawing state as the texts found it: the frames after one with texts draw
// a lit, textured square and a plain one the same, pixel for pixel, below the texts' lines.
TEST_F(TimelineShowTest, TheBackingLeavesTheFramesAfterItAsTheyWere) {
    file_set_root(dir.path().c_str());
    ObjectSpec textured = flat_quad(-4, -4, 0, 4, 0.8f, 0.6f, 0.2f);
    textured.clips = {"Images/wood.tga"};
    textured.surfaces[0].blocks.push_back(image_block("COLR", 1, "", 0, 0, 8));
    dir.write("Objects/textured.lwo", object_spec_bytes(textured));
    dir.write("Objects/plain.lwo", object_spec_bytes(flat_quad(0, -4, 4, 4, 0.2f, 0.7f, 0.9f)));
    dir.write("Images/wood.tga", tga_writer_encode(tga_picture_filled(4, 4, 200, 100, 50, 255), {}));
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "textured", placed_at(0, 0, 1));
    scene_object(&w, "plain", placed_at(0, 0, 1));
    scene_light(&w, "Light", 1, 1, 1, 1, 1, placed_at(0, 0, -1));
    scene_camera(&w);
    std::string path = dir.write("square.lws", lws_finish(&w));
    for (int32_t look : {RENDER_CLASSIC, RENDER_LIGHTWAVE}) {
        std::vector<uint8_t> below[2];
        for (int backed : {1, 0}) {
            SCOPED_TRACE(std::string(render_kind_name(look)) + (backed ? " with" : " without") + " backing");
            TearDown();
            SetUp();
            file_set_root(dir.path().c_str());
            render_select(look);
            render_set_text_backing(backed);
            ASSERT_EQ(playlist_add(path.c_str()), 0);
            run_set_stats(1);
            probe.limit = 3;
            RunHooks hooks = own_hooks(0, 0);
            ASSERT_EQ(run_show(&hooks), 0);
            // The rows below the two lines of statistics (the bottom 80 of 120).
            below[backed].assign(probe.frames[2].pixels.begin(),
                                 probe.frames[2].pixels.begin() + WIDTH * 80 * 3);
        }
        EXPECT_TRUE(below[0] == below[1]) << render_kind_name(look);
        EXPECT_NE(pixel(probe.frames[2].pixels, 40, 60)[0], pixel(probe.frames[2].pixels, 120, 60)[0]);
    }
}

// A look at the timeline: a 640 x 480 frame of a bright scene with the strip, the statistics and
// the key list over it, written as timeline.png beside the test's temporary files.
TEST_F(TimelineShowTest, APictureOfTheTimeline) {
    constexpr int W = 640, H = 480;
    DisplaySettings* display = window_display_settings();
    display->width = W;
    display->height = H;
    render_select(RENDER_LIGHTWAVE);
    std::string path =
        dir.write("white.lws", scene_text({"FirstFrame 0", "LastFrame 90", "FramesPerSecond 30"}, -1));
    ASSERT_EQ(playlist_add(path.c_str()), 0);
    run_set_stats(1);
    std::vector<uint8_t> rgb(W * H * 3);
    probe.limit = 100;
    int drawn = 0;
    static std::vector<uint8_t>* out = nullptr;
    static int* count = nullptr;
    out = &rgb;
    count = &drawn;
    window_set_capture_callback([] {
        if (++*count == 2) show_push_key(SDLK_F1);
        if (*count == 12) {
            render_read_pixels(W, H, RENDER_PIXELS_RGB, out->data());
            window_request_quit();
        }
    });
    RunHooks hooks = own_hooks(1, 1);
    ASSERT_EQ(run_show(&hooks), 0);
    PngImage image;
    image.width = W;
    image.height = H;
    for (int row = H - 1; row >= 0; row--)
        for (int i = 0; i < W * 3; i++) image.samples.push_back(rgb[static_cast<size_t>(row * W * 3 + i)]);
    const char* tmp = getenv("TAVRIX_TEST_TMP");
    std::string where = std::string(tmp != nullptr ? tmp : "/tmp") + "/timeline.png";
    std::vector<uint8_t> png = png_writer_encode(image);
    FILE* file = fopen(where.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(png.data(), 1, png.size(), file);
    fclose(file);
    // 1.1 s of 3 s played: frame 33 of 90, the mark that far along the bar (8 .. 632).
    int mark = 8 + static_cast<int>(std::lround(33.0 / 90.0 * 624));
    EXPECT_GT(pixel(rgb, mark, H - 9, W, H)[0], 200);
    EXPECT_LT(pixel(rgb, mark + 40, H - 3, W, H)[0], 120); // the backing under the bar
}

// The program: --range and --once on the command line, a capture that plays its range once.
class TimelineProgramTest : public PlayerTest {
  protected:
    int frames_written(const std::string& folder) {
        int count = 0;
        char name[64];
        for (;; count++) {
            snprintf(name, sizeof name, "/frame-%06d.png", count);
            if (!file_exists(dir.at(folder + name))) return count;
        }
    }
};

TEST_F(TimelineProgramTest, RangesOnceAndCapturesOfOwnContent) {
    dir.write("scene.lws", scene_text({"FirstFrame 1", "LastFrame 60", "FramesPerSecond 30"}, 2));
    struct Case {
        std::vector<std::string> options;
        int frames; // written at 10 a second: the range's length, and its last frame
    } cases[] = {
        {{}, 21},                     // frames 1 to 60: 1.966 s
        {{"--range", "preview"}, 21}, // 0 to 60 (to the render range's end): 2 s
        {{"--range", "10-30"}, 8},    // 0.666 s
        {{"--range=50-50"}, 2},       // no length: its frame, then the end
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "render" : c.options.back());
        std::string out = "out" + std::to_string(folder++);
        std::vector<std::string> arguments = {"--capture-frames", out,      "--fps", "10",
                                              "--resolution",     "160x120"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(dir.at("scene.lws"));
        ChildRun run = play(arguments, {"SDL_AUDIODRIVER=dummy"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(frames_written(out), c.frames);
    }
    // Captures show no timeline: the bottom row is the backdrop of the middle.
    int width = 0, height = 0, channels = 0;
    uint8_t* first = stbi_load(dir.at("out0/frame-000000.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(memcmp(first + ((height - 2) * width + 80) * 3, first + (height / 2 * width + 80) * 3, 3), 0);
    stbi_image_free(first);
    dir.write("Moonrise.TVX", ""); // so that the bundled show's case reaches --range
    // In the player, on the virtual clock: --once ends after the range.
    ChildRun once = play({"--once", "--verbose", "--windowed", dir.at("scene.lws")},
                         {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "TAVRIX_FRAME_MS=100"});
    EXPECT_EQ(once.exit_code, 0) << once.err;
    EXPECT_NE(once.err.find("Done."), std::string::npos) << once.err;
    struct Misuse {
        std::vector<std::string> arguments;
        std::string said;
    } misuses[] = {
        {{"--range", "5", dir.at("scene.lws")},
         "tavrix: --range takes render, preview or FIRST-LAST in whole frames (as 0-1000), not '5'\n"},
        {{"--range", "30-10", dir.at("scene.lws")}, "not '30-10'"},
        {{"--loop", "--once", dir.at("scene.lws")}, "tavrix: choose one of --loop and --once\n"},
        {{"--range", "render", "--no-launcher"}, "tavrix: --range goes with your own content"},
    };
    for (const Misuse& m : misuses) {
        SCOPED_TRACE(m.arguments[0] + " " + m.arguments[1]);
        ChildRun run = play(m.arguments, {"SDL_VIDEODRIVER=offscreen"});
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_NE(run.err.find(m.said), std::string::npos) << run.err;
    }
}

// UFO.lws, saved by LightWave 5, renders frames 0 to 1000 (and previews 1 to 300): 33.3 s, which
// a capture at a frame a second shows in 35 frames (its objects were not published: null items).
TEST_F(TimelineProgramTest, ACorpusScenePlaysItsRenderRange) {
    std::string corpus = corpus_locate_dir();
    if (corpus.empty()) GTEST_SKIP() << "no ../shared/corpus beside this checkout";
    ChildRun run =
        play({"--capture-frames", "ufo", "--fps", "1", "--resolution", "160x120", corpus + "/LWS5/UFO.lws"},
             {"SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(frames_written("ufo"), 35);
}

TEST_F(TimelineProgramTest, HelpNamesTheRangeTheLoopAndTheKeys) {
    ChildRun help = play({"--help"});
    ASSERT_EQ(help.exit_code, 0);
    for (const char* line : {"  --range RANGE          frames your own content plays: render", "  --once ",
                             "  , and .       one frame back, on", "  T             the timeline on and off",
                             "Your own content plays each scene's render range"})
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
}
