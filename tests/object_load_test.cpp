// Object loading (object/object_load.h): each load keeps the rules its request gives, whatever
// the load before it asked for, and a load that runs out of memory says so for the file it was
// reading, wherever the memory ran out (reader, preparation, SubPatch refinement).
#include "object/object_load.h"

#include "content/writer/lwob_writer.h"
#include "core/block.h"
#include "image/texture.h"
#include "tests/support/object_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A square whose surface draws a picture that is not there: an LWO2 clip and an LWOB texture.
std::vector<uint8_t> lwo2_missing_picture() {
    Lwo2Writer w;
    w.tags({"A"}).layer().points(lwo2_square_points()).polygons({{0, 1, 2, 3}});
    w.still_clip(1, "Images/missing.tga");
    Lwo2Surface surface;
    surface.name = "A";
    Lwo2ImageBlock block;
    block.projection = 0;
    surface.blocks = {block};
    w.surface(surface);
    return w.finish();
}

std::vector<uint8_t> lwob_missing_picture() {
    Lwo2Writer w("LWOB");
    lwob_surface_names(&w, {"S"});
    w.points(lwo2_square_points());
    lwob_polygons(&w, {lwob_face({0, 1, 2, 3})});
    LwobSurface surface;
    surface.name = "S";
    LwobTexture texture;
    texture.image = "Images/missing.tga";
    surface.textures = {texture};
    lwob_surface(&w, surface);
    return w.finish();
}

// An object that asks for memory in every stage of a load: surfaces, points, polygons and
// triangles, a morph map and a UV map with per-polygon UVs, a SubPatch cage beside the FACE
// polygons, and a smooth surface for preparation's normals.
std::vector<uint8_t> lwo2_of_every_stage() {
    Lwo2Writer w;
    w.tags({"A"}).layer().points(lwo2_square_points(2));
    w.morph_map("m", {{0, {0, 0, 1}}, {4, {1, 0, 0}}});
    w.uv_map("uv", {{0, {0, 0}}, {1, {1, 0}}, {2, {1, 1}}, {3, {0, 1}}});
    w.polygons({{0, 1, 2, 3}, {1, 4, 5}});
    w.polygon_uv_map("uv", {{1, 0, 0.5f, 0.5f}});
    w.polygons({{0, 1, 2, 3}}, "SUBD");
    w.polygon_tags({0});
    Lwo2Surface surface;
    surface.name = "A";
    surface.smoothing = 1.0f;
    w.surface(surface);
    return w.finish();
}

std::vector<uint8_t> lwob_of_every_stage() {
    Lwo2Writer w("LWOB");
    lwob_surface_names(&w, {"S"});
    w.points(lwo2_square_points(1));
    lwob_polygons(&w, {lwob_face({0, 1, 2, 3}), lwob_face({1, 4, 2})});
    LwobSurface surface;
    surface.name = "S";
    surface.flags = 1 << 2; // smoothing
    lwob_surface(&w, surface);
    return w.finish();
}

// A heap that counts its calls and fails the one numbered fail_at (0: none).
struct {
    int calls;
    int fail_at;
} heap;

void* heap_alloc(size_t size) {
    heap.calls++;
    return heap.calls == heap.fail_at ? nullptr : malloc(size);
}

} // namespace

class ObjectLoadTest : public ObjectFixture {
  protected:
    void TearDown() override {
        block_set_heap(nullptr);
        ObjectFixture::TearDown();
    }

    // The first layer of bytes, strict (0) or forgiving (1).
    int load_by(const std::vector<uint8_t>& bytes, int32_t forgiving) {
        FileBuffer file = {};
        text_copy(file.path, sizeof file.path, "fixture.lwo");
        file.size = static_cast<uint32_t>(bytes.size());
        file.data = const_cast<uint8_t*>(bytes.data());
        ObjectRequest request = {OBJECT_FIRST_LAYER, SUBPATCH_DEFAULT_LEVEL, forgiving};
        return object_load_layer(&object, "fixture.lwo", &file, &request, 1.0f);
    }

    // The heap calls a whole load of bytes makes.
    int heap_calls(const std::vector<uint8_t>& bytes) {
        reset();
        heap = {0, 0};
        block_set_heap(heap_alloc);
        int status = load(bytes);
        block_set_heap(nullptr);
        EXPECT_EQ(status, 0) << (log.lines.empty() ? "" : log.lines.back());
        return heap.calls;
    }
};

// Strict and forgiving loads of the same object, one after the other in either order: each
// gives what its own request asks for, so nothing of one load's rules is left for the next.
TEST_F(ObjectLoadTest, EachLoadKeepsTheRulesOfItsOwnRequest) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"an LWO2 clip", lwo2_missing_picture()},
        {"an LWOB texture", lwob_missing_picture()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t forgiving : {1, 0, 1, 0, 0, 1}) {
            SCOPED_TRACE(forgiving ? "forgiving" : "strict");
            reset();
            if (forgiving) {
                ASSERT_EQ(load_by(c.bytes, 1), 0) << (log.lines.empty() ? "" : log.lines.back());
                EXPECT_TRUE(log.contains("Warning : fixture.lwo: the image Images\\missing.tga is left out"));
                for (const std::string& line : log.lines) EXPECT_NE(line.rfind("Error", 0), 0u) << line;
            } else {
                EXPECT_EQ(load_by(c.bytes, 0), -1);
                EXPECT_TRUE(log.contains("Error : fixture.lwo cannot use the image Images\\missing.tga !"));
            }
        }
    }
    // The loads that name no rules are strict, whatever came before them.
    reset();
    ASSERT_EQ(load_by(lwo2_missing_picture(), 1), 0);
    reset();
    EXPECT_EQ(load(lwo2_missing_picture()), -1);
}

// Memory that runs out at any request of a load fails the load, and every line that says so
// names the file.
TEST_F(ObjectLoadTest, RunningOutOfMemoryAnywhereSaysWhichFile) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"an LWO2 object", lwo2_of_every_stage()},
        {"an LWOB object", lwob_of_every_stage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = heap_calls(c.bytes);
        EXPECT_GT(calls, 20);
        for (int fail_at = 1; fail_at <= calls; fail_at++) {
            SCOPED_TRACE("heap call " + std::to_string(fail_at));
            reset();
            heap = {0, fail_at};
            block_set_heap(heap_alloc);
            int status = load(c.bytes);
            block_set_heap(nullptr);
            EXPECT_EQ(status, -1);
            int said = 0;
            for (const std::string& line : log.lines) {
                if (line.find("memory") == std::string::npos) continue;
                EXPECT_EQ(line, "Not enough memory for fixture.lwo");
                said++;
            }
            EXPECT_GT(said, 0);
        }
    }
}
