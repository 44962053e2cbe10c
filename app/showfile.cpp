#include "app/showfile.h"

#include "core/cursor.h"
#include "core/log.h"
#include "core/text.h"

#include <cstring>

// The line being read and where it stands, for the handlers and their messages.
struct ShowFileLine {
    const char* name;
    const char* base;
    int32_t number;
    char text[TEXT_SIZE];
};

static int showfile_fail(const ShowFileLine* line, const char* problem) {
    log_message("Error : %s line %d: %s", line->name, line->number, problem);
    return STATUS_FAILED;
}

// The next line without its CR LF or LF, in line->text; 1 when there was one, 0 at the end, -1
// when it does not fit.
static int showfile_next_line(Cursor* cursor, ShowFileLine* line) {
    if (cursor->position >= cursor->size) return 0;
    line->number++;
    size_t length = 0;
    int fits = 1;
    while (cursor->position < cursor->size) {
        char c = static_cast<char>(cursor_u8(cursor));
        if (c == '\n') break;
        if (length + 1 < sizeof line->text)
            line->text[length++] = c;
        else
            fits = 0;
    }
    if (length > 0 && line->text[length - 1] == '\r') length--;
    line->text[length] = '\0';
    return fits ? 1 : -1;
}

static const char* showfile_trim(char* text) {
    while (*text == ' ' || *text == '\t') text++;
    size_t length = strlen(text);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t')) text[--length] = '\0';
    return text;
}

// An absolute path, or one with a drive or an Amiga volume ("Work:"), is taken as it is.
static int showfile_is_absolute(const char* path) {
    return path[0] == '/' || path[0] == '\\' || strchr(path, ':') != nullptr;
}

static int showfile_path(const ShowFileLine* line, const char* value, char out[TEXT_SIZE]) {
    if (value[0] == '\0') return showfile_fail(line, "a path is missing");
    out[0] = '\0';
    if (!showfile_is_absolute(value) && !text_copy(out, TEXT_SIZE, line->base))
        return showfile_fail(line, "the path does not fit with its folder");
    if (!text_append(out, TEXT_SIZE, value))
        return showfile_fail(line, "the path does not fit with its folder");
    return 0;
}

// "keyword value": the value after the keyword and its spaces, or null when the line is not one.
static const char* showfile_value(const char* text, const char* keyword) {
    size_t length = strlen(keyword);
    if (strncmp(text, keyword, length) != 0) return nullptr;
    if (text[length] == '\0') return text + length;
    if (text[length] != ' ' && text[length] != '\t') return nullptr;
    const char* value = text + length;
    while (*value == ' ' || *value == '\t') value++;
    return value;
}

static int showfile_scene(ShowFile* show, const ShowFileLine* line, const char* text) {
    if (show->scene_count >= SHOWFILE_SCENES)
        return showfile_fail(line, "more scenes than a show holds (63)");
    return showfile_path(line, text, show->scenes[show->scene_count++]);
}

static int showfile_act(ShowFile* show, const ShowFileLine* line, const char* text) {
    const char* value = nullptr;
    if ((value = showfile_value(text, "title")) != nullptr) {
        if (value[0] == '\0') return showfile_fail(line, "the title is missing");
        text_copy(show->title, sizeof show->title, value);
        return 0;
    }
    if ((value = showfile_value(text, "music")) != nullptr) return showfile_path(line, value, show->music);
    if ((value = showfile_value(text, "overlay")) != nullptr)
        return showfile_path(line, value, show->overlay);
    if (strcmp(text, "loop") == 0) {
        show->loop = 1;
        return 0;
    }
    return showfile_scene(show, line, text);
}

int showfile_read(ShowFile* show, const uint8_t* text, uint32_t size, const char* name, const char* base) {
    if (show == nullptr || (text == nullptr && size > 0) || name == nullptr) return STATUS_MISSING_ARGUMENT;
    memset(show, 0, sizeof *show);
    ShowFileLine line = {name, base != nullptr ? base : "", 0, {}};
    Cursor cursor;
    cursor_init(&cursor, text, size);
    // Editors on Windows may start a UTF-8 file with a byte order mark; it is no part of line 1.
    if (size >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) cursor_skip(&cursor, 3);
    int more = 0;
    while ((more = showfile_next_line(&cursor, &line)) != 0) {
        if (more < 0) return showfile_fail(&line, "the line is longer than 191 characters");
        const char* trimmed = showfile_trim(line.text);
        if (trimmed[0] == '\0' || trimmed[0] == '#' || trimmed[0] == ';') continue;
        if (showfile_act(show, &line, trimmed) != 0) return STATUS_FAILED;
    }
    if (show->scene_count == 0) {
        log_message("Error : %s names no scene", name);
        return STATUS_FAILED;
    }
    return 0;
}
