// Host file paths: opening the DOS-style paths that content and the built-in lists use.
//
// Backslashes and slashes are both separators. A drive letter ("C:") stands for the file-system
// root, or for the folder named by the environment variable TAVRIX_DRIVE_<LETTER> when that is set
// (TAVRIX_DRIVE_C=/home/me/demo). An Amiga volume ("Work:", "DH0:", as LightWave 5 content names
// its files) is a drive of that name: TAVRIX_DRIVE_WORK, TAVRIX_DRIVE_DH0, else the root. A
// relative path resolves against the current directory. When no entry of exactly that name exists,
// each component is matched without regard to ASCII case, as the file system that the content was
// made on did; among several such matches the first in byte order wins, so the choice does not
// depend on directory order.
//
// Matching without case lists the folder. Between host_cache_begin and host_cache_end (one load;
// the calls nest) each folder's listing is read once and kept, in a fixed table: a load that
// probes many names for content named by another machine's paths lists each folder once. A later
// load uses a kept listing only after checking that the folder is the same one and unchanged
// (its modification and status-change times), and only when the folder had last changed well
// before it was listed, since file times are too coarse to tell a change made just after a
// listing; otherwise it lists the folder again. So a file that appears between two loads is seen
// by the second. A folder whose listing does not fit is listed afresh each time; outside a load
// nothing kept is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Maps dos_path to a host path in out. Returns 1 when an entry exists there, 0 when none does
// (out then holds the mapping with the unmatched components as given, which is where a new file
// would be created), -1 when the result does not fit out_size or an argument is missing.
int host_path_map(const char* dos_path, char* out, size_t out_size);

// Opens and closes the scope of one load's listings (the calls nest).
void host_cache_begin(void);
void host_cache_end(void);

// Folders listed into the kept table since the program started, and the clock that tells how long
// ago a folder changed (nanoseconds since 1970; null: the real-time clock): for tests of the reuse.
int32_t host_cache_reads(void);
typedef int64_t (*HostClock)(void);
void host_cache_set_clock(HostClock clock);

// fopen of the mapped path. Reading modes need an existing entry; null when there is none.
FILE* host_open(const char* dos_path, const char* mode);

// The program's own file, from /proc/self/exe. 0, or -1 when it cannot be read or does not fit.
int host_self_path(char* out, size_t out_size);
