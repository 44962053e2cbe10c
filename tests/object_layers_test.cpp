// Object layers in scenes: LoadObjectLayer N loads layer N of its file, the layer's parent layer is
// the item's parent where the scene gives none, the layer's pivot is the item's where the scene
// sets none, a file named by several lines is read once per scene load, and each item's
// SubPatchLevel line sets the level its SubPatches are refined to.
#include "scene/scene_load.h"

#include "image/texture.h"
#include "core/block.h"
#include "storage/file.h"
#include "content/writer/lwo2_layers.h"
#include "content/writer/lws_writer.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Body (layer 1), Arm (layer 2, child of the body) and Hand (layer 3, child of the arm), each a
// triangle around its pivot.
std::vector<uint8_t> robot_file() {
    Lwo2Writer w;
    w.tags({"Default"});
    const char* names[] = {"Body", "Arm", "Hand"};
    for (uint16_t n = 0; n < 3; n++) {
        Lwo2Layer layer;
        layer.number = n;
        layer.name = names[n];
        layer.parent = n == 0 ? -1 : n - 1;
        layer.pivot[0] = static_cast<float>(n);
        layer.pivot[1] = 0.5f;
        float x = static_cast<float>(n);
        lwo2_layer_geometry(w, layer, {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}, {{0, 1, 2}});
    }
    return w.finish();
}

std::vector<uint8_t> subpatch_cube_file() {
    std::vector<Lwo2Point> points = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    Lwo2Writer w;
    w.tags({"Default"}).layer().points(points);
    w.polygons({{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {2, 6, 7, 3}, {0, 3, 7, 4}, {1, 5, 6, 2}}, "SUBD");
    return w.finish();
}

// The scene's items, each a line or a few: unit scale 2 (ViewZoomFactor 1, GridSize 5).
std::string scene_text(const std::vector<std::vector<std::string>>& items) {
    LwsWriter w;
    lws_begin(&w);
    lws_grid(&w, 1, 5);
    for (const auto& item : items) {
        for (const std::string& line : item) lws_line(&w, line);
    }
    return lws_finish(&w);
}

std::vector<std::string> robot_layer(int n) {
    return {"LoadObjectLayer " + std::to_string(n) + " Robot.lwo"};
}

std::string deleted_after_first;

// Removes the file named by deleted_after_first once the first object is loaded.
void delete_after_first_object(int percent) {
    if (percent > 0 && !deleted_after_first.empty()) {
        std::filesystem::remove(deleted_after_first);
        deleted_after_first.clear();
    }
}

class ObjectLayersTest : public ::testing::Test {
  protected:
    TempDir dir;
    ScopedCwd cwd{dir.path()};
    LogCapture log;
    Scene* scene = nullptr;

    void SetUp() override {
        file_set_root("");
        block_free_all();
        dir.write("Robot.lwo", robot_file());
        dir.write("Copy.lwo", robot_file());
        dir.write("Cube.lwo", subpatch_cube_file());
    }
    void TearDown() override {
        if (scene != nullptr) scene_release(scene);
        texture_delete_all();
        block_free_all();
    }

    int load(const std::vector<std::vector<std::string>>& items, SceneProgress progress = nullptr) {
        if (scene != nullptr) scene_release(scene);
        scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        std::string path = dir.write("scene.lws", scene_text(items));
        SceneLoadRequest request = {progress, 0};
        return scene_load(scene, path.c_str(), &request);
    }

    std::vector<int32_t> parents() const {
        std::vector<int32_t> indexes;
        for (int32_t i = 0; i < scene->item_count; i++) indexes.push_back(scene->item_table[i]->parent_index);
        return indexes;
    }
};

} // namespace

TEST_F(ObjectLayersTest, EachLineLoadsItsLayer) {
    ASSERT_EQ(load({robot_layer(3), robot_layer(1), robot_layer(2)}), 0);
    ASSERT_EQ(scene->object_count, 3);
    int32_t numbers[] = {2, 0, 1};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(scene->object_table[i]->layer_number, numbers[i]);
        EXPECT_STREQ(scene->object_table[i]->path, "Robot.lwo");
    }
}

TEST_F(ObjectLayersTest, TheParentLayerIsTheParentWhereTheSceneGivesNone) {
    std::vector<std::string> hand_on_body = robot_layer(3);
    hand_on_body.push_back("ParentItem 10000000");
    std::vector<std::string> hand_on_nothing = robot_layer(3);
    hand_on_nothing.push_back("ParentItem 1");
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> items;
        std::vector<int32_t> parents;
    } cases[] = {
        {"body, arm, hand", {robot_layer(1), robot_layer(2), robot_layer(3)}, {0, 1, 2}},
        {"hand, body, arm", {robot_layer(3), robot_layer(1), robot_layer(2)}, {3, 0, 2}},
        {"a null object between", {robot_layer(1), {"AddNullObject Pin"}, robot_layer(2)}, {0, 0, 1}},
        {"the scene's ParentItem wins", {robot_layer(1), robot_layer(2), hand_on_body}, {0, 1, 1}},
        {"even one that names nothing", {robot_layer(1), robot_layer(2), hand_on_nothing}, {0, 1, 0}},
        {"the parent layer not in the scene", {robot_layer(3)}, {0}},
        {"the same layers of another file", {robot_layer(1), {"LoadObjectLayer 2 Copy.lwo"}}, {0, 0}},
        {"the first item of the parent layer", {robot_layer(1), robot_layer(1), robot_layer(2)}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(load(c.items), 0) << (log.lines.empty() ? "" : log.lines.back());
        EXPECT_EQ(parents(), c.parents);
    }
}

TEST_F(ObjectLayersTest, TheLayersPivotIsTheItemsUnlessTheSceneSetsOne) {
    std::vector<std::string> pinned = robot_layer(3);
    pinned.push_back("PivotPosition 0.25 0 -1");
    ASSERT_EQ(load({robot_layer(2), pinned}), 0);
    // Unit scale 2, file axes: the arm's pivot (1, 0.5, 0), the hand's own pivot line.
    const float* arm = scene->item_table[0]->pivot;
    EXPECT_EQ(std::vector<float>(arm, arm + 3), (std::vector<float>{2, 1, 0}));
    const float* hand = scene->item_table[1]->pivot;
    EXPECT_EQ(std::vector<float>(hand, hand + 3), (std::vector<float>{0.5f, 0, -2}));
}

TEST_F(ObjectLayersTest, AFileNamedForSeveralLayersIsReadOncePerSceneLoad) {
    // Robot.lwo goes once the first layer has loaded: the other two come from the bytes kept.
    deleted_after_first = dir.at("Robot.lwo");
    ASSERT_EQ(load({robot_layer(1), robot_layer(2), robot_layer(3)}, delete_after_first_object), 0)
        << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_EQ(scene->object_count, 3);
    EXPECT_FALSE(file_exists(dir.at("Robot.lwo")));
    // The next load of the scene reads the file again: nothing is kept from one load to the next.
    log.clear();
    EXPECT_EQ(load({robot_layer(1)}), -1);
    EXPECT_EQ(log.lines, std::vector<std::string>({"Error while opening Robot.lwo !"}));
}

TEST_F(ObjectLayersTest, ALayerTheFileDoesNotHaveFailsTheScene) {
    EXPECT_EQ(load({robot_layer(1), robot_layer(5)}), -1);
    std::vector<std::string> expected = {"Error : Robot.lwo has no layer 5 !"};
    EXPECT_EQ(log.lines, expected);
}

TEST_F(ObjectLayersTest, EachItemsSubPatchLevelLineSetsItsLevel) {
    std::vector<std::vector<std::string>> items = {
        {"LoadObjectLayer 1 Cube.lwo"},
        {"LoadObjectLayer 1 Cube.lwo", "ShowObject 6 2", "SubdivisionOrder 0", "SubPatchLevel 3 1"},
        {"LoadObjectLayer 1 Cube.lwo", "SubPatchLevel 0 3"},
        {"AddNullObject Pin", "SubPatchLevel 4 4"},
        {"LoadObjectLayer 1 Cube.lwo"},
    };
    ASSERT_EQ(load(items), 0);
    int32_t levels[] = {2, 3, 0, 0, 2}; // the null object has none to refine
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(scene->object_table[i]->subpatch_level, levels[i]) << "item " << i + 1;
}
