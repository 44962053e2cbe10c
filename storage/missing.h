// Missing content: the objects and images that one scene load could not find, said together
// once the load has read its scene, instead of a warning for every line that names them. A scene
// made on another machine names dozens of files by that machine's paths (D:\FreeStyle\...), the
// same one on several lines; what the user needs is the list, each name once, and what to do
// about it: name the content's folder (--content DIR, which the player and tavrix-info take), and
// for names on a drive or an Amiga volume the folder that stands for it (TAVRIX_DRIVE_<NAME>,
// storage/host_path.h).
//
// Between missing_begin and missing_end (one scene load; the calls nest) names are kept, at most
// MISSING_CAPACITY of each kind (the rest are counted); outside a load nothing is kept and the
// caller says what it misses itself, as for an object loaded alone.
//
// It looks for nothing (storage/search.h does) and tells a missing file from one that cannot be
// used only by what its caller says.
#pragma once

#include <cstdint>

enum MissingKind : int32_t {
    MISSING_OBJECT = 0,
    MISSING_IMAGE = 1,
    MISSING_KINDS = 2,
};

constexpr int32_t MISSING_CAPACITY = 256; // names of one kind kept in one load

void missing_begin(void);
void missing_end(void);

// Keeps name (as the content names it, "D:\FreeStyle\Ship.lwo") as missing, named by the file by
// (an image's object; null or "" when the scene names it), once however often it comes (the same
// name whatever its case; the first file that named it is said). 1 when a load keeps it, to be
// said by missing_report; 0 outside a load (nothing kept: the caller says it) or for an unknown
// kind or a null name.
int missing_add(int32_t kind, const char* name, const char* by);

// How many names of kind the load has met so far, kept or counted.
int32_t missing_count(int32_t kind);

// Says what the load kept, and forgets it: for each kind with names, one warning naming the file
// that named them (named_by) and how many there are, then each name on a line of its own (with the
// file that named it, where that is not named_by); and
// after them one hint, "--content DIR", with a line for each drive or volume the names start
// with, the variable that names its folder and where it stands now. Nothing when nothing is
// missing.
void missing_report(const char* named_by);
