// Launcher: the first and last thing the user sees. A small dialog with the show's picture, the
// choice of resolution and full screen, a Start button and the log list; Start stores the
// choices in the display settings and runs the whole show inside the click, with the progress in
// place of the button. The launcher is disabled while the show's window is up, hidden at the
// show's shutdown and closed when the show is over. Closing it before Start ends the program
// without loading anything.
//
// The dialog is drawn by platform/launcher_ui; this module fills it and says what Start does.
#pragma once

#include <cstdint>

enum LauncherControlId : int32_t {
    LAUNCHER_START = 1003,
    LAUNCHER_FULL_SCREEN = 1008,
    LAUNCHER_LOG = 1016,
    LAUNCHER_640X480 = 1020,
    LAUNCHER_800X600 = 1021,
    LAUNCHER_1024X768 = 1022,
    LAUNCHER_PROGRESS = 1023,
};

// Dialog size in dialog units: the original 281 x 137 and, below it, the log list.
constexpr int LAUNCHER_DIALOG_WIDTH = 281;
constexpr int LAUNCHER_DIALOG_HEIGHT = 211;
constexpr int LAUNCHER_PICTURE_WIDTH = 426; // pixels of the painted picture (213 x 137 units)
constexpr int LAUNCHER_PICTURE_HEIGHT = 274;

// Opens the dialog, runs it until it closes and closes it.
// 0; -1 when the dialog cannot be opened (logged).
int launcher_run(void);

// Preselects the choices and logs the welcome lines.
void launcher_init(void);

// Start: the choices go to the display settings, then the show runs (show_start unless a test
// has put another in its place).
void launcher_start(void);

// The show's shutdown hides the launcher; nothing happens when none is open.
void launcher_hide(void);

// What launcher_init preselects: a resolution offered (another checks none, leaving the display
// settings' size as it is) and full screen. Default 800 x 600 in full screen.
void launcher_preselect(int width, int height, int fullscreen);

// What Start runs after storing the choices. Null: show_start.
typedef int (*LauncherShow)(void);
void launcher_set_show(LauncherShow show);
