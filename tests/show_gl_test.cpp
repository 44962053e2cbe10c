// The player as a user starts it: the tavrix program of this build run as a child process with an
// argument vector, offscreen, on the virtual clock (TAVRIX_FRAME_MS).
#include "build_info.h"
#include "content/writer/lws_writer.h"
#include "tests/support/player_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

std::string scene_text(int last_frame) {
    LwsWriter writer;
    lws_begin(&writer);
    lws_timing(&writer, 0, last_frame, 1, 30);
    lws_line(&writer, "BackdropColor 0.05 0.08 0.2");
    lws_null_object(&writer, "Null");
    lws_camera(&writer, "Camera");
    return lws_finish(&writer);
}

} // namespace

class ShowTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        environment.push_back("TAVRIX_FRAME_MS=100");
    }
};

TEST_F(ShowTest, CommandLineOptionsAndTheirMisuse) {
    // The archive play() names exists, so that the cases without a video system reach the window;
    // the music folder and file are for --music.
    dir.write("Moonrise.TVX", "");
    dir.write("tunes/tune.mp3", "");
    const std::vector<std::string> no_video = {"SDL_VIDEODRIVER=no-such-driver"};
    const std::string NO_DISPLAY =
        "there is no display to open a window on (SDL_VIDEODRIVER is no-such-driver, which cannot start";
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int exit_code;
        std::string out; // a part of the standard output ("" to skip)
        std::string err; // a part of the standard error stream ("" to skip)
    } cases[] = {
        {{"--help"}, {}, 0, "Usage: tavrix [OPTION]...", ""},
        {{"--help"}, {}, 0, "TAVRIX_FRAME_MS=N", ""},
        {{"--version"}, {}, 0, "tavrix " TAVRIX_VERSION "\n", ""},
        {{"-h"}, {}, 0, "Usage: tavrix [OPTION]...", ""},
        {{"--help"}, {}, 0, "  -h, --help", ""},
        {{"-v"}, {}, 0, "tavrix " TAVRIX_VERSION "\n", ""},
        {{"--bogus"}, {}, 2, "", "tavrix: unknown option '--bogus'\nTry 'tavrix --help'.\n"},
        {{"-x"}, {}, 2, "", "tavrix: unknown option '-x'\nTry 'tavrix --help'.\n"},
        {{"--resolution"}, {}, 2, "", "option '--resolution' needs a value"},
        {{"--resolution", "123x4"}, {}, 2, "", "unsupported resolution '123x4'"},
        {{"--resolution=800x601"}, {}, 2, "", "unsupported resolution '800x601'"},
        {{"--windowed=yes"}, {}, 2, "", "option '--windowed' takes no value"},
        // Files named by options are looked for before any window opens (there is no video system).
        {{"--archive", "no-such.tvx"}, no_video, 2, "", "--archive names no file: no-such.tvx"},
        {{"--archive", "tunes"}, no_video, 2, "", "--archive names a folder, not a file: tunes"},
        {{"--music", "no-such.mp3"}, no_video, 2, "", "--music names no file: no-such.mp3"},
        {{"--music", "tunes"}, no_video, 2, "", "--music names a folder, not a file: tunes"},
        {{"--music", "no-such.mp3", "scene.lws"}, no_video, 2, "", "--music names no file"},
        {{"--music", "TUNES/Tune.MP3", "--no-launcher"}, no_video, 1, "", NO_DISPLAY},
        {{"--no-launcher"}, {"TAVRIX_FRAME_MS=fast"}, 2, "", "TAVRIX_FRAME_MS must be a whole number"},
        {{"--no-launcher"}, {"TAVRIX_FRAME_MS=0"}, 2, "", "TAVRIX_FRAME_MS must be a whole number"},
        // No video system: the show (or the launcher) cannot open its window, which is said before
        // either is tried.
        {{"--no-launcher", "--windowed"}, {"SDL_VIDEODRIVER=no-such-driver"}, 1, "", NO_DISPLAY},
        {{}, {"SDL_VIDEODRIVER=no-such-driver"}, 1, "", NO_DISPLAY},
    };
    for (const Case& c : cases) {
        std::string name = c.arguments.empty() ? "(no options)" : c.arguments[0];
        ChildRun run = play(c.arguments, c.environment);
        EXPECT_EQ(run.exit_code, c.exit_code) << name << "\n" << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << name << " printed:\n" << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << name << " said:\n" << run.err;
        // A wrong command line gets its one line and the hint, not the help that buries it.
        if (c.exit_code == 2) {
            EXPECT_EQ(run.err.find("Usage:"), std::string::npos) << name << "\n" << run.err;
        }
    }
}

// The player and every tool of one build say the same version line.
TEST_F(ShowTest, EveryProgramSaysTheSameVersion) {
    for (const char* program : {"tavrix", "tavrix-pack", "tavrix-info", "tavrix-showframe"}) {
        for (const char* option : {"--version", "-v"}) {
            SCOPED_TRACE(std::string(program) + " " + option);
            ChildRun run = child_run({child_build_path(program), option}, {}, "", dir.path());
            EXPECT_EQ(run.exit_code, 0) << run.err;
            EXPECT_EQ(run.out, "tavrix " TAVRIX_VERSION "\n");
        }
    }
}

TEST_F(ShowTest, TheBuiltInShowPlaysFromItsArchiveToTheEnd) {
    // Three scenes in the eight built-in places: the overlay in slot 0, a one-second and a
    // half-second scene taking turns, and the music, all packed into Moonrise.TVX.
    dir.write("show/Demo/scns/0.lws", scene_text(300));
    for (int slot = 1; slot <= 7; slot++)
        dir.write("show/Demo/scns/" + std::to_string(slot) + ".lws", scene_text(slot % 2 == 1 ? 30 : 15));
    dir.write("show/Demo/music/night-cruise.mp3",
              read_file_bytes(TAVRIX_SOURCE_DIR "/tests/data/tone_440hz_22050_mono.mp3"));
    ASSERT_NO_FATAL_FAILURE(pack_show());

    ChildRun run = play({"--no-launcher", "--windowed", "--resolution", "640x480"});
    EXPECT_EQ(run.exit_code, 0);
    std::vector<std::string> expected = {"Archive: " + dir.at("Moonrise.TVX")};
    for (int slot = 0; slot < 8; slot++) {
        expected.push_back("");
        expected.push_back("Loading scene " + std::to_string(slot + 1) + " of 8 (c:\\Demo\\scns\\" +
                           std::to_string(slot) + ".lws)");
        expected.push_back("N seconds");
    }
    for (const char* line : {"", "Initializing window..", "Managing textures..", "", "Loading audio file..",
                             "", "Drawing..", "", "Removing from memory.."})
        expected.push_back(line);
    for (int slot = 0; slot < 8; slot++)
        expected.push_back("scene " + std::to_string(slot + 1) + " of 8 (c:\\Demo\\scns\\" +
                           std::to_string(slot) + ".lws)");
    for (const char* line : {"textures..", "misc..", "", "Done.", ""}) expected.push_back(line);
    EXPECT_EQ(log_without_times(lines_of(run.err)), expected) << run.err;
    EXPECT_EQ(run.out, "");
}
