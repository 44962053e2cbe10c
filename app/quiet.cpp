#include "app/quiet.h"

#include "core/log.h"

#include <cctype>
#include <cstring>

// The run driver's step lines, word for word (app/run.cpp), and the blank lines between them.
static const char* const QUIET_STEPS[] = {
    "",
    "Initializing window..",
    "Managing textures..",
    "Drawing..",
    "Removing from memory..",
    "textures..",
    "misc..",
    "Done.",
};

// The numbered lines of the loading and the release: "Loading scene 1 of 2 (a.lws)" and
// "scene 1 of 2 (a.lws)".
static const char* const QUIET_NUMBERED[] = {"Loading scene ", "scene "};

// 1 when text goes on from at as "N of M (".
static int quiet_is_count(const char* at) {
    const char* c = at;
    if (!isdigit(static_cast<unsigned char>(*c))) return 0;
    while (isdigit(static_cast<unsigned char>(*c))) c++;
    if (strncmp(c, " of ", 4) != 0) return 0;
    c += 4;
    if (!isdigit(static_cast<unsigned char>(*c))) return 0;
    while (isdigit(static_cast<unsigned char>(*c))) c++;
    return strncmp(c, " (", 2) == 0;
}

int quiet_shows(const char* text, int timing) {
    if (timing || text == nullptr) return 0;
    for (const char* step : QUIET_STEPS) {
        if (strcmp(text, step) == 0) return 0;
    }
    for (const char* start : QUIET_NUMBERED) {
        size_t length = strlen(start);
        if (strncmp(text, start, length) == 0 && quiet_is_count(text + length)) return 0;
    }
    return 1;
}

void quiet_set(int on) {
    log_set_echo_filter(on ? quiet_shows : nullptr);
}
