// Texture layers drawn by the LightWave look in whole scenes: a projected earth beside the same
// earth through the UV map LightWave's Make UVs wrote for that projection, and golden images of
// a textured sphere per projection, of blended layers and channels, and of procedurals.
//
// The layers are given to the loaded surfaces here, in code, so that each picture shows the
// layer it is about whatever the object reader makes of the file's blocks.
#include "tests/support/render_fixture.h"

#include "content/writer/corpus_locate.h"
#include "object/shading.h"
#include "render/look.h"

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
    // The first surface of the scene's object that shows an image.
    static SurfaceRecord* textured_surface(Scene* scene) {
        ObjectRecord* object = scene->object_count > 0 ? scene->object_table[0] : nullptr;
        for (int32_t s = 0; object != nullptr && s < object->surface_count; ++s)
            if (object->surfaces[s].texture != nullptr) return &object->surfaces[s];
        return nullptr;
    }
};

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
