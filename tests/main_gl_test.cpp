// The whole program in this process (app/main.cpp built with its entry point named tavrix_main),
// driven through the launcher by a script: the composition of launcher, show and exit code.
// Drive C is a temporary folder holding the show's eight scene files; the clock is virtual.
#include "app/launcher.h"
#include "app/settings.h"
#include "app/show.h"
#include "content/writer/lws_writer.h"
#include "core/block.h"
#include "platform/clock.h"
#include "platform/launcher_ui.h"
#include "platform/window.h"
#include "tests/support/launcher_script.h"
#include "tests/support/test_support.h"
#include "tests/support/main_run.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the show's frames saw of their window and of the launcher.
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

class MainTest : public ::testing::Test {
  protected:
    TempDir dir;
    ScopedCwd cwd{dir.path()};
    ScopedEnv drive{"TAVRIX_DRIVE_C", dir.at("c").c_str()};
    ScopedEnv frame_ms{"TAVRIX_FRAME_MS", "100"};

    void SetUp() override {
        // Eight scenes of 0.3 s: null objects and a camera on a dark backdrop.
        for (int slot = 0; slot < 8; slot++) {
            LwsWriter writer;
            lws_begin(&writer);
            lws_timing(&writer, 0, 9, 1, 30);
            lws_null_object(&writer, "Null");
            lws_camera(&writer, "Camera");
            dir.write("c/Demo/scns/" + std::to_string(slot) + ".lws", lws_finish(&writer));
        }
        launcher_script_start();
        seen_by_show = {};
        window_set_capture_callback(look_from_show);
        settings_set_file(dir.at("Tavrix.ini").c_str());
    }
    void TearDown() override {
        settings_set_file(nullptr);
        window_set_capture_callback(nullptr);
        launcher_script_stop();
        clock_set_real();
        block_free_all();
    }
};

TEST_F(MainTest, TheLauncherHandsItsChoicesToTheShowStaysDisabledMeanwhileAndClosesAfter) {
    launcher_script_add(-1, -1, 0, [] {
        launcher_script_click(LAUNCHER_640X480);
        launcher_script_click(LAUNCHER_FULL_SCREEN);
        launcher_script_click(LAUNCHER_START);
    });
    EXPECT_EQ(main_run({}), 0);
    // Slots 1 to 7 of 0.3 s each at 100 ms a frame: four frames each.
    EXPECT_EQ(seen_by_show.frames, 28);
    EXPECT_EQ(seen_by_show.width, 640);
    EXPECT_EQ(seen_by_show.height, 480);
    EXPECT_EQ(seen_by_show.title, SHOW_TITLE);
    EXPECT_EQ(seen_by_show.launcher_enabled, 0);
    EXPECT_EQ(seen_by_show.launcher_visible, 1);
    // The launcher followed the loading; no archive was found, and it said where it looked.
    std::vector<std::string> lines = launcher_script_lines();
    EXPECT_TRUE(launcher_script_has_line(lines, "Loading scene 8 of 8 (c:\\Demo\\scns\\7.lws)"));
    EXPECT_TRUE(launcher_script_has_line(lines, "Moonrise.TVX is in none of these folders:"));
    EXPECT_TRUE(launcher_script_has_line(lines, "  " + dir.path() + "/"));
    EXPECT_TRUE(launcher_script_has_line(lines, "Done."));
    EXPECT_FALSE(launcher_ui_is_open());
}

TEST_F(MainTest, AShowWindowThatCannotOpenEndsWithCodeOneAndTheLauncherShowsWhy) {
    // No resolution checked: Start leaves the display settings' size, which is too large for any
    // window. The first frame is drawn before the launcher preselects its choices.
    launcher_script_add(-1, -1, 0);
    launcher_script_add(-1, -1, 0, [] {
        for (const LauncherResolution& resolution : LAUNCHER_RESOLUTIONS)
            launcher_ui_set_checked(resolution.control, 0);
        window_display_settings()->width = 20000;
        window_display_settings()->height = 20000;
        launcher_script_click(LAUNCHER_START);
        launcher_script_when([] { return std::string(launcher_ui_text(LAUNCHER_PROGRESS)) == "failed"; },
                             [] { launcher_script_push_close(); });
    });
    EXPECT_EQ(main_run({"--windowed"}), 1);
    EXPECT_EQ(seen_by_show.frames, 0);
    EXPECT_TRUE(
        launcher_script_has_line(launcher_script_lines(), "Cannot create the 20000 x 20000 OpenGL window"));
    EXPECT_FALSE(launcher_ui_is_open());
}

TEST_F(MainTest, ClosingTheLauncherBeforeStartPlaysNothing) {
    launcher_script_add(-1, -1, 0, [] { launcher_script_push_close(); });
    EXPECT_EQ(main_run({}), 0);
    EXPECT_EQ(seen_by_show.frames, 0);
    EXPECT_FALSE(launcher_script_has_line(launcher_script_lines(), "Loading scene"));
}

// The launcher keeps its last choices in the settings file and offers them the next time; the
// command line still wins.
TEST_F(MainTest, TheLauncherRemembersItsLastChoices) {
    launcher_script_add(-1, -1, 0, [] {
        launcher_script_click(LAUNCHER_1024X768);
        launcher_script_click(LAUNCHER_FULL_SCREEN);
        launcher_script_click(LAUNCHER_START);
    });
    EXPECT_EQ(main_run({}), 0);
    EXPECT_EQ(seen_by_show.width, 1024);
    std::vector<uint8_t> bytes = read_file_bytes(dir.at("Tavrix.ini"));
    std::string kept(bytes.begin(), bytes.end());
    EXPECT_NE(kept.find("Resolution=1024x768"), std::string::npos) << kept;
    EXPECT_NE(kept.find("FullScreen=0"), std::string::npos) << kept;
    struct Case {
        std::vector<std::string> arguments;
        int width, fullscreen;
    } cases[] = {
        {{}, 1024, 0},                         // as chosen last time
        {{"--resolution", "640x480"}, 640, 0}, // the command line wins
    };
    for (const Case& c : cases) {
        launcher_script_start();
        LauncherChoices seen = {};
        launcher_script_add(-1, -1, 0);
        launcher_script_add(-1, -1, 0, [&seen] {
            seen.width = launcher_ui_checked(LAUNCHER_1024X768)  ? 1024
                         : launcher_ui_checked(LAUNCHER_640X480) ? 640
                                                                 : 800;
            seen.fullscreen = launcher_ui_checked(LAUNCHER_FULL_SCREEN);
            launcher_script_push_close();
        });
        EXPECT_EQ(main_run(c.arguments), 0);
        EXPECT_EQ(seen.width, c.width);
        EXPECT_EQ(seen.fullscreen, c.fullscreen);
    }
}
