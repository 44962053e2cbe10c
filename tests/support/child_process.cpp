#include "tests/support/child_process.h"

#include "tests/support/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

extern char** environ;

std::string child_build_path(const std::string& relative) {
    namespace fs = std::filesystem;
    // Test programs live in <build>/tests/.
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / relative).string();
}

static std::string child_variable_name(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// This process's environment with each extra entry added, or put in place of the entry of the
// same name (a later extra entry replaces an earlier one).
static std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> all;
    for (char** entry = environ; *entry != nullptr; entry++) all.emplace_back(*entry);
    for (const std::string& add : extra) {
        if (add.find('=') == std::string::npos) {
            std::erase_if(all,
                          [&add](const std::string& entry) { return child_variable_name(entry) == add; });
            continue;
        }
        bool replaced = false;
        for (std::string& entry : all) {
            if (child_variable_name(entry) != child_variable_name(add)) continue;
            entry = add;
            replaced = true;
        }
        if (!replaced) all.push_back(add);
    }
    return all;
}

static std::vector<char*> child_pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

static std::string child_read(const std::string& path) {
    std::vector<uint8_t> bytes = read_file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Waits for pid, killing it once seconds have passed (0: no limit); 1 when it was killed so.
static int child_wait(pid_t pid, double seconds, int* status) {
    auto start = std::chrono::steady_clock::now();
    while (seconds > 0) {
        if (waitpid(pid, status, WNOHANG) == pid) return 0;
        std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        if (spent.count() > seconds) {
            kill(pid, SIGKILL);
            waitpid(pid, status, 0);
            return 1;
        }
        usleep(10000);
    }
    waitpid(pid, status, 0);
    return 0;
}

ChildRun child_run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::string& folder, const std::string& scratch_dir) {
    return child_run_within(arguments, environment, folder, scratch_dir, 0).run;
}

ChildTimedRun child_run_within(const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment, const std::string& folder,
                               const std::string& scratch_dir, double seconds) {
    std::vector<std::string> argument_texts = arguments;
    std::vector<std::string> environment_texts = child_environment(environment);
    std::vector<char*> argv = child_pointers(argument_texts);
    std::vector<char*> envp = child_pointers(environment_texts);
    std::string out = scratch_dir + "/child-stdout.txt";
    std::string err = scratch_dir + "/child-stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {{-1, "", "cannot start " + arguments[0]}, false};
    int status = 0;
    bool timed_out = child_wait(pid, seconds, &status) != 0;
    return {{WIFEXITED(status) ? WEXITSTATUS(status) : -1, child_read(out), child_read(err)}, timed_out};
}
