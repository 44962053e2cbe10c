// A quiet terminal for the user's own content: warnings, errors and what the run made, without
// the lines that follow the loading step by step; --verbose brings them back. The player runs as
// a child process, capturing, so that its whole terminal can be read.
#include "app/quiet.h"

#include "content/writer/corpus_locate.h"
#include "content/writer/lws_writer.h"
#include "content/writer/render_content.h"
#include "tests/support/player_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The load-time lines of a run, as the run driver and the scene loader say them.
const char* const LOAD_LINES[] = {"Loading scene 1 of 1 (",
                                  " seconds\n",
                                  "Initializing window..\n",
                                  "Managing textures..\n",
                                  "Drawing..\n",
                                  "Removing from memory..\n",
                                  "scene 1 of 1 (",
                                  "textures..\n",
                                  "misc..\n",
                                  "Done.\n"};

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
    return count;
}

} // namespace

TEST(QuietTest, TheQuietTerminalLeavesOutTheLoadTimeLinesAlone) {
    struct Case {
        const char* text;
        int timing;
        int shown;
    } cases[] = {
        {"0.004000 seconds", 1, 0},
        {"Loading scene 1 of 12 (/home/me/a.lws)", 0, 0},
        {"scene 12 of 12 (a.lws)", 0, 0},
        {"", 0, 0},
        {"Initializing window..", 0, 0},
        {"Managing textures..", 0, 0},
        {"Drawing..", 0, 0},
        {"Removing from memory..", 0, 0},
        {"textures..", 0, 0},
        {"misc..", 0, 0},
        {"Done.", 0, 0},
        {"Warning : a.lws: 1 object is not there (a null item stands in for it):", 0, 1},
        {"  Objects\\gone.lwo", 0, 1},
        {"Error : a.lws is empty: there is no scene in it", 0, 1},
        {"Cannot create the 640 x 480 OpenGL window (no reason)", 0, 1},
        {"1 of 2 scenes did not load:", 0, 1},
        {"Loading a.lws again", 0, 1}, // a reload the user's save started: what follows is about it
        {"Loading scene one of two (a.lws)", 0, 1},
        {"Done. Or not", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(quiet_shows(c.text, c.timing), c.shown);
    }
}

class QuietPlayerTest : public PlayerTest {
  protected:
    // A capture of paths: its exit code and its terminal.
    ChildRun capture(std::vector<std::string> options) {
        std::vector<std::string> arguments = {"--capture-frames", "out", "--fps",        "10",
                                              "--duration",       "0.1", "--resolution", "160x120"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return play(arguments, {"SDL_AUDIODRIVER=dummy"});
    }
};

// A scene whose object and picture are missing: the terminal says what is missing and what to do
// about it, quietly and verbosely alike; the step lines only with --verbose.
TEST_F(QuietPlayerTest, OwnContentSaysWarningsAndWhatItMadeAndVerboseSaysEveryStep) {
    ObjectSpec square = flat_quad(-1, -1, 1, 1, 0.1f, 0.9f, 0.1f);
    square.clips = {"D:\\Paint\\wood.tga"};
    square.surfaces[0].blocks.push_back(image_block("COLR", 1, "", 0, 0, 8));
    dir.write("Proj/Objects/square.lwo", object_spec_bytes(square));
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "square", placed_at(0, 0, 3));
    for (int i = 0; i < 3; i++) {
        lws_object(&w, "Work:Objects/gone");
        scene_place(&w, "ObjectMotion", placed_at(0, 0, 3));
    }
    scene_camera(&w);
    std::string scene = dir.write("Proj/Scenes/a.lws", lws_finish(&w));
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool steps;
    } cases[] = {{"quiet", {}, false}, {"verbose", {"--verbose"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> options = c.options;
        options.push_back(scene);
        ChildRun run = capture(options);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        for (const char* line : LOAD_LINES)
            EXPECT_EQ(run.err.find(line) != std::string::npos, c.steps) << line;
        EXPECT_EQ(occurrences(run.err, "Work:Objects\\gone"), 1u) << run.err;
        EXPECT_NE(run.err.find("1 object is not there (a null item stands in for it):\n  Work:Objects\\gone\n"
                               "Warning : " +
                               scene +
                               ": 1 image is not there (its surfaces are drawn without it):\n"
                               "  D:\\Paint\\wood.tga, named by "),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(occurrences(run.err, "Hint : --content DIR"), 1u) << run.err;
        EXPECT_NE(
            run.err.find(
                "  and TAVRIX_DRIVE_WORK=DIR the folder that stands for Work: (unset: the root folder)\n"
                "  and TAVRIX_DRIVE_D=DIR the folder that stands for D: (unset: the root folder)\n"),
            std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("Frames and music written to out"), std::string::npos) << run.err;
    }
}

// A LightWave 5 scene of the corpus names 21 objects by its author's drive D:, four of them on
// several lines: each is said once, with one hint, on a terminal that says nothing else of the load.
TEST_F(QuietPlayerTest, ARealSceneWhoseObjectsAreMissingListsEachOnceWithOneHint) {
    std::string corpus = corpus_locate_dir();
    if (corpus.empty()) GTEST_SKIP() << "no ../shared/corpus beside this checkout";
    ChildRun run = capture({corpus + "/LWS5/3_Colline.lws"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find(": 21 objects are not there (null items stand in for them):\n"), std::string::npos)
        << run.err;
    for (const char* object : {"D:\\FreeStyle\\Champignon.lwo\n", "D:\\FreeStyle\\GIRL-jambedroite.lwo\n",
                               "D:\\FreeStyle\\PinkBOARD.lwo\n"})
        EXPECT_EQ(occurrences(run.err, object), 1u) << object;
    EXPECT_EQ(occurrences(run.err, "Warning"), 1u) << run.err;
    EXPECT_EQ(occurrences(run.err, "Hint : "), 1u) << run.err;
    EXPECT_NE(run.err.find("  and TAVRIX_DRIVE_D=DIR the folder that stands for D: "), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Loading scene"), std::string::npos) << run.err;
}
