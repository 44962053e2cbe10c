// DAT1 archive: all content of a show in one file, held whole in memory while it is open.
//
// Members are found by normalised name (drive letter dropped, backslashes as slashes, ASCII
// lower case) and handed out as copies (stored members) or unpacked (PAK1 members) in memory
// blocks of their own. At most one archive is open at a time.
//
// The signature is checked lazily, by the first operation that reads the archive. A damaged
// archive (an entry, a name or member data reaching past the image, a member count larger than
// the image can hold, a damaged PAK1 stream, an unknown packing method) is never followed: the
// member asked for is reported missing with a message saying what is damaged, and the archive
// stays open for the others. This module only reads archives; archive_write builds them.
#pragma once

#include "core/status.h"

#include <cstdint>

// Reads the archive file whole; an archive already open is closed first.
// 0; -2 (path missing); -1 ("Cannot open archive file (%s)": the archive stays closed);
// -5 (no memory, no message).
int archive_open(const char* path);

// Opens a copy of size bytes of data as the archive, as archive_open does with a file's bytes
// (for tools that have just built an image, and for fuzzing). 0; -2 (data missing); -5.
int archive_open_memory(const uint8_t* data, uint32_t size);

// Releases the archive. 0; -1 when none is open.
int archive_close(void);

// 1 when an archive is open, else 0.
int archive_is_open(void);

// Copies or unpacks the member called name into a new memory block owned by the caller
// (release with block_free). 0 (block and length set; a PAK1 member that fails its checksum
// comes out as zeros, one without the PAK1 signature as an empty block); -2 (an argument
// missing); -1 (no archive open, no message); -5 ("Not enough memory"); -7 (wrong signature:
// "Wrong archive signature on archive file (%s)" with name, and the archive is closed); -8 (no
// such member: "Missing file (%s) in archive !", or a damaged archive: "Damaged archive file
// (%s): ..." naming what is wrong). On failure *block is null and *length 0.
int archive_extract(void** block, const char* name, uint32_t* length);

// 1 when a member of that (normalised) name exists, else 0. Logs nothing, extracts nothing, and
// leaves a wrong signature for the next extraction to report.
int archive_contains(const char* name);

// Normalises name in place (at most 191 characters are kept).
void archive_normalize_name(char* name);

// What the entry of one member says, for listing and checking tools.
struct ArchiveMemberInfo {
    char name[TEXT_SIZE]; // as stored, not normalised
    int32_t method;       // 0 stored, 1 PAK1; anything else cannot be extracted
    uint32_t stored;      // the entry's length field: for method 0 the member's size
    uint32_t unpacked;    // method 0: the size; method 1: the stream's unpacked length
    uint32_t checksum;    // method 1: the stream's checksum field; 0 otherwise
    int32_t signed_pak;   // method 1: 1 when the data begin with "PAK1"
};

// The member count of the open archive's header; -1 when no archive is open or the header is
// cut short. Checks no signature.
int32_t archive_member_count(void);

// Describes the index-th entry in file order. 0; -2 (info missing); -1 (no archive open);
// -7 (wrong signature, reported with the archive's path; the archive is closed); -8 (index
// outside 0..count-1, silently; or a damaged entry chain, with its message). On failure *info
// is cleared.
int archive_member(int32_t index, ArchiveMemberInfo* info);
