#include "tests/support/corpus.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string corpus_folder() {
    const fs::path candidates[] = {
        fs::path(TAVRIX_CORPUS_DIR),
        fs::path(TAVRIX_SOURCE_DIR) / ".." / ".." / "shared" / "corpus",
    };
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::is_directory(candidate / "LWS", error)) return fs::canonical(candidate, error).string();
    }
    return "";
}

std::string corpus_path(const std::string& relative) {
    std::string folder = corpus_folder();
    return folder.empty() ? "" : folder + "/" + relative;
}
