#include "app/launcher.h"

#include "app/artwork.h"
#include "app/show.h"
#include "build_info.h"
#include "core/log.h"
#include "platform/launcher_ui.h"
#include "platform/window.h"

const LauncherResolution LAUNCHER_RESOLUTIONS[LAUNCHER_RESOLUTION_COUNT] = {
    {LAUNCHER_640X480, 640, 480},
    {LAUNCHER_800X600, 800, 600},
    {LAUNCHER_1024X768, 1024, 768},
};

// Dialog units. The log list below the choices is where the user reads why a scene failed.
static const DialogControl LAUNCHER_CONTROLS[] = {
    {LAUNCHER_FULL_SCREEN, DIALOG_CHECK_BOX, "Full-screen", 220, 40, 56, 14, 0},
    {LAUNCHER_START, DIALOG_BUTTON, "Start", 220, 119, 56, 14, 0},
    {0, DIALOG_PICTURE, "", 0, 0, 213, 137, 0},
    {LAUNCHER_640X480, DIALOG_RADIO, "640x480", 220, 8, 56, 10, 0},
    {LAUNCHER_800X600, DIALOG_RADIO, "800x600", 220, 19, 56, 10, 0},
    {LAUNCHER_1024X768, DIALOG_RADIO, "1024x768", 220, 29, 56, 10, 0},
    {0, DIALOG_GROUP_BOX, "Tavrix", 216, 0, 63, 56, 0},
    {0, DIALOG_TEXT, "Moon Rise", 220, 60, 56, 8, DIALOG_DISABLED},
    {0, DIALOG_TEXT, "by Lumen Tide", 220, 72, 56, 8, DIALOG_DISABLED},
    {0, DIALOG_TEXT, "& Harbour Owls", 220, 82, 56, 8, DIALOG_DISABLED},
    {0, DIALOG_TEXT, "night-cruise", 220, 92, 56, 8, DIALOG_DISABLED},
    {0, DIALOG_TEXT, "2025", 220, 103, 56, 8, DIALOG_DISABLED},
    {LAUNCHER_PROGRESS, DIALOG_TEXT, "100 %", 220, 119, 56, 14, DIALOG_HIDDEN},
    {LAUNCHER_LOG, DIALOG_LOG_LIST, "", 4, 141, 273, 66, 0},
};

static struct {
    int started;             // Start was pressed in this run of the dialog
    LauncherChoices* chosen; // where Start writes the choices, or null
    DialogTemplate dialog;
    uint8_t picture[LAUNCHER_PICTURE_WIDTH * LAUNCHER_PICTURE_HEIGHT * 4];
    uint8_t icon[ARTWORK_ICON_SIZE * ARTWORK_ICON_SIZE * 4];
} launcher;

int launcher_offers(int32_t width, int32_t height) {
    for (const LauncherResolution& resolution : LAUNCHER_RESOLUTIONS) {
        if (resolution.width == width && resolution.height == height) return 1;
    }
    return 0;
}

void launcher_hide(void) {
    launcher_ui_hide();
}

void launcher_set_enabled(int enabled) {
    launcher_ui_set_enabled(enabled);
}

void launcher_init(const LauncherChoices* preselected) {
    launcher_ui_set_checked(LAUNCHER_FULL_SCREEN, preselected->fullscreen ? 1 : 0);
    for (const LauncherResolution& resolution : LAUNCHER_RESOLUTIONS) {
        if (resolution.width == preselected->width && resolution.height == preselected->height)
            launcher_ui_set_checked(resolution.control, 1);
    }
    launcher_ui_enable(LAUNCHER_START, 1);
    log_message("%s", SHOW_PRODUCTION_LINE);
    log_message("Build date: %s, %s", TAVRIX_BUILD_DATE, TAVRIX_BUILD_TIME);
    log_message("Thanks for your comments and remarks");
    log_message("Welcome!!");
}

void launcher_start(LauncherChoices* chosen) {
    DisplaySettings* display = window_display_settings();
    display->fullscreen = launcher_ui_checked(LAUNCHER_FULL_SCREEN) ? 1 : 0;
    for (const LauncherResolution& resolution : LAUNCHER_RESOLUTIONS) {
        if (!launcher_ui_checked(resolution.control)) continue;
        display->width = resolution.width;
        display->height = resolution.height;
        break;
    }
    if (chosen != nullptr) *chosen = LauncherChoices{display->width, display->height, display->fullscreen};
}

// The click handler: the button gives way to the progress text, and the dialog's loop ends so
// that the caller can run the show.
static void launcher_command(int32_t control_id) {
    if (control_id != LAUNCHER_START) return;
    launcher_ui_show(LAUNCHER_START, 0);
    launcher_ui_show(LAUNCHER_PROGRESS, 1);
    launcher_start(launcher.chosen);
    launcher.started = 1;
    launcher_ui_quit();
}

static const DialogTemplate* launcher_dialog(void) {
    artwork_moonrise(launcher.picture, LAUNCHER_PICTURE_WIDTH, LAUNCHER_PICTURE_HEIGHT);
    artwork_icon(launcher.icon, ARTWORK_ICON_SIZE);
    DialogTemplate* dialog = &launcher.dialog;
    dialog->caption = SHOW_TITLE;
    dialog->width = LAUNCHER_DIALOG_WIDTH;
    dialog->height = LAUNCHER_DIALOG_HEIGHT;
    dialog->controls = LAUNCHER_CONTROLS;
    dialog->control_count = static_cast<int32_t>(sizeof LAUNCHER_CONTROLS / sizeof LAUNCHER_CONTROLS[0]);
    dialog->picture = DialogImage{launcher.picture, LAUNCHER_PICTURE_WIDTH, LAUNCHER_PICTURE_HEIGHT};
    dialog->icon = DialogImage{launcher.icon, ARTWORK_ICON_SIZE, ARTWORK_ICON_SIZE};
    dialog->progress_id = LAUNCHER_PROGRESS;
    return dialog;
}

int launcher_run(const LauncherChoices* preselected, LauncherChoices* chosen) {
    if (launcher_ui_open(launcher_dialog(), launcher_command) != 0) return -1;
    launcher.started = 0;
    launcher.chosen = chosen;
    launcher_init(preselected);
    launcher_ui_run();
    launcher.chosen = nullptr;
    if (launcher.started) return LAUNCHER_STARTED;
    launcher_ui_close();
    return LAUNCHER_CLOSED;
}

void launcher_finish(const char* outcome) {
    if (outcome != nullptr && launcher_ui_is_open()) {
        launcher_ui_set_text(LAUNCHER_PROGRESS, outcome);
        launcher_ui_set_enabled(1);
        launcher_ui_reveal();
        launcher_ui_run();
    }
    launcher_ui_close();
}
