// SubPatch objects drawn: a cage refined at the default level keeps its UV texture (face-varying,
// one checker square per cage face) and its endomorph (a morph map weighted by the scene).
#include "tests/support/render_fixture.h"

#include <algorithm>

namespace {

// The eight corners of a box (bit 0: x, bit 1: y, bit 2: z) and its six faces, each ordered so
// that LightWave's normal (first edge x last edge) points out of the box.
void box(Mesh* mesh, float cx, float half) {
    uint32_t base = static_cast<uint32_t>(mesh->points.size());
    for (uint32_t i = 0; i < 8; i++) {
        float x = (i & 1) ? half : -half, y = (i & 2) ? half : -half, z = (i & 4) ? half : -half;
        mesh->points.push_back({cx + x, y, z});
    }
    for (uint32_t axis = 0; axis < 3; axis++) {
        for (uint32_t side = 0; side < 2; side++) {
            uint32_t u = 1u << ((axis + 1) % 3), v = 1u << ((axis + 2) % 3), on = side << axis;
            std::vector<uint32_t> face = {base + on, base + (on | u), base + (on | u | v), base + (on | v)};
            const Lwo2Point& a = mesh->points[face[0]];
            const Lwo2Point& b = mesh->points[face[1]];
            const Lwo2Point& d = mesh->points[face[3]];
            float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {d.x - a.x, d.y - a.y, d.z - a.z};
            float normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                               e1[0] * e2[1] - e1[1] * e2[0]};
            if ((normal[axis] > 0) != (side == 1)) std::reverse(face.begin() + 1, face.end());
            mesh->polygons.push_back(face);
        }
    }
}

} // namespace

using SubpatchDrawTest = RenderFixture;

TEST_F(SubpatchDrawTest, ARefinedCageKeepsItsUvTextureAndItsEndomorph) {
    Mesh mesh;
    box(&mesh, -0.55f, 0.4f); // points 0..7, faces 0..5: the textured box
    box(&mesh, 0.55f, 0.4f);  // points 8..15, faces 6..11: the box the endomorph stretches
    // Every face of the textured box shows the whole picture: its corners' UVs are per polygon.
    std::vector<Lwo2PolygonUv> corners;
    const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (uint32_t f = 0; f < 6; f++) {
        for (uint32_t k = 0; k < 4; k++)
            corners.push_back({mesh.polygons[f][k], f, square[k][0], square[k][1]});
    }
    std::vector<Lwo2PointValue> point_uvs;
    for (uint32_t p = 0; p < 8; p++) point_uvs.push_back({p, {0.5f, 0.5f, 0}});
    std::vector<Lwo2PointValue> stretch;
    for (uint32_t p = 8; p < 16; p++) {
        if (p & 2) stretch.push_back({p, {0, 0.6f, 0}});
    }
    const uint8_t ink[3] = {30, 30, 160}, paper[3] = {240, 230, 200};
    write_image("checker.tga", picture_checker(2, 2, 16, ink, paper));
    Lwo2Surface checker = surface_named("Checker", 1, 1, 1, true);
    checker.blocks = {image_block("COLR", 1, "uv")};
    Lwo2Writer w;
    w.tags({"Checker", "Clay"}).layer().points(mesh.points).bbox(mesh.points);
    w.uv_map("uv", point_uvs).morph_map("Stretch", stretch);
    w.polygons(mesh.polygons, "SUBD").polygon_tags({0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1});
    w.polygon_uv_map("uv", corners).still_clip(1, "Images/checker.tga");
    w.surface(checker).surface(surface_named("Clay", 0.9f, 0.5f, 0.2f, true));
    dir.write("Objects/boxes.lwo", w.finish());

    LwsWriter scene_text;
    scene_start(&scene_text);
    lws_object(&scene_text, "Objects/boxes.lwo", 1);
    scene_place(&scene_text, "ObjectMotion", placed_at(0, -0.1f, 3, 0.5f, 0.35f, 0));
    lws_morph_group(&scene_text, "Default", {{"Stretch", lws_constant(0.5f)}});
    scene_light(&scene_text, "Sun", 0, 1, 1, 1, 1, placed_at(0, 0, 0, 0.3f, 0.4f));
    scene_camera(&scene_text);
    Scene* scene = load(&scene_text);
    ASSERT_NE(scene, nullptr);
    const ObjectRecord* boxes = scene->object_table[0];
    EXPECT_EQ(boxes->subpatch_level, 2); // the scene gives no SubPatchLevel
    EXPECT_EQ(boxes->triangle_count, 2 * 2 * 96);
    ASSERT_NE(boxes->surfaces[0].uv_map, nullptr);
    draw(scene);
    std::vector<uint8_t> rgb = frame();
    expect_golden("subpatch_uv_endomorph", rgb);
    // Both colours of the checker show on the textured box.
    int inky = 0, papery = 0;
    for (int y = 0; y < RENDER_TEST_HEIGHT; y++) {
        for (int x = 0; x < RENDER_TEST_WIDTH / 2; x++) {
            const uint8_t* p = pixel(rgb, x, y);
            inky += p[2] > 2 * p[0] && p[2] > 60;
            papery += p[0] > 90 && p[2] < p[0];
        }
    }
    EXPECT_GT(inky, 20);
    EXPECT_GT(papery, 20);
    expect_no_gl_error();
}
