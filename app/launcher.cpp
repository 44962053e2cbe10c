#include "app/launcher.h"

#include "app/artwork.h"
#include "app/show.h"
#include "platform/launcher_ui.h"
#include "core/log.h"
#include "platform/window.h"

struct LauncherResolution {
    int32_t control;
    int width;
    int height;
};

static const LauncherResolution LAUNCHER_RESOLUTIONS[] = {
    {LAUNCHER_640X480, 640, 480},
    {LAUNCHER_800X600, 800, 600},
    {LAUNCHER_1024X768, 1024, 768},
};

// Dialog units; the first eight controls and the five credits are the original dialog's, the log
// list below them is where the user reads why a scene failed.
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
    int preselected; // 0: the defaults below apply
    int width;
    int height;
    int fullscreen;
    LauncherShow show;
    DialogTemplate dialog;
    uint8_t picture[LAUNCHER_PICTURE_WIDTH * LAUNCHER_PICTURE_HEIGHT * 4];
    uint8_t icon[ARTWORK_ICON_SIZE * ARTWORK_ICON_SIZE * 4];
} launcher;

void launcher_preselect(int width, int height, int fullscreen) {
    launcher.preselected = 1;
    launcher.width = width;
    launcher.height = height;
    launcher.fullscreen = fullscreen ? 1 : 0;
}

void launcher_set_show(LauncherShow show) {
    launcher.show = show;
}

void launcher_hide(void) {
    launcher_ui_hide();
}

void launcher_init(void) {
    int width = launcher.preselected ? launcher.width : 800;
    int height = launcher.preselected ? launcher.height : 600;
    launcher_ui_set_checked(LAUNCHER_FULL_SCREEN, launcher.preselected ? launcher.fullscreen : 1);
    for (const LauncherResolution& resolution : LAUNCHER_RESOLUTIONS) {
        if (resolution.width == width && resolution.height == height)
            launcher_ui_set_checked(resolution.control, 1);
    }
    launcher_ui_enable(LAUNCHER_START, 1);
    log_message("%s", SHOW_PRODUCTION_LINE);
    // __DATE__ is "Mmm dd yyyy" with the day padded by a space, __TIME__ "hh:mm:ss".
    log_message("Build date: %s, %s", __DATE__, __TIME__);
    log_message("Thanks for your comments and remarks");
    log_message("Welcome!!");
}

void launcher_start(void) {
    DisplaySettings* display = display_settings();
    display->fullscreen = launcher_ui_checked(LAUNCHER_FULL_SCREEN) ? 1 : 0;
    for (const LauncherResolution& resolution : LAUNCHER_RESOLUTIONS) {
        if (!launcher_ui_checked(resolution.control)) continue;
        display->width = resolution.width;
        display->height = resolution.height;
        break;
    }
    if (launcher.show != nullptr)
        launcher.show();
    else
        show_start();
}

// The click handler: the button gives way to the progress text, the show runs, and once it is
// over the launcher closes.
static void launcher_command(int32_t control_id) {
    if (control_id != LAUNCHER_START) return;
    launcher_ui_show(LAUNCHER_START, 0);
    launcher_ui_show(LAUNCHER_PROGRESS, 1);
    launcher_ui_repaint();
    launcher_start();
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

int launcher_run(void) {
    if (launcher_ui_open(launcher_dialog(), launcher_command) != 0) return -1;
    window_set_launcher_enable(launcher_ui_set_enabled);
    launcher_init();
    launcher_ui_run();
    window_set_launcher_enable(nullptr);
    launcher_ui_close();
    return 0;
}
