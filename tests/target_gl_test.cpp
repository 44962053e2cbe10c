// A camera with a target drawn by the LightWave look: it follows a moving null (a sphere rides on
// it) across a still backdrop of coloured panels, so the sphere stays in the frame's middle while
// the panels slide by. Four times of the play in one golden image.
#include "tests/support/render_fixture.h"

#include <cmath>

namespace {

ObjectSpec ball() {
    ObjectSpec spec;
    spec.mesh = mesh_sphere(0.5f, 16, 10);
    spec.surfaces = {surface_named("Ball", 0.9f, 0.8f, 0.2f, true)};
    return spec;
}

LwsKey key_at(float time, float value) {
    LwsKey key;
    key.time = time;
    key.value = value;
    return key;
}

} // namespace

using TargetLookTest = LookRenderFixture;

TEST_F(TargetLookTest, ACameraWithATargetKeepsAMovingNullInTheMiddleOfItsFrame) {
    write_object("ball", ball());
    write_object("red", flat_quad(-1, -1, 1, 1, 0.8f, 0.2f, 0.2f));
    write_object("green", flat_quad(-1, -1, 1, 1, 0.2f, 0.8f, 0.2f));
    write_object("blue", flat_quad(-1, -1, 1, 1, 0.2f, 0.3f, 0.9f));
    LwsWriter w;
    scene_start(&w);
    // Item 0: the null, from the left over a rise to the right in two seconds.
    lws_null_object(&w, "Mover");
    std::vector<LwsEnvelopeText> channels(9);
    const float path[][4] = {{0, -3, 0, 6}, {1, 0, 1, 4}, {2, 3, -0.5f, 6}};
    for (const auto& k : path) {
        for (int i = 0; i < 3; i++) channels[static_cast<size_t>(i)].keys.push_back(key_at(k[0], k[1 + i]));
    }
    for (int i = 3; i < 9; i++) channels[static_cast<size_t>(i)] = lws_constant(i >= 6 ? 1.0f : 0.0f);
    lws_motion(&w, "ObjectMotion", channels);
    scene_object(&w, "ball", placed_at(0, 0, 0));
    lws_parent(&w, 1, 0);
    scene_object(&w, "red", placed_at(-4, 0, 10));
    scene_object(&w, "green", placed_at(0, 1.5f, 10));
    scene_object(&w, "blue", placed_at(4, -1, 10));
    scene_light(&w, "Sun", 0, 1, 1, 1, 1.0f, placed_at(0, 0, 0, 0.4f, 0.5f));
    lws_camera(&w, "Camera");
    scene_place(&w, "CameraMotion", placed_at(0, 0.5f, -1));
    lws_line(&w, "TargetItem 10000000");
    lws_line(&w, "HController 1");
    lws_line(&w, "PController 1");
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    // The four frames side by side, two rows of two (the first time top left), bottom row first.
    const int W = RENDER_TEST_WIDTH, H = RENDER_TEST_HEIGHT;
    std::vector<uint8_t> mosaic(static_cast<size_t>(W) * H * 4 * 3);
    const float fractions[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
    for (int n = 0; n < 4; n++) {
        SCOPED_TRACE(fractions[n]);
        draw(scene, fractions[n]);
        std::vector<uint8_t> rgb = frame();
        // The ball is in the middle of every frame: the middle pixel is its yellow.
        const uint8_t* middle = pixel(rgb, W / 2, H / 2);
        EXPECT_GT(middle[0], 80);
        EXPECT_GT(middle[1], 60);
        EXPECT_LT(middle[2], middle[1] / 2);
        int column = n % 2, row = 1 - n / 2;
        for (int y = 0; y < H; y++) {
            const uint8_t* from = &rgb[static_cast<size_t>(y) * W * 3];
            uint8_t* to = &mosaic[((static_cast<size_t>(row) * H + y) * 2 * W + static_cast<size_t>(column) * W) * 3];
            std::copy(from, from + W * 3, to);
        }
    }
    GoldenResult result = golden_compare("look_target_follows_null", 2 * W, 2 * H, mosaic);
    EXPECT_TRUE(result.same) << result.message;
    if (result.same && !result.message.empty()) std::printf("%s\n", result.message.c_str());
    expect_no_gl_error();
}
