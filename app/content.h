// The user's own content: what the paths on the command line name, made into a playlist.
//
// A path is a scene (a file that starts with "LWSC"), an object (FORM LWO2, LWO3 or LWOB, whatever
// its name: it plays alone, scene/object_alone.h), a show file (app/showfile.h), a folder (its
// show file when it has one, else its scenes, files named .lws, in byte order of their names,
// else those of its Scenes folder) or an archive (a DAT1 file: its show file when it has one; the
// bundled playlist when it is the bundled show's archive, which holds a scene of that playlist;
// else its scenes as the folder it was packed from would give them).
// Several scenes, objects, folders and show files play one after another; an archive is played alone.
//
// The content root, against which scenes name objects and objects name pictures, is inferred the
// way LightWave content is laid out: the folder of the first scene, or its parent when that folder
// is called "Scenes" (whatever the case). A relative path that does not resolve there is also
// tried under the folders above the file that names it (storage/search.h).
//
// This module fills the playlist and says how to play it; it loads no scene.
#pragma once

#include "app/playlist.h"
#include "app/run.h"
#include "core/status.h"

#include <cstddef>

constexpr size_t CONTENT_PATH_SIZE = 4096;

struct ContentPlan {
    int32_t bundled;                 // 1: the bundled playlist (an archive without a show file)
    char archive[CONTENT_PATH_SIZE]; // the archive to play from, "" for none
    char title[TEXT_SIZE];           // from a show file; "" for the default
    char music[TEXT_SIZE];           // from a show file; "" for none
    char root[CONTENT_PATH_SIZE];    // the inferred content root; "" for none
    RunPlan plan;                    // the overlay and loop of a show file
};

// What an archive plays, as content_archive_plays finds it.
enum ContentArchivePlay : int32_t {
    CONTENT_PLAYS_NOTHING = 0,   // no show file, no scene
    CONTENT_PLAYS_SHOW_FILE = 1, // its \tavrix.show
    CONTENT_PLAYS_BUNDLED = 2,   // the bundled show's archive: the bundled playlist
    CONTENT_PLAYS_SCENES = 3,    // its scenes, as a folder's: at its root, else in its Scenes folder
};

struct ContentArchiveScenes {
    int32_t plays; // ContentArchivePlay
    int32_t count; // the scenes found; past PLAYLIST_CAPACITY they are counted, not kept
    char scenes[PLAYLIST_CAPACITY][TEXT_SIZE]; // member names as stored, in byte order
};

// What the open archive plays, into out (which the caller owns; it is large, about 12 KB). Scenes
// are members named .lws (whatever the case) whose text starts as a scene's, so that a folder and
// the archive packed from it play the same. 0; -2 (out null); -1 (no archive open); -7 (wrong
// signature, said); -8 (its member list is damaged, said).
int content_archive_plays(ContentArchiveScenes* out);

// Makes the playlist of paths (count of them) and the plan to play it. 0; -1 when a path names
// nothing the player plays, a folder holds no scene, a show file is wrong, an archive is mixed
// with other paths, or the playlist is full (each said on the log, naming the path); -2 when an
// argument is null.
int content_plan(const char* const* paths, int count, ContentPlan* plan);
