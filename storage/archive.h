// DAT1 archive: all content of a show in one file, held whole in memory while it is open.
//
// Members are found by normalised name (drive letter dropped, backslashes as slashes, ASCII
// lower case) and handed out as copies (stored members) or unpacked (PAK1 members) in memory
// blocks of their own. At most one archive is open at a time.
#pragma once

#include <cstdint>

// Reads the archive file whole. 0; -1 ("Cannot open archive file (%s)"); -5 (no memory).
int archive_open(const char* path);

// Releases the archive. 0; -1 when none is open.
int archive_close(void);

// 1 when an archive is open, else 0.
int archive_is_open(void);

// Copies or unpacks the member called name into a new memory block owned by the caller.
// 0 (block and length set); -1 (no archive open); -7 (wrong signature: the archive is closed);
// -8 (no such member, or a damaged archive). On failure *block is null.
int archive_extract(void** block, const char* name, uint32_t* length);

// 1 when a member of that (normalised) name exists, else 0. Logs nothing, extracts nothing.
int archive_contains(const char* name);

// Normalises name in place (at most 191 characters are kept).
void archive_normalize_name(char* name);
