// The player on a machine without a display, run as a child process with the display's variables
// taken out of its environment: a show that needs a window (the launcher, the bundled show, own
// content) ends at once with exit 1 and says how to render without one; a capture still renders,
// and a driver the user names is used as named.
#include "content/writer/lws_writer.h"
#include "tests/support/player_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class NoDisplayTest : public PlayerTest {
  protected:
    std::string scene;

    void SetUp() override {
        PlayerTest::SetUp();
        if (IsSkipped()) return;
        // A third of a second: a null object and a camera.
        LwsWriter w;
        lws_begin(&w);
        lws_timing(&w, 0, 9, 1, 30);
        lws_null_object(&w, "Null");
        lws_camera(&w, "Camera");
        scene = dir.write("a.lws", lws_finish(&w));
    }
};

TEST_F(NoDisplayTest, AShowThatNeedsAWindowEndsAtOnceAndSaysHowToRenderWithoutOne) {
    const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                                 "SDL_AUDIODRIVER=dummy", "TAVRIX_FRAME_MS=100"};
    const std::string no_window = "tavrix: there is no display to open a window on (";
    const std::string advice = "--capture FILE.mp4 or --capture-frames DIR render the show without one.";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::string> environment; // after no_display
        int exit_code;
        std::string said; // empty: no_window must not be said
    } cases[] = {
        {"the launcher", {}, {}, 1, no_window + "DISPLAY and WAYLAND_DISPLAY are not set)."},
        {"the bundled show without the launcher", {"--no-launcher"}, {}, 1, no_window},
        {"own content", {scene}, {}, 1, no_window},
        {"a display that does not answer",
         {scene},
         {"DISPLAY=:97"},
         1,
         "(DISPLAY is :97, but no window system"},
        {"a driver named that cannot start",
         {scene},
         {"SDL_VIDEODRIVER=nosuchdriver"},
         1,
         "(SDL_VIDEODRIVER is nosuchdriver, which cannot start: "},
        {"a driver that shows nothing, named", {"--once", scene}, {"SDL_VIDEODRIVER=offscreen"}, 0, ""},
        {"a capture",
         {"--capture-frames", "out", "--duration", "0.1", "--fps", "10", "--resolution", "160x120", scene},
         {},
         0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {tavrix};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> environment = this->environment;
        environment.insert(environment.end(), no_display.begin(), no_display.end());
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        // At once, as a user waits: a launcher that waits for events nobody can send would hang.
        ChildTimedRun timed = child_run_within(arguments, environment, dir.path(), dir.path(), 5.0);
        ASSERT_FALSE(timed.timed_out) << timed.run.err;
        EXPECT_EQ(timed.run.exit_code, c.exit_code) << timed.run.err;
        if (c.said.empty()) {
            EXPECT_EQ(timed.run.err.find(no_window), std::string::npos) << timed.run.err;
            continue;
        }
        EXPECT_NE(timed.run.err.find(no_window), std::string::npos) << timed.run.err;
        EXPECT_NE(timed.run.err.find(c.said), std::string::npos) << timed.run.err;
        EXPECT_NE(timed.run.err.find(advice), std::string::npos) << timed.run.err;
        EXPECT_EQ(timed.run.err.find("Welcome!!"), std::string::npos) << timed.run.err;
    }
    EXPECT_TRUE(file_exists(dir.at("out/frame-000000.png")));
}
