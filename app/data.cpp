#include "app/data.h"

#include "core/log.h"
#include "core/status.h"
#include "core/text.h"
#include "storage/host_path.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

static const char* const DATA_SHARE = "../share/tavrix/";

// Scratch space for the folder list: three paths of 4 KiB are too much for the stack of a call.
static struct { char folders[DATA_FOLDER_COUNT][DATA_PATH_SIZE]; } data;

// "/opt/tavrix/bin/tavrix" gives "/opt/tavrix/bin/"; 0, or -1 when the path is unknown.
static int data_program_folder(char* out) {
    if (host_self_path(out, DATA_PATH_SIZE) != 0) return -1;
    char* slash = strrchr(out, '/');
    if (slash == nullptr) return -1;
    slash[1] = '\0';
    return 0;
}

void data_folders(char folders[DATA_FOLDER_COUNT][DATA_PATH_SIZE]) {
    for (int i = 0; i < DATA_FOLDER_COUNT; i++) folders[i][0] = '\0';
    if (data_program_folder(folders[0]) == 0) {
        text_copy(folders[1], DATA_PATH_SIZE, folders[0]);
        if (!text_append(folders[1], DATA_PATH_SIZE, DATA_SHARE)) folders[1][0] = '\0';
    }
    if (getcwd(folders[2], DATA_PATH_SIZE - 1) == nullptr) {
        folders[2][0] = '\0';
        return;
    }
    if (strcmp(folders[2], "/") != 0) text_append(folders[2], DATA_PATH_SIZE, "/");
}

int data_find(const char* name, char* out) {
    if (name == nullptr || out == nullptr) return STATUS_MISSING_ARGUMENT;
    out[0] = '\0';
    data_folders(data.folders);
    for (const char* folder : data.folders) {
        if (folder[0] == '\0') continue;
        text_copy(out, DATA_PATH_SIZE, folder);
        if (!text_append(out, DATA_PATH_SIZE, name) || access(out, R_OK) != 0) continue;
        // "/usr/bin/../share/tavrix/x" reads better as "/usr/share/tavrix/x" in the log.
        char* real = realpath(out, nullptr);
        if (real != nullptr) text_copy(out, DATA_PATH_SIZE, real);
        free(real);
        return 0;
    }
    out[0] = '\0';
    return STATUS_NOT_FOUND;
}

void data_report_missing(const char* name) {
    data_folders(data.folders);
    log_message("%s is in none of these folders:", name);
    for (const char* folder : data.folders) {
        if (folder[0] != '\0') log_message("  %s", folder);
    }
}
