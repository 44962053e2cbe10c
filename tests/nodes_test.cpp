// LWO3 node surfaces (object/nodes.h, object/nodes_layers.h, object/nodes_shading.h): the
// material node's inputs as the shading's base values, the Image, Normal Map, constant and
// combining nodes that feed them as texture layers and values, damaged graphs that fall back to
// the material's own values with one warning, and the corpus' LightWave boxes, whose image is
// drawn through their node graph.
#include "content/writer/corpus_locate.h"
#include "content/writer/lwo2_layers.h"
#include "content/writer/lwo3_writer.h"
#include "content/writer/tga_writer.h"
#include "core/block.h"
#include "object/nodes.h"
#include "object/nodes_shading.h"
#include "object/object_load.h"
#include "storage/search.h"
#include "tests/support/object_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class NodesTest : public ObjectFixture {
  protected:
    TempDir dir;
    ScopedCwd cwd{dir.path()};

    void SetUp() override {
        ObjectFixture::SetUp();
        dir.write("wood.tga",
                  tga_writer_encode(tga_picture_filled(2, 2, 10, 20, 30, 255), TgaWriterOptions()));
    }

    // The square with a UV map, one clip (wood.tga) and the surface.
    static std::vector<uint8_t> object_with(const Lwo3Surface& surface) {
        Lwo2Writer w("LWO3");
        w.tags({surface.name}).layer().points(lwo2_square_points());
        w.uv_map("Texture", {{0, {0, 0, 0}}, {2, {1, 1, 0}}}).polygons({{0, 1, 2, 3}}).polygon_tags({0});
        lwo3_clip(w, 1, "wood.tga");
        lwo3_surface(w, surface);
        return w.finish();
    }

    const SurfaceShading& shading() const { return object.surfaces[0].shading; }

    // The one line a surface built from nodes other than Standard gives: the classic backend
    // draws it in its base colour.
    void expect_classic_warning() {
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], WARNING);
    }

    static constexpr const char* WARNING =
        "Warning : fixture.lwo: surface Skin is built from nodes, it is drawn in its base colour";
};

// A surface whose Surface node's Material is fed by the node named "Material" of that kind.
Lwo3Surface material_surface(const std::string& server, const std::vector<Lwo3Entry>& entries) {
    Lwo3Surface surface;
    surface.name = "Skin";
    surface.standard_node = false;
    Lwo3Node material;
    material.server = server;
    material.name = "Material";
    material.entries = entries;
    surface.nodes.push_back(material);
    surface.links.push_back({"Surface", "Material", "Material", "Material"});
    return surface;
}

Lwo3Node node(const std::string& server, const std::string& name,
              const std::vector<Lwo3Entry>& entries = {}) {
    Lwo3Node n;
    n.server = server;
    n.name = name;
    n.entries = entries;
    return n;
}

Lwo3Node image_node(const std::string& name) {
    Lwo3Node n = node("Image", name);
    n.clip = 1;
    n.uv_map = "Texture";
    return n;
}

std::vector<float> rgb(const float* c) {
    return {c[0], c[1], c[2]};
}

} // namespace

// The inputs of each material node as base values: roughness as glossiness 1 - roughness,
// metallic as reflection; a Conductor reflects fully and a Dielectric is clear.
TEST_F(NodesTest, AMaterialNodesInputsAreTheShadingsBaseValues) {
    struct Case {
        const char* server;
        std::vector<Lwo3Entry> entries;
        std::vector<float> color;
        float glossiness, reflection, specular, luminosity, transparency, refraction;
    } cases[] = {
        {"Principled BSDF",
         {{"Color", {0.25, 0.5, 1.0}, {}},
          {"Roughness", {0.25}, {}},
          {"Metallic", {0.5}, {}},
          {"Specular", {0.75}, {}},
          {"Luminous", {0.125}, {}},
          {"Transparency", {0.375}, {}},
          {"Refraction Index", {1.5}, {}}},
         {0.25f, 0.5f, 1.0f},
         0.75f,
         0.5f,
         0.75f,
         0.125f,
         0.375f,
         1.5f},
        {"Standard",
         {{"Color", {1.0, 0.5, 0.0}, {}},
          {"Glossiness", {0.625}, {}},
          {"Reflection", {0.25}, {}},
          {"Specular", {0.5}, {}},
          {"Luminosity", {0.25}, {}},
          {"Transparency", {0.5}, {}}},
         {1.0f, 0.5f, 0.0f},
         0.625f,
         0.25f,
         0.5f,
         0.25f,
         0.5f,
         1.0f},
        {"Conductor",
         {{"Color", {0.5, 0.5, 0.25}, {}}, {"Roughness", {0.5}, {}}},
         {0.5f, 0.5f, 0.25f},
         0.5f,
         1.0f,
         0.0f,
         0.0f,
         0.0f,
         1.0f},
        {"Dielectric",
         {{"Refraction Index", {1.33}, {}}, {"Roughness", {0.0}, {}}},
         {200.0f / 255, 200.0f / 255, 200.0f / 255},
         1.0f,
         0.0f,
         0.0f,
         0.0f,
         1.0f,
         1.33f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        reset();
        ASSERT_EQ(load(object_with(material_surface(c.server, c.entries))), 0);
        if (strcmp(c.server, "Standard") == 0) {
            EXPECT_TRUE(log.lines.empty()) << log.lines[0];
        } else {
            expect_classic_warning();
        }
        const SurfaceShading& s = shading();
        EXPECT_STREQ(s.node_material, c.server);
        EXPECT_EQ(rgb(s.color), c.color);
        EXPECT_FLOAT_EQ(s.glossiness, c.glossiness);
        EXPECT_FLOAT_EQ(s.reflection, c.reflection);
        EXPECT_FLOAT_EQ(s.specular, c.specular);
        EXPECT_FLOAT_EQ(s.luminosity, c.luminosity);
        EXPECT_FLOAT_EQ(s.transparency, c.transparency);
        EXPECT_FLOAT_EQ(s.refraction_index, c.refraction);
        EXPECT_EQ(s.layer_count, 0);
        EXPECT_STREQ(s.skipped_nodes, "");
    }
}

// Each Image node becomes an image layer on the channel of the input it feeds, with its own
// placement; a roughness image is a glossiness layer inverted, a normal map a bump layer.
TEST_F(NodesTest, ImageNodesAreLayersOnTheChannelOfTheInputTheyFeed) {
    Lwo3Node by_clip = image_node("Picture");
    Lwo3Node by_name = node("Image", "Picture");
    by_name.image = "wood.tga";
    by_name.axis = 1;
    by_name.projection = 0;
    by_name.wrap = WRAP_MIRROR;
    by_name.placement = true;
    by_name.position[0] = 0.5f;
    by_name.scale[2] = 3.0f;
    Lwo3Node normal = image_node("Picture");
    normal.server = "Normal Map";
    struct Case {
        const char* what;
        Lwo3Node image;
        const char* input;
        int32_t channel, negative, normal_map, projection, axis, wrap;
        const char* uv_map;
        float center_x, size_z;
    } cases[] = {
        {"a UV image by clip on the colour", by_clip, "Color", CHANNEL_COLOR, 0, 0, PROJECTION_UV, 0,
         WRAP_REPEAT, "Texture", 0, 1},
        {"a planar image by name on specular", by_name, "Specular", CHANNEL_SPECULAR, 0, 0, PROJECTION_PLANAR,
         1, WRAP_MIRROR, "", 0.5f, 3},
        {"roughness", by_clip, "Roughness", CHANNEL_GLOSSINESS, 1, 0, PROJECTION_UV, 0, WRAP_REPEAT,
         "Texture", 0, 1},
        {"a normal map", normal, "Normal", CHANNEL_BUMP, 0, 1, PROJECTION_UV, 0, WRAP_REPEAT, "Texture", 0,
         1},
        {"an image on the normal input", by_clip, "Normal", CHANNEL_BUMP, 0, 1, PROJECTION_UV, 0, WRAP_REPEAT,
         "Texture", 0, 1},
        {"an image on the bump input", by_clip, "Bump", CHANNEL_BUMP, 0, 0, PROJECTION_UV, 0, WRAP_REPEAT,
         "Texture", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        Lwo3Surface surface = material_surface("Principled BSDF", {{"Color", {0.5, 0.5, 0.5}, {}}});
        surface.nodes.push_back(c.image);
        surface.links.push_back({"Material", c.input, "Picture", "Color"});
        ASSERT_EQ(load(object_with(surface)), 0);
        expect_classic_warning();
        ASSERT_EQ(shading().layer_count, 1);
        const TextureLayer& layer = shading().layers[0];
        EXPECT_EQ(layer.kind, LAYER_IMAGE);
        EXPECT_EQ(layer.channel, c.channel);
        EXPECT_EQ(layer.texture, &object.textures[0]);
        EXPECT_EQ(layer.negative, c.negative);
        EXPECT_EQ(layer.normal_map, c.normal_map);
        EXPECT_EQ(layer.projection, c.projection);
        EXPECT_EQ(layer.axis, c.axis);
        EXPECT_EQ(layer.wrap_width, c.wrap);
        EXPECT_EQ(layer.wrap_height, c.wrap);
        EXPECT_STREQ(layer.uv_map_name, c.uv_map);
        EXPECT_EQ(layer.center[0], c.center_x);
        EXPECT_EQ(layer.size[2], c.size_z);
        EXPECT_EQ(rgb(shading().color), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    }
}

// Constant nodes replace the material's constants; Invert and Mixer combine what feeds them; a
// Color Layer's own blocks are layers over its background colour.
TEST_F(NodesTest, ConstantAndCombiningNodesGiveValuesAndLayers) {
    Lwo3Surface surface =
        material_surface("Principled BSDF", {{"Color", {1, 1, 1}, {}}, {"Specular", {0.5}, {}}});
    Lwo3Node mixer = node("Mixer", "Mix", {{"Opacity", {0.25}, {}}});
    Lwo3Node layered = node("Color Layer", "Layers", {{"Bg Color", {0.0, 0.0, 1.0}, {}}});
    Lwo2ImageBlock block;
    block.uv_map = "Texture";
    layered.blocks = {block};
    surface.nodes = {surface.nodes[0],
                     node("Color", "Red", {{"Color", {1.0, 0.0, 0.0}, {}}}),
                     node("Scalar", "Quarter", {{"Scalar", {0.25}, {}}}),
                     node("Invert", "Flip"),
                     mixer,
                     image_node("Picture"),
                     layered};
    surface.links.insert(surface.links.end(), {{"Material", "Specular", "Flip", "Color"},
                                               {"Flip", "Color", "Quarter", "Scalar"},
                                               {"Material", "Color", "Mix", "Color"},
                                               {"Mix", "Bg Color", "Red", "Color"},
                                               {"Mix", "Fg Color", "Picture", "Color"},
                                               {"Material", "Luminous", "Layers", "Color"}});
    ASSERT_EQ(load(object_with(surface)), 0);
    expect_classic_warning();
    const SurfaceShading& s = shading();
    EXPECT_FLOAT_EQ(s.specular, 0.75f);
    EXPECT_EQ(rgb(s.color), (std::vector<float>{1, 0, 0}));
    EXPECT_FLOAT_EQ(s.luminosity, 0.0f); // the Color Layer's background, its blue's first number
    ASSERT_EQ(s.layer_count, 2);
    EXPECT_EQ(s.layers[0].channel, CHANNEL_COLOR);
    EXPECT_FLOAT_EQ(s.layers[0].opacity, 0.25f);
    EXPECT_EQ(s.layers[1].channel, CHANNEL_LUMINOSITY);
    EXPECT_EQ(s.layers[1].texture, &object.textures[0]);
    EXPECT_STREQ(s.layers[1].uv_map_name, "Texture");
}

// A graph that cannot be followed keeps the material's own values, and its surface warns once
// whatever went wrong, naming the node kinds left out.
TEST_F(NodesTest, ABrokenGraphFallsBackToTheMaterialsConstantsWithOneWarning) {
    struct Case {
        const char* what;
        std::vector<Lwo3Node> nodes;
        std::vector<Lwo3Link> links;
        std::string warning;
        const char* skipped;
    } cases[] = {
        {"a loop",
         {node("Invert", "A"), node("Invert", "B")},
         {{"Material", "Color", "A", "Color"}, {"A", "Color", "B", "Color"}, {"B", "Color", "A", "Color"}},
         std::string(WARNING) +
             " (the LightWave look leaves out connections that loop, dangle or fan out too far)",
         ""},
        {"a node that does not exist",
         {},
         {{"Material", "Color", "Nowhere", "Color"}},
         std::string(WARNING) +
             " (the LightWave look leaves out connections that loop, dangle or fan out too far)",
         ""},
        {"node kinds the look does not map",
         {node("Fresnel", "F"), node("Spot Info", "S"), node("Fresnel", "G")},
         {{"Material", "Color", "F", "Color"}},
         std::string(WARNING) + " (the LightWave look leaves out Fresnel, Spot Info)",
         "Fresnel, Spot Info"},
        {"a node with no data",
         {node("Image", "Empty")},
         {{"Material", "Color", "Empty", "Color"}},
         WARNING,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        Lwo3Surface surface = material_surface("Principled BSDF", {{"Color", {0.0, 1.0, 0.0}, {}}});
        surface.nodes.insert(surface.nodes.end(), c.nodes.begin(), c.nodes.end());
        surface.links.insert(surface.links.end(), c.links.begin(), c.links.end());
        ASSERT_EQ(load(object_with(surface)), 0);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], c.warning);
        EXPECT_EQ(rgb(shading().color), (std::vector<float>{0, 1, 0}));
        EXPECT_EQ(shading().layer_count, 0);
        EXPECT_STREQ(shading().skipped_nodes, c.skipped);
        EXPECT_STREQ(shading().node_material, "Principled BSDF");
    }
}

// Mixers that each take the one before them twice would double the layers at every step: the walk
// stops at its bounds, keeps the layers it made and says so.
TEST_F(NodesTest, AGraphThatFansOutStopsAtItsBounds) {
    Lwo3Surface surface = material_surface("Principled BSDF", {});
    surface.nodes.push_back(image_node("Mix0"));
    surface.links.push_back({"Material", "Color", "Mix12", "Color"});
    for (int i = 1; i <= 12; i++) {
        std::string name = "Mix" + std::to_string(i);
        std::string before = "Mix" + std::to_string(i - 1);
        surface.nodes.push_back(node("Mixer", name));
        surface.links.push_back({name, "Bg Color", before, "Color"});
        surface.links.push_back({name, "Fg Color", before, "Color"});
    }
    ASSERT_EQ(load(object_with(surface)), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              std::string(WARNING) +
                  " (the LightWave look leaves out connections that loop, dangle or fan out too far)");
    EXPECT_LE(shading().layer_count, NODES_LAYER_CAPACITY);
    EXPECT_GT(shading().layer_count, 0);
}

// Every layer of an object reads its surfaces again; the surface still warns once in a load.
TEST_F(NodesTest, ASurfaceWarnsOnceHoweverManyLayersOfItsObjectAreLoaded) {
    Lwo2Writer w("LWO3");
    w.tags({"Skin"});
    for (int number = 0; number < 3; number++) {
        Lwo2Layer layer;
        layer.number = number;
        lwo2_layer_geometry(w, layer, lwo2_square_points(), {{0, 1, 2, 3}});
    }
    Lwo3Surface surface = material_surface("Principled BSDF", {});
    surface.nodes.push_back(node("Fresnel", "F"));
    lwo3_surface(w, surface);
    std::vector<uint8_t> bytes = w.finish();
    FileBuffer file = {};
    text_copy(file.path, sizeof file.path, "fixture.lwo");
    file.size = static_cast<uint32_t>(bytes.size());
    file.data = bytes.data();
    search_begin(); // a scene's load, which loads each layer as an item of its own
    for (int32_t layer = 1; layer <= 3; layer++) {
        SCOPED_TRACE(layer);
        object_release(&object);
        object = {};
        ObjectRequest request = {layer, SUBPATCH_DEFAULT_LEVEL, 0};
        ASSERT_EQ(object_load_layer(&object, "fixture.lwo", &file, &request, 1.0f), 0);
        EXPECT_STREQ(object.surfaces[0].shading.skipped_nodes, "Fresnel");
    }
    search_end();
    EXPECT_EQ(log.lines.size(), 1u);
}

// The surface's own blocks are read before its node graph: the graph's layers follow theirs, and
// the classic fields keep the image of the surface's block.
TEST_F(NodesTest, TheGraphsLayersFollowThoseOfTheSurfacesOwnBlocks) {
    Lwo3Surface surface = material_surface("Principled BSDF", {});
    Lwo2ImageBlock diffuse;
    diffuse.channel = "DIFF";
    diffuse.uv_map = "Texture";
    surface.surface_blocks = {diffuse, diffuse};
    surface.nodes.push_back(image_node("Picture"));
    surface.links.push_back({"Material", "Color", "Picture", "Color"});
    ASSERT_EQ(load(object_with(surface)), 0);
    const SurfaceShading& s = shading();
    ASSERT_EQ(s.layer_count, 3);
    EXPECT_EQ(s.layers[0].channel, CHANNEL_DIFFUSE);
    EXPECT_EQ(s.layers[1].channel, CHANNEL_DIFFUSE);
    EXPECT_EQ(s.layers[2].channel, CHANNEL_COLOR);
    for (int32_t i = 0; i < 3; i++) EXPECT_EQ(s.layers[i].texture, &object.textures[0]) << i;
    EXPECT_EQ(object.surfaces[0].texture, &object.textures[0]);
    EXPECT_EQ(object.surfaces[0].projection, PROJECTION_UV);
}

// Appending grows the layers block past each capacity and keeps every layer before it.
TEST_F(NodesTest, AppendedLayersKeepThoseBeforeThem) {
    SurfaceShading s;
    shading_defaults(&s);
    for (int32_t i = 0; i < 9; i++) {
        TextureLayer layer;
        shading_layer_defaults(&layer);
        layer.channel = i;
        ASSERT_EQ(shading_layer_append(&s, &layer), 0);
    }
    ASSERT_EQ(s.layer_count, 9);
    for (int32_t i = 0; i < 9; i++) EXPECT_EQ(s.layers[i].channel, i);
    shading_release(&s);
    EXPECT_EQ(s.layers, nullptr);
}

namespace {

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// The LightWave boxes of the corpus keep their image in the Standard node's Color: the look
// draws it as a colour layer with the picture, and the node graph warns nothing.
TEST_F(NodesTest, TheCorpusBoxesDrawTheirImageThroughTheirNodeGraph) {
    std::string corpus = corpus_locate_dir();
    if (corpus.empty()) GTEST_SKIP() << "the corpus of LightWave files is not here";
    struct Box {
        const char* file;
        bool image;
    } boxes[] = {{"box0.lwo", false},
                 {"box1.lwo", false},
                 {"box1-uv.lwo", true},
                 {"box2-uv.lwo", true},
                 {"box3-uv-layers.lwo", true}};
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.file);
        reset();
        std::string path = corpus + "/blender/LWO3/box/" + box.file;
        std::vector<uint8_t> bytes = read_bytes(path);
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(load(bytes, path.c_str()), 0) << (log.lines.empty() ? "" : log.lines.back());
        for (const std::string& line : log.lines) EXPECT_EQ(line.find("nodes"), std::string::npos) << line;
        int32_t images = 0;
        int32_t standard = 0;
        for (int32_t i = 0; i < object.surface_count; i++) {
            const SurfaceShading& s = object.surfaces[i].shading;
            standard += strcmp(s.node_material, "Standard") == 0;
            for (int32_t l = 0; l < s.layer_count; l++) {
                const TextureLayer& layer = s.layers[l];
                if (layer.kind != LAYER_IMAGE || layer.channel != CHANNEL_COLOR || layer.texture == nullptr)
                    continue;
                EXPECT_NE(std::string(layer.texture->path).find("cc0.png"), std::string::npos);
                EXPECT_EQ(layer.projection, PROJECTION_UV);
                EXPECT_STREQ(layer.uv_map_name, "Texture");
                EXPECT_EQ(layer.texture, object.surfaces[i].texture); // the classic backend's image too
                images++;
            }
        }
        EXPECT_GT(standard, 0);
        EXPECT_EQ(images > 0, box.image);
    }
}
