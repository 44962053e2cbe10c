#include "platform/profile.h"

#include "core/block.h"
#include "core/cursor.h"
#include "core/log.h"
#include "core/text.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ini.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(PROFILE_LINE_MAX == INI_MAX_LINE - 1, "the reader's line limit");
// The reader keeps section names in 50 bytes, so a longer name can never be found again.
constexpr int PROFILE_SECTION_MAX = 49;
// Settings files are a few hundred bytes; anything this large is not one.
constexpr uint32_t PROFILE_FILE_MAX = 16u * 1024u * 1024u;
// One written line and a new section's header with their line ends: "[GUI]\r\nkey=value\r\n".
constexpr int PROFILE_INSERT_SIZE = 2 * PROFILE_LINE_MAX + 16;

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

// One line of a file: content bytes start .. start + length, then its line end (none, LF or
// CR LF), and the next line at next.
struct ProfileLine {
    uint32_t start;
    uint32_t length;
    uint32_t next;
};

enum ProfileKind : int32_t {
    PROFILE_BLANK = 0,
    PROFILE_COMMENT = 1,
    PROFILE_SECTION = 2,
    PROFILE_KEY = 3,
    PROFILE_CONTENT = 4, // a value's continuation line, or a line the reader refuses
};

// What the reader makes of one line: its kind and, for a section or a key, the name.
struct ProfileSeen {
    int32_t kind;
    int32_t indented; // blanks before the line's first character
    char name[PROFILE_LINE_MAX + 1];
};

// Where the edit goes and what the file looks like, found in one pass over the old file.
struct ProfilePlan {
    int found_section;       // the first section of that name was seen
    int in_section;          // the line being read belongs to a section of that name
    int in_first_section;    // ... to the first one
    int after_key;           // a key line was read since the last section line (continuations)
    int found_key;
    ProfileLine replace;     // the key line to replace, when found_key
    ProfileLine last_content; // last line of the first matching section that is not blank or a comment
    int ended_indented;       // the line that ends that section is an indented section line
    int crlf;                 // the file's first line ends with CR LF
    int first_line_seen;
    ProfileLine last;         // the file's last line
    int last_blank;
};

static int profile_space(char c) {
    return isspace(static_cast<unsigned char>(c)) != 0;
}

// The reader's scan for one of chars: it also stops at an inline comment, a ";" after a blank.
static const char* profile_find(const char* s, const char* chars) {
    int was_space = 0;
    while (*s != '\0' && (chars == nullptr || strchr(chars, *s) == nullptr) && !(was_space && *s == ';')) {
        was_space = profile_space(*s);
        s++;
    }
    return s;
}

// The name from .. to, cut to most characters.
static void profile_name(ProfileSeen* seen, const char* from, const char* to, size_t most) {
    size_t length = static_cast<size_t>(to - from);
    text_copy_n(seen->name, sizeof seen->name, from, length < most ? length : most);
}

// Classifies text (the part of a line the reader sees) as the reader does; after_key says whether
// an indented line continues the previous key's value.
static void profile_classify(const char* text, int after_key, ProfileSeen* seen) {
    seen->name[0] = '\0';
    const char* start = text;
    while (profile_space(*start)) start++;
    seen->indented = start > text;
    if (*start == '\0') {
        seen->kind = PROFILE_BLANK;
    } else if (*start == ';' || *start == '#') {
        seen->kind = PROFILE_COMMENT;
    } else if (after_key && start > text) {
        seen->kind = PROFILE_CONTENT;
    } else if (*start == '[') {
        const char* end = profile_find(start + 1, "]");
        seen->kind = *end == ']' ? PROFILE_SECTION : PROFILE_CONTENT;
        // Section names are not trimmed inside the brackets, only cut.
        if (*end == ']') profile_name(seen, start + 1, end, PROFILE_SECTION_MAX);
    } else {
        const char* end = profile_find(start, "=:");
        seen->kind = (*end == '=' || *end == ':') ? PROFILE_KEY : PROFILE_CONTENT;
        const char* name_end = end;
        while (name_end > start && profile_space(name_end[-1])) name_end--;
        if (seen->kind == PROFILE_KEY) profile_name(seen, start, name_end, PROFILE_LINE_MAX);
    }
}

// The next line of the file, or 0 at its end.
static int profile_next_line(Cursor* cursor, ProfileLine* line) {
    if (cursor_left(cursor) == 0) return 0;
    line->start = cursor->position;
    uint32_t content_end = line->start;
    uint8_t previous = 0;
    while (cursor_left(cursor) > 0) {
        uint8_t c = cursor_u8(cursor);
        if (c == '\n') {
            content_end = cursor->position - (previous == '\r' ? 2u : 1u);
            break;
        }
        previous = c;
        content_end = cursor->position;
    }
    line->length = content_end - line->start;
    line->next = cursor->position;
    return 1;
}

static void profile_line_text(const uint8_t* data, const ProfileLine* line, char* text) {
    uint32_t length = line->length < PROFILE_LINE_MAX ? line->length : PROFILE_LINE_MAX;
    const uint8_t* from = data + line->start;
    // A byte-order mark before the first line is not part of it for the reader.
    if (line->start == 0 && length >= 3 && from[0] == 0xEF && from[1] == 0xBB && from[2] == 0xBF) {
        from += 3;
        length -= 3;
    }
    memcpy(text, from, length);
    text[length] = '\0';
}

static void profile_plan_line(ProfilePlan* plan, const ProfileLine* line, const ProfileSeen* seen,
                              const char* section, const char* key) {
    if (seen->kind == PROFILE_SECTION) {
        if (plan->in_first_section) plan->ended_indented = seen->indented;
        plan->in_section = text_equal_nocase(seen->name, section);
        plan->in_first_section = plan->in_section && !plan->found_section;
        if (plan->in_first_section) plan->last_content = *line;
        if (plan->in_section) plan->found_section = 1;
        plan->after_key = 0;
        return;
    }
    if (seen->kind == PROFILE_KEY) {
        // The reader continues only a key with a name.
        plan->after_key = seen->name[0] != '\0';
        if (plan->in_section && !plan->found_key && text_equal_nocase(seen->name, key)) {
            plan->replace = *line;
            plan->found_key = 1;
        }
    }
    if (plan->in_first_section && seen->kind != PROFILE_BLANK && seen->kind != PROFILE_COMMENT)
        plan->last_content = *line;
}

static void profile_plan_file(const uint8_t* data, uint32_t size, const char* section, const char* key,
                              ProfilePlan* plan) {
    memset(plan, 0, sizeof *plan);
    Cursor cursor;
    cursor_init(&cursor, data, size);
    ProfileLine line;
    ProfileSeen seen;
    char text[PROFILE_LINE_MAX + 1];
    while (profile_next_line(&cursor, &line)) {
        profile_line_text(data, &line, text);
        profile_classify(text, plan->after_key, &seen);
        if (!plan->first_line_seen) plan->crlf = line.next - line.start >= line.length + 2;
        plan->first_line_seen = 1;
        profile_plan_line(plan, &line, &seen, section, key);
        plan->last = line;
        plan->last_blank = seen.kind == PROFILE_BLANK;
    }
}

static int profile_has_line_break(const char* text) {
    return strpbrk(text, "\r\n") != nullptr;
}

// A ";" after a blank starts the reader's inline comment, wherever it stands.
static int profile_has_inline_comment(const char* text) {
    for (const char* c = text; *c != '\0'; c++) {
        if (*c == ';' && c > text && profile_space(c[-1])) return 1;
    }
    return 0;
}

// Why the reader could not find section and key again as written, or null when it can.
static const char* profile_unstorable_name(const char* section, const char* key) {
    size_t key_length = strlen(key);
    if (profile_has_line_break(section) || profile_has_line_break(key)) return "a line break";
    if (section[0] == '\0' || strchr(section, ']') != nullptr || strlen(section) > PROFILE_SECTION_MAX ||
        profile_has_inline_comment(section))
        return "a section name that the reader cannot find";
    if (key_length == 0 || profile_space(key[0]) || profile_space(key[key_length - 1]) ||
        strpbrk(key, "=:") != nullptr || strchr(";#[", key[0]) != nullptr)
        return "a key name that the reader cannot find";
    return nullptr;
}

// Blanks at either end would be trimmed and a pair of enclosing quotes removed by the reader, so
// such values are written in double quotes, of which the reader removes exactly one pair.
static int profile_needs_quotes(const char* value) {
    size_t length = strlen(value);
    if (length == 0) return 0;
    if (profile_space(value[0]) || profile_space(value[length - 1])) return 1;
    return length >= 2 && (value[0] == '"' || value[0] == '\'') && value[length - 1] == value[0];
}

// "key=value" as written, or null (and why) when the reader would not give the value back.
static const char* profile_key_line(const char* key, const char* value, char* line, size_t line_size,
                                    const char** why) {
    *why = profile_has_line_break(value) ? "a line break" : nullptr;
    if (*why != nullptr) return nullptr;
    const char* quote = profile_needs_quotes(value) ? "\"" : "";
    int length = snprintf(line, line_size, "%s=%s%s%s", key, quote, value, quote);
    if (length < 0 || length > PROFILE_LINE_MAX) *why = "a line longer than the reader takes";
    else if (profile_has_inline_comment(line)) *why = "a \";\" after a blank, which starts a comment";
    return *why == nullptr ? line : nullptr;
}

// The old file: its bytes in a block (null when missing or empty) and its permissions.
struct ProfileOld {
    uint8_t* data; // release with block_free
    uint32_t size;
    int exists;
    mode_t mode;
};

static int profile_read_stream(FILE* stream, const char* file, ProfileOld* old) {
    struct stat status;
    if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) {
        log_message("Cannot write %s (not a file)", file);
        return -1;
    }
    if (status.st_size > static_cast<off_t>(PROFILE_FILE_MAX)) {
        log_message("Cannot write %s (%lld bytes, too large for a settings file)", file,
                    static_cast<long long>(status.st_size));
        return -1;
    }
    old->exists = 1;
    old->mode = status.st_mode & 07777;
    old->size = static_cast<uint32_t>(status.st_size);
    if (old->size == 0) return 0;
    old->data = static_cast<uint8_t*>(block_alloc(old->size));
    if (old->data == nullptr) {
        log_message("Cannot write %s (no memory for its %u bytes)", file, old->size);
        return -1;
    }
    if (fread(old->data, 1, old->size, stream) != old->size) {
        log_message("Cannot read %s (%s)", file, ferror(stream) ? strerror(errno) : "it became shorter");
        return -1;
    }
    return 0;
}

// The whole old file; a missing one reads as empty. 0; -1 (logged) when it cannot be read, so
// that a file we cannot read is never replaced by one without its other keys.
static int profile_read_old(const char* file, ProfileOld* old) {
    memset(old, 0, sizeof *old);
    FILE* stream = fopen(file, "rb");
    if (stream == nullptr) {
        if (errno == ENOENT) return 0;
        log_message("Cannot read %s (%s)", file, strerror(errno));
        return -1;
    }
    int result = profile_read_stream(stream, file, old);
    fclose(stream);
    return result;
}

// The new file is the old one with bytes cut_from .. cut_to replaced by insert.
struct ProfileEdit {
    uint32_t cut_from;
    uint32_t cut_to;
    char insert[PROFILE_INSERT_SIZE];
};

static int profile_has_line_end(const ProfileLine* line) {
    return line->next > line->start + line->length;
}

static void profile_edit(const ProfilePlan* plan, const ProfileOld* old, const char* section,
                         const char* key_line, ProfileEdit* edit) {
    const char* newline = plan->crlf ? "\r\n" : "\n";
    char* insert = edit->insert;
    size_t size = sizeof edit->insert;
    insert[0] = '\0';
    if (plan->found_key) {
        // The line's own end stays, so a last line without one keeps having none.
        edit->cut_from = plan->replace.start;
        edit->cut_to = plan->replace.start + plan->replace.length;
        text_append(insert, size, key_line);
        return;
    }
    // The reader takes an indented line after a key for the key's continuation, so a key added
    // before an indented section line would swallow that section: the key then goes into a
    // section of the same name at the end, which the reader searches as well.
    if (plan->found_section && !plan->ended_indented) {
        edit->cut_from = plan->last_content.next;
        if (!profile_has_line_end(&plan->last_content)) text_append(insert, size, newline);
    } else {
        edit->cut_from = old->size;
        if (old->size > 0 && !profile_has_line_end(&plan->last)) text_append(insert, size, newline);
        // A blank line between the old last section and the new one, as such files are laid out.
        if (old->size > 0 && !plan->last_blank) text_append(insert, size, newline);
        text_append(insert, size, "[");
        text_append(insert, size, section);
        text_append(insert, size, "]");
        text_append(insert, size, newline);
    }
    edit->cut_to = edit->cut_from;
    text_append(insert, size, key_line);
    text_append(insert, size, newline);
}

static int profile_put(FILE* stream, const void* bytes, size_t count) {
    return count == 0 || fwrite(bytes, 1, count, stream) == count;
}

// Writes the new file to part with the old file's permissions. 0, or the errno of the failure.
static int profile_write_part(FILE* stream, const ProfileOld* old, const ProfileEdit* edit) {
    if (old->exists && fchmod(fileno(stream), old->mode) != 0) return errno;
    int written = profile_put(stream, old->data, edit->cut_from) &&
                  profile_put(stream, edit->insert, strlen(edit->insert)) &&
                  profile_put(stream, old->data + edit->cut_to, old->size - edit->cut_to);
    // On disk before the rename, so that a crash leaves the old file or the whole new one.
    if (!written || fflush(stream) != 0 || fsync(fileno(stream)) != 0) return errno != 0 ? errno : EIO;
    return 0;
}

static int profile_replace(const char* file, const char* part, const ProfileOld* old, const ProfileEdit* edit) {
    FILE* stream = fopen(part, "wb");
    if (stream == nullptr) {
        // The temporary file lies beside the file: its name alone, so that the reason still fits
        // the log's line when the folder's path is long.
        const char* slash = strrchr(part, '/');
        log_message("Cannot write %s (%s: %s)", file, slash != nullptr ? slash + 1 : part, strerror(errno));
        return -1;
    }
    errno = 0;
    int error = profile_write_part(stream, old, edit);
    if (fclose(stream) != 0 && error == 0) error = errno;
    if (error == 0 && rename(part, file) != 0) error = errno;
    if (error == 0) return 0;
    remove(part);
    log_message("Cannot write %s (%s)", file, strerror(error));
    return -1;
}

int profile_write_string(const char* file, const char* section, const char* key, const char* value) {
    if (file == nullptr || section == nullptr || key == nullptr || value == nullptr) return -2;
    char key_line[PROFILE_INSERT_SIZE];
    const char* why = profile_unstorable_name(section, key);
    if (why == nullptr) profile_key_line(key, value, key_line, sizeof key_line, &why);
    if (why != nullptr) {
        // Names are cut at a line break, so that the message stays one line.
        log_message("Cannot write %.*s of [%.*s] in %s (%s)", static_cast<int>(strcspn(key, "\r\n")), key,
                    static_cast<int>(strcspn(section, "\r\n")), section, file, why);
        return -1;
    }
    char part[4096]; // "/home/me/.config/tavrix/Tavrix.ini.part"
    if (!text_copy(part, sizeof part, file) || !text_append(part, sizeof part, ".part")) {
        log_message("Cannot write %s (path too long)", file);
        return -1;
    }
    ProfileOld old;
    int result = profile_read_old(file, &old);
    if (result == 0) {
        ProfilePlan plan;
        profile_plan_file(old.data, old.size, section, key, &plan);
        ProfileEdit edit;
        profile_edit(&plan, &old, section, key_line, &edit);
        result = profile_replace(file, part, &old, &edit);
    }
    block_free(old.data);
    return result;
}
