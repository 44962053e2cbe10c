#include "app/load_reason.h"

#include "core/log.h"
#include "core/text.h"

#include <cstring>

// Every failing load starts its own message with "Error" ("Error : ...", "Error while opening
// ..."); warnings and notes start otherwise.
static int load_reason_is_error(const char* line) {
    return strncmp(line, "Error", strlen("Error")) == 0;
}

// Copies the lines of one kind (errors: 1 or 0) from first on after the kept ones; returns the
// new number kept.
static int load_reason_take(int32_t first, int errors, char (*lines)[TEXT_SIZE], int room, int kept) {
    for (int32_t n = first; n < log_count() && kept < room; n++) {
        const char* line = log_recent(n);
        if (line == nullptr || line[0] == '\0' || load_reason_is_error(line) != errors) continue;
        text_copy(lines[kept++], TEXT_SIZE, line);
    }
    return kept;
}

int load_reason_lines(int32_t first, char (*lines)[TEXT_SIZE], int room) {
    if (lines == nullptr || room <= 0) return 0;
    for (int i = 0; i < room; i++) lines[i][0] = '\0';
    int kept = load_reason_take(first, 1, lines, room, 0);
    return load_reason_take(first, 0, lines, room, kept);
}
