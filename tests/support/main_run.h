// The whole program in the test's own process, for the suites that build app/main.cpp in with its
// entry point named tavrix_main (tests/CMakeLists.txt): a command line as a user types it.
#pragma once

#include <string>
#include <vector>

int tavrix_main(int argc, char** argv);

// Runs tavrix_main with "tavrix" and then arguments; its exit code.
inline int main_run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "tavrix");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return tavrix_main(static_cast<int>(arguments.size()), argv.data());
}
