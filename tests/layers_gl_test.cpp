// An object of three layers in a scene, drawn: each LoadObjectLayer line draws its layer, and the
// layers' own parents and pivots (from their LAYR chunks; the scene gives neither) hang the arm
// on the base and the hand on the arm.
#include "content/writer/lwo2_layers.h"
#include "tests/support/render_fixture.h"

namespace {

// Base (layer 1), Arm (layer 2, child of the base, turning about its foot) and Hand (layer 3,
// child of the arm, turning about the arm's top), each a flat quad of its own colour.
std::vector<uint8_t> arm_file() {
    struct Part {
        const char* name;
        Mesh mesh;
        float pivot_y;
        int parent;
    } parts[] = {
        {"Base", mesh_quad(-0.7f, -0.7f, 0.7f, -0.5f), 0.0f, -1},
        {"Arm", mesh_quad(-0.06f, -0.5f, 0.06f, 0.2f), -0.5f, 0},
        {"Hand", mesh_quad(-0.15f, 0.2f, 0.15f, 0.4f), 0.2f, 1},
    };
    Lwo2Writer w;
    w.tags({"Blue", "Green", "Red"});
    for (uint16_t n = 0; n < 3; n++) {
        Lwo2Layer layer;
        layer.number = n;
        layer.name = parts[n].name;
        layer.pivot[1] = parts[n].pivot_y;
        layer.parent = parts[n].parent;
        lwo2_layer_geometry(w, layer, parts[n].mesh.points, parts[n].mesh.polygons, n);
    }
    w.surface(surface_named("Blue", 0.2f, 0.3f, 1.0f));
    w.surface(surface_named("Green", 0.2f, 0.9f, 0.3f));
    w.surface(surface_named("Red", 1.0f, 0.2f, 0.1f));
    return w.finish();
}

} // namespace

using LayersTest = RenderFixture;

TEST_F(LayersTest, ThreeLayersOfOneFileHangTogetherByTheirLayerParentsAndPivots) {
    dir.write("Objects/arm.lwo", arm_file());
    LwsWriter w;
    scene_start(&w);
    lws_object(&w, "Objects/arm.lwo", 1);
    scene_place(&w, "ObjectMotion", placed_at(0, 0, 3));
    // A child's position is its pivot in its parent's frame, where LightWave puts a layer it loads.
    lws_object(&w, "Objects/arm.lwo", 2);
    scene_place(&w, "ObjectMotion", placed_at(0, -0.5f, 0, 0, 0, 0.5f));
    lws_object(&w, "Objects/arm.lwo", 3);
    scene_place(&w, "ObjectMotion", placed_at(0, 0.2f, 0, 0, 0, 0.6f));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->item_table[1]->parent_index, 1);
    EXPECT_EQ(scene->item_table[2]->parent_index, 2);
    EXPECT_EQ(scene->item_table[2]->pivot[1], 0.4f); // 0.2 x unit scale 2
    draw(scene);
    std::vector<uint8_t> rgb = frame();
    expect_golden("layers_parented", rgb);
    // Turned with the arm, the hand hangs well off the vertical through the base's middle.
    int red = 0;
    long red_x = 0;
    for (int y = 0; y < RENDER_TEST_HEIGHT; y++) {
        for (int x = 0; x < RENDER_TEST_WIDTH; x++) {
            const uint8_t* p = pixel(rgb, x, y);
            if (p[0] > 200 && p[1] < 100) red++, red_x += x;
        }
    }
    ASSERT_GT(red, 20);
    EXPECT_GT(std::abs(static_cast<float>(red_x) / static_cast<float>(red) - RENDER_TEST_WIDTH / 2.0f),
              15.0f);
    expect_no_gl_error();
}
