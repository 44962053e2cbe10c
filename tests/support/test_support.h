// Helpers shared by the test suites: a log sink that records every message, a temporary folder
// that removes itself, and small file helpers.
#pragma once

#include "core/log.h"

#include <cstdint>
#include <string>
#include <vector>

// Registers itself as the launcher window while it exists and records lines and progress texts.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines;
    std::vector<std::string> progress;
    int repaints = 0;

    // 1 when some line contains text.
    bool contains(const std::string& text) const;
    void clear();

private:
    LauncherWindow window_;
    const LauncherWindow* previous_;
};

// A fresh folder under the build tree's test folder (or /tmp), removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string at(const std::string& relative) const;
    // Writes bytes to relative (creating folders on the way); returns the full path.
    std::string write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    std::string write(const std::string& relative, const std::string& text) const;

private:
    std::string path_;
};

std::vector<uint8_t> read_file_bytes(const std::string& path);

// The lines with every load-time line ("0.012000 seconds") written as "N seconds": load times
// are wall-clock time and differ from run to run.
std::vector<std::string> log_without_times(const std::vector<std::string>& lines);
bool file_exists(const std::string& path);

// Sets an environment variable for the life of the object, restoring the old value after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_old_;
};

// Changes the current directory for the life of the object.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& path);
    ~ScopedCwd();
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::string old_;
};
