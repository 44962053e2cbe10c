/*
 * Returns the first existing directory among the environment's choice, the build-time folder and
 * shared/corpus under the source folder or its ancestors, so an override naming no directory is
 * passed over.
 */
#include "content/writer/corpus_locate.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

std::string corpus_locate_dir(void) {
    std::error_code error;
    const char* chosen = getenv("TAVRIX_CORPUS");
    if (chosen != nullptr && fs::is_directory(chosen, error)) return fs::canonical(chosen, error).string();
    if (fs::is_directory(TAVRIX_CORPUS_DIR, error)) return fs::canonical(TAVRIX_CORPUS_DIR, error).string();
    // Stops at the root, whose parent is itself.
    for (fs::path folder = TAVRIX_SOURCE_DIR; folder.has_relative_path(); folder = folder.parent_path()) {
        fs::path candidate = folder / "shared" / "corpus";
        if (fs::is_directory(candidate, error)) return candidate.string();
    }
    return "";
}
