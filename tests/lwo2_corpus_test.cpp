// Every LightWave object of the shared corpus (files written by LightWave, Modo and Blender)
// goes through the loader: the one-layer FACE objects with JPEG or no images load and match
// their own chunks; the others are refused with the code and message for what they hold. The
// LightWave 5 objects (FORM LWOB) load through their own reader (tests/lwob_test.cpp checks what
// they hold).
#include "object/lwo2.h"
#include "tests/support/corpus_locate.h"
#include "tests/support/object_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

struct CorpusCounts {
    int32_t points = 0, polygons = 0, triangles = 0, tags = 0, clips = 0;
};

static uint32_t corpus_u32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Tags are S0 texts: a NUL ends each, and one more NUL pads an odd length.
static int32_t corpus_tags(const std::vector<uint8_t>& b, size_t data, size_t size) {
    int32_t tags = 0;
    for (size_t at = data; at < data + size; tags++) {
        size_t length = 0;
        while (b[at + length] != 0) length++;
        at += length + 1 + ((length + 1) % 2);
    }
    return tags;
}

// What the file's own chunks say, counted here without the reader: points from PNTS, tags from
// TAGS, clips, and the polygons (and the triangles a fan makes of them) of the last POLS.
static CorpusCounts corpus_counts(const std::vector<uint8_t>& b) {
    CorpusCounts counts;
    size_t polygons_at = 0, polygons_end = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
        size_t size = corpus_u32(b, at + 4), data = at + 8;
        if (id == "PNTS") counts.points = static_cast<int32_t>(size / 12);
        if (id == "CLIP") counts.clips++;
        if (id == "TAGS") counts.tags = corpus_tags(b, data, size);
        if (id == "POLS") polygons_at = data + 4, polygons_end = data + size;
        at = data + size + (size % 2);
    }
    for (size_t at = polygons_at; at < polygons_end; counts.polygons++) {
        uint32_t n = ((uint32_t{b[at]} << 8) | b[at + 1]) & 0x3FF;
        at += 2;
        for (uint32_t i = 0; i < n; i++) at += b[at] == 0xFF ? 4 : 2;
        counts.triangles += n >= 3 ? static_cast<int32_t>(n) - 2 : 1;
    }
    return counts;
}

using CorpusTest = ObjectFixture;

TEST_F(CorpusTest, EveryObjectLoadsOrIsRefusedWithItsReason) {
    fs::path root = corpus_locate_dir();
    if (root.empty()) GTEST_SKIP() << "no corpus beside the repository";
    const std::string layers = "has more than 1 layer !";
    const std::string image = "cannot use the image";
    const std::string not_lwo2 = "is not a LWO2 file (LW 6.X+) !";
    const std::string patches = "has a bad polyCount definitions !";
    struct Expected {
        const char* file;
        int code;
        std::string message;
    } refused[] = {
        {"LWO/LWO2/Subdivision.lwo", -20, patches},
        {"LWO/LWO2/UglyVertexColors.lwo", -18, image}, // its JPEG is not shipped
        {"LWO/LWO2/box_2uv_1unused.lwo", -18, image},  // a name without extension
        {"LWO/LWO2/box_2vc_1unused.lwo", -18, image},  // BMP
        {"LWO/LWO2/boxuv.lwo", -18, image},            // PNG
        {"LWO/LWO2/uvtest.lwo", -18, image},
        {"LWO/LWO2/hierarchy.lwo", -17, layers},
        {"LWO/LWO2/hierarchy_smoothed.lwo", -17, layers},
        {"blender/LWO/box/box1-uv.lwo", -18, image}, // PNG
        {"blender/LWO/box/box2-uv.lwo", -17, layers},
        {"blender/LWO2/box/box1-uv.lwo", -18, image},
        {"blender/LWO2/box/box2-uv.lwo", -17, layers},
        {"blender/LWO2/box/box3-uv-layers.lwo", -17, layers},
        {"blender/LWO2/box/box4-uv-layers.lwo", -17, layers},
        {"blender/LWO2/naming/box0.lwo", -18, image},
        {"blender/LWO2/naming/box1.lwo", -18, image},
    };
    int loaded = 0, lwob = 0;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (extension == ".lwo" || extension == ".lxo") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 50u);
    for (const fs::path& file : files) {
        std::string relative = fs::relative(file, root).string();
        SCOPED_TRACE(relative);
        const Expected* expected = nullptr;
        for (const Expected& e : refused) {
            if (relative == e.file) expected = &e;
        }
        reset();
        std::vector<uint8_t> bytes = read_file_bytes(file.string());
        std::string form = bytes.size() >= 12 ? std::string(bytes.begin() + 8, bytes.begin() + 12) : "";
        if (form == "LWOB") {
            EXPECT_EQ(object_load(&object, file.string().c_str(), 1.0f), 0);
            lwob++;
            continue;
        }
        // Every other form but LWO2 (LWO3, Modo's LXOB) is refused for what it is.
        const Expected other_form = {"", -19, not_lwo2};
        if (form != "LWO2") expected = &other_form;
        int code = walk(bytes, file.string().c_str());
        if (expected != nullptr) {
            EXPECT_EQ(code, expected->code);
            ASSERT_FALSE(log.lines.empty());
            EXPECT_NE(log.lines.back().find(expected->message), std::string::npos) << log.lines.back();
            EXPECT_NE(log.lines.back().find(file.string()), std::string::npos) << log.lines.back();
            EXPECT_EQ(object_load(&object, file.string().c_str(), 1.0f), -1);
            continue;
        }
        ASSERT_EQ(code, 0);
        reset();
        ASSERT_EQ(object_load(&object, file.string().c_str(), 1.0f), 0);
        CorpusCounts counts = corpus_counts(bytes);
        EXPECT_EQ(object.point_count, counts.points);
        EXPECT_EQ(object.polygon_count, counts.polygons);
        EXPECT_EQ(object.triangle_count, counts.triangles);
        EXPECT_EQ(object.surface_count, counts.tags);
        EXPECT_EQ(object.clip_count, counts.clips);
        int32_t drawn = 0;
        for (int32_t s = 0; s < object.surface_count; s++) drawn += object.surfaces[s].triangle_count;
        EXPECT_EQ(drawn, object.triangle_count);
        loaded++;
    }
    EXPECT_GE(loaded, 30);
    EXPECT_EQ(lwob, 5);
}
