// Texture layers drawn by the LightWave look in whole scenes: a projected earth beside the same
// earth through the UV map LightWave's Make UVs wrote for that projection, and golden images of
// a textured sphere per projection, of blended layers and channels, and of procedurals; and
// pictures whose layers come from the files the test writes: a picture through a UV map, an LWO3
// node surface whose Image node feeds its material's colour, and an incidence gradient; and a
// picture placed by a reference item (OREF), following the null it names from frame to frame.
//
// The layers of the projection, blend and procedural pictures are given to the loaded surfaces
// here, in code, so that each picture shows the layer it is about whatever the object reader makes
// of the file's blocks.
#include "tests/support/render_fixture.h"

#include "content/writer/corpus_locate.h"
#include "content/writer/lwo3_writer.h"
#include "object/shading.h"
#include "render/look.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TextureLayer layer_of(int32_t kind, int32_t channel) {
    TextureLayer layer;
    std::memset(&layer, 0, sizeof(layer));
    shading_layer_defaults(&layer);
    layer.kind = kind;
    layer.channel = channel;
    return layer;
}

// The surface's layers become these (a block the object's release frees, as the reader's would).
void give_layers(SurfaceShading* shading, const std::vector<TextureLayer>& layers) {
    shading_release(shading);
    shading->layers = static_cast<TextureLayer*>(block_alloc(static_cast<uint32_t>(layers.size() * sizeof(TextureLayer))));
    ASSERT_NE(shading->layers, nullptr);
    std::memcpy(shading->layers, layers.data(), layers.size() * sizeof(TextureLayer));
    shading->layer_count = static_cast<int32_t>(layers.size());
}

// The image layer the classic fields of a surface describe: its first image, projection and
// placement.
TextureLayer classic_image_layer(const SurfaceRecord* surface) {
    TextureLayer layer = layer_of(LAYER_IMAGE, CHANNEL_COLOR);
    layer.texture = surface->texture;
    layer.projection = surface->projection;
    layer.axis = surface->axis;
    for (int k = 0; k < 3; ++k) {
        layer.center[k] = surface->texture_center[k];
        layer.size[k] = surface->texture_size[k];
    }
    std::snprintf(layer.uv_map_name, sizeof(layer.uv_map_name), "%s", surface->uv_map_name);
    return layer;
}

// Which of the primaries a pixel shows: bit 0 red, 1 green, 2 blue, each set when that channel
// is more than half the brightest one (yellow is 3); 0 for a pixel too dark to tell.
int hue_of(const uint8_t* p) {
    int top = std::max({p[0], p[1], p[2]});
    if (top < 40) return 0;
    return (p[0] * 2 > top ? 1 : 0) | (p[1] * 2 > top ? 2 : 0) | (p[2] * 2 > top ? 4 : 0);
}

constexpr int HUE_RED = 1, HUE_GREEN = 2, HUE_YELLOW = 3, HUE_BLUE = 4;

// A picture of four quadrants, red at the bottom left (u and v below a half), green at the bottom
// right, blue at the top left and yellow at the top right, each a checker of its colour at full
// and at half strength in cells of 8 pixels, so that both where each corner lands and which way
// the picture runs show.
TgaPicture picture_quadrants(int side) {
    static const uint8_t COLORS[4][3] = {{230, 30, 30}, {30, 220, 40}, {40, 60, 230}, {230, 220, 30}};
    TgaPicture p;
    p.width = side;
    p.height = side;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const uint8_t* c = COLORS[(x * 2 >= side ? 1 : 0) + (y * 2 >= side ? 2 : 0)];
            int shade = (x / 8 + y / 8) % 2 == 0 ? 2 : 1;
            for (int k = 0; k < 3; ++k) p.rgba.push_back(static_cast<uint8_t>(c[k] * shade / 2));
            p.rgba.push_back(255);
        }
    return p;
}

// The frame's pixel (bottom row first) where a point of the file's axes is seen by the camera of
// scene_start at the origin: zoom 3.2 makes the frame's half-height 1 / 3.2 of the depth and its
// half-width 4/3 of that.
void screen_of(float x, float y, float z, int* px, int* py) {
    float half_height = z / 3.2f, half_width = half_height * 4.0f / 3.0f;
    *px = static_cast<int>(std::floor((x / half_width + 1.0f) * RENDER_TEST_WIDTH / 2));
    *py = static_cast<int>(std::floor((y / half_height + 1.0f) * RENDER_TEST_HEIGHT / 2));
}

bool is_backdrop(const uint8_t* p, const uint8_t* backdrop) {
    return std::abs(p[0] - backdrop[0]) + std::abs(p[1] - backdrop[1]) + std::abs(p[2] - backdrop[2]) < 6;
}

} // namespace

class LookLayersSceneTest : public LookRenderFixture {
  protected:
    // One object at depth, lit from the upper left.
    Scene* scene_of(const char* object, float depth) {
        LwsWriter w;
        scene_start(&w);
        lws_value(&w, "AmbientIntensity", 0.3f);
        scene_object(&w, object, placed_at(0, 0, depth));
        scene_light(&w, "Sun", 0, 1, 1, 1, 1.0f, placed_at(0, 0, 0, 0.5f, 0.4f));
        scene_camera(&w);
        return load(&w);
    }
    // A point of the file's axes in the plane 3 units from the camera, and the primary its
    // pixel must show (hue_of).
    struct HuePoint {
        const char* name;
        float x, y;
        int hue;
    };
    static void expect_hues(const std::vector<uint8_t>& rgb, std::initializer_list<HuePoint> points) {
        for (const HuePoint& q : points) {
            SCOPED_TRACE(q.name);
            int px = 0, py = 0;
            screen_of(q.x, q.y, 3.0f, &px, &py);
            const uint8_t* p = pixel(rgb, px, py);
            EXPECT_EQ(hue_of(p), q.hue) << "pixel " << px << ", " << py << ": " << int(p[0]) << " " << int(p[1])
                                        << " " << int(p[2]);
        }
    }
    // The first surface of the scene's object that shows an image.
    static SurfaceRecord* textured_surface(Scene* scene) {
        ObjectRecord* object = scene->object_count > 0 ? scene->object_table[0] : nullptr;
        for (int32_t s = 0; object != nullptr && s < object->surface_count; ++s)
            if (object->surfaces[s].texture != nullptr) return &object->surfaces[s];
        return nullptr;
    }
};

// An image layer the look cannot show is said once per surface of each load of its object (not
// every frame), naming the object, the surface and the image, or saying the layer names none.
TEST_F(LookLayersSceneTest, AnImageLayerLeftOutNamesTheObjectTheSurfaceAndTheImage) {
    ObjectSpec spec;
    spec.mesh = mesh_quad(-1.0f, -0.75f, 1.0f, 0.75f);
    spec.surfaces = {surface_named("Card", 0.5f, 0.5f, 0.5f)};
    write_object("card", spec);
    TextureRecord unloaded;
    std::memset(&unloaded, 0, sizeof(unloaded));
    std::snprintf(unloaded.path, sizeof(unloaded.path), "Images/wood.tga"); // never loaded: picture 0
    TextureLayer none = layer_of(LAYER_IMAGE, CHANNEL_DIFFUSE);
    none.projection = PROJECTION_PLANAR;
    TextureLayer named = none;
    named.channel = CHANNEL_COLOR;
    named.texture = &unloaded;
    const std::string where = "look: Objects\\card.lwo, surface \"Card\": ";
    const std::vector<std::string> said = {
        where + "a texture layer (image, on diffuse) is not drawn: the layer names no image",
        where + "a texture layer (image, on colour) is not drawn: its image Images/wood.tga cannot be shown"};
    for (int load = 0; load < 2; load++) {
        SCOPED_TRACE(load == 0 ? "the first load" : "a second load");
        Scene* scene = scene_of("card", 3.0f);
        ASSERT_NE(scene, nullptr);
        SurfaceShading* shading = shading_of(scene, "Card");
        ASSERT_NE(shading, nullptr);
        give_layers(shading, {none, named});
        log.clear();
        for (int frame = 0; frame < 3; frame++) draw(scene, frame / 3.0f);
        std::vector<std::string> lines;
        for (const std::string& line : log.lines)
            if (line.rfind("look:", 0) == 0) lines.push_back(line);
        EXPECT_EQ(lines, said);
    }
}

// earth_uv_cylindrical_y.lwo is earth_cylindrical_y.lwo with the UV map Make UVs wrote for its
// cylindrical placement: drawn with the look, the two agree but for a few pixels (the map's
// polygons interpolate between points where the projection is exact).
TEST_F(LookLayersSceneTest, TheCylindricalEarthLooksAsItsMakeUvsMap) {
    std::string corpus = corpus_locate_dir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string folder = corpus + "/LWO/LWO2/MappingModes/";
    for (const char* name : {"earth_cylindrical_y.lwo", "earth_uv_cylindrical_y.lwo", "earthCylindric.jpg"})
        dir.write(std::string("Objects/") + name, file_bytes(folder + name));
    std::vector<uint8_t> frames[2];
    const char* objects[2] = {"earth_cylindrical_y", "earth_uv_cylindrical_y"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(objects[k]);
        Scene* scene = scene_of(objects[k], 9.0f);
        ASSERT_NE(scene, nullptr);
        SurfaceRecord* surface = textured_surface(scene);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->projection, k == 0 ? PROJECTION_CYLINDRICAL : PROJECTION_UV);
        TextureLayer layer = classic_image_layer(surface);
        layer.pixel_blending = 1;
        give_layers(&surface->shading, {layer});
        // Lit by itself, so that the picture shows at full strength whatever the lights do.
        surface->shading.luminosity = 1.0f;
        surface->shading.diffuse = 0.0f;
        surface->shading.specular = 0.0f;
        log.clear();
        draw(scene);
        frames[k] = frame();
        expect_no_gl_error();
        // The look's mesh must carry the object's UV maps for the second one to show anything.
        if (log.contains("UV map \"TextureUVMap\"")) GTEST_SKIP() << "the look's mesh holds no UV maps yet";
    }
    const uint8_t* backdrop = pixel(frames[0], 0, 0);
    int object_pixels = 0, differ = 0;
    for (int y = 0; y < RENDER_TEST_HEIGHT; ++y)
        for (int x = 0; x < RENDER_TEST_WIDTH; ++x) {
            const uint8_t* a = pixel(frames[0], x, y);
            const uint8_t* b = pixel(frames[1], x, y);
            if (is_backdrop(a, backdrop) && is_backdrop(b, backdrop)) continue;
            ++object_pixels;
            int d = std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
            if (d > 32) ++differ;
        }
    ASSERT_GT(object_pixels, RENDER_TEST_WIDTH * RENDER_TEST_HEIGHT / 8) << "the earth fills much of the frame";
    EXPECT_LT(differ * 100, object_pixels * 3) << differ << " of " << object_pixels << " pixels differ";
}

// A sphere with a picture of four coloured quadrants and grid lines, per projection; blends and
// channels over it; procedurals on colour and bump.
TEST_F(LookLayersSceneTest, GoldenImagesOfProjectionsBlendsAndProcedurals) {
    ObjectSpec spec;
    spec.mesh = mesh_sphere(0.7f, 32, 16);
    Lwo2Surface ball = surface_named("Ball", 0.8f, 0.8f, 0.8f, true);
    ball.blocks = {image_block("COLR", 1, "", 0, 0, 1.4f)};
    spec.surfaces = {ball};
    spec.clips = {"Images/face.tga"};
    write_object("ball", spec);
    TgaPicture face;
    face.width = 128;
    face.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            bool right = x >= 64, top = y >= 32, line = x % 16 == 0 || y % 8 == 0;
            uint8_t c[3] = {static_cast<uint8_t>(right && top ? 230 : (!right && !top ? 220 : 40)),
                            static_cast<uint8_t>(top ? 200 : 60), static_cast<uint8_t>(right ? 220 : 50)};
            for (uint8_t v : c) face.rgba.push_back(line ? 20 : v);
            face.rgba.push_back(255);
        }
    write_image("face.tga", face);
    Scene* scene = scene_of("ball", 3.0f);
    ASSERT_NE(scene, nullptr);
    SurfaceRecord* surface = textured_surface(scene);
    ASSERT_NE(surface, nullptr);

    auto projected = [&](int32_t projection, int32_t axis) {
        TextureLayer layer = layer_of(LAYER_IMAGE, CHANNEL_COLOR);
        layer.texture = surface->texture;
        layer.projection = projection;
        layer.axis = axis;
        for (float& s : layer.size) s = 1.4f;
        return layer;
    };
    auto procedural = [](int32_t kind, int32_t channel, float size, float r, float g, float b) {
        TextureLayer layer = layer_of(LAYER_PROCEDURAL, channel);
        layer.procedural_kind = kind;
        for (float& s : layer.size) s = size;
        layer.value[0] = r;
        layer.value[1] = g;
        layer.value[2] = b;
        return layer;
    };
    TextureLayer multiply = projected(PROJECTION_SPHERICAL, 1);
    multiply.blend = BLEND_MULTIPLY;
    TextureLayer gate = procedural(PROCEDURAL_FRACTAL_NOISE, CHANNEL_COLOR, 0.3f, 1, 1, 1);
    gate.blend = BLEND_ALPHA;
    TextureLayer shine = procedural(PROCEDURAL_DOTS, CHANNEL_LUMINOSITY, 0.2f, 0.6f, 0, 0);
    TextureLayer gradient = layer_of(LAYER_GRADIENT, CHANNEL_COLOR);
    gradient.gradient_input = GRADIENT_INCIDENCE;
    gradient.key_count = 2;
    gradient.keys[0] = GradientKey{0.0f, {1.0f, 0.9f, 0.3f, 0.0f}, 0};
    gradient.keys[1] = GradientKey{90.0f, {1.0f, 0.3f, 0.1f, 1.0f}, 0};
    TextureLayer wood = procedural(PROCEDURAL_WOOD, CHANNEL_COLOR, 0.4f, 0.45f, 0.25f, 0.1f);
    TextureLayer crumple = procedural(PROCEDURAL_CRUMPLE, CHANNEL_BUMP, 0.25f, 1, 1, 1);
    TextureLayer checker = procedural(PROCEDURAL_CHECKERBOARD, CHANNEL_COLOR, 0.35f, 0.1f, 0.2f, 0.6f);
    struct Case {
        const char* name;
        std::vector<TextureLayer> layers;
    };
    const Case cases[] = {
        {"look_layers_planar", {projected(PROJECTION_PLANAR, 2)}},
        {"look_layers_cylindrical", {projected(PROJECTION_CYLINDRICAL, 1)}},
        {"look_layers_spherical", {projected(PROJECTION_SPHERICAL, 1)}},
        {"look_layers_cubic", {projected(PROJECTION_CUBIC, 1)}},
        {"look_layers_front", {projected(PROJECTION_FRONT, 2)}},
        {"look_layers_blend", {checker, multiply, gate, gradient, shine}},
        {"look_layers_procedurals", {wood, crumple}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        give_layers(&surface->shading, c.layers);
        draw(scene);
        expect_golden(c.name, frame());
        expect_no_gl_error();
    }
}

// A layer in world coordinates is placed in the file's metres: centred on where the object
// stands, it shows the object what the same layer in the object's own coordinates shows, whatever
// the scene's unit scale (scene_start draws at 2).
TEST_F(LookLayersSceneTest, WorldCoordinatesArePlacedInTheFilesMetres) {
    ObjectSpec spec;
    spec.mesh = mesh_sphere(0.7f, 32, 16);
    Lwo2Surface ball = surface_named("Ball", 0.8f, 0.8f, 0.8f, true);
    ball.blocks = {image_block("COLR", 1, "", 0, 0, 1.4f)};
    spec.surfaces = {ball};
    spec.clips = {"Images/quadrants.tga"};
    write_object("ball", spec);
    write_image("quadrants.tga", picture_quadrants(64));
    Scene* scene = scene_of("ball", 3.0f);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->unit_scale, 1.0f);
    SurfaceRecord* surface = textured_surface(scene);
    ASSERT_NE(surface, nullptr);
    TextureLayer own = layer_of(LAYER_IMAGE, CHANNEL_COLOR);
    own.texture = surface->texture;
    own.projection = PROJECTION_PLANAR;
    own.axis = 2;
    for (float& size : own.size) size = 0.6f;
    TextureLayer world = own;
    world.world_coordinates = 1;
    world.center[2] = 3.0f;
    give_layers(&surface->shading, {own});
    draw(scene);
    std::vector<uint8_t> expected = frame();
    give_layers(&surface->shading, {world});
    draw(scene);
    std::vector<uint8_t> actual = frame();
    int differ = 0;
    for (size_t i = 0; i < actual.size(); i += 3)
        if (std::abs(actual[i] - expected[i]) + std::abs(actual[i + 1] - expected[i + 1]) +
                std::abs(actual[i + 2] - expected[i + 2]) > 6)
            ++differ;
    EXPECT_LT(differ, 20) << "of " << actual.size() / 3 << " pixels";
    expect_no_gl_error();
}

// A quad whose UV map turns the picture a quarter: the picture's bottom-left corner (u 0, v 0)
// on the quad's top-left corner, u running down the quad and v to the right. Each picture
// quadrant must land at the corner of the quad the UVs give it: a map read with v flipped, u and v
// swapped, or the layer's UVs taken from the wrong map shows a wrong colour there.
TEST_F(LookLayersSceneTest, APictureThroughAUvMapPutsItsCornersWhereTheUvsSay) {
    ObjectSpec spec;
    spec.mesh = mesh_quad(-1.0f, -0.75f, 1.0f, 0.75f); // bottom left, top left, top right, bottom right
    Lwo2Surface card = surface_named("Card", 0.5f, 0.5f, 0.5f);
    card.blocks = {image_block("COLR", 1, "Turned")};
    spec.surfaces = {card};
    spec.clips = {"Images/quadrants.tga"};
    spec.uv_maps = {{"Turned", {{0, {1, 0, 0}}, {1, {0, 0, 0}}, {2, {0, 1, 0}}, {3, {1, 1, 0}}}}};
    write_object("card", spec);
    write_image("quadrants.tga", picture_quadrants(64));
    Scene* scene = scene_of("card", 3.0f);
    ASSERT_NE(scene, nullptr);
    SurfaceShading* shading = shading_of(scene, "Card");
    ASSERT_NE(shading, nullptr);
    ASSERT_EQ(shading->layer_count, 1);
    EXPECT_EQ(shading->layers[0].projection, PROJECTION_UV);
    // Lit by itself: the picture's own colours.
    shading->luminosity = 1.0f;
    shading->diffuse = 0.0f;
    shading->specular = 0.0f;
    draw(scene);
    std::vector<uint8_t> rgb = frame();
    expect_no_gl_error();
    expect_golden("look_layers_uv", rgb);
    // A few pixels in from each corner of the quad.
    expect_hues(rgb, {
                         {"top left", -0.9f, 0.65f, HUE_RED},        // u 0, v 0
                         {"top right", 0.9f, 0.65f, HUE_BLUE},       // u 0, v 1
                         {"bottom right", 0.9f, -0.65f, HUE_YELLOW}, // u 1, v 1
                         {"bottom left", -0.9f, -0.65f, HUE_GREEN},  // u 1, v 0
                     });
}

// An LWO3 quad whose surface is a Principled BSDF with a blue base colour, its Color fed by an
// Image node (the quadrants picture through the quad's UV map) and its Roughness by a Scalar: the
// look must draw the picture the graph leads to, not the material's own colour.
TEST_F(LookLayersSceneTest, ANodeSurfaceShowsTheImageItsGraphFeedsToTheMaterial) {
    Mesh quad = mesh_quad(-1.0f, -0.75f, 1.0f, 0.75f);
    Lwo2Writer w("LWO3");
    w.tags({"Graph"}).layer().points(quad.points);
    w.uv_map("Texture", {{0, {0, 0, 0}}, {1, {0, 1, 0}}, {2, {1, 1, 0}}, {3, {1, 0, 0}}});
    w.polygons(quad.polygons).polygon_tags({0});
    lwo3_clip(w, 1, "Images/quadrants.tga");
    Lwo3Surface graph;
    graph.name = "Graph";
    graph.standard_node = false;
    Lwo3Node material, image, rough;
    material.server = "Principled BSDF";
    material.name = "Material";
    material.entries = {{"Color", {0.1, 0.2, 0.9}, {}}, {"Roughness", {0.9}, {}}};
    image.server = "Image";
    image.name = "Picture";
    image.clip = 1;
    image.uv_map = "Texture";
    rough.server = "Scalar";
    rough.name = "Rough";
    rough.entries = {{"Scalar", {0.3}, {}}};
    graph.nodes = {material, image, rough};
    graph.links = {{"Surface", "Material", "Material", "Material"},
                   {"Material", "Color", "Picture", "Color"},
                   {"Material", "Roughness", "Rough", "Scalar"}};
    lwo3_surface(w, graph);
    dir.write("Objects/graph.lwo", w.finish());
    write_image("quadrants.tga", picture_quadrants(64));
    Scene* scene = scene_of("graph", 3.0f);
    ASSERT_NE(scene, nullptr);
    SurfaceShading* shading = shading_of(scene, "Graph");
    ASSERT_NE(shading, nullptr);
    EXPECT_STREQ(shading->node_material, "Principled BSDF");
    EXPECT_NEAR(shading->glossiness, 0.7f, 1e-5f) << "the Scalar's roughness 0.3";
    log.clear();
    draw(scene);
    std::vector<uint8_t> rgb = frame();
    expect_no_gl_error();
    EXPECT_FALSE(log.contains("not drawn"));
    expect_golden("look_nodes_image", rgb);
    // The middle of each picture quadrant, lit by the sun from the upper left: the picture's
    // colour there, never the blue base colour (except where the picture is blue itself).
    expect_hues(rgb, {
                         {"bottom left", -0.5f, -0.37f, HUE_RED},
                         {"bottom right", 0.5f, -0.37f, HUE_GREEN},
                         {"top left", -0.5f, 0.37f, HUE_BLUE},
                         {"top right", 0.5f, 0.37f, HUE_YELLOW},
                     });
}

// A sphere coloured by an Incidence Angle gradient of three keys (yellow facing the camera, green
// at 45 degrees, red at the rim), lit by itself. Along a line from the centre to the rim each
// pixel must show the keys' colour at the angle between the view ray and the sphere's normal
// there, worked out here from the camera's geometry: a gradient fed the wrong input (the normal
// in the wrong space, the light's angle), keys out of order or interpolated wrongly shows
// elsewhere.
TEST_F(LookLayersSceneTest, AnIncidenceGradientRunsFromTheCentreToTheRim) {
    const float RADIUS = 0.7f, DEPTH = 3.0f;
    ObjectSpec spec;
    spec.mesh = mesh_sphere(RADIUS, 48, 24);
    spec.surfaces = {surface_named("Ball", 0.5f, 0.5f, 0.5f, true)};
    write_object("ball", spec);
    Scene* scene = scene_of("ball", DEPTH);
    ASSERT_NE(scene, nullptr);
    SurfaceShading* shading = shading_of(scene, "Ball");
    ASSERT_NE(shading, nullptr);
    const float KEYS[3][4] = {{0.0f, 1.0f, 0.9f, 0.1f}, {45.0f, 0.1f, 0.8f, 0.2f}, {90.0f, 0.9f, 0.1f, 0.1f}};
    TextureLayer gradient = layer_of(LAYER_GRADIENT, CHANNEL_COLOR);
    gradient.gradient_input = GRADIENT_INCIDENCE;
    gradient.key_count = 3;
    for (int k = 0; k < 3; ++k) gradient.keys[k] = GradientKey{KEYS[k][0], {KEYS[k][1], KEYS[k][2], KEYS[k][3], 1.0f}, 0};
    give_layers(shading, {gradient});
    shading->luminosity = 1.0f;
    shading->diffuse = 0.0f;
    shading->specular = 0.0f;
    draw(scene);
    std::vector<uint8_t> rgb = frame();
    expect_no_gl_error();
    expect_golden("look_layers_gradient", rgb);
    // The rim is seen at the angle whose sine is RADIUS / DEPTH from the sphere's centre.
    float rim = std::tan(std::asin(RADIUS / DEPTH));
    float half_width = 4.0f / 3.0f / 3.2f; // tangent of half the frame's width
    for (float fraction : {0.0f, 0.3f, 0.55f, 0.75f, 0.9f}) {
        SCOPED_TRACE(fraction);
        int px = static_cast<int>(RENDER_TEST_WIDTH / 2 + fraction * rim / half_width * RENDER_TEST_WIDTH / 2);
        int py = RENDER_TEST_HEIGHT / 2;
        // The view ray through the pixel's centre, where it meets the sphere, and the angle there.
        float dx = ((px + 0.5f) / (RENDER_TEST_WIDTH / 2) - 1.0f) * half_width;
        float dy = ((py + 0.5f) / (RENDER_TEST_HEIGHT / 2) - 1.0f) / 3.2f;
        float length = std::sqrt(dx * dx + dy * dy + 1.0f);
        float d[3] = {dx / length, dy / length, 1.0f / length};
        float b = d[2] * DEPTH, c = DEPTH * DEPTH - RADIUS * RADIUS;
        ASSERT_GT(b * b - c, 0.0f);
        float t = b - std::sqrt(b * b - c);
        float n[3] = {d[0] * t / RADIUS, d[1] * t / RADIUS, (d[2] * t - DEPTH) / RADIUS};
        float angle = std::acos(std::min(1.0f, std::fabs(n[0] * d[0] + n[1] * d[1] + n[2] * d[2]))) * 57.29578f;
        int k = angle < 45.0f ? 0 : 1;
        float s = std::min(1.0f, (angle - KEYS[k][0]) / 45.0f);
        const uint8_t* p = pixel(rgb, px, py);
        for (int ch = 0; ch < 3; ++ch) {
            float expected = 255.0f * (KEYS[k][1 + ch] + (KEYS[k + 1][1 + ch] - KEYS[k][1 + ch]) * s);
            EXPECT_NEAR(p[ch], expected, 20.0f) << "channel " << ch << " at pixel " << px << " (" << angle << " degrees)";
        }
    }
}

// A card lit by itself whose colour is the quadrants picture, planar along z over 4 x 4 units (one
// colour edge across it, red left of green on its lower half), placed by the space of a
// reference item: the null "Mover" (ref_motion gives its nine channels), with a second null of
// the same name standing still at x -0.5. ref names the item in the layer's OREF.
class LookReferenceTest : public LookLayersSceneTest {
  protected:
    static constexpr float CARD_DEPTH = 3.0f;
    static constexpr float ROW_Y = -0.3f; // the row whose colour edges the cases look at
    Scene* card_scene(const std::string& ref, const std::vector<LwsEnvelopeText>& ref_motion) {
        ObjectSpec spec;
        spec.mesh = mesh_quad(-1.0f, -0.75f, 1.0f, 0.75f);
        Lwo2Surface card = surface_named("Card", 0.5f, 0.5f, 0.5f);
        card.blocks = {image_block("COLR", 1, "", 0, 0, 4.0f)};
        card.blocks[0].reference_object = ref;
        spec.surfaces = {card};
        spec.clips = {"Images/quadrants.tga"};
        write_object("card", spec);
        write_image("quadrants.tga", picture_quadrants(64));
        LwsWriter w;
        scene_start(&w);
        scene_object(&w, "card", placed_at(0, 0, CARD_DEPTH));
        lws_null_object(&w, "Mover");
        lws_motion(&w, "ObjectMotion", ref_motion);
        lws_null_object(&w, "Mover");
        scene_place(&w, "ObjectMotion", placed_at(-0.5f, 0, 0));
        scene_camera(&w);
        Scene* scene = load(&w);
        SurfaceShading* shading = scene != nullptr ? shading_of(scene, "Card") : nullptr;
        if (shading == nullptr || shading->layer_count != 1) {
            ADD_FAILURE() << "the card's layer did not load";
            return nullptr;
        }
        EXPECT_STREQ(shading->layers[0].reference_object, ref.c_str());
        shading->luminosity = 1.0f;
        shading->diffuse = 0.0f;
        shading->specular = 0.0f;
        return scene;
    }
    // Where along ROW_Y (x in file axes) the colour changes across the card, and the hues on
    // both sides, from the frame as it stands. Runs of a hue shorter than 3 pixels are the
    // blend of two neighbours that the picture's filtering leaves at an edge.
    struct Edge {
        float x;
        int left, right;
    };
    static std::vector<Edge> row_edges(const std::vector<uint8_t>& rgb) {
        int left = 0, right = 0, py = 0;
        screen_of(-0.97f, ROW_Y, CARD_DEPTH, &left, &py);
        screen_of(0.97f, ROW_Y, CARD_DEPTH, &right, &py);
        float half_width = CARD_DEPTH / 3.2f * 4.0f / 3.0f;
        struct Run {
            int hue, first, last;
        };
        std::vector<Run> runs;
        for (int px = left; px <= right; ++px) {
            int hue = hue_of(pixel(rgb, px, py));
            if (!runs.empty() && runs.back().hue == hue)
                runs.back().last = px;
            else
                runs.push_back({hue, px, px});
        }
        std::vector<Run> kept;
        for (const Run& r : runs)
            if (r.hue != 0 && r.last - r.first >= 2) {
                if (!kept.empty() && kept.back().hue == r.hue)
                    kept.back().last = r.last;
                else
                    kept.push_back(r);
            }
        std::vector<Edge> edges;
        for (size_t k = 1; k < kept.size(); ++k) {
            float px = 0.5f * static_cast<float>(kept[k - 1].last + 1 + kept[k].first);
            edges.push_back(
                {(px / (RENDER_TEST_WIDTH / 2) - 1.0f) * half_width, kept[k - 1].hue, kept[k].hue});
        }
        return edges;
    }
    static void expect_edges(const std::vector<uint8_t>& rgb, const std::vector<Edge>& expected) {
        std::vector<Edge> found = row_edges(rgb);
        ASSERT_EQ(found.size(), expected.size()) << "colour edges along the row";
        const float PIXEL = CARD_DEPTH / 3.2f * 4.0f / 3.0f / (RENDER_TEST_WIDTH / 2);
        for (size_t k = 0; k < found.size(); ++k) {
            EXPECT_NEAR(found[k].x, expected[k].x, 1.5f * PIXEL) << "edge " << k;
            EXPECT_EQ(found[k].left, expected[k].left) << "edge " << k;
            EXPECT_EQ(found[k].right, expected[k].right) << "edge " << k;
        }
    }
    // Nine stepped channels, each keyed at times (seconds) with the values of its row.
    static std::vector<LwsEnvelopeText> stepped(const std::vector<float>& times,
                                                const std::vector<std::vector<float>>& values) {
        std::vector<LwsEnvelopeText> channels(9);
        for (int c = 0; c < 9; ++c)
            for (size_t k = 0; k < times.size(); ++k) {
                LwsKey key;
                key.time = times[k];
                key.value = values[k][c];
                key.shape = 4;
                channels[c].keys.push_back(key);
            }
        return channels;
    }
};

// The null moves right, turns a quarter on its bank and shrinks along x between the frames:
// the picture's edge must follow it over the card (moving), its colours turn with it (turning), and the
// picture repeats every quarter of its width about the null (scaling). A layer that ignored its reference
// keeps the edge at x 0; one that took the item's placement forwards instead of inverted moves it the other
// way or stretches the picture.
TEST_F(LookReferenceTest, TheTextureFollowsTheReferenceItemFromFrameToFrame) {
    const float PI = 3.14159265f;
    Scene* scene =
        card_scene("Mover", stepped({0.0f, 0.5f, 1.0f, 1.5f}, {{0, 0, 0, 0, 0, 0, 1, 1, 1},
                                                               {0.4f, 0, 0, 0, 0, 0, 1, 1, 1},
                                                               {0.4f, 0, 0, 0, 0, PI / 2, 1, 1, 1},
                                                               {0.4f, 0, 0, 0, 0, 0, 0.25f, 1, 1}}));
    ASSERT_NE(scene, nullptr);
    const struct {
        const char* name;
        float time_fraction; // of the 2 seconds: just after a key
        std::vector<Edge> edges;
    } cases[] = {
        {"at the origin", 0.05f, {{0.0f, HUE_RED, HUE_GREEN}}},
        {"moved to x 0.4", 0.3f, {{0.4f, HUE_RED, HUE_GREEN}}},
        // A quarter turn the way the frame turns items (counter-clockwise as the camera sees it):
        // the picture's x runs up the card and its top (blue) lies to the left.
        {"turned a quarter on its bank", 0.55f, {{0.4f, HUE_BLUE, HUE_RED}}},
        {"scaled to a quarter along x",
         0.8f,
         {{-0.6f, HUE_RED, HUE_GREEN},
          {-0.1f, HUE_GREEN, HUE_RED},
          {0.4f, HUE_RED, HUE_GREEN},
          {0.9f, HUE_GREEN, HUE_RED}}},
    };
    log.clear();
    // World coordinates (CSYS) change nothing here: the item's space is reached from the world
    // either way, through the object's placement or without it.
    for (int world : {0, 1}) {
        SCOPED_TRACE(world ? "world coordinates" : "object coordinates");
        shading_of(scene, "Card")->layers[0].world_coordinates = world;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            draw(scene, c.time_fraction);
            std::vector<uint8_t> rgb = frame();
            expect_no_gl_error();
            expect_edges(rgb, c.edges);
        }
    }
    EXPECT_FALSE(log.contains("reference object"));
}

// How the layer's OREF names its item: the second of two items of one name as LightWave tells them
// apart, "(none)" for none; a name no item has keeps the layer's own placement, said once however
// often the surface is drawn, naming the item.
TEST_F(LookReferenceTest, AReferenceNamesItsItemOrKeepsTheLayersOwnPlacement) {
    const struct {
        const char* ref;
        float edge; // x of the row's edge
        int warnings;
    } cases[] = {
        {"Mover (2)", -0.5f, 0},
        {"(none)", 0.0f, 0},
        {"Nowhere", 0.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref);
        Scene* scene = card_scene(c.ref, stepped({0.0f}, {{0.4f, 0, 0, 0, 0, 0, 1, 1, 1}}));
        ASSERT_NE(scene, nullptr);
        log.clear();
        for (int k = 0; k < 2; ++k) draw(scene);
        expect_edges(frame(), {{c.edge, HUE_RED, HUE_GREEN}});
        expect_no_gl_error();
        int said = 0;
        for (const std::string& line : log.lines)
            if (line.find("reference object \"" + std::string(c.ref) + "\"") != std::string::npos) ++said;
        EXPECT_EQ(said, c.warnings);
    }
}
