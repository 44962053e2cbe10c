// Show files: a show of one's own scenes in a small text file, so that a demo maker can put
// scenes, music and a title together without code. The file is called "tavrix.show" in a folder
// or at the root of an archive (tavrix-pack create keeps it there like any other file).
//
//     # Comments start with '#' or ';'; blank lines are passed over.
//     title Harbour at night        the window's title (and the launcher's caption)
//     music music/night.mp3         a tracker module or an MP3, played from the first scene on
//     overlay scenes/title.lws      a scene drawn over the others from 17 to 80 s of the show
//     loop                          start again after the last scene
//     scenes/intro.lws              every other line is a scene, played in the order given
//     scenes/harbour.lws
//
// A UTF-8 byte order mark at the start is passed over. Paths are relative to the folder that
// holds the show file (or the archive's root), unless they are absolute or name a drive; slashes
// and backslashes both separate folders. A line is read up to its end (a path may hold spaces);
// the keywords need a space after them, so a scene called "title.lws" is a scene.
//
// This module reads the text only: it opens no file and checks no scene.
#pragma once

#include "core/status.h"

#include <cstdint>

constexpr const char* SHOWFILE_NAME = "tavrix.show";
constexpr int SHOWFILE_SCENES = 63; // the playlist's 64 slots less the overlay's

struct ShowFile {
    char title[TEXT_SIZE];   // "" when the file gives none
    char music[TEXT_SIZE];   // "" when none
    char overlay[TEXT_SIZE]; // "" when none
    int32_t loop;
    int32_t scene_count;
    char scenes[SHOWFILE_SCENES][TEXT_SIZE];
};

// Reads size bytes of text (name names it in messages) into show, each path put after base (a
// folder ending with its separator, "" for none). 0; -1 when a line is longer than 191
// characters, a path does not fit with its folder, a keyword lacks its value, there are more
// than SHOWFILE_SCENES scenes or none at all (each logged with the file and the line number);
// -2 when show, text (with a size) or name is null.
int showfile_read(ShowFile* show, const uint8_t* text, uint32_t size, const char* name, const char* base);
