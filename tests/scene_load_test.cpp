#include "scene/scene_load.h"

#include "content/writer/corpus_locate.h"
#include "content/writer/lwo2_writer.h"
#include "content/writer/lws_writer.h"
#include "core/block.h"
#include "core/text.h"
#include "image/texture.h"
#include "platform/clock.h"
#include "storage/file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<int> progress_calls;

// Loading "takes" ten minutes on the virtual clock, which the load time must not count.
void slow_progress(int percent) {
    if (progress_calls.empty()) clock_advance(600000);
    progress_calls.push_back(percent);
}

std::string scene_of(const std::vector<std::string>& lines) {
    LwsWriter writer;
    lws_begin(&writer);
    for (const std::string& line : lines) lws_line(&writer, line);
    return lws_finish(&writer);
}

} // namespace

class SceneLoadTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    Scene* scene = nullptr;

    void SetUp() override {
        file_set_root("");
        block_free_all();
        clock_set_virtual(5000);
        scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        progress_calls.clear();
    }
    void TearDown() override {
        clock_set_real();
        texture_delete_all(); // it links clip records of the blocks about to go
        block_free_all();
    }
    int seconds_lines() const {
        int count = 0;
        for (const std::string& line : log.lines) count += line.find(" seconds") != std::string::npos;
        return count;
    }
};

TEST_F(SceneLoadTest, MissingArguments) {
    EXPECT_EQ(scene_load(nullptr, "a.lws", nullptr), -2);
    EXPECT_EQ(scene_load(scene, nullptr, nullptr), -2);
    EXPECT_EQ(scene_init(nullptr), -2);
    EXPECT_EQ(scene_release(nullptr), -2);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SceneLoadTest, ScenesThatCannotBeOpened) {
    std::string missing = dir.at("nowhere.lws");
    EXPECT_EQ(scene_load(scene, missing.c_str(), nullptr), -15);
    EXPECT_STREQ(scene->path, missing.c_str());
    EXPECT_EQ(log.lines, std::vector<std::string>({"Error while opening " + missing + " !"}));

    // A path that does not fit is refused, not cut into the name of some other file.
    log.clear();
    std::string deep = dir.path() + "/" + std::string(200, 'd') + ".lws";
    dir.write(deep.substr(dir.path().size() + 1), scene_of({"FramesPerSecond 30"}));
    EXPECT_EQ(scene_load(scene, deep.c_str(), nullptr), -15);
    EXPECT_EQ(std::string(scene->path), deep.substr(0, TEXT_MAX));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].rfind("Error : " + dir.path(), 0), 0u);
    EXPECT_EQ(log.lines[1], "(the scene path is longer than 191 characters)");
    EXPECT_EQ(scene->frames_per_second, 0.0f);
    EXPECT_EQ(block_held_count(), 1);
}

TEST_F(SceneLoadTest, ALoadSetsTheDefaultsAndLogsItsTime) {
    std::string path = dir.write("a.lws", scene_of({"FramesPerSecond 30", "FrameSize 320 240"}));
    scene->zoom_factor = 9.0f;
    SceneLoadRequest request = {slow_progress, 0};
    ASSERT_EQ(scene_load(scene, path.c_str(), &request), 0);
    // Wall-clock time: the virtual clock's ten minutes are not in it.
    EXPECT_GE(scene->load_time_ms, 0);
    EXPECT_LT(scene->load_time_ms, 600000);
    EXPECT_EQ(log_without_times(log.lines), std::vector<std::string>({"N seconds"}));
    EXPECT_EQ(progress_calls, std::vector<int>({0}));
    EXPECT_EQ(scene->zoom_factor, 3.2f); // no ZoomFactor line
    EXPECT_EQ(scene->frames_per_second, 30.0f);
    EXPECT_STREQ(scene->path, path.c_str());
    EXPECT_EQ(block_held_count(), 1); // the scene text went back

    // Loading again starts from an empty item table.
    std::string items = dir.write("b.lws", scene_of({"AddLight", "AddCamera"}));
    for (int round = 0; round < 2; round++) ASSERT_EQ(scene_load(scene, items.c_str(), nullptr), 0);
    EXPECT_EQ(scene->item_count, 2);
    EXPECT_EQ(seconds_lines(), 3);
}

TEST_F(SceneLoadTest, AMissingObjectFailsTheSceneWithMessagesInOrder) {
    std::string path = dir.write(
        "scene.lws",
        scene_of({"AddNullObject Before", "LoadObjectLayer 1 Objects/missing.lwo", "FramesPerSecond 30"}));
    ScopedCwd cwd(dir.path());
    int before = block_held_count();
    EXPECT_EQ(scene_load(scene, path.c_str(), nullptr), -1);
    // One failure, one line: where it was found.
    EXPECT_EQ(log.lines, std::vector<std::string>({"Error while opening Objects\\missing.lwo !"}));
    // The items read so far stay; the scene text went back (item, object record for each).
    EXPECT_EQ(scene->item_count, 2);
    EXPECT_EQ(scene->object_count, 1);
    EXPECT_EQ(scene->frames_per_second, 0.0f);
    EXPECT_EQ(block_held_count(), before + 4);
    EXPECT_EQ(scene_release(scene), 0);
    EXPECT_EQ(seconds_lines(), 0);
}

TEST_F(SceneLoadTest, InitialisationMarksMorphTargetsAndDropsDanglingReferences) {
    std::string path =
        dir.write("morph.lws", scene_of({"AddNullObject A", "MorphTarget 2", "AddNullObject B", "AddLight",
                                         "AddNullObject C", "MorphTarget 4", "ParentItem 10000002",
                                         "AddNullObject D", "ParentItem 10000009", "MorphTarget -1"}));
    ASSERT_EQ(scene_load(scene, path.c_str(), nullptr), 0);
    ASSERT_EQ(scene->object_count, 4);
    std::vector<int> marked;
    for (int i = 0; i < scene->object_count; i++) marked.push_back(scene->object_table[i]->is_morph_target);
    // A names B; C names object 4 (D), which exists; D's -1 names nothing.
    EXPECT_EQ(marked, std::vector<int>({0, 1, 0, 1}));
    EXPECT_EQ(scene->item_table[3]->parent_index, 3);
    EXPECT_EQ(scene->item_table[4]->parent_index, 0);
    EXPECT_TRUE(
        log.contains("Warning : " + path + ": item 5 has parent 10, which the scene does not have, ignored"));

    // A morph target beyond the object table names nothing: skipped, not marked, cleared.
    log.clear();
    scene->item_table[0]->morph_target = 5;
    scene->object_table[1]->is_morph_target = 0;
    EXPECT_EQ(scene_init(scene), 0);
    EXPECT_EQ(scene->item_table[0]->morph_target, 0);
    EXPECT_EQ(scene->object_table[1]->is_morph_target, 0);
    EXPECT_EQ(log.lines, std::vector<std::string>({"Warning : " + path +
                                                   ": MorphTarget 5 names no object of the scene, ignored"}));
    EXPECT_EQ(scene_release(scene), 0);
    EXPECT_EQ(scene_release(scene), 0);
}

TEST_F(SceneLoadTest, SceneLookupsStayInsideTheTables) {
    std::string path =
        dir.write("look.lws", scene_of({"AddNullObject A", "AddNullObject B", "ParentItem 10000000"}));
    ASSERT_EQ(scene_load(scene, path.c_str(), nullptr), 0);
    SceneItem* b = scene->item_table[1];
    EXPECT_EQ(scene_item_parent(scene, b), scene->item_table[0]);
    EXPECT_EQ(scene_item_parent(scene, scene->item_table[0]), nullptr);
    for (int index : {-1, 3, 301, 100000}) {
        b->parent_index = index;
        b->morph_target = index;
        EXPECT_EQ(scene_item_parent(scene, b), nullptr) << index;
        EXPECT_EQ(scene_morph_target(scene, b), nullptr) << index;
    }
    b->morph_target = 1;
    EXPECT_EQ(scene_morph_target(scene, b), scene->object_table[0]);
    EXPECT_EQ(scene_add_item(nullptr, ITEM_LIGHT), nullptr);
    EXPECT_EQ(scene_add_item(scene, 4), nullptr);
    EXPECT_EQ(scene_add_object(scene, nullptr), -2);
    EXPECT_EQ(scene->item_count, 2);
}

// Every item beyond the table's 300 is dropped: said once as it happens and once with the total
// when the load is over, not once per line. A second load of the same record counts afresh.
TEST_F(SceneLoadTest, DroppedItemsAreSaidOnceWithTheirTotal) {
    constexpr int NULL_OBJECTS = 200000;
    LwsWriter writer;
    lws_begin(&writer);
    for (int i = 0; i < NULL_OBJECTS; i++) lws_null_object(&writer, "Null");
    lws_light(&writer, "Late"); // dropped like the null objects before it
    lws_line(&writer, "LightIntensity 5");
    std::string path = dir.write("many.lws", lws_finish(&writer));
    const std::string dropped = std::to_string(NULL_OBJECTS + 1 - SCENE_ITEM_CAPACITY);
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        log.clear();
        ASSERT_EQ(scene_load(scene, path.c_str(), nullptr), 0);
        EXPECT_EQ(scene->item_count, SCENE_ITEM_CAPACITY);
        EXPECT_EQ(scene->lights, nullptr);
        EXPECT_EQ(log_without_times(log.lines),
                  std::vector<std::string>(
                      {"Error : " + path + " has more than 300 items, an item is dropped !",
                       "Error : " + path + " has more than 300 items, " + dropped + " items were dropped !",
                       "N seconds"}));
    }
}

// The object table is as large as the item table, so readers never fill it first; should it be
// full, its drops are counted in the same way.
TEST_F(SceneLoadTest, DroppedObjectsAreSaidOnceWithTheirTotal) {
    text_copy(scene->path, sizeof scene->path, "full.lws");
    scene->object_count = SCENE_OBJECT_CAPACITY;
    ObjectRecord* object = static_cast<ObjectRecord*>(block_alloc(sizeof(ObjectRecord)));
    ASSERT_NE(object, nullptr);
    text_copy(object->path, sizeof object->path, "extra.lwo");
    for (int i = 0; i < 3; i++) EXPECT_EQ(scene_add_object(scene, object), -1);
    scene_report_dropped(scene);
    EXPECT_EQ(log.lines,
              std::vector<std::string>({"Error : full.lws has more than 300 objects, extra.lwo is dropped !",
                                        "Error : full.lws has more than 300 objects, 3 objects were "
                                        "dropped !"}));
    EXPECT_EQ(scene->object_count, SCENE_OBJECT_CAPACITY);
}

// The corpus scenes of LightWave 5 (version 2), 6 to 8 (version 3) and 9 and later (version 5)
// load with their object, named relative to the scene's folder.
TEST_F(SceneLoadTest, CorpusScenes) {
    std::string corpus = corpus_locate_dir();
    if (corpus.empty()) GTEST_SKIP() << "no ../shared/corpus beside this checkout";
    ScopedCwd cwd(corpus + "/LWS");
    int loaded = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(".")) {
        if (entry.path().extension() != ".lws") continue;
        std::string name = entry.path().filename().string();
        std::ifstream in(entry.path());
        std::string magic;
        int version = 0;
        in >> magic >> version;
        texture_delete_all();
        block_free_all();
        log.clear();
        scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        int32_t held = block_held_count();
        ASSERT_EQ(scene_load(scene, name.c_str(), nullptr), 0) << name;
        EXPECT_EQ(scene->frames_per_second, 30.0f) << name;
        EXPECT_EQ(scene->zoom_factor, 3.2f) << name;
        ASSERT_NE(scene->lights, nullptr) << name;
        ASSERT_NE(scene->cameras, nullptr) << name;
        EXPECT_STREQ(scene->lights->light->name, "Light") << name;
        EXPECT_EQ(scene->lights->light->type, LIGHT_DISTANT) << name;
        EXPECT_STREQ(scene->cameras->camera->name, "Camera") << name;
        loaded++;
        ASSERT_EQ(scene->item_count, 3) << name;
        ASSERT_EQ(scene->object_count, 1) << name;
        for (int i = 0; i < 3; i++) EXPECT_EQ(scene->item_table[i]->parent_index, 0) << name;
        ObjectRecord* cube = scene->object_table[0];
        EXPECT_STREQ(cube->path, "simple_cube.lwo") << name;
        EXPECT_GT(cube->point_count, 0) << name;
        EXPECT_GT(cube->triangle_count, 0) << name;
        EXPECT_EQ(scene->objects->channel_count, 9) << name;
        EXPECT_EQ(scene->cameras->channel_count, 6) << name;
        EXPECT_EQ(scene->unit_scale, 40.0f) << name; // 10 / GridSize 1 x ViewZoomFactor 4
        // The LightWave 5 scene (version 2) gives its frame as CustomSize 640 480, square pixels
        // as PixelAspectRatio -1 with CustomPixelRatio 1; the later ones FrameSize and PixelAspect.
        EXPECT_EQ(scene->frame_width, 640) << name;
        EXPECT_EQ(scene->frame_height, 480) << name;
        EXPECT_EQ(scene->pixel_aspect, 1.0f) << name;
        EXPECT_EQ(seconds_lines(), 1) << name;
        // The object's record is the scene's and goes with it, its arrays first: every block the
        // load made is given back.
        EXPECT_EQ(scene_release(scene), 0);
        EXPECT_EQ(block_held_count(), held) << name;
    }
    EXPECT_EQ(loaded, 14);
}

TEST_F(SceneLoadTest, CorpusEnvelopesAreReadAsWritten) {
    std::string corpus = corpus_locate_dir();
    if (corpus.empty()) GTEST_SKIP() << "no ../shared/corpus beside this checkout";
    ScopedCwd cwd(corpus + "/LWS");
    ASSERT_EQ(scene_load(scene, "move_y_pre_ofrep_post_osc.lws", nullptr), 0);
    const Envelope& y = scene->objects->channels[1];
    ASSERT_EQ(y.key_count, 3);
    EXPECT_EQ(y.pre_behavior, BEHAVIOR_OFFSET_REPEAT);
    EXPECT_EQ(y.post_behavior, BEHAVIOR_OSCILLATE);
    EXPECT_NEAR(envelope_evaluate(&y, 1.7f), 0.98909872770309448, 1e-6);
    EXPECT_NEAR(envelope_evaluate(&y, 1.0f), 0.0, 1e-6);
    EXPECT_EQ(scene->first_frame, -240.0f);
    // Before the first key, offset repeat moves the curve down by one range per cycle.
    EXPECT_NEAR(envelope_evaluate(&y, -1.7f + 0.0f), envelope_evaluate(&y, 0.0f) - 0.98909872770309448, 1e-5);
}

// Scenes over objects written in the test: Objects/cube.lwo under the test's folder.
class SceneObjectsTest : public SceneLoadTest {
  protected:
    void SetUp() override {
        SceneLoadTest::SetUp();
        dir.write("Objects/cube.lwo", lwo2_cube_file());
    }
    int load(const std::vector<std::string>& lines, SceneProgress progress = nullptr) {
        std::string path = dir.write("scene.lws", scene_of(lines));
        ScopedCwd cwd(dir.path());
        SceneLoadRequest request = {progress, 0};
        return scene_load(scene, path.c_str(), &request);
    }
};

TEST_F(SceneObjectsTest, AnObjectLoadedTwiceGivesTwoRecords) {
    ASSERT_EQ(load({"ViewZoomFactor 1", "GridSize 5", "LoadObjectLayer 1 Objects/cube.lwo", "AddNullObject N",
                    "LoadObjectLayer 1 Objects/cube.lwo"},
                   slow_progress),
              0);
    ASSERT_EQ(scene->object_count, 3);
    ObjectRecord* first = scene->object_table[0];
    ObjectRecord* second = scene->object_table[2];
    EXPECT_NE(first, second);
    EXPECT_NE(first->points, second->points);
    ASSERT_EQ(first->point_count, second->point_count);
    EXPECT_EQ(std::vector<float>(first->points, first->points + 3 * first->point_count),
              std::vector<float>(second->points, second->points + 3 * second->point_count));
    EXPECT_EQ(first->unit_scale, 2.0f);
    EXPECT_EQ(scene->item_table[2]->object, second);
    // Progress counts object files only: the null object reports nothing.
    EXPECT_EQ(progress_calls, std::vector<int>({0, 50, 100}));
}

// A point cloud (points, no polygons) is an object of the scene like any other, under the strict
// rules too: its item stays, placed and parented, and draws nothing.
TEST_F(SceneObjectsTest, AnObjectOfPointsAloneKeepsItsItem) {
    Lwo2Writer cloud;
    cloud.tags({"Default"}).layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    dir.write("Objects/cloud.lwo", cloud.finish());
    ASSERT_EQ(load({"LoadObjectLayer 1 Objects/cube.lwo", "LoadObjectLayer 1 Objects/cloud.lwo",
                    "ParentItem 10000000"}),
              0);
    ASSERT_EQ(scene->item_count, 2);
    const ObjectRecord* object = scene->item_table[1]->object;
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->is_null_object, 0);
    EXPECT_EQ(object->point_count, 3);
    EXPECT_EQ(object->triangle_count, 0);
    EXPECT_EQ(scene->item_table[1]->parent_index, 1);
    EXPECT_EQ(scene_release(scene), 0);
    EXPECT_EQ(block_held_count(), 1);
}

TEST_F(SceneObjectsTest, MorphTargetsAreMarked) {
    ASSERT_EQ(load({"LoadObjectLayer 1 Objects/cube.lwo", "MorphTarget 2",
                    "LoadObjectLayer 1 Objects/cube.lwo", "LoadObjectLayer 1 Objects/cube.lwo"}),
              0);
    std::vector<int> marked;
    for (int i = 0; i < scene->object_count; i++) marked.push_back(scene->object_table[i]->is_morph_target);
    EXPECT_EQ(marked, std::vector<int>({0, 1, 0}));
}

TEST_F(SceneObjectsTest, ReleasingAFailedSceneReleasesTheObjectsItLoaded) {
    ASSERT_EQ(
        load({"LoadObjectLayer 1 Objects/cube.lwo", "AddNullObject N", "LoadObjectLayer 1 Objects/cube.lwo",
              "LoadObjectLayer 1 Objects/none.lwo", "LoadObjectLayer 1 Objects/cube.lwo"}),
        -1);
    EXPECT_TRUE(log.contains("Error while opening Objects\\none.lwo !"));
    ASSERT_EQ(scene->object_count, 3);
    ObjectRecord* loaded[2] = {scene->object_table[0], scene->object_table[2]};
    for (ObjectRecord* object : loaded) ASSERT_NE(object->points, nullptr);
    EXPECT_EQ(scene_release(scene), 0);
    // Every record the load made went back with the objects' arrays: the Scene block is all
    // that is left, its owner's to free.
    EXPECT_EQ(block_held_count(), 1);
    EXPECT_EQ(scene->item_count, 0);
    EXPECT_EQ(scene->object_count, 0);
    EXPECT_EQ(scene->objects, nullptr);
}
