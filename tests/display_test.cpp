// Whether there is a display, from what the environment and SDL say: a driver that shows nothing
// counts only when the user asked for it.
#include "platform/display.h"

#include <gtest/gtest.h>

#include <string>

TEST(DisplayTest, AWindowIsShownOnlyWhereSomethingShowsIt) {
    struct Case {
        const char* what;
        DisplayFacts facts;
        int found;
        const char* reason;
    } cases[] = {
        {"X11", {nullptr, ":0", nullptr, 1, "x11", nullptr}, 1, ""},
        {"Wayland", {nullptr, nullptr, "wayland-0", 1, "wayland", nullptr}, 1, ""},
        {"a console's KMS/DRM", {nullptr, nullptr, nullptr, 1, "KMSDRM", nullptr}, 1, ""},
        {"offscreen, asked for", {"offscreen", nullptr, nullptr, 1, "offscreen", nullptr}, 1, ""},
        {"nothing set",
         {nullptr, nullptr, nullptr, 0, nullptr, nullptr},
         0,
         "DISPLAY and WAYLAND_DISPLAY are not set"},
        {"empty variables", {"", "", "", 0, nullptr, nullptr}, 0, "DISPLAY and WAYLAND_DISPLAY are not set"},
        {"SDL fell back on offscreen",
         {nullptr, ":99", nullptr, 1, "offscreen", nullptr},
         0,
         "DISPLAY is :99, but no window system answers there"},
        {"SDL fell back on dummy",
         {nullptr, nullptr, "wayland-9", 1, "dummy", nullptr},
         0,
         "WAYLAND_DISPLAY is wayland-9, but no compositor answers there"},
        {"no driver started",
         {nullptr, ":99", nullptr, 0, nullptr, "No available video device"},
         0,
         "DISPLAY is :99, but no window system answers there"},
        {"the driver asked for cannot start",
         {"x11", nullptr, nullptr, 0, nullptr, "x11 not available"},
         0,
         "SDL_VIDEODRIVER is x11, which cannot start: x11 not available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayVerdict verdict = display_judge(&c.facts);
        EXPECT_EQ(verdict.found, c.found);
        EXPECT_STREQ(verdict.reason, c.reason);
    }
}
