// Runs a program of the build as a user would: a child process started with an argument vector
// (no shell), in a chosen folder, with extra environment variables, its standard output and error
// collected.
#pragma once

#include <string>
#include <vector>

struct ChildRun {
    int exit_code; // -1 when it did not exit normally (a signal) or could not be started
    std::string out;
    std::string err;
};

// A program built beside the test programs: relative to the build tree's top folder
// ("tavrix", "tavrix-pack").
std::string child_build_path(const std::string& relative);

// Runs arguments[0] with arguments, in folder (empty: the current one), with environment
// entries "NAME=value" added to (or replacing) this process's environment, later entries
// replacing earlier ones of the same name; an entry "NAME" without "=" takes NAME out of it (a
// machine without a display: "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"). The outputs pass
// through files in scratch_dir.
ChildRun child_run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::string& folder, const std::string& scratch_dir);

// child_run for a program that must end by itself within seconds: one still running then is
// killed, and its run has exit_code -1 and timed_out true.
struct ChildTimedRun {
    ChildRun run;
    bool timed_out;
};
ChildTimedRun child_run_within(const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment, const std::string& folder,
                               const std::string& scratch_dir, double seconds);
