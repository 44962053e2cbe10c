// Status codes and text limits shared by every module.
//
// Every operation returns 0 for success and a small negative number for failure. -2 always means
// a missing argument; the other codes belong to the module named beside them. A failing function
// clears its outputs first, logs where the failure is detected and returns its code.
#pragma once

#include <cstdint>

enum : int32_t {
    STATUS_OK = 0,
    STATUS_FAILED = -1,           // not available, or failed in general
    STATUS_MISSING_ARGUMENT = -2, // a required argument is null
    // storage
    STATUS_NOT_FOUND = -3,        // not found on the file system, no archive open
    STATUS_CANNOT_CREATE = -4,    // a file cannot be created
    STATUS_NO_MEMORY = -5,        // no memory block
    STATUS_NOT_IN_ARCHIVE = -6,   // not found, an archive is open
    STATUS_BAD_SIGNATURE = -7,    // the archive does not start with "DAT1"
    STATUS_MEMBER_MISSING = -8,   // no such member in the archive (or the archive is damaged)
    // playlist
    STATUS_PLAYLIST_EMPTY = -10,
    STATUS_PLAYLIST_FULL = -11,
    STATUS_PATH_TOO_LONG = -12,   // a playlist path longer than 767 characters
    // images, objects, scenes
    STATUS_UNSUPPORTED_IMAGE = -13,
    STATUS_MORPH_TARGET = -14,    // object not drawn: it only serves as a morph target
    STATUS_SCENE_NOT_OPENED = -15,
    STATUS_OBJECT_NOT_LOADED = -16,
    STATUS_NO_SUCH_LAYER = -17,   // the object file has no layer of the number asked for
    STATUS_BAD_TEXTURE = -18,
    STATUS_NOT_LWO2 = -19,
    STATUS_BAD_POLYGONS = -20,
};

// Paths, names and tags are fixed arrays of TEXT_SIZE bytes: at most TEXT_MAX characters and a NUL.
constexpr int TEXT_SIZE = 192;
constexpr int TEXT_MAX = TEXT_SIZE - 1;
