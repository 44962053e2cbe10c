// The viewer on a real X display, driven as a user drives it: the tavrix program of this build
// runs on an Xvfb server, xdotool presses its keys and drags its mouse through the server's test
// extension (events SDL takes as the user's own, unlike sent ones), and the window's size and the
// PNG files S saves are read back.
//
// Skipped where Xvfb or xdotool is not installed (setup.sh installs both).
#include "content/writer/render_content.h"
#include "tests/support/player_fixture.h"
#include "tests/support/rgb_picture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* XVFB = "/usr/bin/Xvfb";
constexpr const char* XDOTOOL = "/usr/bin/xdotool";

// A still scene: a lit cube in front of the camera, nothing moving, so that two frames differ
// only by what the user did between them.
std::string still_scene(void) {
    LwsWriter w;
    scene_start(&w, 640, 480);
    // Own content plays its render range; a still scene needs no more than a second of it.
    lws_line(&w, "FirstFrame 0");
    lws_line(&w, "LastFrame 30");
    scene_object(&w, "cube", placed_at(0, 0, 4, 0.6f, 0.4f, 0));
    scene_light(&w, "Light", 0, 1, 1, 1, 1, placed_at(0, 0, 0, 0.5f, 0.5f, 0));
    scene_camera(&w);
    return lws_finish(&w);
}

// Starts a program with an argument vector in folder with extra environment entries ("NAME=value"
// sets, a bare "NAME" removes); its pid.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& folder, const std::string& log) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    for (const std::string& entry : environment) {
        if (entry.find('=') == std::string::npos)
            unsetenv(entry.c_str());
        else
            putenv(const_cast<char*>(entry.c_str()));
    }
    FILE* out = freopen(log.c_str(), "w", stdout);
    if (out == nullptr || dup2(fileno(stdout), 2) < 0) _exit(127);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Waits up to seconds for the child to exit; its exit code, or -1 when it did not.
int wait_exit(pid_t pid, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 20); i++) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

using Picture = RgbPicture;

std::string read_text(const std::string& path) {
    std::vector<uint8_t> bytes = read_file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Share of the pixels of rows [top, bottom) that differ by more than 8 levels in any channel.
double changed_share(const Picture& a, const Picture& b, int top, int bottom) {
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 1.0;
    long changed = 0;
    long total = 0;
    for (int y = top; y < bottom && y < a.height; y++) {
        for (int x = 0; x < a.width; x++, total++) {
            size_t at = (static_cast<size_t>(y) * a.width + x) * 3;
            for (int c = 0; c < 3; c++) {
                if (std::abs(a.rgb[at + c] - b.rgb[at + c]) > 8) {
                    changed++;
                    break;
                }
            }
        }
    }
    return total > 0 ? static_cast<double>(changed) / static_cast<double>(total) : 0.0;
}

} // namespace

class ViewerDisplayTest : public PlayerTest {
  protected:
    std::string display;
    pid_t server = -1;
    pid_t player = -1;

    void SetUp() override {
        PlayerTest::SetUp();
        if (IsSkipped()) return;
        if (access(XVFB, X_OK) != 0 || access(XDOTOOL, X_OK) != 0) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        // Xvfb picks a free display number itself and writes it to the pipe (-displayfd), so
        // that suites running at once, or a display left over, never meet.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        server = fork();
        if (server == 0) {
            close(fds[0]);
            if (dup2(fds[1], 3) < 0) _exit(127);
            FILE* log = freopen(dir.at("xvfb.log").c_str(), "w", stderr);
            if (log == nullptr) _exit(127);
            execl(XVFB, XVFB, "-displayfd", "3", "-screen", "0", "1600x900x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[16] = {};
        ssize_t got = read(fds[0], number, sizeof number - 1);
        close(fds[0]);
        ASSERT_GT(got, 0) << "Xvfb did not start: " << read_text(dir.at("xvfb.log"));
        display = ":" + std::string(number, strcspn(number, "\n"));
        // The number comes once the server listens; a client is still let in only when it answers.
        bool answers = false;
        for (int i = 0; i < 100 && !answers; i++) {
            answers = xdotool({"getdisplaygeometry"}).exit_code == 0;
            if (!answers) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(answers) << "Xvfb on " << display << " does not answer: " << read_text(dir.at("xvfb.log"));
        dir.write("Objects/cube.lwo", lwo2_cube_file());
        dir.write("still.lws", still_scene());
    }

    void TearDown() override {
        if (player > 0 && wait_exit(player, 0) < 0) {
            kill(player, SIGKILL);
            waitpid(player, nullptr, 0);
        }
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    ChildRun xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {XDOTOOL};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return child_run(all, {"DISPLAY=" + display}, "", dir.path());
    }

    // The player's window, waited for up to 15 s (a sanitized build loads slowly); "" if none.
    std::string find_window(void) {
        for (int i = 0; i < 150; i++) {
            ChildRun found = xdotool({"search", "--onlyvisible", "--pid", std::to_string(player)});
            if (found.exit_code == 0 && !found.out.empty()) return found.out.substr(0, found.out.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }

    // Presses S and waits for the numbered PNG to be written whole.
    Picture screenshot(int number) {
        char name[32];
        snprintf(name, sizeof name, "tavrix-%04d.png", number);
        xdotool({"key", "s"});
        for (int i = 0; i < 100; i++) {
            Picture picture = rgb_picture_load(dir.at(name));
            if (!picture.rgb.empty()) return picture;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << name << " was not written";
        return Picture();
    }
};

TEST_F(ViewerDisplayTest, KeysAndDragsDriveTheWindow) {
    player = spawn({tavrix, "--no-vsync", dir.at("still.lws")},
                   {"DISPLAY=" + display, "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy", environment[0]}, dir.path(), dir.at("player.log"));
    std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_text(dir.at("player.log")) << "\nXvfb on " << display << ": "
                                 << read_text(dir.at("xvfb.log"));
    ChildRun geometry = xdotool({"getwindowgeometry", window});
    EXPECT_NE(geometry.out.find("1280x720"), std::string::npos) << geometry.out;
    xdotool({"windowfocus", "--sync", window});

    Picture first = screenshot(1);
    ASSERT_EQ(first.width, 1280);
    ASSERT_EQ(first.height, 720);

    // C to the free camera, then a drag across the middle orbits it: the cube is seen from
    // elsewhere. Rows under the texts at the top and above the timeline are compared.
    xdotool({"key", "c"});
    Picture before = screenshot(2);
    xdotool({"mousemove", "--window", window, "640", "360"});
    xdotool({"mousedown", "1"});
    for (int x = 660; x <= 900; x += 40) xdotool({"mousemove", "--window", window, std::to_string(x), "380"});
    xdotool({"mouseup", "1"});
    Picture after = screenshot(3);
    EXPECT_GT(changed_share(before, after, 200, 600), 0.01) << "the drag did not move the free camera";

    // T hides the timeline along the bottom: only the bottom rows change.
    xdotool({"key", "t"});
    Picture hidden = screenshot(4);
    EXPECT_GT(changed_share(after, hidden, 660, 720), 0.005) << "T did not change the timeline";
    EXPECT_LT(changed_share(after, hidden, 200, 600), 0.001);

    EXPECT_FALSE(file_exists(dir.at("tavrix-0005.png")));
    xdotool({"key", "Escape"});
    int code = wait_exit(player, 10);
    player = -1;
    EXPECT_EQ(code, 0) << read_text(dir.at("player.log"));
}
