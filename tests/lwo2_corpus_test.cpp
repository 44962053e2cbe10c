// Every LightWave object file of the shared corpus (written by LightWave, Modo and Blender; found
// by its FORM header, whatever its name) has a row saying what the loader must do with it: load
// every layer, with the points, triangles, pivot and parent that the file's own chunks give
// (counted here without the reader), or refuse it with the code and message for what it holds.
#include "object/object_load.h"
#include "content/writer/corpus_locate.h"
#include "tests/support/object_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum CorpusExpect {
    LOADS,
    IMAGE_REFUSED, // the strict path refuses an image that is missing; the forgiving mode loads it untextured
    LWOB_LOADS,    // LightWave 5 objects: their counts are checked in lwob_test
    MODO_REFUSED,
};

struct CorpusRow {
    const char* file;
    CorpusExpect expect;
    int layers;
    const char* reason; // why an image is refused: flip the row to LOADS once it is read
};

const CorpusRow CORPUS_ROWS[] = {
    {"LWO/LWO2/MappingModes/earth_cylindrical_x.lwo", LOADS, 1, ""},
    {"LWO/LWO2/MappingModes/earth_cylindrical_x_scale_222_wrap_21.lwo", LOADS, 1, ""},
    {"LWO/LWO2/MappingModes/earth_cylindrical_y.lwo", LOADS, 1, ""},
    {"LWO/LWO2/MappingModes/earth_cylindrical_y_scale_111.lwo", LOADS, 1, ""},
    {"LWO/LWO2/MappingModes/earth_cylindrical_y_scale_111_wrap_21.lwo", LOADS, 1, ""},
    {"LWO/LWO2/MappingModes/earth_cylindrical_z.lwo", LOADS, 1, ""},
    {"LWO/LWO2/MappingModes/earth_planar_x.lwo", LOADS, 1, ""},
    {"LWO/LWO2/MappingModes/earth_planar_y.lwo", LOADS, 1, ""},
    {"LWO/LWO2/MappingModes/earth_planar_z.lwo", LOADS, 1, ""},
    {"LWO/LWO2/MappingModes/earth_planar_z_scale_111.lwo", LOADS, 1, ""},
    {"LWO/LWO2/MappingModes/earth_spherical_x.lwo", LOADS, 1, ""},
    {"LWO/LWO2/MappingModes/earth_spherical_x_scale_222_wrap_22.lwo", LOADS, 1, ""},
    {"LWO/LWO2/MappingModes/earth_spherical_y.lwo", LOADS, 1, ""},
    {"LWO/LWO2/MappingModes/earth_spherical_z.lwo", LOADS, 1, ""},
    {"LWO/LWO2/MappingModes/earth_spherical_z_wrap_22.lwo", LOADS, 1, ""},
    {"LWO/LWO2/MappingModes/earth_uv_cylindrical_y.lwo", LOADS, 1, ""},
    {"LWO/LWO2/ModoExport_vertNormals.lwo", LOADS, 1, ""},
    {"LWO/LWO2/Subdivision.lwo", LOADS, 1, ""},
    {"LWO/LWO2/UglyVertexColors.lwo", IMAGE_REFUSED, 1, "its JPEG is not shipped"},
    {"LWO/LWO2/box_2uv_1unused.lwo", IMAGE_REFUSED, 1, "an image name without extension"},
    {"LWO/LWO2/box_2vc_1unused.lwo", LOADS, 1, ""},
    {"LWO/LWO2/boxuv.lwo", LOADS, 1, ""},
    {"LWO/LWO2/concave_polygon.lwo", LOADS, 1, ""},
    {"LWO/LWO2/concave_self_intersecting.lwo", LOADS, 1, ""},
    {"LWO/LWO2/formatDetection", LOADS, 1, ""},
    {"LWO/LWO2/hierarchy.lwo", LOADS, 4, ""},
    {"LWO/LWO2/hierarchy_smoothed.lwo", LOADS, 4, ""},
    {"LWO/LWO2/nonplanar_polygon.lwo", LOADS, 1, ""},
    {"LWO/LWO2/shader_test/CellShader.lwo", LOADS, 1, ""},
    {"LWO/LWO2/shader_test/SuperCellShader.lwo", LOADS, 1, ""},
    {"LWO/LWO2/shader_test/fastFresnel.lwo", LOADS, 1, ""},
    {"LWO/LWO2/shader_test/realFresnel.lwo", LOADS, 1, ""},
    {"LWO/LWO2/sphere_with_gradient.lwo", LOADS, 1, ""},
    {"LWO/LWO2/sphere_with_mat_gloss_10pc.lwo", LOADS, 1, ""},
    {"LWO/LWO2/transparency.lwo", LOADS, 1, ""},
    {"LWO/LWO2/uvtest.lwo", LOADS, 1, ""},
    {"LWO/LWOB/ConcavePolygon.lwo", LWOB_LOADS, 1, ""},
    {"LWO/LWOB/MappingModes/bluewithcylindrictexz.lwo", LWOB_LOADS, 1, ""},
    {"LWO/LWOB/formatDetection", LWOB_LOADS, 1, ""},
    {"LWO/LWOB/sphere_with_mat_gloss_10pc.lwo", LWOB_LOADS, 1, ""},
    {"LWO/LWOB/sphere_with_mat_gloss_50pc.lwo", LWOB_LOADS, 1, ""},
    {"LWO/LXOB_Modo/CrazyEngine.lxo", MODO_REFUSED, 0, ""},
    {"LWO/LXOB_Modo/sphereWithVertMap.lxo", MODO_REFUSED, 0, ""},
    {"LWS/simple_cube.lwo", LOADS, 1, ""},
    {"blender/LWO/box/box0.lwo", LOADS, 1, ""},
    {"blender/LWO/box/box1-uv.lwo", LOADS, 1, ""},
    {"blender/LWO/box/box1.lwo", LOADS, 1, ""},
    {"blender/LWO/box/box2-uv.lwo", LOADS, 2, ""},
    {"blender/LWO/box/box3-uv-layers.lwo", LWOB_LOADS, 1, ""},
    {"blender/LWO2/box/box0.lwo", LOADS, 1, ""},
    {"blender/LWO2/box/box1-uv.lwo", LOADS, 1, ""},
    {"blender/LWO2/box/box1.lwo", LOADS, 1, ""},
    {"blender/LWO2/box/box2-uv.lwo", LOADS, 2, ""},
    {"blender/LWO2/box/box3-uv-layers.lwo", LOADS, 3, ""},
    {"blender/LWO2/box/box4-uv-layers.lwo", LOADS, 4, ""},
    {"blender/LWO2/box/box5-ngon.lwo", LOADS, 1, ""},
    {"blender/LWO2/naming/box0.lwo", LOADS, 1, ""},
    {"blender/LWO2/naming/box1.lwo", LOADS, 1, ""},
    {"blender/LWO2/ngon/ngon0.lwo", LOADS, 1, ""},
    {"blender/LWO2/ngon/ngon2.lwo", LOADS, 1, ""},
    {"blender/LWO2/ngon/ngon3.lwo", LOADS, 1, ""},
    {"blender/LWO3/box/box0.lwo", LOADS, 1, ""},
    {"blender/LWO3/box/box1-uv.lwo", LOADS, 1, ""},
    {"blender/LWO3/box/box1.lwo", LOADS, 1, ""},
    {"blender/LWO3/box/box2-uv.lwo", LOADS, 2, ""},
    {"blender/LWO3/box/box3-uv-layers.lwo", LOADS, 3, ""},
};

// What one layer of a file holds, from its own chunks: the LAYR chunk's fields, the points of its
// PNTS, the polygons of its last FACE chunk (and the triangles a fan makes of them) and the cage
// of its last SUBD or PTCH chunk.
struct CorpusLayer {
    int number = 0;
    int parent = -1;
    float pivot[3] = {0, 0, 0};
    int points = 0;
    int polygons = 0;
    int triangles = 0;
    std::vector<std::vector<uint32_t>> cage;
};

struct CorpusFile {
    std::vector<CorpusLayer> layers; // in file order
    int tags = 0;
    int clips = 0;
};

uint32_t corpus_u32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

uint32_t corpus_u16(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t{b[at]} << 8) | b[at + 1];
}

float corpus_f32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t bits = corpus_u32(b, at);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// Tags are S0 texts: a NUL ends each, and one more NUL pads an odd length.
size_t corpus_s0_end(const std::vector<uint8_t>& b, size_t at) {
    size_t length = 0;
    while (b[at + length] != 0) length++;
    return at + length + 1 + ((length + 1) % 2);
}

CorpusLayer corpus_layer(const std::vector<uint8_t>& b, size_t data, size_t size) {
    CorpusLayer layer;
    layer.number = static_cast<int>(corpus_u16(b, data));
    for (int i = 0; i < 3; i++) layer.pivot[i] = corpus_f32(b, data + 4 + 4 * static_cast<size_t>(i));
    size_t after_name = corpus_s0_end(b, data + 16);
    if (after_name + 2 <= data + size) layer.parent = static_cast<int16_t>(corpus_u16(b, after_name));
    if (layer.parent < 0) layer.parent = -1;
    return layer;
}

std::vector<std::vector<uint32_t>> corpus_polygons(const std::vector<uint8_t>& b, size_t data, size_t size) {
    std::vector<std::vector<uint32_t>> polygons;
    for (size_t at = data + 4; at < data + size;) {
        uint32_t n = corpus_u16(b, at) & 0x3FF;
        at += 2;
        std::vector<uint32_t> points;
        for (uint32_t i = 0; i < n; i++) {
            bool long_index = b[at] == 0xFF;
            points.push_back(long_index ? corpus_u32(b, at) & 0xFFFFFF : corpus_u16(b, at));
            at += long_index ? 4 : 2;
        }
        polygons.push_back(points);
    }
    return polygons;
}

void corpus_count_pols(CorpusLayer* layer, const std::vector<uint8_t>& b, size_t data, size_t size) {
    std::string type(b.begin() + static_cast<long>(data), b.begin() + static_cast<long>(data) + 4);
    std::vector<std::vector<uint32_t>> polygons = corpus_polygons(b, data, size);
    if (type == "SUBD" || type == "PTCH") layer->cage = polygons;
    if (type != "FACE") return;
    layer->polygons = static_cast<int>(polygons.size());
    layer->triangles = 0;
    for (const auto& polygon : polygons)
        layer->triangles += polygon.size() >= 3 ? int(polygon.size()) - 2 : 1;
}

void corpus_take_geometry(CorpusLayer* layer, const CorpusLayer& before) {
    layer->points = before.points;
    layer->polygons = before.polygons;
    layer->triangles = before.triangles;
    layer->cage = before.cage;
}

CorpusFile corpus_file(const std::vector<uint8_t>& b) {
    CorpusFile file;
    CorpusLayer pending; // what comes before the first LAYR belongs to the layer it opens
    bool any = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
        size_t size = corpus_u32(b, at + 4), data = at + 8;
        CorpusLayer* layer = any ? &file.layers.back() : &pending;
        if (id == "LAYR") {
            CorpusLayer opened = corpus_layer(b, data, size);
            if (!any) corpus_take_geometry(&opened, pending);
            file.layers.push_back(opened);
            any = true;
        }
        if (id == "PNTS") layer->points = static_cast<int>(size / 12);
        if (id == "POLS") corpus_count_pols(layer, b, data, size);
        if (id == "TAGS") {
            for (size_t t = data; t < data + size; t = corpus_s0_end(b, t)) file.tags++;
        }
        bool form_clip = id == "FORM" && std::string(b.begin() + static_cast<long>(data),
                                                     b.begin() + static_cast<long>(data) + 4) == "CLIP";
        if (id == "CLIP" || form_clip) file.clips++;
        at = data + size + (size % 2);
    }
    if (!any) file.layers.push_back(pending);
    return file;
}

// Catmull-Clark gives every point, edge and face of a level one point of the next, every face
// of n sides n quads, and each edge two edges plus n more per face: the counts of the default
// SubPatch level 2 follow from the cage's points, edges and corners.
struct CorpusRefined {
    int points = 0;
    int faces = 0;
};

CorpusRefined corpus_refined(const std::vector<std::vector<uint32_t>>& cage) {
    std::set<uint32_t> points;
    std::set<std::pair<uint32_t, uint32_t>> edges;
    int64_t corners = 0;
    for (const auto& face : cage) {
        for (size_t k = 0; k < face.size(); k++) {
            uint32_t a = face[k], b = face[(k + 1) % face.size()];
            points.insert(a);
            edges.insert({std::min(a, b), std::max(a, b)});
        }
        corners += static_cast<int64_t>(face.size());
    }
    int64_t v1 = static_cast<int64_t>(points.size() + edges.size() + cage.size());
    int64_t e1 = 2 * static_cast<int64_t>(edges.size()) + corners;
    int64_t f1 = corners;
    return {static_cast<int>(v1 + e1 + f1), static_cast<int>(4 * f1)};
}

bool corpus_is_object(const std::vector<uint8_t>& b) {
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "FORM") return false;
    std::string type(b.begin() + 8, b.begin() + 12);
    return type == "LWO2" || type == "LWO3" || type == "LWOB" || type == "LXOB" || type == "LWLO";
}

class CorpusTest : public ObjectFixture {
  protected:
    // Loads layer of the file (scene numbering) at the default SubPatch level, strict or forgiving.
    int load_layer(const std::vector<uint8_t>& bytes, const std::string& path, int32_t layer,
                   int32_t forgiving = 0) {
        FileBuffer file = {};
        text_copy(file.path, sizeof file.path, path.c_str());
        file.size = static_cast<uint32_t>(bytes.size());
        file.data = const_cast<uint8_t*>(bytes.data());
        ObjectRequest request = {layer, SUBPATCH_DEFAULT_LEVEL, forgiving};
        return object_load_layer(&object, path.c_str(), &file, &request, 1.0f);
    }

    void expect_layer(const CorpusFile& file, const CorpusLayer& layer) {
        int points = layer.points;
        int polygons = layer.polygons + static_cast<int>(layer.cage.size());
        int triangles = layer.triangles;
        if (!layer.cage.empty()) {
            CorpusRefined refined = corpus_refined(layer.cage);
            points += refined.points;
            polygons += refined.faces;
            triangles += 2 * refined.faces;
        }
        EXPECT_EQ(object.point_count, points);
        EXPECT_EQ(object.polygon_count, polygons);
        EXPECT_EQ(object.triangle_count, triangles);
        EXPECT_EQ(object.layer_number, layer.number);
        EXPECT_EQ(object.layer_parent, layer.parent);
        for (int i = 0; i < 3; i++) EXPECT_EQ(object.layer_pivot[i], layer.pivot[i]) << "pivot " << i;
        EXPECT_EQ(object.surface_count, file.tags);
        EXPECT_EQ(object.texture_count, file.clips);
        int32_t drawn = 0;
        for (int32_t s = 0; s < object.surface_count; s++) drawn += object.surfaces[s].triangle_count;
        EXPECT_EQ(drawn, object.triangle_count);
    }

    // Every layer loads as the file's own chunks say, and the first layer is the lowest-numbered
    // one: through object_load from disk by the strict rules, and by a forgiving request otherwise.
    void expect_loads(const std::vector<uint8_t>& bytes, const std::string& path, int32_t forgiving = 0) {
        CorpusFile file = corpus_file(bytes);
        const CorpusLayer* lowest = &file.layers[0];
        for (const CorpusLayer& layer : file.layers) {
            SCOPED_TRACE("layer number " + std::to_string(layer.number));
            reset();
            ASSERT_EQ(load_layer(bytes, path, layer.number + 1, forgiving), 0)
                << (log.lines.empty() ? "" : log.lines.back());
            expect_layer(file, layer);
            if (layer.number < lowest->number) lowest = &layer;
        }
        SCOPED_TRACE("the first layer: the lowest-numbered");
        reset();
        if (forgiving) {
            ASSERT_EQ(load_layer(bytes, path, OBJECT_FIRST_LAYER, forgiving), 0);
        } else {
            ASSERT_EQ(object_load(&object, path.c_str(), 1.0f), 0);
        }
        expect_layer(file, *lowest);
    }

    void expect_refused(const std::vector<uint8_t>& bytes, const std::string& path, int code,
                        const std::string& message) {
        reset();
        EXPECT_EQ(walk(bytes, path.c_str()), code);
        ASSERT_FALSE(log.lines.empty());
        EXPECT_NE(log.lines.back().find(message), std::string::npos) << log.lines.back();
        EXPECT_NE(log.lines.back().find(path), std::string::npos) << log.lines.back();
        EXPECT_EQ(object_load(&object, path.c_str(), 1.0f), -1);
    }
};

} // namespace

TEST_F(CorpusTest, EveryObjectFileDoesWhatItsRowSays) {
    fs::path root = corpus_locate_dir();
    if (root.empty()) GTEST_SKIP() << "no corpus beside the repository";
    std::map<std::string, fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && corpus_is_object(read_file_bytes(entry.path().string())))
            files[fs::relative(entry.path(), root).string()] = entry.path();
    }
    std::set<std::string> listed;
    for (const CorpusRow& row : CORPUS_ROWS) listed.insert(row.file);
    for (const auto& [relative, path] : files)
        EXPECT_TRUE(listed.count(relative)) << "no row for " << relative;
    for (const CorpusRow& row : CORPUS_ROWS) {
        SCOPED_TRACE(row.file);
        ASSERT_TRUE(files.count(row.file)) << "not in the corpus";
        std::string path = files[row.file].string();
        std::vector<uint8_t> bytes = read_file_bytes(path);
        if (row.expect != LWOB_LOADS && row.expect != MODO_REFUSED) {
            EXPECT_EQ(static_cast<int>(corpus_file(bytes).layers.size()), row.layers);
        }
        if (row.expect == LOADS) expect_loads(bytes, path);
        if (row.expect == IMAGE_REFUSED) {
            SCOPED_TRACE(row.reason);
            expect_refused(bytes, path, -18, "cannot use the image");
            // Content the user names loads all the same, without the image, and says so.
            expect_loads(bytes, path, 1);
            EXPECT_TRUE(log.contains("is left out (drawn without it)"));
        }
        if (row.expect == LWOB_LOADS) {
            reset();
            EXPECT_EQ(object_load(&object, path.c_str(), 1.0f), 0) << (log.lines.empty() ? "" : log.lines.back());
            EXPECT_GT(object.triangle_count, 0);
        }
        if (row.expect == MODO_REFUSED)
            expect_refused(bytes, path, -19, "is a Modo file (LXOB), not a LightWave object !");
    }
}
