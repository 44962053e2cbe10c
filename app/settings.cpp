#include "app/settings.h"

#include "core/status.h"
#include "core/text.h"
#include "platform/profile.h"
#include "storage/host_path.h"

#include <cstring>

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

void settings_read(int index, char* out) {
    if (out == nullptr) return;
    out[0] = '\0';
    if (index < 0 || index > SETTINGS_FULL_SCREEN) return;
    char file[4096];
    if (settings_file_path(file, sizeof file) != 0) return;
    profile_read_string(file, "GUI", SETTINGS_KEYS[index], out, TEXT_SIZE);
}
