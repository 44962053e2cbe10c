// The fixture of the object suites: an ObjectRecord, a log capture, and loading of LWO2 bytes
// written in the test (content/writer/lwo2_writer.h), either through the whole object_load path or
// through the chunk walk alone, whose own status codes object_load folds into -1.
#pragma once

#include "content/writer/lwo2_writer.h"
#include "core/block.h"
#include "core/text.h"
#include "image/texture.h"
#include "object/lwo2.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class ObjectFixture : public ::testing::Test {
  protected:
    LogCapture log;
    // The record is large (96 map slots); a block like the scene reader's would be zero-filled too.
    std::unique_ptr<ObjectRecord> holder = std::make_unique<ObjectRecord>();
    ObjectRecord& object = *holder;

    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // A fresh record for the next case. The registry goes first: it links the clip records of
    // the blocks about to be released.
    void reset() {
        texture_delete_all();
        block_free_all();
        object = {};
        log.clear();
    }

    // object_load from memory, as path.
    int load(const std::vector<uint8_t>& bytes, const char* path = "fixture.lwo", float unit_scale = 1.0f) {
        return object_load_bytes(&object, path, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                 unit_scale);
    }

    // The chunk walk alone (no preparation), with its own status code.
    int walk(const std::vector<uint8_t>& bytes, const char* path = "fixture.lwo") {
        FileBuffer file = {};
        text_copy(file.path, sizeof file.path, path);
        file.size = static_cast<uint32_t>(bytes.size());
        file.data = const_cast<uint8_t*>(bytes.data());
        LwoReader reader = {};
        reader.object = &object;
        reader.file = &file;
        return lwo2_walk(&reader);
    }

    std::vector<int32_t> triangle(int32_t t) const {
        const int32_t* c = object.triangles[t].corners;
        return {c[0], c[1], c[2]};
    }

    std::vector<int32_t> indices(int32_t surface) const {
        const SurfaceRecord& s = object.surfaces[surface];
        return std::vector<int32_t>(s.indices, s.indices + 3 * s.triangle_count);
    }

    static std::vector<float> triple(const float* values, int32_t index) {
        return {values[3 * index], values[3 * index + 1], values[3 * index + 2]};
    }

    static std::vector<float> pair(const float* values, int32_t index) {
        return {values[2 * index], values[2 * index + 1]};
    }
};

// A flat square of side 1 in the z = 0 plane (points 0..3, counter-clockwise from the origin)
// with n extra points along x, for fixtures that need points and do not care where they are.
inline std::vector<Lwo2Point> lwo2_square_points(int extra = 0) {
    std::vector<Lwo2Point> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < extra; i++) points.push_back({2.0f + static_cast<float>(i), 0, 0});
    return points;
}
