// Finds the folder of real LightWave files (corpus/ beside the repository's checkout). The
// build names it as ../shared/corpus from the source folder; a checkout kept deeper (a git
// worktree in a folder of its own) finds it by walking up from the source folder instead, and
// the environment variable TAVRIX_CORPUS names it anywhere else. Tests skip what needs it when
// it is nowhere to be found.
#pragma once

#include <string>

// The corpus folder, or "" when none is found.
std::string corpus_locate_dir(void);
