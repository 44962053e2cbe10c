// Launcher: the first thing the user sees. A small dialog with the show's picture, the choice of
// resolution and full screen, a Start button and the log list. It hands the user's choices back
// to its caller (app/main.cpp), which runs the show while the launcher stays on screen: its log
// list and its progress text follow the loading, and its window is disabled while the show's is up
// and hidden at the show's shutdown. A show that failed brings it back, with the log that says
// why, until the user closes it.
//
// The dialog is drawn by platform/launcher_ui; this module fills it and says what its controls
// mean. It does not run the show.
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

// Dialog size in dialog units: the dialog proper, 281 x 137, and below it the log list.
constexpr int LAUNCHER_DIALOG_WIDTH = 281;
constexpr int LAUNCHER_DIALOG_HEIGHT = 211;
constexpr int LAUNCHER_PICTURE_WIDTH = 426; // pixels of the painted picture (213 x 137 units)
constexpr int LAUNCHER_PICTURE_HEIGHT = 274;

// The resolutions the show is played at, in the launcher's order, and the one chosen when nobody
// chose.
struct LauncherResolution {
    int32_t control;
    int32_t width;
    int32_t height;
};
constexpr int LAUNCHER_RESOLUTION_COUNT = 3;
extern const LauncherResolution LAUNCHER_RESOLUTIONS[LAUNCHER_RESOLUTION_COUNT];
constexpr int32_t LAUNCHER_DEFAULT_WIDTH = 800;
constexpr int32_t LAUNCHER_DEFAULT_HEIGHT = 600;

// The user's choices.
struct LauncherChoices {
    int32_t width;
    int32_t height;
    int32_t fullscreen;
};

// 1 when width x height is one of LAUNCHER_RESOLUTIONS.
int launcher_offers(int32_t width, int32_t height);

enum LauncherOutcome : int32_t {
    LAUNCHER_CLOSED = 0,  // closed before Start: nothing is to be played
    LAUNCHER_STARTED = 1, // Start pressed: the choices are in the display settings
};

// Opens the dialog with choices preselected (a size it does not offer checks no resolution, and
// Start then leaves the display settings' size as it is) and logs the welcome lines, then runs it
// until Start or until it is closed. After Start the launcher stays open (launcher_finish closes
// it); after a close it is closed already.
// LAUNCHER_STARTED or LAUNCHER_CLOSED; -1 when the dialog cannot be opened (logged).
int launcher_run(const LauncherChoices* preselected, LauncherChoices* chosen);

// Preselects the choices and logs the welcome lines.
void launcher_init(const LauncherChoices* preselected);

// Start: the choices go to the display settings and to *chosen (may be null).
void launcher_start(LauncherChoices* chosen);

// The show's shutdown hides the launcher; nothing happens when none is open.
void launcher_hide(void);

// The window module's hook: the launcher takes no input while the show's window is up.
void launcher_set_enabled(int enabled);

// After the show. With outcome null the launcher closes. Otherwise it comes back with outcome in
// place of the progress (for example "failed") and its log in view, and closes once the user
// has read it and closed it.
void launcher_finish(const char* outcome);
