// Content paths as text: how names written by LightWave are turned into the player's paths, how
// two names are compared, and the folder arithmetic of the searches for files named by another
// machine's paths. Paths are TEXT_SIZE arrays; DOS separators (backslash) and slashes both
// separate components. Nothing here touches the file system (storage/file.h and
// storage/host_path.h do).
#pragma once

#include "core/status.h"

// A name as a LightWave file writes it (an object line of a scene, an image of a clip), in place:
// slashes before the extension become backslashes (names starting with "." are left as they
// are), and a backslash in second place gains a second one (Q/a.tga -> Q\\a.tga), which is the
// layout the stored content was made with. The last character goes when the result would not fit.
void path_from_lightwave(char* path);

// The length of the volume that path starts with, its colon included: a DOS drive letter ("C:")
// or an Amiga volume name ("Work:", "DH0:"; 1 to PATH_VOLUME_MAX letters and digits, then the
// colon, before any separator). Content of both machines names files so, and the searches treat
// an Amiga volume as they treat a drive letter. 0 when path starts with none.
constexpr int PATH_VOLUME_MAX = 30; // the Amiga's longest volume name
int path_volume_length(const char* path);

// The extension of the file name of path, from its last dot ("Sky.iff" -> ".iff"); a dot that
// starts the name opens no extension. A pointer into path, to its end ("") when it has none:
// LightWave 5 content often names files without one.
const char* path_extension(const char* path);

// The key two names are compared by (archive members, images): the drive letter or volume and its
// colon dropped, ASCII capitals lowered, backslashes made slashes, "." and ".." components taken
// as the file system takes them (a ".." above a relative name's start stays), into out (TEXT_SIZE
// bytes; may be path itself).
void path_key(const char* path, char* out);

// The file name: the part after the last slash, backslash or colon (a pointer into path).
const char* path_base(const char* path);

// The folder part of path (up to and with its last separator) into out; "" without one. Returns
// the separator the path uses ('/' when it has none).
char path_folder(const char* path, char* out);

// The folder that holds folder (a path ending with a separator, or "" for the current folder:
// "..", then separator), ending with one. A root ("/", "C:\") is its own parent.
void path_parent(const char* folder, char separator, char* out);

// a, b and c one after the other into out. 1; 0 when the result does not fit (out then holds
// what fitted).
int path_join(char* out, const char* a, const char* b, const char* c);

// path as a message shows it to the user: a host path ("/home/...") that the loader keeps with
// backslashes, as it keeps every content path, with slashes again; any other path as it is.
void path_shown(const char* path, char out[TEXT_SIZE]);
