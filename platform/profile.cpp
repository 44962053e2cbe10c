#include "platform/profile.h"

#include "core/text.h"

#include <cstdio>
#include <cstring>
#include <ini.h>

struct ProfileQuery {
    const char* section;
    const char* key;
    char* out;
    size_t out_size;
    int found;
};

// Line reader for ini_parse_stream: like fgets, but the part of an over-long line that does not
// fit is dropped instead of being handed out as a line of its own.
static char* profile_read_line(char* line, int size, void* stream) {
    FILE* file = static_cast<FILE*>(stream);
    int used = 0;
    int c = 0;
    while ((c = fgetc(file)) != EOF) {
        if (used < size - 1) line[used++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (used == 0 && c == EOF) return nullptr;
    line[used] = '\0';
    return line;
}

static void profile_unquote(char* value) {
    size_t length = strlen(value);
    if (length >= 2 && (value[0] == '"' || value[0] == '\'') && value[length - 1] == value[0]) {
        memmove(value, value + 1, length - 2);
        value[length - 2] = '\0';
    }
}

static int profile_handler(void* user, const char* section, const char* name, const char* value) {
    ProfileQuery* query = static_cast<ProfileQuery*>(user);
    if (query->found || !text_equal_nocase(section, query->section) || !text_equal_nocase(name, query->key)) {
        return 1;
    }
    text_copy(query->out, query->out_size, value);
    profile_unquote(query->out);
    query->found = 1;
    return 1;
}

void profile_read_string(const char* file, const char* section, const char* key, char* out, size_t out_size) {
    if (out == nullptr || out_size == 0) return;
    out[0] = '\0';
    if (file == nullptr || section == nullptr || key == nullptr) return;
    FILE* stream = fopen(file, "rb");
    if (stream == nullptr) return;
    ProfileQuery query = {section, key, out, out_size, 0};
    ini_parse_stream(profile_read_line, stream, profile_handler, &query);
    fclose(stream);
}
