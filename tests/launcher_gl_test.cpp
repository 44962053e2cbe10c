// The launcher driven in code: a script gives the pointer's position and button for each frame
// the launcher draws (the toolkit then sees it as the mouse), and may push window events.
#include "app/launcher.h"
#include "storage/file.h"

#include "app/music.h"
#include "app/playlist.h"
#include "app/run.h"
#include "app/show.h"
#include "platform/clock.h"
#include "platform/launcher_ui.h"
#include "core/log.h"
#include "platform/window.h"
#include "core/block.h"
#include "tests/support/lws_writer.h"
#include "tests/support/test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Step {
    LauncherPointer pointer;
    std::function<void()> action; // run in the step's frame, with the launcher's context current
};

struct {
    std::vector<Step> steps;
    size_t next;
    int show_calls;
    std::function<void()> show; // what Start runs in place of the built-in show
} script;

int play_script(int, LauncherPointer* pointer) {
    if (script.next >= script.steps.size()) return 0;
    // Copies: an action may add steps, which moves the vector.
    Step step = script.steps[script.next++];
    *pointer = step.pointer;
    if (step.action) step.action();
    return script.next < script.steps.size();
}

int stub_show() {
    script.show_calls++;
    if (script.show) script.show();
    return 0;
}

void add_step(float x, float y, int down, std::function<void()> action = nullptr) {
    script.steps.push_back({LauncherPointer{x, y, down}, std::move(action)});
}

// Hover, press and release a control: a click as the toolkit sees one.
void click(int32_t control) {
    float rect[4] = {};
    ASSERT_EQ(launcher_ui_control_rect(control, rect), 0) << control;
    // On the box or circle of a check box or radio button, in the middle of a button.
    float x = rect[0] + (control == LAUNCHER_START ? rect[2] * 0.5f : 8.0f);
    float y = rect[1] + rect[3] * 0.5f;
    for (int down : {0, 1, 0}) add_step(x, y, down);
}

void push_close() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    SDL_PushEvent(&event);
}

std::vector<std::string> launcher_lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < launcher_ui_log_count(); i++) lines.emplace_back(launcher_ui_log_line(i));
    return lines;
}

// Shape letters: A an upper-case letter, a a lower-case one, 9 a digit, D a digit or a space;
// everything else stands for itself.
bool fits_shape(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        bool fits = shape[i] == 'A'   ? (c >= 'A' && c <= 'Z')
                    : shape[i] == 'a' ? (c >= 'a' && c <= 'z')
                    : shape[i] == '9' ? (c >= '0' && c <= '9')
                    : shape[i] == 'D' ? (c == ' ' || (c >= '0' && c <= '9'))
                                      : c == shape[i];
        if (!fits) return false;
    }
    return true;
}

bool has_line(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}

} // namespace

class LauncherTest : public ::testing::Test {
  protected:
    TempDir dir;

    void SetUp() override {
        file_set_root("");
        script.steps.clear();
        script.next = 0;
        script.show_calls = 0;
        script.show = nullptr;
        launcher_ui_set_input_hook(play_script);
        launcher_set_show(stub_show);
        playlist_clear();
        music_set_path("");
        *display_settings() = DisplaySettings{};
    }
    void TearDown() override {
        launcher_ui_set_input_hook(nullptr);
        launcher_set_show(nullptr);
        launcher_preselect(800, 600, 1);
        run_set_frame_ms(0);
        clock_set_real();
        playlist_clear();
        block_free_all();
    }
};

TEST_F(LauncherTest, StartStoresTheChosenResolutionAndFullScreenThenRunsTheShowAndCloses) {
    struct Case {
        const char* name;
        int preselect[3]; // width, height, full screen; 0 x 0: the defaults
        std::vector<int32_t> clicks;
        int width, height, fullscreen;
    } cases[] = {
        {"the defaults", {0, 0, 0}, {}, 800, 600, 1},
        {"640x480 and full screen unchecked",
         {0, 0, 0},
         {LAUNCHER_640X480, LAUNCHER_FULL_SCREEN},
         640,
         480,
         0},
        {"1024x768 windowed from the command line", {1024, 768, 0}, {}, 1024, 768, 0},
        {"1024x768 clicked after 640x480", {0, 0, 0}, {LAUNCHER_640X480, LAUNCHER_1024X768}, 1024, 768, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.preselect[0] != 0) launcher_preselect(c.preselect[0], c.preselect[1], c.preselect[2]);
        DisplaySettings seen{};
        int button_shown = -1, progress_shown = -1;
        std::string progress;
        std::vector<std::string> lines;
        script.show = [&] {
            seen = *display_settings();
            button_shown = launcher_ui_shown(LAUNCHER_START);
            progress_shown = launcher_ui_shown(LAUNCHER_PROGRESS);
            log_progress(42);
            progress = launcher_ui_text(LAUNCHER_PROGRESS);
            log_message("Error : c:\\Demo\\scns\\3.lws can not be opened !");
            lines = launcher_lines();
        };
        // The launcher's window is open before the first step runs, so the clicks can be laid out
        // from the first frame on.
        add_step(-1, -1, 0, [&] {
            for (int32_t control : c.clicks) click(control);
            click(LAUNCHER_START);
        });
        ASSERT_EQ(launcher_run(), 0);
        ASSERT_EQ(script.show_calls, 1);
        EXPECT_EQ(seen.width, c.width);
        EXPECT_EQ(seen.height, c.height);
        EXPECT_EQ(seen.fullscreen, c.fullscreen);
        // Start gave way to the progress text, which log_progress then set.
        EXPECT_EQ(button_shown, 0);
        EXPECT_EQ(progress_shown, 1);
        EXPECT_EQ(progress, "42 %");
        // The welcome lines, then whatever the show logged, are in the launcher's list.
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[0], SHOW_PRODUCTION_LINE);
        EXPECT_TRUE(fits_shape(lines[1], "Build date: Aaa D9 9999, 99:99:99")) << lines[1];
        EXPECT_EQ(lines[2], "Thanks for your comments and remarks");
        EXPECT_EQ(lines[3], "Welcome!!");
        EXPECT_EQ(lines.back(), "Error : c:\\Demo\\scns\\3.lws can not be opened !");
        // Once the show is over the launcher is gone, and so is the log channel's sink.
        EXPECT_FALSE(launcher_ui_is_open());
        EXPECT_EQ(launcher_window(), nullptr);
    }
}

TEST_F(LauncherTest, ClosingBeforeStartEndsWithoutLoadingAnything) {
    std::string caption;
    add_step(10, 10, 0);
    add_step(10, 10, 0, [&] {
        caption = SDL_GetWindowTitle(SDL_GL_GetCurrentWindow());
        push_close();
    });
    ASSERT_EQ(launcher_run(), 0);
    EXPECT_EQ(caption, SHOW_TITLE);
    EXPECT_EQ(script.show_calls, 0);
    EXPECT_EQ(playlist_count(), 0);
    EXPECT_FALSE(has_line(launcher_lines(), "Loading scene"));
    EXPECT_EQ(display_settings()->width, 0);
    EXPECT_EQ(block_held_count(), 0);
    EXPECT_FALSE(launcher_ui_is_open());
}

TEST_F(LauncherTest, IdleItWaitsForEventsInsteadOfDrawing) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    // Nothing asks for frames; half a second later the window is closed. A loop that spun would
    // have drawn hundreds of frames meanwhile.
    add_step(-1, -1, 0, [] {
        SDL_AddTimer(
            500,
            [](Uint32, void*) -> Uint32 {
                SDL_Event event{};
                event.type = SDL_QUIT;
                SDL_PushEvent(&event);
                return 0;
            },
            nullptr);
    });
    ASSERT_EQ(launcher_run(), 0);
    EXPECT_LT(launcher_ui_frame_count(), 20);
    SDL_QuitSubSystem(SDL_INIT_TIMER);
}

namespace {

// What the show's first frame saw of its window and of the launcher.
struct {
    int frames;
    int launcher_enabled;
    int launcher_visible;
    int width, height;
    std::string title;
} seen_by_show;

void look_from_show() {
    if (seen_by_show.frames++ > 0) return;
    seen_by_show.launcher_enabled = launcher_ui_enabled();
    seen_by_show.launcher_visible = launcher_ui_visible();
    window_drawable_size(&seen_by_show.width, &seen_by_show.height);
    seen_by_show.title = SDL_GetWindowTitle(SDL_GL_GetCurrentWindow());
}

} // namespace

TEST_F(LauncherTest, AWindowedShowRunsInsideStartWithTheLauncherDisabledThenHidden) {
    std::string missing = dir.at("missing.lws");
    LwsWriter writer;
    lws_begin(&writer);
    lws_timing(&writer, 0, 30, 1, 30);
    lws_null_object(&writer, "Null");
    lws_camera(&writer, "Camera");
    std::string scene = dir.write("0.lws", lws_finish(&writer));
    clock_set_virtual(100000);
    run_set_frame_ms(100);
    seen_by_show = {};
    int visible_after = -1, enabled_after = -1;
    std::string progress_after;
    script.show = [&] {
        playlist_add(scene.c_str());
        playlist_add(missing.c_str());
        playlist_add(scene.c_str());
        window_set_capture_callback(look_from_show);
        run_show();
        window_set_capture_callback(nullptr);
        visible_after = launcher_ui_visible();
        enabled_after = launcher_ui_enabled();
        progress_after = launcher_ui_text(LAUNCHER_PROGRESS);
    };
    add_step(-1, -1, 0, [] {
        click(LAUNCHER_640X480);
        click(LAUNCHER_FULL_SCREEN);
        click(LAUNCHER_START);
    });
    ASSERT_EQ(launcher_run(), 0);
    ASSERT_EQ(script.show_calls, 1);
    // A red slot for 2.2 s and a one-second scene at 100 ms per frame.
    EXPECT_EQ(seen_by_show.frames, 33);
    EXPECT_EQ(seen_by_show.width, 640);
    EXPECT_EQ(seen_by_show.height, 480);
    EXPECT_EQ(seen_by_show.title, SHOW_TITLE);
    EXPECT_EQ(seen_by_show.launcher_enabled, 0);
    EXPECT_EQ(seen_by_show.launcher_visible, 1);
    // The shutdown hid it; the window module enabled it again before that.
    EXPECT_EQ(visible_after, 0);
    EXPECT_EQ(enabled_after, 1);
    EXPECT_EQ(progress_after, "wait..");
    // The launcher showed the loading and why a scene failed.
    std::vector<std::string> lines = launcher_lines();
    EXPECT_TRUE(has_line(lines, "Loading scene 2 of 3 (" + missing + ")"));
    EXPECT_TRUE(has_line(lines, "Error : " + missing + " can not be opened !"));
    EXPECT_EQ(lines.back(), "");
    EXPECT_TRUE(has_line(lines, "Done."));
    EXPECT_FALSE(launcher_ui_is_open());
}
