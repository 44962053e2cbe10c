// Settings file: "Tavrix.ini", section "GUI". The player reads the content root LWPath, which the
// file loader puts in front of a path that is not found as given, and keeps the launcher's last
// choices in Resolution ("800x600") and FullScreen ("1" or "0"). The file is read afresh at every
// call.
//
// Which file: beside the program when it runs from a folder of its own (a build folder, a
// portable folder a user unpacked), so such a folder carries its settings along; the user's own
// file ($XDG_CONFIG_HOME/tavrix/Tavrix.ini, by default ~/.config/tavrix/Tavrix.ini) when the
// program lies in a system folder (under /usr, /bin, /sbin or /opt: an install, whose folders
// belong to the package manager, even when root could write them) or in a folder it cannot
// write. An installed program thus never writes beside itself, and removing its package leaves
// nothing behind.
#pragma once

#include <cstddef>

enum SettingsKey {
    SETTINGS_LW_PATH = 0,    // content root
    SETTINGS_SCENE_PATH = 1, // the other keys exist in the file but the player does not use them
    SETTINGS_AUDIO_PATH = 2,
    SETTINGS_RESOLUTION = 3,
    SETTINGS_FULL_SCREEN = 4,
};

// Reads key index (0..4) into out (192 bytes): the value cut to 191 characters, or "" when the
// file, the section or the key is missing or the index is out of range.
void settings_read(int index, char* out);

// Keeps the value of Resolution or FullScreen (the file's other lines stay as they are). 0; -1
// when the key is another or the file cannot be written (logged); -2 when value is null.
int settings_write(int index, const char* value);

// Reads from and writes to another file instead of the one the rule above picks (null: back to
// that one). For tests, which cannot write beside their shared executables.
void settings_set_file(const char* path);

// What the rule above looks at, so that it can be tried on any folder and environment.
struct SettingsPlace {
    const char* program_folder; // the program's folder, ending with '/' ("/usr/bin/")
    int writable;               // 1 when the program may write in that folder
    const char* config_home;    // $XDG_CONFIG_HOME, or null; a relative one is ignored, as XDG says
    const char* home;           // $HOME, or null
};

// The settings file for place, into out (out_size bytes). 0; -1 when the user's own file is
// wanted and there is no home to put it in (no settings are then read or kept), or out is short.
int settings_path_for(const SettingsPlace* place, char* out, size_t out_size);
