// Object files of one scene load: a file that several LoadObjectLayer lines name (one per layer) is
// read once, kept while more of its layers are to be loaded, and released after the last.
//
// Scene loading's object loader (scene/scene_load.h) uses it: every path the scene reader's
// pre-pass announces is expected (object_files_expect); the load of each line opens the file and
// says when it is done with it, as does a line whose item is dropped. Paths are compared without
// regard to case, as the file loader finds them. Files that only one line names are read and
// released as before; a file is never kept beyond the scene load (object_files_reset).
//
// A path not found as it stands (or, for a name without extension as LightWave 5 scenes name
// objects, with ".lwo") is looked for near the scene (storage/search.h, the Objects folders), once
// per path and load. It does not parse files or outlive one scene load. One scene load at a time:
// its state is the module's, and scene_read resets it before and after every read.
#pragma once

#include "storage/file.h"

#include <cstdint>

// Files kept at once; the paths of more lines than this are read once per line.
constexpr int32_t OBJECT_FILES_CAPACITY = 300;

// Releases every file kept and forgets what was expected.
void object_files_reset(void);

// One more line of the scene names path (null: nothing).
void object_files_expect(const char* path);

// The bytes of the file named by path in the scene at scene_path: looked for and loaded by
// file_load on first use, else the copy kept; (*file)->path is where it was found. 0 with *file
// set; STATUS_MISSING_ARGUMENT (an argument null); the file loader's code when it cannot be
// loaded ("Error while loading %s !" with the path as the loader rewrote it; *file null).
int object_files_open(const char* path, const char* scene_path, const FileBuffer** file);

// One line that named path is done with it: the file is released when no other line expects it.
void object_files_done(const char* path);
