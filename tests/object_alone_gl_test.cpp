// An object given alone, as a user plays it: the tavrix program of this build captures it to PNG
// files, and the picture shows the object framed and lit in front of the backdrop.
#include "content/writer/lwo2_layers.h"
#include "content/writer/render_content.h"
#include "tests/support/player_fixture.h"
#include "tests/support/rgb_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A red ball (layer 1) and a green ball above it (layer 2, its child, pivot at its centre),
// named without the .lwo extension: the player knows an object by its header.
std::vector<uint8_t> two_balls() {
    Lwo2Writer w;
    w.tags({"Red", "Green"});
    Mesh ball = mesh_sphere(1.0f, 16, 12);
    Lwo2Layer low;
    low.number = 0;
    low.parent = -1;
    lwo2_layer_geometry(w, low, ball.points, ball.polygons, 0);
    Lwo2Layer high;
    high.number = 1;
    high.parent = 0;
    high.pivot[1] = 2.5f;
    std::vector<Lwo2Point> raised = ball.points;
    for (Lwo2Point& p : raised) p.y += 2.5f;
    lwo2_layer_geometry(w, high, raised, ball.polygons, 1);
    w.surface(surface_named("Red", 0.9f, 0.1f, 0.1f, true));
    w.surface(surface_named("Green", 0.1f, 0.8f, 0.1f, true));
    return w.finish();
}


} // namespace

class ObjectAloneTest : public PlayerTest {};

// The picture is not black: the backdrop fills the corners (an object alone has no frame of its
// own, so a wide window is filled, without bars), the red ball is in the lower half and
// the green one above it, both well inside the frame, and the light makes each brighter on one
// side than on the other.
TEST_F(ObjectAloneTest, AnObjectAloneIsFramedAndLit) {
    dir.write("Objects/balls.obj", two_balls());
    ChildRun run = play({"--capture-frames", "out", "--fps", "2", "--duration", "1", "--resolution",
                         "240x120", dir.at("Objects/balls.obj")},
                        {"SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    RgbPicture picture = rgb_picture_load(dir.at("out/frame-000000.png"));
    ASSERT_EQ(picture.width, 240) << run.err;
    const uint8_t* corner = picture.at(0, 0);
    EXPECT_GT(corner[0] + corner[1] + corner[2], 60) << "the backdrop is not black";
    int red = 0, green = 0, red_rows = 0, green_rows = 0, edge = 0, darkest = 255, brightest = 0;
    for (int y = 0; y < picture.height; y++) {
        for (int x = 0; x < picture.width; x++) {
            const uint8_t* p = picture.at(x, y);
            bool is_red = p[0] > p[1] + 40 && p[0] > p[2] + 40;
            bool is_green = p[1] > p[0] + 40 && p[1] > p[2] + 40;
            red += is_red;
            green += is_green;
            red_rows += is_red ? y : 0;
            if (is_red) darkest = std::min<int>(darkest, p[0]);
            if (is_red) brightest = std::max<int>(brightest, p[0]);
            green_rows += is_green ? y : 0;
            bool border = x == 0 || y == 0 || x == picture.width - 1 || y == picture.height - 1;
            edge += border && (is_red || is_green);
        }
    }
    EXPECT_GT(red, 400);
    EXPECT_GT(green, 400);
    EXPECT_EQ(edge, 0) << "framed with a margin";
    EXPECT_GT(brightest - darkest, 80) << "lit from one side";
    ASSERT_GT(red, 0);
    ASSERT_GT(green, 0);
    EXPECT_GT(red_rows / red, green_rows / green) << "the child layer stands above its parent";
}
