// The launcher on its own, driven by a script (tests/support/launcher_script.h): what Start hands
// back, closing before Start, waiting without drawing, and coming back after a failed show. The
// program's use of it, with the show between Start and the end, is in main_gl_test.
#include "app/launcher.h"

#include "app/show.h"
#include "core/block.h"
#include "core/log.h"
#include "platform/launcher_ui.h"
#include "platform/window.h"
#include "tests/support/launcher_script.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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

const LauncherChoices DEFAULTS = {LAUNCHER_DEFAULT_WIDTH, LAUNCHER_DEFAULT_HEIGHT, 1};

} // namespace

class LauncherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        launcher_script_start();
        *window_display_settings() = DisplaySettings{};
    }
    void TearDown() override {
        launcher_finish(nullptr);
        launcher_script_stop();
        block_free_all();
    }
};

TEST_F(LauncherTest, StartHandsBackTheChosenResolutionAndFullScreenAndStaysOpen) {
    struct Case {
        const char* name;
        LauncherChoices preselect;
        std::vector<int32_t> clicks;
        int width, height, fullscreen;
    } cases[] = {
        {"the defaults", DEFAULTS, {}, 800, 600, 1},
        {"640x480 and full screen unchecked",
         DEFAULTS,
         {LAUNCHER_640X480, LAUNCHER_FULL_SCREEN},
         640,
         480,
         0},
        {"1024x768 windowed from the command line", {1024, 768, 0}, {}, 1024, 768, 0},
        {"1024x768 clicked after 640x480", DEFAULTS, {LAUNCHER_640X480, LAUNCHER_1024X768}, 1024, 768, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The launcher's window is open before the first step runs, so the clicks can be laid out
        // from the first frame on.
        launcher_script_add(-1, -1, 0, [&] {
            for (int32_t control : c.clicks) launcher_script_click(control);
            launcher_script_click(LAUNCHER_START);
        });
        LauncherChoices chosen = {};
        ASSERT_EQ(launcher_run(&c.preselect, &chosen), LAUNCHER_STARTED);
        const DisplaySettings* display = window_display_settings();
        EXPECT_EQ(display->width, c.width);
        EXPECT_EQ(display->height, c.height);
        EXPECT_EQ(display->fullscreen, c.fullscreen);
        EXPECT_EQ(chosen.width, c.width);
        EXPECT_EQ(chosen.height, c.height);
        EXPECT_EQ(chosen.fullscreen, c.fullscreen);
        // Start gave way to the progress text; the launcher stays open for the loading, and is
        // the log channel's sink meanwhile.
        ASSERT_TRUE(launcher_ui_is_open());
        EXPECT_EQ(launcher_ui_shown(LAUNCHER_START), 0);
        EXPECT_EQ(launcher_ui_shown(LAUNCHER_PROGRESS), 1);
        log_progress(42);
        EXPECT_STREQ(launcher_ui_text(LAUNCHER_PROGRESS), "42 %");
        log_message("Error : c:\\Demo\\scns\\3.lws can not be opened !");
        std::vector<std::string> lines = launcher_script_lines();
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[0], SHOW_PRODUCTION_LINE);
        EXPECT_TRUE(fits_shape(lines[1], "Build date: Aaa D9 9999, 99:99:99")) << lines[1];
        EXPECT_EQ(lines[2], "Thanks for your comments and remarks");
        EXPECT_EQ(lines[3], "Welcome!!");
        EXPECT_EQ(lines.back(), "Error : c:\\Demo\\scns\\3.lws can not be opened !");
        // A show that went well closes it, and the log channel loses its sink.
        launcher_finish(nullptr);
        EXPECT_FALSE(launcher_ui_is_open());
        EXPECT_EQ(log_launcher_window(), nullptr);
    }
}

TEST_F(LauncherTest, ClosingBeforeStartEndsWithoutChoices) {
    std::string caption;
    launcher_script_add(10, 10, 0);
    launcher_script_add(10, 10, 0, [&] {
        caption = SDL_GetWindowTitle(SDL_GL_GetCurrentWindow());
        launcher_script_push_close();
    });
    LauncherChoices chosen = {};
    ASSERT_EQ(launcher_run(&DEFAULTS, &chosen), LAUNCHER_CLOSED);
    EXPECT_EQ(caption, SHOW_TITLE);
    EXPECT_EQ(chosen.width, 0);
    EXPECT_EQ(window_display_settings()->width, 0);
    EXPECT_EQ(block_held_count(), 0);
    EXPECT_FALSE(launcher_ui_is_open());
}

TEST_F(LauncherTest, EscapeClosesItAsItsCloseBoxDoes) {
    struct Case {
        const char* name;
        SDL_Keycode key;
        int elsewhere;
        bool closes;
    } cases[] = {
        {"Escape", SDLK_ESCAPE, 0, true},
        {"Escape in another window", SDLK_ESCAPE, 1, false},
        {"Return", SDLK_RETURN, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        bool went_on = false;
        launcher_script_add(-1, -1, 0, [&] { launcher_script_push_key(c.key, c.elsewhere); });
        // Once the dialog's loop has taken the key, it either has ended or draws on.
        launcher_script_when([] { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN) == 0; },
                             [&] {
                                 went_on = true;
                                 launcher_script_push_close();
                             });
        LauncherChoices chosen = {};
        ASSERT_EQ(launcher_run(&DEFAULTS, &chosen), LAUNCHER_CLOSED);
        EXPECT_EQ(went_on, !c.closes);
        EXPECT_EQ(chosen.width, 0);
        EXPECT_FALSE(launcher_ui_is_open());
    }
}

TEST_F(LauncherTest, IdleItWaitsForEventsInsteadOfDrawing) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    // Nothing asks for frames; half a second later the window is closed. A loop that spun would
    // have drawn hundreds of frames meanwhile.
    launcher_script_add(-1, -1, 0, [] {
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
    ASSERT_EQ(launcher_run(&DEFAULTS, nullptr), LAUNCHER_CLOSED);
    EXPECT_LT(launcher_ui_frame_count(), 20);
    SDL_QuitSubSystem(SDL_INIT_TIMER);
}

TEST_F(LauncherTest, AfterAFailedShowItComesBackWithTheOutcomeUntilClosed) {
    launcher_script_add(-1, -1, 0, [] { launcher_script_click(LAUNCHER_START); });
    ASSERT_EQ(launcher_run(&DEFAULTS, nullptr), LAUNCHER_STARTED);
    // The show hid it at its shutdown and failed.
    launcher_hide();
    log_message("Cannot create the 800 x 600 OpenGL window (no display)");
    std::string seen_outcome;
    int seen_visible = 0;
    launcher_script_when([] { return true; },
                         [&] {
                             seen_outcome = launcher_ui_text(LAUNCHER_PROGRESS);
                             seen_visible = launcher_ui_visible();
                             launcher_script_push_close();
                         });
    launcher_finish("failed");
    EXPECT_EQ(seen_outcome, "failed");
    EXPECT_EQ(seen_visible, 1);
    EXPECT_TRUE(
        launcher_script_has_line(launcher_script_lines(), "Cannot create the 800 x 600 OpenGL window"));
    EXPECT_FALSE(launcher_ui_is_open());
}
