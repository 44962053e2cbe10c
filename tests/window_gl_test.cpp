#include "platform/window.h"

#include "core/log.h"
#include "core/text.h"
#include "tests/support/test_support.h"

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// What the callbacks saw. Each test sets on_frame / on_capture for its own checks; the frame
// callback counts frames and runs on_frame with the frame's number (1 for the first).
static struct {
    std::vector<std::string> calls;
    std::vector<unsigned int> keys;
    int frames;
    std::function<void(int)> on_frame;
    std::function<void(int)> on_capture;
    std::function<void()> on_created;
    std::function<void()> on_shutdown;
} probe;

static void probe_created() {
    probe.calls.push_back("created");
    if (probe.on_created) probe.on_created();
}

static void probe_frame() {
    probe.frames++;
    probe.calls.push_back("frame");
    if (probe.on_frame) probe.on_frame(probe.frames);
    // A safety net: no test needs more than a few frames.
    if (probe.frames >= 200) window_request_quit();
}

static void probe_capture() {
    probe.calls.push_back("capture");
    if (probe.on_capture) probe.on_capture(probe.frames);
}

static void probe_shutdown() {
    probe.calls.push_back("shutdown");
    if (probe.on_shutdown) probe.on_shutdown();
}

static void probe_key(unsigned int key) {
    probe.keys.push_back(key);
}

static void probe_launcher(int enabled) {
    probe.calls.push_back(enabled ? "launcher on" : "launcher off");
}

static SDL_Window* current_window() {
    return SDL_GL_GetCurrentWindow();
}

static void push_key(SDL_Keycode sym, Uint32 window_id) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = window_id;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    SDL_PushEvent(&event);
}

static void push_window_event(Uint8 kind, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(current_window());
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    SDL_PushEvent(&event);
}

static std::vector<GLint> viewport() {
    std::vector<GLint> values(4);
    glGetIntegerv(GL_VIEWPORT, values.data());
    return values;
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        probe.calls.clear();
        probe.keys.clear();
        probe.frames = 0;
        probe.on_frame = nullptr;
        probe.on_capture = nullptr;
        probe.on_created = nullptr;
        probe.on_shutdown = nullptr;
        ASSERT_EQ(window_set_created_callback(probe_created), 0);
        ASSERT_EQ(window_set_frame_callback(probe_frame), 0);
        ASSERT_EQ(window_set_shutdown_callback(probe_shutdown), 0);
        ASSERT_EQ(window_set_key_callback(probe_key), 0);
        window_set_capture_callback(probe_capture);
        window_set_launcher_enable(probe_launcher);
        DisplaySettings* display = window_display_settings();
        text_copy(display->title, sizeof display->title, "Tavrix test");
        display->width = 160;
        display->height = 120;
        display->fullscreen = 0;
    }
    void TearDown() override {
        log_set_overlay_drawer(nullptr);
        window_set_capture_callback(nullptr);
        window_set_launcher_enable(nullptr);
    }
};

TEST_F(WindowTest, NullCallbacksAreRefused) {
    EXPECT_EQ(window_set_created_callback(nullptr), -2);
    EXPECT_EQ(window_set_frame_callback(nullptr), -2);
    EXPECT_EQ(window_set_shutdown_callback(nullptr), -2);
    EXPECT_EQ(window_set_key_callback(nullptr), -2);
}

TEST_F(WindowTest, CallbacksRunInOrderAroundTheFrameLoop) {
    bool created_hidden = false, created_black = false, font_library_closed = false;
    bool frame_shown = false, shutdown_context = false, shutdown_hidden = false;
    probe.on_created = [&] {
        created_hidden = (SDL_GetWindowFlags(current_window()) & SDL_WINDOW_HIDDEN) != 0;
        font_library_closed = TTF_WasInit() == 0;
        // The black first frame was cleared and swapped before this callback.
        std::vector<uint8_t> pixels(160 * 120 * 4, 0xAB);
        glReadPixels(0, 0, 160, 120, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        created_black = true;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            if (pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0) created_black = false;
        }
    };
    probe.on_frame = [&](int frame) {
        frame_shown = (SDL_GetWindowFlags(current_window()) & SDL_WINDOW_SHOWN) != 0;
        if (frame == 3) window_request_quit();
    };
    probe.on_shutdown = [&] {
        shutdown_context = SDL_GL_GetCurrentContext() != nullptr;
        shutdown_hidden = (SDL_GetWindowFlags(current_window()) & SDL_WINDOW_HIDDEN) != 0;
    };
    ASSERT_EQ(window_run(), 0);
    std::vector<std::string> expected = {"created", "launcher off", "frame",   "capture",     "frame",
                                         "capture", "frame",        "capture", "launcher on", "shutdown"};
    EXPECT_EQ(probe.calls, expected);
    EXPECT_TRUE(created_hidden);
    EXPECT_TRUE(created_black);
    EXPECT_TRUE(font_library_closed);
    EXPECT_TRUE(frame_shown);
    EXPECT_TRUE(shutdown_context);
    EXPECT_TRUE(shutdown_hidden);
    // Everything is released again: no window, no context, no video system.
    int width = -1, height = -1;
    window_drawable_size(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(WindowTest, EscapeCloseAndQuitEndTheLoopAfterTheirIteration) {
    struct Case {
        const char* name;
        std::function<void()> push;
    } cases[] = {
        {"Escape", [] { push_key(SDLK_ESCAPE, SDL_GetWindowID(current_window())); }},
        {"close box", [] { push_window_event(SDL_WINDOWEVENT_CLOSE); }},
        {"quit event",
         [] {
             SDL_Event event{};
             event.type = SDL_QUIT;
             SDL_PushEvent(&event);
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        probe.on_frame = [&](int frame) {
            if (frame == 1) c.push();
        };
        ASSERT_EQ(window_run(), 0) << c.name;
        EXPECT_EQ(probe.frames, 1) << c.name;
        EXPECT_TRUE(probe.keys.empty()) << c.name;
        EXPECT_EQ(probe.calls.back(), "shutdown") << c.name;
    }
}

TEST_F(WindowTest, KeysArriveAsVirtualKeyCodesBeforeTheNextFrame) {
    struct Key {
        SDL_Keycode sym;
        unsigned int virtual_key; // 0: not passed on
    } keys[] = {
        {SDLK_a, 'A'},       {SDLK_l, 'L'},       {SDLK_s, 'S'},       {SDLK_z, 'Z'},       {SDLK_0, '0'},
        {SDLK_9, '9'},       {SDLK_F1, 0x70},     {SDLK_F12, 0x7B},    {SDLK_LEFT, 0x25},   {SDLK_UP, 0x26},
        {SDLK_RIGHT, 0x27},  {SDLK_DOWN, 0x28},   {SDLK_SPACE, 0x20},  {SDLK_RETURN, 0x0D}, {SDLK_KP_5, 0x65},
        {SDLK_LSHIFT, 0x10}, {SDLK_PAGEUP, 0x21}, {SDLK_DELETE, 0x2E}, {SDLK_COMMA, 0xBC},  {SDLK_MODE, 0},
        // The show's transport keys.
        {SDLK_PAGEDOWN, 0x22}, {SDLK_HOME, 0x24}, {SDLK_f, 'F'}, {SDLK_r, 'R'},
    };
    std::vector<unsigned int> expected;
    for (const Key& key : keys) {
        if (key.virtual_key != 0) expected.push_back(key.virtual_key);
    }
    int waiting_at_frame_2 = -1;
    probe.on_frame = [&](int frame) {
        if (frame == 1) {
            Uint32 id = SDL_GetWindowID(current_window());
            for (const Key& key : keys) push_key(key.sym, id);
            push_key(SDLK_b, id + 100); // another window's key (the launcher's) is not ours
            SDL_Event up{};
            up.type = SDL_KEYUP;
            up.key.windowID = id;
            up.key.keysym.sym = SDLK_c;
            SDL_PushEvent(&up);
        } else {
            waiting_at_frame_2 = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
            EXPECT_EQ(probe.keys, expected);
            window_request_quit();
        }
    };
    ASSERT_EQ(window_run(), 0);
    EXPECT_EQ(probe.frames, 2);
    EXPECT_EQ(probe.keys, expected);
    // Frames are drawn only when no event is waiting.
    EXPECT_EQ(waiting_at_frame_2, 0);
}

TEST_F(WindowTest, ProjectionIsA45DegreePerspectiveWithTheViewport) {
    struct Case {
        int width, height;
        double aspect;
    } cases[] = {{160, 120, 4.0 / 3.0}, {640, 480, 4.0 / 3.0}, {300, 100, 3.0}, {90, 160, 0.5625}};
    probe.on_frame = [&](int) {
        for (const Case& c : cases) {
            window_set_projection(c.width, c.height);
            double m[16];
            glGetDoublev(GL_PROJECTION_MATRIX, m);
            const double f = 2.414213562373095; // 1 / tan(22.5 degrees)
            const double near = 0.10000000149011612, far = 10000000.0;
            EXPECT_NEAR(m[0], f / c.aspect, 1e-5) << c.width;
            EXPECT_NEAR(m[5], f, 1e-5) << c.width;
            EXPECT_NEAR(m[10], -(far + near) / (far - near), 1e-6) << c.width;
            EXPECT_DOUBLE_EQ(m[11], -1.0) << c.width;
            EXPECT_NEAR(m[14], -2.0 * far * near / (far - near), 1e-6) << c.width;
            EXPECT_DOUBLE_EQ(m[15], 0.0) << c.width;
            EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, c.width, c.height})) << c.width;
            GLint mode = 0;
            glGetIntegerv(GL_MATRIX_MODE, &mode);
            EXPECT_EQ(mode, GL_PROJECTION) << c.width;
            EXPECT_EQ(window_display_settings()->width, c.width);
            EXPECT_EQ(window_display_settings()->height, c.height);
        }
        // A height of 0 is taken as 1, in the viewport and in the settings.
        window_set_projection(0, 0);
        EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 0, 1}));
        EXPECT_EQ(window_display_settings()->width, 0);
        EXPECT_EQ(window_display_settings()->height, 1);
        window_request_quit();
    };
    ASSERT_EQ(window_run(), 0);
    EXPECT_EQ(probe.frames, 1);
}

// Each step pushes a window event in one frame and reads the settings and viewport in the next.
struct ResizeStep {
    Uint8 event;
    int data1, data2;
    int width, height; // settings and viewport afterwards
};

static void run_resize_steps(const std::vector<ResizeStep>& steps) {
    probe.on_frame = [&](int frame) {
        size_t index = static_cast<size_t>(frame - 1) / 2;
        if (index >= steps.size()) {
            window_request_quit();
            return;
        }
        const ResizeStep& step = steps[index];
        if (frame % 2 == 1) {
            push_window_event(step.event, step.data1, step.data2);
            return;
        }
        EXPECT_EQ(window_display_settings()->width, step.width) << "step " << index;
        EXPECT_EQ(window_display_settings()->height, step.height) << "step " << index;
        EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, step.width, step.height})) << "step " << index;
    };
    ASSERT_EQ(window_run(), 0);
    EXPECT_EQ(probe.frames, static_cast<int>(steps.size() * 2 + 1));
}

TEST_F(WindowTest, AWindowFollowsItsClientSizeAndMinimisingGivesAZeroByOneViewport) {
    run_resize_steps({
        {SDL_WINDOWEVENT_SIZE_CHANGED, 200, 100, 200, 100},
        {SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0, 0, 1},
        {SDL_WINDOWEVENT_SIZE_CHANGED, 320, 240, 320, 240},
        {SDL_WINDOWEVENT_MINIMIZED, 0, 0, 0, 1},
        {SDL_WINDOWEVENT_RESTORED, 0, 0, 160, 120}, // the drawable's size
    });
}

TEST_F(WindowTest, FullScreenIgnoresSizeEventsAndHidesTheCursor) {
    window_display_settings()->fullscreen = 1;
    int cursor_in_loop = -1;
    probe.on_created = [] {
        int x = -1, y = -1;
        SDL_GetWindowPosition(current_window(), &x, &y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    };
    probe.on_capture = [&](int) { cursor_in_loop = SDL_ShowCursor(SDL_QUERY); };
    run_resize_steps({
        {SDL_WINDOWEVENT_SIZE_CHANGED, 200, 100, 160, 120},
        {SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0, 160, 120},
        {SDL_WINDOWEVENT_MINIMIZED, 0, 0, 160, 120},
    });
    EXPECT_EQ(cursor_in_loop, SDL_DISABLE);
}

// Where the display mode cannot change (Xvfb), the full-screen window is as large as the screen
// and the picture must fill the drawable rather than the size that was asked for.
TEST_F(WindowTest, FullScreenFollowsTheDrawableNeverTheEventsNumbers) {
    window_display_settings()->fullscreen = 1;
    probe.on_frame = [](int frame) {
        if (frame == 1) {
            // The offscreen driver cannot change modes either; a resized drawable stands in for
            // a screen of another size.
            SDL_SetWindowFullscreen(current_window(), 0);
            SDL_SetWindowSize(current_window(), 300, 200);
            push_window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 999, 999);
            return;
        }
        EXPECT_EQ(window_display_settings()->width, 300);
        EXPECT_EQ(window_display_settings()->height, 200);
        EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 300, 200}));
        window_request_quit();
    };
    ASSERT_EQ(window_run(), 0);
    EXPECT_EQ(probe.frames, 2);
}

TEST_F(WindowTest, AWindowIsCentredRoundingDown) {
    struct Case {
        int width, height, x, y;
    } cases[] = {
        {160, 120, 432, 324},
        {161, 121, 431, 323},
        // Wider than the desktop: the position is negative, halved towards minus infinity.
        {1249, 120, -113, 324},
    };
    for (const Case& c : cases) {
        SetUp();
        window_display_settings()->width = c.width;
        window_display_settings()->height = c.height;
        int x = 0, y = 0;
        probe.on_created = [&] {
            SDL_DisplayMode desktop;
            ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
            ASSERT_EQ(desktop.w, 1024); // the offscreen driver's one display mode
            ASSERT_EQ(desktop.h, 768);
            SDL_GetWindowPosition(current_window(), &x, &y);
        };
        probe.on_frame = [](int) { window_request_quit(); };
        ASSERT_EQ(window_run(), 0);
        EXPECT_EQ(x, c.x) << c.width;
        EXPECT_EQ(y, c.y) << c.width;
    }
}

// Bounding rows (from the top) and columns of the pixels in the colour (r, g, b).
struct InkBox {
    int top = -1, bottom = -1, left = -1, count = 0;
};

static InkBox find_ink(const std::vector<uint8_t>& pixels, int width, int height, int top, int bottom) {
    InkBox box;
    for (int row = top; row < bottom; row++) {
        const uint8_t* line = pixels.data() + static_cast<size_t>((height - 1 - row) * width * 4);
        for (int x = 0; x < width; x++) {
            const uint8_t* p = line + x * 4;
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            EXPECT_EQ(p[0], 255);
            EXPECT_EQ(p[1], 255);
            EXPECT_EQ(p[2], 230); // the text colour (1, 1, 0.9)
            if (box.count == 0 || row < box.top) box.top = row;
            if (row > box.bottom) box.bottom = row;
            if (box.left < 0 || x < box.left) box.left = x;
            box.count++;
        }
    }
    return box;
}

TEST_F(WindowTest, OverlayTextsAreDrawnWithTheFontOnlyWhenSwitchedOn) {
    // Twice: the lists are released with the window and built again by the next run.
    for (int run = 0; run < 2; run++) {
        SetUp();
        window_display_settings()->width = 320;
        window_display_settings()->height = 120;
        std::vector<uint8_t> pixels(320 * 120 * 4);
        probe.on_frame = [&](int frame) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST); // the drawer must not depend on the caller's state
            glColor4f(1.0f, 1.0f, 0.9f, 1.0f);
            log_set_overlay_drawer((frame == 1) ? window_draw_text : nullptr);
            log_overlay_text(8, 0, "%d fps", 60);
            log_overlay_text(64, 2, "%s", "c:\\Demo\\scns\\1%d.lws");
        };
        probe.on_capture = [&](int frame) {
            glReadPixels(0, 0, 320, 120, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            InkBox line0 = find_ink(pixels, 320, 120, 0, 19);
            InkBox line1 = find_ink(pixels, 320, 120, 19, 38);
            InkBox line2 = find_ink(pixels, 320, 120, 38, 120);
            if (frame == 1) {
                EXPECT_GT(line0.count, 40);
                EXPECT_GE(line0.left, 8);
                EXPECT_LE(line0.left, 10);
                EXPECT_LE(line0.top, 5); // digits reach up near the top of the line
                EXPECT_EQ(line1.count, 0);
                EXPECT_GT(line2.count, 100);
                EXPECT_GE(line2.left, 64);
                EXPECT_LT(line2.top, 38 + 6);
            } else {
                EXPECT_EQ(line0.count + line1.count + line2.count, 0);
                window_request_quit();
            }
        };
        ASSERT_EQ(window_run(), 0);
        EXPECT_EQ(probe.frames, 2);
    }
}

TEST_F(WindowTest, ASetUpFailureReturnsMinusOneAndLeavesNothingBehind) {
    struct Case {
        const char* variable;
        const char* value;
        const char* message;
    } cases[] = {
        {"SDL_VIDEODRIVER", "no-such-driver", "Cannot start the video system"},
        // The video system starts, then the window's GL library cannot be loaded.
        {"SDL_VIDEO_EGL_DRIVER", "/nonexistent/libEGL.so.1", "Cannot create the 160 x 120 OpenGL window"},
    };
    for (const Case& c : cases) {
        SetUp();
        LogCapture log;
        {
            ScopedEnv environment(c.variable, c.value);
            EXPECT_EQ(window_run(), -1) << c.variable;
        }
        EXPECT_TRUE(probe.calls.empty()) << c.variable;
        EXPECT_TRUE(log.contains(c.message)) << c.variable;
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << c.variable;
        // The module is empty again: the next run opens a window as usual.
        probe.on_frame = [](int) { window_request_quit(); };
        EXPECT_EQ(window_run(), 0) << c.variable;
        EXPECT_EQ(probe.frames, 1) << c.variable;
    }
}

// What the window looks like now: full screen or not, where it is, the cursor, and whether the
// viewport and the settings follow the drawable. (The offscreen driver keeps no border or
// resizing flags, so a window's frame cannot be seen here.)
struct WindowLook {
    int fullscreen, x, y, cursor, setting;
};

static WindowLook window_look() {
    WindowLook look{};
    Uint32 flags = SDL_GetWindowFlags(current_window());
    look.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_GetWindowPosition(current_window(), &look.x, &look.y);
    look.cursor = SDL_ShowCursor(SDL_QUERY);
    look.setting = window_display_settings()->fullscreen;
    int width = 0, height = 0;
    window_drawable_size(&width, &height);
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, width, height}));
    EXPECT_EQ(window_display_settings()->width, width);
    EXPECT_EQ(window_display_settings()->height, height);
    return look;
}

static void expect_look(const WindowLook& look, int fullscreen, const char* when) {
    EXPECT_EQ(look.fullscreen, fullscreen) << when;
    EXPECT_EQ(look.setting, fullscreen) << when;
    EXPECT_EQ(look.cursor, fullscreen ? SDL_DISABLE : SDL_ENABLE) << when;
    if (!fullscreen) {
        // 200 x 150 in the middle of the offscreen driver's 1024 x 768 desktop.
        EXPECT_EQ(look.x, 412) << when;
        EXPECT_EQ(look.y, 309) << when;
        EXPECT_EQ(window_display_settings()->width, 200) << when;
        EXPECT_EQ(window_display_settings()->height, 150) << when;
    }
}

TEST_F(WindowTest, FullScreenSwitchesOnAndOffWhileTheWindowIsUp) {
    EXPECT_EQ(window_set_fullscreen(1), -1); // no window
    EXPECT_EQ(window_display_settings()->fullscreen, 0);
    for (int start : {0, 1}) {
        SCOPED_TRACE(start ? "opened full screen" : "opened in a window");
        SetUp();
        window_display_settings()->width = 200;
        window_display_settings()->height = 150;
        window_display_settings()->fullscreen = start;
        probe.on_frame = [&](int frame) {
            if (frame == 1) {
                EXPECT_EQ(window_set_fullscreen(!start), 0);
                // At once, before the window's events.
                expect_look(window_look(), !start, "switched");
                EXPECT_EQ(window_set_fullscreen(!start), 0); // already so: nothing changes
            } else if (frame == 2) {
                expect_look(window_look(), !start, "after the events");
                EXPECT_EQ(window_set_fullscreen(start), 0);
            } else {
                expect_look(window_look(), start, "switched back");
                window_request_quit();
            }
        };
        ASSERT_EQ(window_run(), 0);
        EXPECT_EQ(probe.frames, 3);
        EXPECT_EQ(window_display_settings()->fullscreen, start);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    }
}

TEST_F(WindowTest, TextWidthsAreTheFontsAdvancesAndMatchWhatIsDrawn) {
    EXPECT_EQ(window_text_width("no window"), 0);
    EXPECT_EQ(window_text_line_height(), 0);
    window_display_settings()->width = 320;
    window_display_settings()->height = 120;
    const char* text = "Wide text: 60 fps";
    int width = 0;
    std::vector<uint8_t> pixels(320 * 120 * 4);
    probe.on_frame = [&](int) {
        width = window_text_width(text);
        EXPECT_EQ(window_text_width(""), 0);
        EXPECT_EQ(window_text_width(nullptr), 0);
        EXPECT_LT(window_text_width("i"), window_text_width("W"));
        EXPECT_EQ(window_text_width("ab"), window_text_width("a") + window_text_width("b"));
        EXPECT_EQ(window_text_width("\xFF"), 0); // byte 255 draws nothing
        EXPECT_GT(window_text_width("\x80"), 0); // the euro sign of Windows-1252
        // DejaVu Sans Bold at 16 pixels, the lines that the overlay is laid out in.
        EXPECT_EQ(window_text_line_height(), 19);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1.0f, 1.0f, 0.9f, 1.0f);
        log_set_overlay_drawer(window_draw_text);
        log_overlay_text(8, 1, "%s", text);
    };
    probe.on_capture = [&](int) {
        glReadPixels(0, 0, 320, 120, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        window_request_quit();
    };
    ASSERT_EQ(window_run(), 0);
    ASSERT_GT(width, 100);
    int right = -1;
    for (int row = 0; row < 120; row++) {
        for (int x = 0; x < 320; x++) {
            if (pixels[static_cast<size_t>((row * 320 + x) * 4)] != 0 && x > right) right = x;
        }
    }
    // The last glyph's ink ends within a pixel or two of the pen's end.
    EXPECT_NEAR(right + 1, 8 + width, 2);
    EXPECT_EQ(window_text_width(text), 0); // the window is gone again
}

TEST_F(WindowTest, WithoutItsFontTextsHaveNoWidth) {
    LogCapture log;
    window_set_font("/nonexistent/font.ttf");
    probe.on_frame = [](int) {
        EXPECT_EQ(window_text_width("text"), 0);
        EXPECT_EQ(window_text_line_height(), 0);
        window_request_quit();
    };
    ASSERT_EQ(window_run(), 0);
    window_set_font(nullptr);
    EXPECT_TRUE(log.contains("Cannot open the font /nonexistent/font.ttf"));
}
