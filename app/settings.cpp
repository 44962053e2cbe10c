#include "app/settings.h"

#include "core/status.h"
#include "core/text.h"
#include "platform/profile.h"
#include "storage/host_path.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

static const char* const SETTINGS_KEYS[] = {"LWPath", "ScenePath", "AudioPath", "Resolution", "FullScreen"};

static struct {
    char file[4096]; // "" means the file beside the program
} settings_state;

void settings_set_file(const char* path) {
    text_copy(settings_state.file, sizeof settings_state.file, path);
}

// "/opt/tavrix/bin/tavrix" gives "/opt/tavrix/bin/Tavrix.ini"; built afresh on every read.
static int settings_file_path(char* out, size_t out_size) {
    if (settings_state.file[0] != '\0') return text_copy(out, out_size, settings_state.file) ? 0 : -1;
    if (host_self_path(out, out_size) != 0) return -1;
    char* slash = strrchr(out, '/');
    if (slash == nullptr) return -1;
    slash[1] = '\0';
    return text_append(out, out_size, "Tavrix.ini") ? 0 : -1;
}

// The user's own settings file, for when the program's folder cannot be written (an install):
// $XDG_CONFIG_HOME/tavrix/Tavrix.ini, or ~/.config/tavrix/Tavrix.ini. 0, or -1 without a home.
static int settings_user_path(char* out, size_t out_size) {
    const char* config = getenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    out[0] = '\0';
    if (config != nullptr && config[0] == '/')
        text_copy(out, out_size, config);
    else if (home != nullptr && home[0] != '\0' && text_copy(out, out_size, home))
        text_append(out, out_size, "/.config");
    else
        return -1;
    return text_append(out, out_size, "/tavrix/Tavrix.ini") ? 0 : -1;
}

// The file the launcher's choices are kept in: the one beside the program when its folder can be
// written (a file a test names is written where it is), else the user's own.
static int settings_choice_path(char* out, size_t out_size) {
    if (settings_file_path(out, out_size) != 0) return -1;
    if (settings_state.file[0] != '\0') return 0;
    char* slash = strrchr(out, '/');
    *slash = '\0';
    int writable = access(out, W_OK) == 0;
    *slash = '/';
    return writable ? 0 : settings_user_path(out, out_size);
}

static int settings_is_choice(int index) {
    return index == SETTINGS_RESOLUTION || index == SETTINGS_FULL_SCREEN;
}

void settings_read(int index, char* out) {
    if (out == nullptr) return;
    out[0] = '\0';
    if (index < 0 || index > SETTINGS_FULL_SCREEN) return;
    char file[4096];
    int found = settings_is_choice(index) ? settings_choice_path(file, sizeof file) : settings_file_path(file, sizeof file);
    if (found != 0) return;
    profile_read_string(file, "GUI", SETTINGS_KEYS[index], out, TEXT_SIZE);
}

// The folders of the user's settings file, made when missing.
static void settings_make_folders(const char* file) {
    char folder[4096];
    text_copy(folder, sizeof folder, file);
    for (char* c = folder + 1; *c != '\0'; c++) {
        if (*c != '/') continue;
        *c = '\0';
        mkdir(folder, 0755);
        *c = '/';
    }
}

int settings_write(int index, const char* value) {
    if (value == nullptr) return STATUS_MISSING_ARGUMENT;
    if (!settings_is_choice(index)) return STATUS_FAILED;
    char file[4096];
    if (settings_choice_path(file, sizeof file) != 0) return STATUS_FAILED;
    settings_make_folders(file);
    return profile_write_string(file, "GUI", SETTINGS_KEYS[index], value) == 0 ? 0 : STATUS_FAILED;
}
