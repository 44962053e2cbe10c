// Finds the folder of real LightWave files (corpus/ beside the repository's checkout). The
// build names it as ../shared/corpus from the source folder; a checkout kept deeper (a git
// worktree in a folder of its own) finds it by walking up from the source folder instead.
#pragma once

#include <string>

// The corpus folder, or "" when none is found.
std::string corpus_locate_dir(void);
