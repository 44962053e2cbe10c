#include "tests/support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

static void capture_append(void* user, const char* text) {
    static_cast<LogCapture*>(user)->lines.emplace_back(text);
}

static void capture_progress(void* user, const char* text) {
    static_cast<LogCapture*>(user)->progress.emplace_back(text);
}

static void capture_repaint(void* user) { static_cast<LogCapture*>(user)->repaints++; }

LogCapture::LogCapture() : window_{capture_append, capture_progress, capture_repaint, this} {
    previous_ = launcher_window();
    set_launcher_window(&window_);
}

LogCapture::~LogCapture() { set_launcher_window(previous_); }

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

TempDir::TempDir() {
    const char* base = getenv("TAVRIX_TEST_TMP");
    fs::path root = (base != nullptr && base[0] != '\0') ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    std::string pattern = (root / "tavrix-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    path_ = fs::canonical(name.data()).string();
}

TempDir::~TempDir() {
    std::error_code error;
    fs::remove_all(path_, error);
}

std::string TempDir::at(const std::string& relative) const { return path_ + "/" + relative; }

std::string TempDir::write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    fs::path full = at(relative);
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return full.string();
}

std::string TempDir::write(const std::string& relative, const std::string& text) const {
    return write(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> read_file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) { return fs::exists(path); }

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (had_old_) {
        setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ScopedCwd::ScopedCwd(const std::string& path) {
    old_ = fs::current_path().string();
    fs::current_path(path);
}

ScopedCwd::~ScopedCwd() { fs::current_path(old_); }

static size_t log_digits(const std::string& line, size_t at) {
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') at++;
    return at;
}

// "12.345 seconds" and nothing else: digits, a full stop, digits, " seconds". Matched by hand:
// GCC 12's <regex> at -O2 with the sanitizers warns of uninitialised members inside the library,
// which -Werror turns into a failed build.
static bool log_is_time_line(const std::string& line) {
    size_t whole = log_digits(line, 0);
    if (whole == 0 || whole >= line.size() || line[whole] != '.') return false;
    size_t fraction = log_digits(line, whole + 1);
    return fraction > whole + 1 && line.compare(fraction, std::string::npos, " seconds") == 0;
}

std::vector<std::string> log_without_times(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) out.push_back(log_is_time_line(line) ? "N seconds" : line);
    return out;
}
