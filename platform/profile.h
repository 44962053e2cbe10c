// Private-profile (INI) reading on libinih, with the rules of the profile files that the settings
// come from: section and key names are compared without regard to case, the first matching key of
// the first matching section wins, values are trimmed and lose one pair of enclosing quotes, and a
// missing file, section or key reads as "". Lines longer than the reader's line limit are cut,
// never split into a second line.
#pragma once

#include <cstddef>

// Reads key of section from the file at host path file into out (cut to out_size - 1 characters).
void profile_read_string(const char* file, const char* section, const char* key, char* out, size_t out_size);
