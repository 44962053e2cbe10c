// The viewer's windows as the whole program makes them (app/main.cpp built into this process
// with its entry point named tavrix_main): the frame keeps the scene's shape between black bars
// in captures, windows and full screen; the window options and their refusals; vsync; numbered
// screenshots; drag and drop. Scenes are written in the test: a camera and a null object on a
// backdrop of a colour of their own, so the pixels say which scene was drawn and where its frame is.
#include "app/drop.h"
#include "app/launcher.h"
#include "app/notice.h"
#include "app/playlist.h"
#include "app/run.h"
#include "app/screenshot.h"
#include "app/settings.h"
#include "app/timeline.h"
#include "content/writer/lws_writer.h"
#include "core/block.h"
#include "core/text.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/render.h"
#include "storage/archive.h"
#include "storage/archive_write.h"
#include "tests/support/launcher_script.h"
#include "tests/support/test_support.h"
#include "tests/support/show_run.h"
#include "tests/support/main_run.h"
#include "tests/support/rgb_picture.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The program as a script runs it: own content, which loops until the user ends it, plays once.
int run_main(std::vector<std::string> arguments) {
    bool own = false;
    bool capture = false;
    for (const std::string& argument : arguments) {
        if (argument.rfind("--capture", 0) == 0) capture = true;
        if (argument[0] != '-' && argument.find('/') != std::string::npos) own = true;
    }
    if (own && !capture) arguments.insert(arguments.begin(), "--once");
    return main_run(std::move(arguments));
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
const Rgb BLACK = {0, 0, 0};
const Rgb GREEN = {51, 204, 102}; // 0.2 0.8 0.4
const Rgb BLUE = {51, 102, 204};  // 0.2 0.4 0.8
const Rgb RED = {204, 51, 51};    // 0.8 0.2 0.2

// 0.3 s on the backdrop; frame_size "" for none, else "W H"; more lines as given.
std::string scene_text(Rgb backdrop, const std::string& frame_size, const std::string& more = "");

// An archive at path holding the text as its member name.
void write_archive(const std::string& path, const char* member, const std::string& text) {
    ArchiveSource source = {};
    text_copy(source.name, sizeof source.name, member);
    source.data = reinterpret_cast<const uint8_t*>(text.data());
    source.size = static_cast<uint32_t>(text.size());
    ASSERT_EQ(archive_write_file(path.c_str(), &source, 1), 0);
}

std::string scene_text(Rgb backdrop, const std::string& frame_size, const std::string& more) {
    LwsWriter writer;
    lws_begin(&writer);
    lws_timing(&writer, 0, 9, 1, 30);
    // Own content plays the render range.
    lws_line(&writer, "FirstFrame 0");
    lws_line(&writer, "LastFrame 9");
    lws_line(&writer, "BackdropColor " + std::to_string(backdrop.r / 255.0) + " " +
                          std::to_string(backdrop.g / 255.0) + " " + std::to_string(backdrop.b / 255.0));
    if (!frame_size.empty()) lws_line(&writer, "FrameSize " + frame_size);
    if (!more.empty()) lws_line(&writer, more);
    lws_null_object(&writer, "Null");
    lws_camera(&writer, "Camera");
    return lws_finish(&writer);
}

// A picture top row first.
struct Picture : RgbPicture {
    Rgb at(int x, int y) const {
        const uint8_t* p = RgbPicture::at(x, y);
        return {p[0], p[1], p[2]};
    }
    // The columns of row y (or the rows of column x) that are colour.
    int run(int y, Rgb colour) const {
        int count = 0;
        for (int x = 0; x < width; x++) count += at(x, y) == colour;
        return count;
    }
    int column_run(int x, Rgb colour) const {
        int count = 0;
        for (int y = 0; y < height; y++) count += at(x, y) == colour;
        return count;
    }
};

Picture load_png(const std::string& path) {
    return Picture{rgb_picture_load(path)};
}

// The window's finished frame, read back as the capture does (top row first).
Picture read_window() {
    Picture picture;
    window_drawable_size(&picture.width, &picture.height);
    std::vector<uint8_t> up(static_cast<size_t>(picture.width) * picture.height * 3);
    render_read_pixels(picture.width, picture.height, RENDER_PIXELS_RGB, up.data());
    picture.rgb.resize(up.size());
    size_t row = static_cast<size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; y++)
        std::copy_n(up.data() + (picture.height - 1 - y) * row, row, picture.rgb.data() + y * row);
    return picture;
}

// What the show's frames saw, and what the test does at a frame.
struct {
    int frames;
    std::vector<Picture> pictures;
    int fullscreen;
    int interval;
    std::string title;
    std::function<void(int frame)> at_frame;
} seen;

void look_from_show() {
    seen.frames++;
    // The timeline over the bottom rows would hide the bars these tests measure: it goes after
    // the first frame.
    if (seen.frames == 1 && timeline_shown()) timeline_toggle();
    seen.pictures.push_back(read_window());
    seen.fullscreen = window_display_settings()->fullscreen;
    seen.interval = window_swap_interval();
    seen.title = SDL_GetWindowTitle(SDL_GL_GetCurrentWindow());
    if (seen.at_frame) seen.at_frame(seen.frames);
}

} // namespace

class ViewerTest : public ::testing::Test {
  protected:
    TempDir dir;
    ScopedCwd cwd{dir.path()};
    ScopedEnv drive{"TAVRIX_DRIVE_C", dir.at("c").c_str()};
    ScopedEnv frame_ms{"TAVRIX_FRAME_MS", "100"};

    void SetUp() override {
        seen = {};
        dir.write("c/.keep", "");
        settings_set_file(dir.at("Tavrix.ini").c_str());
        window_set_capture_callback(look_from_show);
    }
    void TearDown() override {
        settings_set_file(nullptr);
        window_set_capture_callback(nullptr);
        clock_set_real();
        block_free_all();
    }
    // A capture of scene at size, its first frame.
    Picture capture(const std::string& scene, const std::string& size, const std::string& look) {
        std::string frames = dir.at("frames-" + size + "-" + look);
        EXPECT_EQ(run_main({"--capture-frames", frames, "--resolution", size, "--fps", "10", "--duration",
                            "0.1", "--look", look, dir.at(scene)}),
                  0);
        return load_png(frames + "/frame-000000.png");
    }
};

// Columns left and right of a frame narrower than the capture, rows below and above a wider one,
// nothing where the shapes agree; either look, any size, the pixel aspect counted.
TEST_F(ViewerTest, CapturesOfAnySizeKeepTheScenesShapeBetweenBlackBars) {
    dir.write("four-three.lws", scene_text(GREEN, ""));
    dir.write("wide.lws", scene_text(GREEN, "1280 720"));
    dir.write("d1.lws", scene_text(GREEN, "720 480", "PixelAspect 0.5")); // 3:4
    struct Case {
        const char* scene;
        const char* size;
        const char* look;
        int width, height; // of the frame between the bars
    } cases[] = {
        {"four-three.lws", "320x120", "lightwave", 160, 120}, // columns of 80
        {"four-three.lws", "321x120", "classic", 160, 120},   // an odd width: 80 left, 81 right
        {"wide.lws", "160x120", "lightwave", 160, 90},        // rows of 15
        {"wide.lws", "160x120", "classic", 160, 90},          {"d1.lws", "200x100", "lightwave", 75, 100},
        {"four-three.lws", "160x120", "classic", 160, 120}, // no bars
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.size + " " + c.look);
        Picture picture = capture(c.scene, c.size, c.look);
        ASSERT_GT(picture.width, 0);
        int middle_row = picture.height / 2;
        int middle_column = picture.width / 2;
        EXPECT_EQ(picture.run(middle_row, GREEN), c.width);
        EXPECT_EQ(picture.column_run(middle_column, GREEN), c.height);
        EXPECT_EQ(picture.run(middle_row, BLACK), picture.width - c.width);
        EXPECT_EQ(picture.column_run(middle_column, BLACK), picture.height - c.height);
        int left = (picture.width - c.width) / 2;
        int bottom = (picture.height - c.height) / 2;
        EXPECT_EQ(picture.at(left, middle_row), GREEN);
        if (left > 0) {
            EXPECT_EQ(picture.at(left - 1, middle_row), BLACK);
        }
        if (bottom > 0) {
            EXPECT_EQ(picture.at(middle_column, bottom - 1), BLACK);
        }
    }
}

// In the player's window too: after the window is resized, and in full screen on the desktop
// (F, or --fullscreen: the desktop's size, 1024 x 768 on the offscreen driver). The offscreen
// driver keeps the surface it made at first, so each window starts at its largest size.
TEST_F(ViewerTest, TheWindowKeepsTheShapeAfterResizingAndInFullScreen) {
    dir.write("wide.lws", scene_text(BLUE, "1280 720"));
    seen.at_frame = [](int frame) {
        if (frame == 1) SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 400, 200);
    };
    ASSERT_EQ(run_main({"--resolution", "400x400", dir.at("wide.lws")}), 0);
    ASSERT_GE(seen.pictures.size(), 3u);
    const Picture& first = seen.pictures[0];
    EXPECT_EQ(first.width, 400);
    EXPECT_EQ(first.column_run(200, BLUE), 225); // rows below and above
    EXPECT_EQ(first.run(200, BLUE), 400);
    const Picture& resized = seen.pictures.back();
    ASSERT_EQ(resized.width, 400);
    ASSERT_EQ(resized.height, 200);
    EXPECT_EQ(resized.run(100, BLUE), 356); // columns left and right
    EXPECT_EQ(resized.run(100, BLACK), 44);
    EXPECT_EQ(resized.column_run(200, BLUE), 200);
    EXPECT_EQ(seen.fullscreen, 0);

    for (bool by_key : {false, true}) {
        SCOPED_TRACE(by_key ? "F" : "--fullscreen");
        seen = {};
        seen.at_frame = [by_key](int frame) {
            if (by_key && frame == 1) show_push_key(SDLK_f);
        };
        std::vector<std::string> arguments = {"--resolution", "1024x768", dir.at("wide.lws")};
        if (!by_key) arguments.insert(arguments.begin(), "--fullscreen");
        ASSERT_EQ(run_main(arguments), 0);
        ASSERT_FALSE(seen.pictures.empty());
        const Picture& full = seen.pictures.back();
        EXPECT_EQ(seen.fullscreen, 1);
        EXPECT_EQ(full.width, 1024);
        EXPECT_EQ(full.height, 768);
        EXPECT_EQ(full.column_run(512, BLUE), 576);
        EXPECT_EQ(full.column_run(512, BLACK), 192);
        EXPECT_EQ(full.run(384, BLUE), 1024);
    }
}

// Own content: a window of 1280 x 720 (made smaller with its shape where the desktop is: the
// offscreen driver's is 1024 x 768), any size up to the desktop, full screen only when asked;
// vsync unless --no-vsync. Sizes that cannot be had are refused on one line that names the rule.
TEST_F(ViewerTest, WindowOptionsAndTheirRefusals) {
    dir.write("a.lws", scene_text(GREEN, ""));
    struct Case {
        std::vector<std::string> options;
        int code;
        int width, height, fullscreen, interval;
    } cases[] = {
        {{}, 0, 1024, 576, 0, 1},
        {{"--resolution", "17x600"}, 0, 17, 600, 0, 1},
        {{"--resolution", "1024x768", "--no-vsync"}, 0, 1024, 768, 0, 0},
        {{"--fullscreen"}, 0, 1024, 768, 1, 1},
        {{"--fullscreen", "--windowed"}, 0, 1024, 576, 0, 1},
        {{"--resolution", "15x600"}, 2, 0, 0, 0, 0},
        {{"--resolution", "1025x600"}, 2, 0, 0, 0, 0},
        {{"--resolution", "800x"}, 2, 0, 0, 0, 0},
        {{"--resolution", "big"}, 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& option : c.options) what += option + " ";
        SCOPED_TRACE(what);
        seen = {};
        std::vector<std::string> arguments = c.options;
        arguments.push_back(dir.at("a.lws"));
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_main(arguments), c.code);
        std::string err = testing::internal::GetCapturedStderr();
        if (c.code != 0) {
            EXPECT_EQ(seen.frames, 0);
            EXPECT_NE(
                err.find("tavrix: --resolution takes WxH from 16x16 up to the desktop's 1024x768, not '" +
                         c.options[1] + "'\n"),
                std::string::npos)
                << err;
            continue;
        }
        ASSERT_FALSE(seen.pictures.empty());
        EXPECT_EQ(seen.pictures[0].width, c.width);
        EXPECT_EQ(seen.pictures[0].height, c.height);
        EXPECT_EQ(seen.fullscreen, c.fullscreen);
        EXPECT_EQ(seen.interval, c.interval);
    }
}

TEST_F(ViewerTest, HelpNamesTheWindowOptions) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_main({"--help"}), 0);
    std::string help = testing::internal::GetCapturedStdout();
    for (const char* line :
         {"  --fullscreen           play full screen (your own content on the desktop as it is",
          "  --no-vsync             do not wait for the display's refresh",
          "own content: 16x16 up to the desktop (default 1280x720)",
          "  S             save the frame: tavrix-0001.png"})
        EXPECT_NE(help.find(line), std::string::npos) << line;
}

// S saves tavrix-0001.png, tavrix-0002.png ... in the current folder, never over a file that is
// there, and says where on screen and in the log; a folder that cannot be written says why.
TEST_F(ViewerTest, ScreenshotsAreNumberedPngFilesThatNeverOverwrite) {
    dir.write("a.lws", scene_text(GREEN, "400 240"));
    dir.write("tavrix-0001.png", "someone else's");
    seen.at_frame = [](int frame) {
        if (frame == 1 || frame == 2) show_push_key(SDLK_s);
    };
    LogCapture log;
    ASSERT_EQ(run_main({"--resolution", "320x240", dir.at("a.lws")}), 0);
    std::vector<uint8_t> kept = read_file_bytes(dir.at("tavrix-0001.png"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "someone else's");
    for (const char* name : {"tavrix-0002.png", "tavrix-0003.png"}) {
        SCOPED_TRACE(name);
        Picture shot = load_png(dir.at(name));
        EXPECT_EQ(shot.width, 320);
        EXPECT_EQ(shot.height, 240);
        EXPECT_EQ(shot.run(120, GREEN), 320);
        EXPECT_EQ(shot.column_run(160, BLACK), 48); // the 5:3 frame's rows below and above
        EXPECT_TRUE(log.contains("Screenshot saved: " + dir.at(name)));
    }
    EXPECT_FALSE(file_exists(dir.at("tavrix-0004.png")));
    EXPECT_FALSE(file_exists(dir.at("Tavrix.tga")));
    EXPECT_EQ(screenshot_last_path(), dir.at("tavrix-0003.png"));

    // A current folder that was removed while the show plays.
    std::string gone = dir.at("gone");
    dir.write("gone/.keep", "");
    ScopedCwd inside{gone};
    fs::remove_all(gone);
    seen = {};
    seen.at_frame = [](int frame) {
        if (frame == 1) show_push_key(SDLK_s);
        if (frame == 3) {
            EXPECT_STREQ(notice_text(clock_ticks(), 0), "Screenshot not saved: No such file or directory");
        }
    };
    ASSERT_EQ(run_main({dir.at("a.lws")}), 0);
    EXPECT_EQ(seen.frames, 4);
}

// A folder, and then an archive, dropped on the window play in place of the show: the new
// playlist loads and plays, the old one's scenes go (dropping the same again holds no more memory
// than the first time), and the window stays open.
TEST_F(ViewerTest, ADropReplacesThePlaylistInTheSameWindow) {
    dir.write("green.lws", scene_text(GREEN, ""));
    dir.write("blue/one.lws", scene_text(BLUE, ""));
    dir.write("blue/two.lws", scene_text(BLUE, ""));
    dir.write("blue/tavrix.show", "title Blue\none.lws\ntwo.lws\n");
    write_archive(dir.at("red.tvx"), "\\red.lws", scene_text(RED, ""));
    static std::string dropped[3];
    dropped[0] = dropped[1] = dir.at("blue");
    dropped[2] = dir.at("red.tvx");
    static int32_t held[2];
    static SDL_Window* windows[3];
    static std::string titles[3];
    seen.at_frame = [](int frame) {
        if (frame % 2 != 0 || frame > 6) return;
        int n = frame / 2 - 1;
        window_drop_callback()(dropped[n].c_str());
        if (n < 2) held[n] = block_held_count();
        windows[n] = SDL_GL_GetCurrentWindow();
        titles[n] = SDL_GetWindowTitle(windows[n]);
    };
    LogCapture log;
    ASSERT_EQ(run_main({"--resolution", "160x120", dir.at("green.lws")}), 0);
    // Frames 1 and 2 the green scene, 3 to 6 the blue ones, then the red one for its 0.3 s.
    ASSERT_EQ(seen.frames, 6 + 4);
    EXPECT_EQ(seen.pictures[1].at(80, 60), GREEN);
    EXPECT_EQ(seen.pictures[2].at(80, 60), BLUE);
    EXPECT_EQ(seen.pictures[5].at(80, 60), BLUE);
    EXPECT_EQ(seen.pictures[6].at(80, 60), RED);
    EXPECT_EQ(held[0], held[1]);
    EXPECT_EQ(windows[0], windows[2]);
    EXPECT_EQ(titles[0], "Blue"); // the show file's title
    EXPECT_EQ(titles[2], "Tavrix");
    EXPECT_EQ(drop_count(), 3);
    EXPECT_EQ(playlist_count(), 1);
    EXPECT_STREQ(playlist_slot(0)->path, "\\red.lws");
    EXPECT_EQ(run_scenes_loaded(), 1);
    EXPECT_TRUE(log.contains("Playing " + dropped[0]));
    EXPECT_TRUE(log.contains("Playing " + dropped[2]));
}

// What cannot be played is said and the show goes on as it was: its scene, its frames.
TEST_F(ViewerTest, ADropThatCannotBePlayedLeavesTheShowAsItWas) {
    dir.write("green.lws", scene_text(GREEN, ""));
    dir.write("notes.txt", "not a scene");
    dir.write("empty/.keep", "");
    write_archive(dir.at("Moonrise.TVX"), "\\Demo\\scns\\0.lws", scene_text(BLUE, ""));
    struct Case {
        std::string dropped;
        std::string said;
    } cases[] = {
        {dir.at("notes.txt"),
         "Not played: " + dir.at("notes.txt") + " is not a scene, an object, a show file, a folder or an archive"},
        {dir.at("missing.lws"),
         "Not played: " + dir.at("missing.lws") + " cannot be opened (No such file or directory)"},
        {dir.at("empty"), "Not played: " + dir.at("empty") + " holds no show file"},
        {dir.at("Moonrise.TVX"), "Not played: " + dir.at("Moonrise.TVX") + " is the bundled show's archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped);
        seen = {};
        static const Case* current;
        current = &c;
        static std::string notice;
        notice.clear();
        int32_t drops = drop_count();
        seen.at_frame = [](int frame) {
            if (frame != 1) return;
            window_drop_callback()(current->dropped.c_str());
            const char* said = notice_text(clock_ticks(), 0);
            notice = said != nullptr ? said : "";
        };
        ASSERT_EQ(run_main({"--resolution", "160x120", dir.at("green.lws")}), 0);
        EXPECT_EQ(notice.rfind(c.said, 0), 0u) << notice;
        EXPECT_EQ(drop_count(), drops);
        EXPECT_EQ(seen.frames, 4); // the 0.3 s scene played out
        EXPECT_EQ(seen.pictures.back().at(80, 60), GREEN);
        EXPECT_EQ(playlist_count(), 1);
        EXPECT_EQ(std::string(playlist_slot(0)->path), dir.at("green.lws"));
    }
    // A show playing from an archive has it open again after a drop that failed.
    write_archive(dir.at("red.tvx"), "\\red.lws", scene_text(RED, ""));
    static std::string notes;
    notes = dir.at("notes.txt");
    static int open_after = 0;
    seen = {};
    seen.at_frame = [](int frame) {
        if (frame != 1) return;
        window_drop_callback()(notes.c_str());
        open_after = archive_is_open();
    };
    ASSERT_EQ(run_main({"--resolution", "160x120", dir.at("red.tvx")}), 0);
    EXPECT_EQ(open_after, 1);
    EXPECT_EQ(seen.pictures.back().at(80, 60), RED);
}

// The bundled show started without its launcher takes drops as own content's window does; what
// is dropped then plays by own content's rules (screenshots numbered), in the window's classic look.
TEST_F(ViewerTest, ADropOnTheBundledShowWithoutItsLauncherPlaysInItsPlace) {
    for (int slot = 0; slot < 8; slot++)
        dir.write("c/Demo/scns/" + std::to_string(slot) + ".lws", scene_text(GREEN, ""));
    dir.write("blue.lws", scene_text(BLUE, ""));
    static std::string blue;
    blue = dir.at("blue.lws");
    seen.at_frame = [](int frame) {
        if (frame == 1) window_drop_callback()(blue.c_str());
        if (frame == 2) show_push_key(SDLK_s);
    };
    int32_t drops = drop_count();
    EXPECT_EQ(run_main({"--no-launcher", "--windowed", "--resolution", "640x480"}), 0);
    EXPECT_EQ(drop_count(), drops + 1);
    ASSERT_EQ(seen.frames, 1 + 4);
    EXPECT_EQ(seen.pictures[0].at(320, 240), GREEN);
    EXPECT_EQ(seen.pictures.back().at(320, 240), BLUE);
    EXPECT_EQ(playlist_count(), 1);
    EXPECT_TRUE(file_exists(dir.at("tavrix-0001.png")));
    EXPECT_FALSE(file_exists(dir.at("Tavrix.tga")));
}

// The bundled show started from its launcher reports to the launcher after it: drops are refused
// on screen and its playlist plays on.
TEST_F(ViewerTest, DropsOnTheLaunchersShowAreRefused) {
    for (int slot = 0; slot < 8; slot++)
        dir.write("c/Demo/scns/" + std::to_string(slot) + ".lws", scene_text(GREEN, ""));
    dir.write("blue.lws", scene_text(BLUE, ""));
    static std::string blue;
    blue = dir.at("blue.lws");
    static std::string notice;
    notice.clear();
    launcher_script_start();
    launcher_script_add(-1, -1, 0, [] {
        launcher_script_click(LAUNCHER_640X480);
        launcher_script_click(LAUNCHER_START);
    });
    seen.at_frame = [](int frame) {
        if (frame != 1) return;
        window_drop_callback()(blue.c_str());
        const char* said = notice_text(clock_ticks(), 0);
        notice = said != nullptr ? said : "";
    };
    EXPECT_EQ(run_main({}), 0);
    launcher_script_stop();
    EXPECT_EQ(notice, "Dropped files are not played while the launcher's show plays");
    EXPECT_EQ(seen.frames, 28); // slots 1 to 7, four frames each
    EXPECT_EQ(playlist_count(), 8);
    EXPECT_EQ(seen.pictures.back().at(320, 240), GREEN);
}
