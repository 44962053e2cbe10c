// Helpers shared by the test suites: a log sink that records every message, and the file helpers
// of content/writer/workdir.h.
#pragma once

#include "content/writer/workdir.h"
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

// The lines with every load-time line ("0.012000 seconds") written as "N seconds": load times
// are wall-clock time and differ from run to run.
std::vector<std::string> log_without_times(const std::vector<std::string>& lines);
