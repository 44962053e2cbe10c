// Data folders: where the program finds the files it brings along (the show's archive, the fonts
// of its texts), whether it runs from its build folder or was installed under any prefix.
//
// A file is looked for beside the program, then in the install's data folder (the program's
// folder's ../share/tavrix, so /usr/bin/tavrix reads /usr/share/tavrix), then in the current
// folder. This module reads no file; it only says where one is.
#pragma once

#include <cstddef>

constexpr int DATA_FOLDER_COUNT = 3;
constexpr size_t DATA_PATH_SIZE = 4096;

// The folders in search order, each ending with '/', into folders (DATA_FOLDER_COUNT paths of
// DATA_PATH_SIZE bytes). A folder that cannot be named (the program's own path is unknown) is "".
void data_folders(char folders[DATA_FOLDER_COUNT][DATA_PATH_SIZE]);

// The first existing file called name in the folders, into out (DATA_PATH_SIZE bytes).
// 0; -3 when it is in none of them (out is then ""); -2 when name or out is null.
int data_find(const char* name, char* out);

// Logs where name was looked for, one folder a line, after a first line saying it was not found.
void data_report_missing(const char* name);
