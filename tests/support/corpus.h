// Where the real LightWave files of ../shared/corpus/ are, seen from this checkout.
//
// The build names the folder beside the source tree; a checkout one level deeper (a worktree
// under a folder of worktrees) finds it two levels up instead. Nothing here copies or changes it.
#pragma once

#include <string>

// The corpus folder without a trailing slash, or "" when neither place holds it.
std::string corpus_folder();

// corpus_folder() + "/" + relative, or "" when the corpus is missing.
std::string corpus_path(const std::string& relative);
