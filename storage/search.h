// Content search: the file that content names by another machine's path (the object of a scene
// line, the image of an object's clip) looked for where LightWave content keeps such files.
//
// A name that file_find finds as it stands is used as it is; a name without extension is also
// tried with the kind's extensions (file_find_any), here and in every place below. A relative
// name with a folder in it ("Objects\\LWO3\\Ship.lwo", "Images\\Wood.tga") is written against the
// content folder it was made in: it is then tried under the folder of the file that names it and
// each folder above, up to SEARCH_ROOT_LEVELS, the nearest first (not with an archive open), so
// that content copied anywhere finds its own files before those of the content root. Otherwise
// its file name is tried, without regard to case, in this order: the folder of the file that names
// it, that folder's kind folder (Objects, Images), the kind folder beside that folder, the
// content root, the content root's kind folder, each on disk and in the open archive as
// file_find looks; and last anywhere under the content root, through an index of names read
// folder by folder, the least deep first (SEARCH_INDEX_DEPTH folders deep, SEARCH_FOLDER_ENTRIES
// entries of one folder and SEARCH_INDEX_ENTRIES in all at most, so that a huge folder cannot
// stall a load nor crowd out its neighbours; with an archive open, its member names). Of several
// files of that name in the index, the least deep wins, then the first in byte order.
//
// Between search_begin and search_end (one load; the calls nest) folder listings
// (storage/host_path.h), the index and each name's result are kept: a load lists each folder
// once, builds the index once and says once which file it used for a name. Outside a load
// nothing is kept, so a file that appears between two loads is found by the second.
//
// It does not read files (file_load does) and says nothing of a name found nowhere: the loader
// says so when it tries the name.
#pragma once

#include "core/status.h"

#include <cstdint>

// Folders below the content root that the index looks into, the entries it reads of one folder
// and in all.
constexpr int32_t SEARCH_INDEX_DEPTH = 6;
constexpr int32_t SEARCH_FOLDER_ENTRIES = 2000;
constexpr int32_t SEARCH_INDEX_ENTRIES = 20000;
// Folders looked into for a relative name, the naming file's own and those above it: content
// trees keep scenes and objects a few folders below their root ("Content/Objects/Cars/LWO3/"),
// and each folder costs a probe of the name and its extensions.
constexpr int32_t SEARCH_ROOT_LEVELS = 8;

// What a name without extension may stand for (LightWave 5 content names its files so): for
// objects the object file; for images the Amiga's IFF pictures first, then the kinds PC copies of
// such content were converted to. Lists end with null.
constexpr const char* SEARCH_OBJECT_EXTENSIONS[] = {".lwo", nullptr};
constexpr const char* SEARCH_IMAGE_EXTENSIONS[] = {".iff", ".ilbm", ".tga", ".jpg", nullptr};

// The folder LightWave keeps files of a kind in, the word messages name them by, and the
// extensions tried for a name without one.
struct SearchKind {
    const char* folder;
    const char* noun;
    const char* const* extensions;
};

constexpr SearchKind SEARCH_OBJECTS = {"Objects", "object", SEARCH_OBJECT_EXTENSIONS};
constexpr SearchKind SEARCH_IMAGES = {"Images", "image", SEARCH_IMAGE_EXTENSIONS};

// Opens and closes the scope of one load; the last search_end forgets what was kept.
void search_begin(void);
void search_end(void);

// For what a load says once however often it meets it (an image that several layers of one
// object leave out): 1 the first time what is asked for between search_begin and search_end, 0
// after; always 1 outside a load, and once the load's SEARCH_ONCE_CAPACITY keys are used.
constexpr int32_t SEARCH_ONCE_CAPACITY = 256;
int search_once(const char* what);

// Looks for name (a TEXT_SIZE buffer), named by the file at near. 0: found as it stands (name
// unchanged, or given the extension it was found with, or put after the folder above near that
// holds it, without a message, in one separator throughout: a host path's slashes, a DOS path's
// backslashes); 1: found elsewhere, name replaced by the path found, and two warnings say so
// ("%s names the %s %s, which is not there", "%s is used in its place"), once a load for the
// same name from the same folder; -3 (-6 with an archive open): found nowhere, name unchanged,
// no message; -2: an argument missing.
int search_locate(char* name, const char* near, const SearchKind* kind);
