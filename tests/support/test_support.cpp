#include "tests/support/test_support.h"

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
    previous_ = log_launcher_window();
    log_set_launcher_window(&window_);
}

LogCapture::~LogCapture() {
    log_set_launcher_window(previous_);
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

// "12.345000 seconds": digits, a point, digits and the word.
static bool is_time_line(const std::string& line) {
    const std::string word = " seconds";
    if (line.size() <= word.size() || line.compare(line.size() - word.size(), word.size(), word) != 0)
        return false;
    std::string number = line.substr(0, line.size() - word.size());
    size_t point = number.find('.');
    if (point == std::string::npos || point == 0 || point + 1 == number.size()) return false;
    for (size_t i = 0; i < number.size(); i++) {
        if (i != point && (number[i] < '0' || number[i] > '9')) return false;
    }
    return true;
}

std::vector<std::string> log_without_times(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) out.push_back(is_time_line(line) ? "N seconds" : line);
    return out;
}
