// Settings file: "Tavrix.ini" beside the program, section "GUI". The player reads one value, the
// content root LWPath, which the file loader puts in front of a path that is not found as given.
// The file is read afresh at every call and never written.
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

// Reads from another file instead of the one beside the program (null: back to that one).
// For tests, which cannot write beside their shared executables.
void settings_set_file(const char* path);
