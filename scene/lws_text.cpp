#include "scene/lws_text.h"

#include "core/log.h"
#include "core/text.h"
#include "storage/path.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* lws_file_name(const LwsReader* reader) {
    return (reader != nullptr && reader->file != nullptr) ? reader->file->path : "";
}

// Line warnings of one kind (one format) are said for the first LWS_WARNINGS_SAID lines of a
// pass and only counted after that: a scene of a million lines of one fault would otherwise say a
// million lines. The first ones tell where to look; lws_warn_totals says how many more there
// were once the pass is over. 1 when the warning of this format is to be said, counting it.
static int lws_warn_counts(LwsReader* reader, const char* format) {
    LwsWarnings* warnings = &reader->warnings;
    int k = 0;
    while (k < warnings->kinds && warnings->formats[k] != format) k++;
    if (k == LWS_WARNING_KINDS) return 1;
    if (k == warnings->kinds) {
        warnings->formats[k] = format;
        warnings->first_line[k] = reader->line_number;
        warnings->kinds++;
    }
    if (warnings->count[k] < INT32_MAX) warnings->count[k]++;
    return warnings->count[k] <= LWS_WARNINGS_SAID;
}

void lws_warn_totals(LwsReader* reader) {
    if (reader == nullptr) return;
    const LwsWarnings* warnings = &reader->warnings;
    for (int k = 0; k < warnings->kinds; k++) {
        if (warnings->count[k] <= LWS_WARNINGS_SAID) continue;
        log_message("Warning : %s: %d more warnings like that of line %d were not listed",
                    lws_file_name(reader), warnings->count[k] - LWS_WARNINGS_SAID, warnings->first_line[k]);
    }
    reader->warnings = LwsWarnings{};
}

void lws_warn(LwsReader* reader, const char* format, ...) {
    if (reader->quiet || !lws_warn_counts(reader, format)) return;
    char text[LOG_MESSAGE_MAX + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log_message("Warning : %s line %d: %s", lws_file_name(reader), reader->line_number, text);
}

void lws_reader_start(LwsReader* reader, const FileBuffer* file) {
    if (reader == nullptr) return;
    reader->file = file;
    if (file != nullptr) {
        cursor_init(&reader->cursor, file->data, file->data != nullptr ? file->size : 0);
    } else {
        cursor_init(&reader->cursor, nullptr, 0);
    }
    reader->line_number = 0;
    reader->line[0] = '\0';
    reader->warnings = LwsWarnings{};
}

int lws_read_line(LwsReader* reader) {
    if (reader == nullptr) return 0;
    reader->line[0] = '\0';
    reader->line_number++;
    uint32_t left = cursor_left(&reader->cursor);
    const uint8_t* here = cursor_here(&reader->cursor);
    if (left == 0 || here == nullptr) return 0;
    const uint8_t* lf = static_cast<const uint8_t*>(memchr(here, '\n', left));
    uint32_t length = lf != nullptr ? static_cast<uint32_t>(lf - here) : left;
    // Files that went through Windows end their lines with CR LF, others with LF alone.
    uint32_t kept = length;
    if (lf != nullptr && kept > 0 && here[kept - 1] == '\r') kept--;
    if (kept > static_cast<uint32_t>(TEXT_MAX)) {
        lws_warn(reader, "line longer than %d characters, cut", TEXT_MAX);
        kept = TEXT_MAX;
    }
    memcpy(reader->line, here, kept);
    reader->line[kept] = '\0';
    cursor_skip(&reader->cursor, lf != nullptr ? length + 1 : length);
    return 1;
}

void lws_split_words(const char* line, char words[LWS_WORD_COUNT][TEXT_SIZE]) {
    for (int w = 0; w < LWS_WORD_COUNT; w++) words[w][0] = '\0';
    if (line == nullptr) return;
    int w = 0;
    int length = 0;
    int in_word = 0;
    for (const char* c = line; *c != '\0'; c++) {
        if (*c == ' ') {
            if (in_word && w < LWS_WORD_COUNT - 1) {
                w++;
                length = 0;
            }
            in_word = 0;
            continue;
        }
        in_word = 1;
        if (length < TEXT_MAX) {
            words[w][length++] = *c;
            words[w][length] = '\0';
        }
    }
}

int lws_word_is(const LwsReader* reader, int index, const char* text) {
    return strcmp(reader->words[index], text) == 0;
}

static int lws_is_digit(char c) {
    return c >= '0' && c <= '9';
}

int32_t lws_parse_int(const char* word) {
    if (word == nullptr) return 0;
    while (*word == ' ') word++;
    int negative = *word == '-';
    if (negative) word++;
    // Saturates instead of overflowing: a count from a damaged file must not be undefined.
    const int64_t limit = static_cast<int64_t>(INT32_MAX) + 1;
    int64_t value = 0;
    for (; lws_is_digit(*word); word++) {
        value = value * 10 + (*word - '0');
        if (value > limit) value = limit;
    }
    if (negative) return static_cast<int32_t>(-value);
    return static_cast<int32_t>(value < limit ? value : INT32_MAX);
}

static int lws_is_exponent(char c) {
    return c == 'e' || c == 'E' || c == 'd' || c == 'D';
}

float lws_parse_float(const char* word) {
    if (word == nullptr) return 0.0f;
    const char* c = word;
    while (*c == ' ') c++;
    int negative = *c == '-';
    if (negative) c++;
    float value = 0.0f;
    for (; lws_is_digit(*c); c++) value = value * 10.0f + static_cast<float>(*c - '0');
    int fraction_digits = 0;
    if (*c == '.') {
        for (c++; lws_is_digit(*c); c++, fraction_digits++)
            value = value * 10.0f + static_cast<float>(*c - '0');
    }
    if (lws_is_exponent(*c)) return static_cast<float>(strtod(word, nullptr));
    for (int i = 0; i < fraction_digits; i++) value *= 0.1f;
    return negative ? -value : value;
}

static const char* lws_skip_spaces(const char* c) {
    while (*c == ' ') c++;
    return c;
}

void lws_object_path(const char* line, int fields, char out[TEXT_SIZE]) {
    // LightWave 5 pads the path into a column ("LoadObject      torri.lwo") and some tools leave
    // spaces after it; the path is what lies between, spaces inside it kept.
    const char* rest = lws_skip_spaces(line != nullptr ? line : "");
    for (int field = 0; field < fields && *rest != '\0'; field++) {
        while (*rest != '\0' && *rest != ' ') rest++;
        rest = lws_skip_spaces(rest);
    }
    size_t length = strlen(rest);
    while (length > 0 && rest[length - 1] == ' ') length--;
    text_copy_n(out, TEXT_SIZE, rest, length);
    path_from_lightwave(out);
}

int32_t lws_text_version(const FileBuffer* file) {
    LwsReader reader = {};
    lws_reader_start(&reader, file);
    reader.quiet = 1;
    lws_read_line(&reader);
    lws_split_words(reader.line, reader.words);
    if (!lws_word_is(&reader, 0, "LWSC")) return 0;
    lws_read_line(&reader);
    lws_split_words(reader.line, reader.words);
    return lws_parse_int(reader.words[0]);
}

// 1 when the line is text a user can read in a message: no control characters.
static int lws_line_is_text(const char* line) {
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(line); *c != 0; c++) {
        if (*c < 0x20 && *c != '\t') return 0;
    }
    return 1;
}

// The first line, quoted in the message when it is text, cut to a few words: a file of another
// kind may hold one long line.
static void lws_check_first_line(const LwsReader* reader) {
    const char* name = lws_file_name(reader);
    if (!lws_line_is_text(reader->line)) {
        log_message("Error : %s is not a LightWave scene: it starts with bytes that are not text, not LWSC",
                    name);
        return;
    }
    char start[32];
    text_copy(start, sizeof start, reader->line);
    log_message("Error : %s is not a LightWave scene: its first line is '%s%s', not LWSC", name, start,
                strlen(reader->line) >= sizeof start ? "..." : "");
}

int lws_text_check(const FileBuffer* file) {
    if (file == nullptr) return STATUS_MISSING_ARGUMENT;
    LwsReader reader = {};
    lws_reader_start(&reader, file);
    reader.quiet = 1;
    if (file->data == nullptr || file->size == 0) {
        log_message("Error : %s is empty: there is no scene in it", lws_file_name(&reader));
        return STATUS_FAILED;
    }
    lws_read_line(&reader);
    lws_split_words(reader.line, reader.words);
    if (!lws_word_is(&reader, 0, "LWSC")) {
        lws_check_first_line(&reader);
        return STATUS_FAILED;
    }
    if (!lws_read_line(&reader)) {
        log_message("Error : %s is cut short: it ends after LWSC, before its format version",
                    lws_file_name(&reader));
        return STATUS_FAILED;
    }
    lws_split_words(reader.line, reader.words);
    if (lws_parse_int(reader.words[0]) < 1) {
        char start[32];
        text_copy(start, sizeof start,
                  lws_line_is_text(reader.line) ? reader.line : "(bytes that are not text)");
        log_message("Error : %s is not a LightWave scene: its second line, '%s', is no format version",
                    lws_file_name(&reader), start);
        return STATUS_FAILED;
    }
    return 0;
}
