// File loading: every file the player reads comes through file_load, whole, in one memory block.
//
// Search order: the path as asked for on the file system, then the open archive, then the path
// under the content root (file_set_root; the program hands it the settings key LWPath at start-up)
// on the file system. A file present on disk always
// wins over an archive member of the same name. With an archive open, the content root is tried
// in the archive, never on disk.
#pragma once

#include "core/status.h"

#include <cstddef>
#include <cstdint>

// The content root tried after the path as asked for; null or "" for none, and one longer than
// TEXT_MAX characters is dropped (a cut root would name another folder). Kept until changed.
void file_set_root(const char* root);
const char* file_root(void);

struct FileBuffer {
    char path[TEXT_SIZE]; // the path asked for, as rewritten by file_load; for file_save, the file
    uint32_t size;        // bytes in data
    uint8_t* data;        // memory block with the bytes (owned by the buffer's owner), or null
};

// Loads a whole file. path is rewritten in place and must be a TEXT_SIZE buffer: a leading
// backslash gains "C:" (\scenes\a.lws -> C:\scenes\a.lws) and a drive letter or Amiga volume
// without a backslash gains one (D:objects\a.lwo -> D:\objects\a.lwo, Work:Sky -> Work:\Sky). A
// rewritten or root-prefixed path longer than TEXT_MAX characters is not found, and path is then
// left as it was. Returns 0; -1 (found on disk but not readable whole: a folder, a device, a file
// that reads shorter than its size; "Error while reading %s !"); -2 (buffer or path missing); -3
// (not found, no archive); -5 (no memory); -6 (not found, an archive is open). Every failure but -2
// leaves the buffer empty with its path set. Release with file_release.
int file_load(FileBuffer* buffer, char* path);

// 0 when file_load would find path by the same search (path rewritten in place the same way),
// -3 or -6 as file_load would answer, -2 when path is null. Reads nothing and logs nothing: for
// callers that try several candidate names before they load one.
int file_find(char* path);

// file_find for a name that may lack its extension, as LightWave 5 content names its files: the
// path as it stands, then, when its file name has no extension, the path with each of extensions
// (a list ended by null: ".lwo", or ".iff", ".ilbm", ...) appended, in that order. 0 with path the
// name found (rewritten as file_find rewrites it); otherwise file_find's answer for the path as it
// stands, and path rewritten as for that answer. -2 when path is null.
int file_find_any(char* path, const char* const* extensions);

// Where file_load would read path from, without reading it: the host path of the file on disk
// (storage/host_path.h), or the name of the archive member, into where (where_size bytes, cut to
// fit). path is rewritten in place as file_find rewrites it. 0; -3 or -6 as file_find answers
// (where ""); -2 when an argument is missing. Logs nothing: for reports of where content is found.
int file_where(char* path, char* where, size_t where_size);

// Where file_load would find path on disk: the host path of the file as asked for, or under the
// content root, into host (host_size bytes). 0; -3 when it is not on disk (an archive member, or
// nowhere); -2 when an argument is missing. Reads nothing and logs nothing.
int file_locate(const char* path, char* host, size_t host_size);

// Where file_load looks for path on disk, whether a file is there or not: the host path as asked
// for into asked, and under the content root into rooted ("" without a root), host_size bytes
// each. For watching a file that is missing now and may come. 0; -3 when the path does not fit;
// -2 when an argument is missing. Reads nothing and logs nothing.
int file_candidates(const char* path, char* asked, char* rooted, size_t host_size);

// Writes size bytes of data to the file named by path (created or truncated). No search, no
// rewriting. 0; -2 (buffer missing); -4 ("Cannot write file": it cannot be created, or not every
// byte could be written or flushed, a full disk for example; then a second line names the file
// and the reason, and the cut file is removed).
int file_save(const FileBuffer* buffer);

// Releases the buffer's block and empties it. 0, also for an empty buffer; -2 when missing.
int file_release(FileBuffer* buffer);
