#include "tests/support/test_support.h"

#include <regex>

static void capture_append(void* user, const char* text) {
    static_cast<LogCapture*>(user)->lines.emplace_back(text);
}

static void capture_progress(void* user, const char* text) {
    static_cast<LogCapture*>(user)->progress.emplace_back(text);
}

static void capture_repaint(void* user) {
    static_cast<LogCapture*>(user)->repaints++;
}

LogCapture::LogCapture() : window_{capture_append, capture_progress, capture_repaint, this} {
    previous_ = launcher_window();
    set_launcher_window(&window_);
}

LogCapture::~LogCapture() {
    set_launcher_window(previous_);
}

bool LogCapture::contains(const std::string& text) const {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void LogCapture::clear() {
    lines.clear();
    progress.clear();
    repaints = 0;
}

std::vector<std::string> log_without_times(const std::vector<std::string>& lines) {
    static const std::regex time_line("[0-9]+\\.[0-9]+ seconds");
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(std::regex_match(line, time_line) ? "N seconds" : line);
    return out;
}
