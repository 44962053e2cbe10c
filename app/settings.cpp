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
    char file[4096]; // "" means the file settings_path_for picks for this program
} settings_state;

void settings_set_file(const char* path) {
    text_copy(settings_state.file, sizeof settings_state.file, path);
}

// Folders whose files the package manager owns: a program found under one was installed.
static const char* const SETTINGS_SYSTEM_FOLDERS[] = {"/usr/", "/bin/", "/sbin/", "/opt/"};

static int settings_is_system_folder(const char* folder) {
    for (const char* system : SETTINGS_SYSTEM_FOLDERS) {
        if (strncmp(folder, system, strlen(system)) == 0) return 1;
    }
    return 0;
}

// The user's own settings file: $XDG_CONFIG_HOME/tavrix/Tavrix.ini, or ~/.config/tavrix/Tavrix.ini.
// 0, or -1 without a home.
static int settings_user_path(const SettingsPlace* place, char* out, size_t out_size) {
    out[0] = '\0';
    if (place->config_home != nullptr && place->config_home[0] == '/') {
        if (!text_copy(out, out_size, place->config_home)) return -1;
    } else if (place->home != nullptr && place->home[0] == '/') {
        if (!text_copy(out, out_size, place->home) || !text_append(out, out_size, "/.config")) return -1;
    } else {
        return -1;
    }
    return text_append(out, out_size, "/tavrix/Tavrix.ini") ? 0 : -1;
}

int settings_path_for(const SettingsPlace* place, char* out, size_t out_size) {
    if (place == nullptr || out == nullptr || out_size == 0) return -1;
    out[0] = '\0';
    const char* folder = place->program_folder != nullptr ? place->program_folder : "";
    if (folder[0] != '/' || !place->writable || settings_is_system_folder(folder))
        return settings_user_path(place, out, out_size);
    if (text_copy(out, out_size, folder) && text_append(out, out_size, "Tavrix.ini")) return 0;
    out[0] = '\0';
    return -1;
}

// The file of this program, by the rule of the header (or the one a test named); built afresh on
// every call, as the environment may change between them.
static int settings_file_path(char* out, size_t out_size) {
    if (settings_state.file[0] != '\0') return text_copy(out, out_size, settings_state.file) ? 0 : -1;
    char folder[4096];
    if (host_self_path(folder, sizeof folder) != 0) folder[0] = '\0';
    char* slash = strrchr(folder, '/');
    if (slash != nullptr) slash[1] = '\0';
    // "/usr/bin/tavrix" gives "/usr/bin/"; a folder that cannot be named is treated as a system one.
    int writable = slash != nullptr && access(folder, W_OK) == 0;
    SettingsPlace place = {slash != nullptr ? folder : "", writable, getenv("XDG_CONFIG_HOME"), getenv("HOME")};
    return settings_path_for(&place, out, out_size);
}

static int settings_is_choice(int index) {
    return index == SETTINGS_RESOLUTION || index == SETTINGS_FULL_SCREEN;
}

void settings_read(int index, char* out) {
    if (out == nullptr) return;
    out[0] = '\0';
    if (index < 0 || index > SETTINGS_FULL_SCREEN) return;
    char file[4096];
    if (settings_file_path(file, sizeof file) != 0) return;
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
    if (settings_file_path(file, sizeof file) != 0) return STATUS_FAILED;
    settings_make_folders(file);
    return profile_write_string(file, "GUI", SETTINGS_KEYS[index], value) == 0 ? 0 : STATUS_FAILED;
}
