#include "storage/archive.h"

#include "platform/log.h"

// The archive reader arrives with the archive work; until then no archive is ever open and the
// file loader searches the file system only.

int archive_open(const char* path) {
    log_message("Cannot open archive file (%s)", path != nullptr ? path : "");
    return -1;
}

int archive_close(void) { return -1; }

int archive_is_open(void) { return 0; }

int archive_extract(void** block, const char* name, uint32_t* length) {
    (void)name;
    (void)length;
    if (block != nullptr) *block = nullptr;
    return -1;
}

int archive_contains(const char* name) {
    (void)name;
    return 0;
}

void archive_normalize_name(char* name) { (void)name; }
