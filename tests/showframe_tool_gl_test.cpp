// tavrix-showframe as a user runs it: the program built beside this test, started with an
// argument vector in a temporary folder, drawing a scene given by its path and a scene of a show
// archive given by its slot; the PNG files it writes are read back.
#include "build_info.h"
#include "content/writer/lws_writer.h"
#include "content/writer/render_content.h"
#include "content/writer/tga_writer.h"
#include "tests/support/player_fixture.h"
#include "tests/support/rgb_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;

// The colour of the picture that covers the square: the classic backend draws it unlit, so the
// frame's middle shows it exactly when the object and its picture were found.
constexpr Rgb WOOD = {200, 100, 50};

std::string square_scene() {
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "square", placed_at(0, 0, 1));
    scene_camera(&w);
    return lws_finish(&w);
}

std::vector<uint8_t> square_object() {
    ObjectSpec square = flat_quad(-4, -4, 4, 4, 0.1f, 0.9f, 0.1f);
    square.clips = {"Images/wood.tga"};
    square.surfaces[0].blocks.push_back(image_block("COLR", 1, "", 0, 0, 8));
    return object_spec_bytes(square);
}

} // namespace

class ShowframeToolTest : public PlayerTest {
  protected:
    std::string tool = child_build_path("tavrix-showframe");

    void SetUp() override {
        PlayerTest::SetUp();
        if (IsSkipped()) return;
        if (!file_exists(tool)) GTEST_SKIP() << "tavrix-showframe is not built at " << tool;
        // LightWave's layout: the scene in Scenes/, so the content root is the folder above.
        dir.write("Proj/Scenes/square.lws", square_scene());
        dir.write("Proj/Objects/square.lwo", square_object());
        dir.write("Proj/Images/wood.tga", tga_writer_encode(tga_picture_filled(4, 4, 200, 100, 50, 255), {}));
    }

    ChildRun run(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {tool};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return child_run(all, environment, dir.path(), dir.path());
    }

    // The picture dir/name as RGB rows from the top; no pixels when it cannot be read.
    struct Picture : RgbPicture {
        Rgb at(int x, int y) const {
            const uint8_t* p = RgbPicture::at(x, y);
            return {p[0], p[1], p[2]};
        }
    };
    Picture picture(const std::string& name) { return Picture{rgb_picture_load(dir.at(name))}; }

    // The middle pixel of dir/name, or {-1, -1, -1} when it is not a 160 x 120 picture.
    Rgb middle(const std::string& name) {
        Picture shown = picture(name);
        if (shown.rgb.empty() || shown.width != 160 || shown.height != 120) return {-1, -1, -1};
        return shown.at(80, 60);
    }
};

// The same scene drawn from its path, from a copy named by digits given with a folder, and from
// a show archive by its slot: digits alone name a slot, anything else a path.
TEST_F(ShowframeToolTest, DrawsASceneByItsPathOrASlotOfAnArchive) {
    dir.write("show/Demo/scns/3.lws", square_scene());
    dir.write("show/Objects/square.lwo", square_object());
    dir.write("show/Images/wood.tga", tga_writer_encode(tga_picture_filled(4, 4, 200, 100, 50, 255), {}));
    pack_show();
    ChildRun packed = child_run({pack, "create", dir.at("proj.tvx"), dir.at("Proj")}, {}, "", dir.path());
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    dir.write("Proj/Scenes/3", square_scene());
    struct Case {
        std::vector<std::string> arguments;
        const char* out;
    } cases[] = {
        {{"Proj/Scenes/square.lws", "0.5", "path.png"}, "path.png"},
        {{dir.at("Proj/Scenes/square.lws"), "0", "absolute.png"}, "absolute.png"},
        {{"Proj", "0", "folder.png"}, "folder.png"},
        {{"./Proj/Scenes/3", "0", "digits.png"}, "digits.png"},
        {{"proj.tvx", "0", "archive.png"}, "archive.png"},
        {{"--archive", dir.at("Moonrise.TVX"), "3", "1", "slot.png"}, "slot.png"},
        {{"--archive", dir.at("Moonrise.TVX"), "--look", "classic", "03", "1", "slot03.png"}, "slot03.png"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--size", "160x120", "--look", "classic"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(c.arguments[0] + " ... " + c.out);
        ChildRun result = run(arguments);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(middle(c.out), WOOD);
    }
}

// Own content is drawn with the LightWave look unless --look says otherwise, as the player draws
// it: the lit square is not the picture's flat colour, but it is there.
TEST_F(ShowframeToolTest, AScenePathIsDrawnWithTheLightWaveLookByDefault) {
    ChildRun result = run({"--size", "160x120", "Proj/Scenes/square.lws", "0", "look.png"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    Rgb rgb = middle("look.png");
    EXPECT_NE(rgb, WOOD);
    EXPECT_GT(rgb[0], rgb[2]) << "the wood picture's red outweighs its blue, lit or not";
}

// A picture needs no display: without SDL_VIDEODRIVER the tool takes SDL's offscreen driver, so
// that SDL probes no window system (its Wayland driver would complain where XDG_RUNTIME_DIR is
// unset); a driver the user names is used, one that cannot start included.
TEST_F(ShowframeToolTest, ItDrawsWithoutADisplayUnlessADriverIsNamed) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        int status;
    } cases[] = {
        {"no driver named, no display",
         {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"},
         0},
        {"an empty driver name", {"SDL_VIDEODRIVER=", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}, 0},
        {"a driver that cannot start", {"SDL_VIDEODRIVER=no-such-driver"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> all = environment;
        all.insert(all.end(), c.environment.begin(), c.environment.end());
        ChildRun result = child_run(
            {tool, "--size", "160x120", "--look", "classic", "Proj/Scenes/square.lws", "0", "quiet.png"}, all,
            dir.path(), dir.path());
        EXPECT_EQ(result.exit_code, c.status) << result.err;
        if (c.status == 0) {
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(middle("quiet.png"), WOOD);
        } else {
            EXPECT_NE(result.err.find("no-such-driver"), std::string::npos) << result.err;
        }
        std::remove(dir.at("quiet.png").c_str());
    }
}

// The frame keeps the scene's shape (its FrameSize, 4:3) in a picture of any size, between black
// bars as the player's window and its captures show it; the wood square covers the whole frame.
// An object given alone has no frame of its own: it fills the picture, framed by the free camera.
TEST_F(ShowframeToolTest, TheFrameKeepsTheScenesShapeBetweenBlackBars) {
    const Rgb BLACK = {0, 0, 0};
    struct Case {
        const char* size;
        int x, y, width, height; // the frame in the picture, from its top left
    } cases[] = {
        {"160x120", 0, 0, 160, 120},
        {"320x120", 80, 0, 160, 120},
        {"160x240", 0, 60, 160, 120},
        {"100x120", 0, 23, 100, 75}, // an odd bar leaves the extra row at the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ChildRun result =
            run({"--size", c.size, "--look", "classic", "Proj/Scenes/square.lws", "0", "bars.png"});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        Picture shot = picture("bars.png");
        ASSERT_FALSE(shot.rgb.empty());
        int wrong = 0;
        for (int y = 0; y < shot.height; y++) {
            for (int x = 0; x < shot.width; x++) {
                bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
                if (shot.at(x, y) != (inside ? WOOD : BLACK) && wrong++ == 0)
                    ADD_FAILURE() << "first wrong pixel at " << x << ", " << y;
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    ChildRun alone =
        run({"--size", "320x120", "--look", "classic", "Proj/Objects/square.lwo", "0", "alone.png"});
    ASSERT_EQ(alone.exit_code, 0) << alone.err;
    Picture shot = picture("alone.png");
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 120);
    Rgb backdrop = shot.at(0, 0);
    EXPECT_NE(backdrop, BLACK) << "the object's backdrop reaches the picture's edges: no bars";
    EXPECT_EQ(shot.at(319, 119), backdrop);
    EXPECT_EQ(shot.at(319, 0), backdrop);
    EXPECT_EQ(shot.at(160, 60), WOOD) << "the free camera frames the object";
}

// SECONDS is scene time, LightWave's from frame 0, as the timeline shows it: neither time into
// the render range the player plays nor the bundled show's timing of the preview range (both
// here from frame 30, one second in). The square passes the middle at 1 s alone.
TEST_F(ShowframeToolTest, OwnContentIsDrawnAtSceneTimeFromFrameZero) {
    LwsWriter w;
    scene_start(&w);
    for (const char* line : {"FirstFrame 30", "LastFrame 90", "PreviewFirstFrame 30", "PreviewLastFrame 90"})
        lws_line(&w, line);
    lws_object(&w, "Objects/square.lwo");
    LwsEnvelopeText x;
    x.keys = {{100.0f, 0.0f}, {0.0f, 1.0f}, {100.0f, 2.0f}};
    lws_motion(&w, "ObjectMotion",
               {x, lws_constant(0), lws_constant(1), lws_constant(0), lws_constant(0), lws_constant(0),
                lws_constant(1), lws_constant(1), lws_constant(1)});
    scene_camera(&w);
    dir.write("Proj/Scenes/moving.lws", lws_finish(&w));
    struct Case {
        const char* seconds;
        bool wood;
    } cases[] = {{"0", false}, {"1", true}, {"2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        ChildRun result =
            run({"--size", "160x120", "--look", "classic", "Proj/Scenes/moving.lws", c.seconds, "time.png"});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        Rgb rgb = middle("time.png");
        if (c.wood) {
            EXPECT_EQ(rgb, WOOD);
        } else {
            EXPECT_NE(rgb, WOOD);
            EXPECT_EQ(rgb, picture("time.png").at(0, 0)) << "the backdrop alone";
        }
    }
}

TEST_F(ShowframeToolTest, WrongCommandLinesAndMissingContentAreSaid) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* on_stderr;
    } cases[] = {
        {{}, 2, "Usage: tavrix-showframe [OPTION]... SCENE SECONDS OUT.png"},
        {{"8", "1", "x.png"}, 2, "the show has no slot 8 (0 to 7); a file named so is ./8"},
        {{"123", "1", "x.png"}, 2, "no slot 123"},
        {{"--overlay", "2", "Proj/Scenes/square.lws", "1", "x.png"},
         2,
         "--overlay draws the bundled show's title over a SLOT"},
        {{"--look", "pastel", "3", "1", "x.png"}, 2, "Usage:"},
        {{"--size", "0x5", "3", "1", "x.png"}, 2, "Usage:"},
        {{"--frobnicate", "3", "1", "x.png"},
         2,
         "tavrix-showframe: unknown option '--frobnicate'\nTry 'tavrix-showframe --help'.\n"},
        {{"--size", "160x120", "Proj/Scenes/square.lws", "-1", "x.png", "-q"}, 2, "unknown option '-q'\n"},
        {{"nowhere.lws", "1", "x.png"}, 1, "nowhere.lws"},
        // Digits alone are a slot even when a file has that name: it is read from the archive.
        {{"--archive", dir.at("missing.tvx"), "3", "1", "x.png"}, 1, "missing.tvx"},
    };
    dir.write("3", square_scene());
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.arguments) line += a + " ";
        SCOPED_TRACE(line);
        ChildRun result = run(c.arguments);
        EXPECT_EQ(result.exit_code, c.status);
        EXPECT_NE(result.err.find(c.on_stderr), std::string::npos) << result.err;
        EXPECT_FALSE(file_exists(dir.at("x.png")));
    }
}

TEST_F(ShowframeToolTest, HelpAndVersion) {
    ChildRun help = run({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("Usage: tavrix-showframe", 0), 0u) << help.out;
    for (const char* option : {"--archive", "--content", "--size", "--overlay", "--look", "SCENE", "SLOT"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    ChildRun version = run({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "tavrix " TAVRIX_VERSION "\n");
}
