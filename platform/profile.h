// Private-profile (INI) files on libinih, with the rules of the profile files that the settings
// come from: section and key names are compared without regard to case, the first matching key of
// the first matching section wins, values are trimmed and lose one pair of enclosing quotes, and a
// missing file, section or key reads as "". Lines longer than the reader's line limit are cut,
// never split into a second line.
//
// Writing changes one key at a time and keeps every other byte of the file: comments, blank
// lines, other sections and keys, their order and their line ends. It does not merge duplicate
// sections or keys, does not sort and does not remove keys; files are read and written whole, so
// it is meant for small settings files, not for data.
#pragma once

#include <cstddef>

// Longest line that profile_read_string takes whole (the reader's line limit less one).
constexpr int PROFILE_LINE_MAX = 199;

// Reads key of section from the file at host path file into out (cut to out_size - 1 characters).
void profile_read_string(const char* file, const char* section, const char* key, char* out, size_t out_size);

// Sets key = value in section of file (created when missing), keeping every other line of the
// file as it is (comments, other sections, other keys, their order); the first key of that name
// in the section (names without regard to case, as profile_read_string reads them) is replaced,
// or the key is added at the end of the section, or the section at the end of the file. The
// file is written to "<file>.part" and renamed over the old one, so a failed write leaves the
// old file. 0; -1 when the file cannot be written (logged with the file and the reason);
// -2 when an argument is null.
//
// Also -1 (logged, file untouched) for what the reader could not give back as it was written: a
// line break in any argument, an empty key or one that the reader would take for a comment or a
// section, a "]" in the section name, a ";" after a blank (the reader's inline comments), or a
// "key=value" line longer than PROFILE_LINE_MAX. A value with blanks at either end, or one
// enclosed in a pair of quotes, is written in double quotes, which the reader removes again.
// The replaced line is written as "key=value" with the key as given here. New lines end as the
// file's first line does (CR LF or LF; LF in a new file); the old file's permissions are kept.
int profile_write_string(const char* file, const char* section, const char* key, const char* value);
