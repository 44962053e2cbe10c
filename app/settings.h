// Settings file: "Tavrix.ini" beside the program, section "GUI". The player reads the content root
// LWPath, which the file loader puts in front of a path that is not found as given, and keeps the
// launcher's last choices in Resolution ("800x600") and FullScreen ("1" or "0"): beside the program
// when its folder can be written, else in the user's own file ($XDG_CONFIG_HOME/tavrix/Tavrix.ini,
// by default ~/.config/tavrix/Tavrix.ini), where they are read back from. The file is read afresh
// at every call.
#pragma once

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

// Reads from and writes to another file instead of the one beside the program (null: back to
// that one). For tests, which cannot write beside their shared executables.
void settings_set_file(const char* path);
