// Launcher window: draws a small dialog from a template in dialog units, with Dear ImGui in its
// own SDL2 window and OpenGL context, and is the sink of the log channel.
//
// The template plays the part of a dialog resource: controls (check box, push button, picture,
// radio buttons, group box, static texts, a log list) placed in dialog units, which are drawn at
// LAUNCHER_UI_PX_PER_DLU_X x LAUNCHER_UI_PX_PER_DLU_Y pixels. All radio buttons of a dialog form
// one group. A click on a push button is handed to the command handler after the frame that saw
// it, outside of drawing, so the handler may run for as long as it likes (the whole show runs in
// the show's loading) while log messages and progress steps repaint the launcher.
//
// The loop waits for events (SDL_WaitEvent) and draws only when something happened. Repaints from
// inside the show make the launcher's context current for the frame and give the show its own
// context back after it. Input to a disabled launcher is ignored.
//
// This module knows nothing of the show: what the controls mean is the caller's business. It
// offers no keyboard navigation: the dialog has three choices and one button, all for the mouse;
// only Escape closes it, as its close box does.
#pragma once

#include <cstdint>

constexpr float LAUNCHER_UI_PX_PER_DLU_X = 2.0f;
constexpr float LAUNCHER_UI_PX_PER_DLU_Y = 2.0f;
constexpr int LAUNCHER_UI_LOG_LINES = 512; // the log list keeps the newest lines
constexpr int LAUNCHER_UI_CONTROLS = 32;   // controls per dialog

enum DialogControlKind : int32_t {
    DIALOG_CHECK_BOX = 1,
    DIALOG_BUTTON = 2,
    DIALOG_PICTURE = 3, // draws the template's picture over the control's rectangle
    DIALOG_RADIO = 4,
    DIALOG_GROUP_BOX = 5, // a frame with its caption centred on the top edge
    DIALOG_TEXT = 6,      // centred both ways
    DIALOG_LOG_LIST = 7,  // the log channel's lines, newest in view
};

enum DialogControlFlags : int32_t {
    DIALOG_HIDDEN = 1,   // not drawn until shown
    DIALOG_DISABLED = 2, // greyed, takes no input
};

struct DialogControl {
    int32_t id;   // 0 for controls nobody addresses
    int32_t kind; // DialogControlKind
    const char* text;
    int16_t x, y; // dialog units from the dialog's top left corner
    int16_t width, height;
    int32_t flags; // DialogControlFlags
};

// RGBA bytes, top row first, width x height x 4 bytes; kept by the caller while the dialog is open.
struct DialogImage {
    const uint8_t* rgba;
    int32_t width;
    int32_t height;
};

struct DialogTemplate {
    const char* caption;
    int32_t width, height; // dialog units
    const DialogControl* controls;
    int32_t control_count; // at most LAUNCHER_UI_CONTROLS
    DialogImage picture;   // for DIALOG_PICTURE
    DialogImage icon;      // the window's icon; rgba null: none
    int32_t progress_id;   // control whose text log_progress sets
};

typedef void (*LauncherCommand)(int32_t control_id);

// The TrueType font of the dialog's texts, read when the dialog opens (null: Debian's
// DejaVuSans.ttf; a font that cannot be read: the toolkit's own).
void launcher_ui_set_font(const char* path);

// Opens the dialog centred on the desktop, shows it, paints it and registers it as the log
// channel's launcher. The template must outlive the dialog. 0; -2 (an argument missing or more
// controls than the module holds); -1 when the window or its context cannot be made ("Cannot open
// the launcher window (...)" logged; nothing is left open).
int launcher_ui_open(const DialogTemplate* dialog, LauncherCommand command);

// Runs the dialog until launcher_ui_quit, the window's close box, Escape pressed in the (enabled)
// dialog or a quit request of the system.
void launcher_ui_run(void);
// The loop ends once the current command handler has returned.
void launcher_ui_quit(void);
// Unregisters the log sink and releases the window, its context and the toolkit. Safe when closed.
void launcher_ui_close(void);

// Draws one frame now (the log channel's repaint); nothing when closed or hidden.
void launcher_ui_repaint(void);

// Control states by id; unknown ids are ignored (setters) or read as 0 (getters). Checking a radio
// button unchecks the others.
void launcher_ui_set_checked(int32_t id, int checked);
int launcher_ui_checked(int32_t id);
void launcher_ui_show(int32_t id, int shown);
int launcher_ui_shown(int32_t id);
void launcher_ui_enable(int32_t id, int enabled);
const char* launcher_ui_text(int32_t id); // "" for an unknown id
void launcher_ui_set_text(int32_t id, const char* text);

// The whole window: hidden (the show is over) or shown again, and enabled (off while the show
// window is up; this is the window module's launcher hook).
void launcher_ui_hide(void);
void launcher_ui_reveal(void);
void launcher_ui_set_enabled(int enabled);
int launcher_ui_is_open(void);
int launcher_ui_visible(void);
int launcher_ui_enabled(void);

// The log list: lines kept (at most LAUNCHER_UI_LOG_LINES), oldest first.
int launcher_ui_log_count(void);
const char* launcher_ui_log_line(int index); // null outside 0..count-1

// Where a control is drawn, in window pixels (x, y, width, height). 0; -1 for an unknown id.
int launcher_ui_control_rect(int32_t id, float rect[4]);

// Frames drawn since the dialog opened.
int launcher_ui_frame_count(void);

// Pointer input set in code (tests): the hook is called at the start of every frame with the
// frame's number and the pointer of the previous frame, which it may change; the pointer then
// replaces the mouse for that frame. A non-zero result asks for another frame. Null: the mouse.
struct LauncherPointer {
    float x, y; // window pixels
    int down;   // left button
};
typedef int (*LauncherInputHook)(int frame, LauncherPointer* pointer);
void launcher_ui_set_input_hook(LauncherInputHook hook);
