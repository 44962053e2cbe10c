// The user's own content as a user plays it: the tavrix program of this build run as a child
// process with the paths of a scene, a folder or an archive, captured to PNG files so that the
// frames can be looked at, and its exit code.
#include "content/writer/lws_writer.h"
#include "content/writer/render_content.h"
#include "content/writer/tga_writer.h"
#include "storage/archive_write.h"
#include "tests/support/player_fixture.h"
#include "tests/support/rgb_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A scene of one textured square filling the frame, named the way LightWave content is laid
// out: the scene in Scenes/, the object in Objects/, its picture in Images/.
std::string square_scene(const std::string& object) {
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, object, placed_at(0, 0, 1));
    scene_camera(&w);
    return lws_finish(&w);
}

std::vector<uint8_t> square_object(const std::string& image) {
    ObjectSpec square = flat_quad(-4, -4, 4, 4, 0.1f, 0.9f, 0.1f);
    square.clips = {image};
    square.surfaces[0].blocks.push_back(image_block("COLR", 1, "", 0, 0, 8));
    return object_spec_bytes(square);
}

} // namespace

class OwnContentTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (IsSkipped()) return;
        dir.write("Proj/Scenes/square.lws", square_scene("square"));
        dir.write("Proj/Objects/square.lwo", square_object("Images/wood.tga"));
        dir.write("Proj/Images/wood.tga", tga_writer_encode(tga_picture_filled(4, 4, 200, 100, 50, 255), {}));
    }

    // The middle pixel of the first frame of a capture of paths (a 160 x 120 frame, 10 a second),
    // drawn by the classic backend, whose unlit pictures show the files were found by their
    // colours alone (own content is drawn with the LightWave look unless --look says otherwise).
    ChildRun capture(std::vector<std::string> paths, uint8_t middle[3]) {
        std::vector<std::string> arguments = {"--capture-frames", "out", "--fps",        "10",
                                              "--duration",       "0.5", "--resolution", "160x120",
                                              "--look",           "classic"};
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        ChildRun run = play(arguments, {"SDL_AUDIODRIVER=dummy"});
        RgbPicture frame = rgb_picture_load(dir.at("out/frame-000000.png"));
        if (!frame.rgb.empty()) std::copy_n(frame.at(frame.width / 2, frame.height / 2), 3, middle);
        return run;
    }

    // The first frame of a 160 x 120 capture of the square scene with the options (RGB, top row
    // first; empty when none was written).
    std::vector<uint8_t> square_frame(const std::vector<std::string>& options, ChildRun* run) {
        std::remove(dir.at("out/frame-000000.png").c_str());
        std::vector<std::string> arguments = {"--capture-frames", "out", "--fps", "10", "--duration", "0.1",
                                              "--resolution", "160x120"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(dir.at("Proj/Scenes/square.lws"));
        *run = play(arguments, {"SDL_AUDIODRIVER=dummy"});
        return rgb_picture_load(dir.at("out/frame-000000.png")).rgb;
    }
};

TEST_F(OwnContentTest, ASceneLaidOutAsLightWaveContentFindsItsObjectAndPicture) {
    uint8_t middle[3] = {};
    ChildRun run = capture({dir.at("Proj/Scenes/square.lws")}, middle);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Warning"), std::string::npos) << run.err;
    EXPECT_EQ(middle[0], 200);
    EXPECT_EQ(middle[1], 100);
    EXPECT_EQ(middle[2], 50);
}

TEST_F(OwnContentTest, AMissingPictureLeavesItsSurfaceUntexturedWithOneWarning) {
    std::remove(dir.at("Proj/Images/wood.tga").c_str());
    uint8_t middle[3] = {};
    ChildRun run = capture({dir.at("Proj/Scenes/square.lws")}, middle);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    size_t warning = run.err.find("Warning : ");
    ASSERT_NE(warning, std::string::npos) << run.err;
    EXPECT_NE(run.err.find("wood.tga", warning), std::string::npos);
    EXPECT_EQ(run.err.find("Warning : ", warning + 1), std::string::npos) << run.err; // one
    EXPECT_EQ(middle[1], 229); // the surface's own green, 0.9
}

// A show file in a folder; and the same folder packed into an archive with tavrix-pack.
TEST_F(OwnContentTest, AFolderOrAnArchiveWithAShowFilePlaysItsShow) {
    dir.write("Proj/tavrix.show", "title Square\nScenes/square.lws\n");
    uint8_t middle[3] = {};
    ChildRun folder = capture({dir.at("Proj")}, middle);
    ASSERT_EQ(folder.exit_code, 0) << folder.err;
    EXPECT_EQ(middle[0], 200);
    ChildRun packed = child_run({pack, "create", dir.at("own.tvx"), dir.at("Proj")}, {}, "", dir.path());
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    std::remove(dir.at("out/frame-000000.png").c_str());
    uint8_t from_archive[3] = {};
    ChildRun archive = capture({dir.at("own.tvx")}, from_archive);
    ASSERT_EQ(archive.exit_code, 0) << archive.err;
    EXPECT_EQ(from_archive[0], 200);
}

// An archive packed from a folder without a show file plays the folder's scenes, as the folder does.
TEST_F(OwnContentTest, AnArchiveWithoutAShowFilePlaysTheScenesItsFolderWould) {
    ChildRun packed = child_run({pack, "create", dir.at("own.tvx"), dir.at("Proj")}, {}, "", dir.path());
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    EXPECT_NE(packed.out.find("It plays 1 scene, one after another:\n  \\Scenes\\square.lws\n"), std::string::npos)
        << packed.out;
    uint8_t middle[3] = {};
    ChildRun archive = capture({dir.at("own.tvx")}, middle);
    ASSERT_EQ(archive.exit_code, 0) << archive.err;
    EXPECT_EQ(archive.err.find("Missing file"), std::string::npos) << archive.err;
    EXPECT_EQ(middle[0], 200);
}

// "." and ".." in a show file's paths reach the same scene in the folder and in its archive.
TEST_F(OwnContentTest, DotsInPathsReachInAnArchiveWhatTheyReachOnDisk) {
    dir.write("Proj/tavrix.show", "Objects/../Scenes/./square.lws\n");
    ChildRun packed = child_run({pack, "create", dir.at("own.tvx"), dir.at("Proj")}, {}, "", dir.path());
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    for (const std::string& path : {dir.at("Proj"), dir.at("own.tvx")}) {
        SCOPED_TRACE(path);
        std::remove(dir.at("out/frame-000000.png").c_str());
        uint8_t middle[3] = {};
        ChildRun run = capture({path}, middle);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(middle[0], 200);
    }
}

// A damaged member of the archive is named with what is wrong, once, and the show goes on.
TEST_F(OwnContentTest, ADamagedArchiveMemberIsNamedWithItsReason) {
    dir.write("Proj/tavrix.show", "Scenes/square.lws\n");
    // Large enough to be packed: its stream carries a check of what it unpacks to.
    dir.write("Proj/Images/wood.tga", tga_writer_encode(tga_picture_filled(64, 64, 200, 100, 50, 255), {}));
    ChildRun packed = child_run({pack, "create", dir.at("own.tvx"), dir.at("Proj")}, {}, "", dir.path());
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    std::vector<uint8_t> bytes = read_file_bytes(dir.at("own.tvx"));
    std::string image(bytes.begin(), bytes.end());
    size_t name = image.find("wood.tga");
    ASSERT_NE(name, std::string::npos);
    for (size_t i = name + 60; i < name + 70 && i < bytes.size(); i++) bytes[i] ^= 0x5A;
    dir.write("own.tvx", bytes);
    uint8_t middle[3] = {};
    ChildRun run = capture({dir.at("own.tvx")}, middle);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("wood.tga is left out"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Damaged archive file"), std::string::npos) << run.err;
}

// 0 when everything played, 3 when some scene did not load, 4 when none did, 2 for a path that
// names nothing to play.
TEST_F(OwnContentTest, ExitCodesSayWhatPlayed) {
    dir.write("some/tavrix.show", "../Proj/Scenes/square.lws\nmissing.lws\n");
    dir.write("none/tavrix.show", "missing.lws\n");
    dir.write("notes.txt", "not a scene");
    // Its read warns of the missing keys before the error that fails the load: the summary after
    // the show gives the error.
    dir.write("cut.lws", "LWSC\n3\n\nFirstFrame 1\nLastFrame 60\nAddNullObject N\nNumChannels 9\nChannel 0\n{ Envelope\n  3\n");
    struct Case {
        std::string path;
        int exit_code;
        std::string said;
    } cases[] = {
        // The quiet terminal of own content says what the run made, not its "Done.".
        {dir.at("Proj/Scenes/square.lws"), 0, "Frames and music written to out"},
        {dir.at("some"), 3, "1 of 2 scenes did not load:"},
        {dir.at("none"), 4, "1 of 1 scenes did not load:"},
        {dir.at("cut.lws"), 4,
         "1 of 1 scenes did not load:\n  " + dir.at("cut.lws") + ": Error : " + dir.at("cut.lws") + " is cut short"},
        {dir.at("notes.txt"), 2, "is not a scene, an object, a show file, a folder or an archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        uint8_t middle[3] = {};
        ChildRun run = capture({c.path}, middle);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

// --help says what a PATH may be, the keys of the show and the exit codes.
TEST_F(OwnContentTest, HelpSaysThePathsTheKeysAndTheExitCodes) {
    ChildRun help = play({"--help"});
    ASSERT_EQ(help.exit_code, 0);
    for (const char* line :
         {"Each PATH is a scene (.lws), a show file", "  Space         pause and resume",
          "  Left, Right   5 seconds back, on", "  Page Up/Down  the previous, the next scene",
          "  Home          back to the start", "  R             load the playing scene again",
          "  F             full screen on and off", "  F1            this list", "  0  every scene played",
          "  2  a wrong command line", "  3  the show played, but some scenes did not load",
          "  4  no scene loaded"})
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
}

// The LightWave 5 scene of docs/lightwave5.md, as tavrix-lw5demo writes it, plays under the
// strict rules: every object and picture of that era's formats is read.
TEST_F(OwnContentTest, TheLightWave5DemoScenePlays) {
    std::string demo = child_build_path("content/tavrix-lw5demo");
    if (!file_exists(demo)) GTEST_SKIP() << "tavrix-lw5demo is not built";
    ChildRun written = child_run({demo, dir.at("lw5")}, {}, "", dir.path());
    ASSERT_EQ(written.exit_code, 0) << written.err;
    uint8_t middle[3] = {};
    ChildRun run = capture({dir.at("lw5/Scenes/orbit.lws")}, middle);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err.find("Warning"), std::string::npos) << run.err;
    EXPECT_GT(middle[0] + middle[1] + middle[2], 100); // the planet, not the backdrop
}


TEST_F(OwnContentTest, OwnContentIsDrawnWithTheLightWaveLookUnlessTheCommandLineSaysOtherwise) {
    ChildRun run;
    std::vector<uint8_t> chosen = square_frame({}, &run);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<uint8_t> lightwave = square_frame({"--look", "lightwave"}, &run);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<uint8_t> classic = square_frame({"--look", "classic"}, &run);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_FALSE(chosen.empty());
    EXPECT_TRUE(chosen == lightwave);
    EXPECT_FALSE(chosen == classic);
    square_frame({"--look", "phong"}, &run);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("--look takes classic or lightwave, not 'phong'"), std::string::npos) << run.err;
}

TEST_F(OwnContentTest, TheLightWaveLookDrawsTheOverlayTextsInTheClassicGlyphs) {
    // --stats writes its lines over the frame's top; the text's own colour (1, 1, 0.9) marks its
    // pixels, which must be the same ones under both backends.
    ChildRun run;
    std::vector<uint8_t> classic = square_frame({"--stats", "--look", "classic"}, &run);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<uint8_t> lightwave = square_frame({"--stats", "--look", "lightwave"}, &run);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_EQ(classic.size(), lightwave.size());
    ASSERT_FALSE(classic.empty());
    auto text = [](const std::vector<uint8_t>& rgb, size_t i) {
        return rgb[i] == 255 && rgb[i + 1] == 255 && rgb[i + 2] >= 228 && rgb[i + 2] <= 231;
    };
    int inked = 0, differing = 0;
    for (size_t i = 0; i < static_cast<size_t>(160 * 36 * 3); i += 3) {
        inked += text(classic, i);
        differing += text(classic, i) != text(lightwave, i);
    }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(differing, 0);
}
