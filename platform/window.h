// Window and OpenGL context: the rendering window, its frame loop and the bitmap font.
//
// window_run opens one SDL2 window with a double-buffered OpenGL compatibility context and a
// depth buffer, centred on the desktop (resizable) or full screen with a display-mode change (or
// on the desktop as it is), runs the frame loop until a quit is requested and releases
// everything again before it returns. It knows
// nothing of scenes: the run driver registers four callbacks (created, frame, shutdown, key) and
// they are called at fixed points, all on the calling thread.
//
// Keys reach the key callback as Windows virtual-key codes (letters their upper-case ASCII code,
// digits theirs, F1 0x70, Left 0x25 ...), the codes the show's key handling is written in.
// Escape is never passed on: it ends the loop. Auto-repeated key presses are passed on again, so
// a key held down repeats its action.
//
// The font (window_set_font; by default Debian's DejaVuSans-Bold.ttf) is drawn at 16 pixels
// (SDL2_ttf), 255 glyphs (character codes 0..254 in the Windows-1252 character set) in display
// lists drawn with glBitmap (window_draw_text), which the classic renderer draws its texts with.
//
// This module does not pace frames beyond the swap interval (window_set_vsync), does not set up
// the model-view matrix (the scene renderer does) and draws nothing but the black first frame and
// the overlay texts.
#pragma once

#include <cstdint>

constexpr int DISPLAY_TITLE_SIZE = 768;

struct DisplaySettings {
    char title[DISPLAY_TITLE_SIZE]; // window title, e.g. "Moonrise"
    int32_t width;                  // client width in pixels; rewritten by every projection set-up
    int32_t height;                 // client height in pixels
    int32_t fullscreen;             // 1: full screen with a display-mode change
};

// The one instance, zero at program start.
DisplaySettings* window_display_settings(void);

typedef void (*WindowCallback)(void);
typedef void (*WindowKeyCallback)(unsigned int virtual_key);

// All four must be registered before window_run, which calls them without checking.
// 0; -2 when the callback is null (the registration then stays as it was).
int window_set_created_callback(WindowCallback callback);
int window_set_frame_callback(WindowCallback callback);
int window_set_shutdown_callback(WindowCallback callback);
int window_set_key_callback(WindowKeyCallback callback);

// The frame loop ends after its current iteration.
void window_request_quit(void);

// 1: window_run asks for an OpenGL 3.3 core context (the LightWave look's), which has no
// fixed-function projection and no display lists: window_set_projection then sets the viewport
// alone and window_draw_text draws nothing (the backend draws its own texts). 0 (the start): a
// compatibility context. Read when the window opens.
void window_set_core_profile(int core);

// Opens the window, calls the created callback (context current, window not yet shown), runs the
// frame loop (one event per iteration, or when none is waiting the frame callback, the capture
// callback and the buffer swap), then hides the window, releases the font, calls the shutdown
// callback (context still current) and releases the context and the window.
// 0 after a complete run; -1 when the video system, the window or its OpenGL context cannot be
// set up. On -1 no callback has been called and whatever was made is released again, so the
// module is empty and a later window_run starts afresh.
int window_run(void);

// Viewport (0, 0, width, height) and a 45-degree perspective (near 0.1f, far 1e7) on the
// projection matrix, which stays selected; stores width and height (a height of 0 taken as 1)
// in the display settings. Needs a current context.
void window_set_projection(int width, int height);

// Optional: called after the frame callback and before the buffer swap, while the finished
// frame can still be read back (capture, screenshots in tests). Null: none.
void window_set_capture_callback(WindowCallback callback);

// Optional: the launcher is disabled (0) from the created callback until the frame loop ends and
// enabled (1) again, with the keyboard focus, before the shutdown callback. Null: none.
typedef void (*WindowLauncherEnable)(int enabled);
void window_set_launcher_enable(WindowLauncherEnable enable);

// The size in pixels of the window's drawable, or 0 x 0 when no window is open.
void window_drawable_size(int* width, int* height);

// The TrueType file of the overlay font, read when the window opens (null: the default). A
// font that cannot be read leaves the show without overlay texts, with a message.
void window_set_font(const char* path);

// Draws text with the font at x pixels from the left on text line `line` counted from the top
// (lines are the font's height apart), over whatever is drawn: depth test, lighting and texturing
// are off for it and OpenGL's state is as it was after. Nothing without a font, a window or text.
void window_draw_text(int x, int line, const char* text);

// Switches the open window to full screen (with the display-mode change of window_run, or on
// the desktop as it is: window_set_fullscreen_desktop) or back
// to a window centred on the desktop; the display settings' fullscreen follows. 0; -1 when no
// window is open.
//
// The mode and the window take the size the window had before it went full screen (at first the
// size window_run opened it with); the projection follows the drawable at once, so the next
// frame is drawn at the new size before the window's own size events arrive. The cursor is
// hidden in full screen and shown in a window.
int window_set_fullscreen(int on);

// How full screen is made. 0 (the start): a display-mode change to the window's size, the
// bundled show's way. 1: the window covers the desktop as it is (no mode change: the drawable
// takes the desktop's size), the viewer's way for one's own content. Read whenever full screen is
// entered.
void window_set_fullscreen_desktop(int on);

// 1: buffer swaps wait for the display's refresh, adaptively where the driver can (a late frame
// is shown at once rather than a whole refresh later), else every refresh; 0 (the start): swaps
// do not wait. Read when the window opens; a driver that cannot wait leaves swaps unpaced and
// says so in the log.
void window_set_vsync(int on);
// The open window's swap interval as the driver took it: -1 adaptive, 1 every refresh, 0 none.
int window_swap_interval(void);

// The desktop's size in pixels (the first display); the video system is started for the question
// when it is not up, and shut again. 0; -1 when no display answers (width and height 0 then).
int window_desktop_size(int* width, int* height);

// The overlay font's glyphs in one picture, for a backend that draws texts from a texture (a
// core context has no glBitmap): 16 x 16 cells of WINDOW_ATLAS_CELL pixels, one per byte value
// (cell of byte b at column b % 16, row b / 16 from the top), one byte of coverage (0 or 255) per
// pixel, rows from the top. A glyph's top row is the line's top (the face's ascent above the
// baseline), its left column is origin_x pixels left of the pen; the pen moves on by advance.
constexpr int WINDOW_ATLAS_CELL = 32;
constexpr int WINDOW_ATLAS_SIDE = 16 * WINDOW_ATLAS_CELL;
struct WindowGlyph {
    int32_t width;    // ink, at most WINDOW_ATLAS_CELL
    int32_t height;
    int32_t origin_x;
    int32_t advance;
};
struct WindowFontAtlas {
    int32_t line_height; // one overlay line
    int32_t ascent;      // the line's top to its baseline
    WindowGlyph glyphs[256];
    uint8_t* pixels;     // WINDOW_ATLAS_SIDE x WINDOW_ATLAS_SIDE, a memory block the window owns
};
// The atlas of the open window's font (made when a core-profile window opens, let go when it
// closes), or null without a font, a window or a core context.
const WindowFontAtlas* window_font_atlas(void);

// Width in pixels of text drawn with the overlay font (0 without a font or a window), and the
// height of one overlay line. The width is the sum of the glyphs' advances (the font is drawn
// without kerning), bytes taken as Windows-1252 characters as overlay texts are; a glyph's ink
// may reach a pixel or two beyond it. Null text is 0 wide.
int window_text_width(const char* text);
int window_text_line_height(void);

// The mouse over the show's window, for the viewer's camera and timeline. Coordinates are the
// drawable's pixels from its top left corner (what the frame and its texts are laid out in).
enum WindowPointerKind : int32_t {
    WINDOW_POINTER_DOWN = 0, // button pressed
    WINDOW_POINTER_UP,       // button released
    WINDOW_POINTER_MOVE,     // moved (dx, dy since the last event; buttons held)
    WINDOW_POINTER_WHEEL,    // wheel turned (wheel: notches, positive away from the user)
};
constexpr int32_t WINDOW_BUTTON_LEFT = 1; // button numbers; buttons holds bit (1 << (number - 1))
constexpr int32_t WINDOW_BUTTON_MIDDLE = 2;
constexpr int32_t WINDOW_BUTTON_RIGHT = 3;
struct WindowPointer {
    int32_t kind;    // WindowPointerKind
    int32_t x;       // where the pointer is
    int32_t y;
    int32_t dx;      // WINDOW_POINTER_MOVE: how far it moved
    int32_t dy;
    int32_t button;  // DOWN, UP: the button's number
    int32_t buttons; // bits of the buttons held after the event
    int32_t shift;   // 1: a Shift key is held
    float wheel;     // WINDOW_POINTER_WHEEL: notches
};
typedef void (*WindowPointerCallback)(const WindowPointer* pointer);
// Optional: called for every mouse event of the show's window. Null: none.
void window_set_pointer_callback(WindowPointerCallback callback);

// Optional: called with the path of a file or folder dropped on the show's window (a string the
// callback must copy: it is released when the callback returns). Null: drops are ignored.
typedef void (*WindowDropCallback)(const char* path);
void window_set_drop_callback(WindowDropCallback callback);
// The callback registered (null: none), for a caller that hands it a path itself (tests).
WindowDropCallback window_drop_callback(void);

// The display settings' title becomes title (at most DISPLAY_TITLE_SIZE - 1 bytes), and the open
// window's with it. Null: nothing.
void window_set_title(const char* title);
