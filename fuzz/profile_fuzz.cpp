// The profile writer over arbitrary settings files: the input is the old file. Two keys are
// written (one replacing or adding a plain value, one a value that needs quotes in a section of
// its own), and each must read back as written while every key the reader found before still
// reads as it did. The file lives in memory-backed storage where there is some, since every
// write is flushed to disk.
#include "core/block.h"
#include "core/log.h"
#include "platform/profile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ini.h>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

static std::string fuzz_folder;

static void fuzz_remove_folder(void) {
    std::error_code error;
    fs::remove_all(fuzz_folder, error);
}

static int fuzz_setup(void) {
    char shm[] = "/dev/shm/tavrix-profile-fuzz-XXXXXX";
    char tmp[] = "/tmp/tavrix-profile-fuzz-XXXXXX";
    const char* folder = mkdtemp(shm);
    if (folder == nullptr) folder = mkdtemp(tmp);
    if (folder == nullptr) abort();
    fuzz_folder = folder;
    atexit(fuzz_remove_folder);
    log_set_echo(0);
    return 1;
}

// The (section, key) pairs the library's own parser sees: probes only, read with our reader.
static int fuzz_collect(void* user, const char* section, const char* name, const char*) {
    auto* names = static_cast<std::vector<std::pair<std::string, std::string>>*>(user);
    if (names->size() < 32) names->emplace_back(section, name);
    return 1;
}

static std::string fuzz_read(const std::string& file, const char* section, const char* key) {
    char value[PROFILE_LINE_MAX + 1];
    profile_read_string(file.c_str(), section, key, value, sizeof value);
    return value;
}

static bool fuzz_same_name(const std::pair<std::string, std::string>& probe, const char* section, const char* key) {
    return strcasecmp(probe.first.c_str(), section) == 0 && strcasecmp(probe.second.c_str(), key) == 0;
}

static void fuzz_write(const std::string& file, const char* section, const char* key, const char* value) {
    std::vector<std::pair<std::string, std::string>> probes;
    ini_parse(file.c_str(), fuzz_collect, &probes);
    std::vector<std::string> before;
    for (const auto& probe : probes) before.push_back(fuzz_read(file, probe.first.c_str(), probe.second.c_str()));
    if (profile_write_string(file.c_str(), section, key, value) != 0) abort();
    if (fuzz_read(file, section, key) != value) abort();
    for (size_t i = 0; i < probes.size(); i++) {
        if (fuzz_same_name(probes[i], section, key)) continue;
        if (fuzz_read(file, probes[i].first.c_str(), probes[i].second.c_str()) != before[i]) abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int ready = fuzz_setup();
    (void)ready;
    if (size > 1u << 16) return 0;
    std::string file = fuzz_folder + "/Tavrix.ini";
    FILE* stream = fopen(file.c_str(), "wb");
    if (stream == nullptr) abort();
    if (size > 0) fwrite(data, 1, size, stream);
    fclose(stream);
    fuzz_write(file, "GUI", "Resolution", "800x600");
    fuzz_write(file, "Recent", "Scene", " /scenes/moon rise.lws ");
    if (block_held_count() != 0) abort();
    return 0;
}
