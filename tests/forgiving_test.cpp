// The forgiving mode of the user's own content: a picture that cannot be used leaves its surface
// untextured and an object that cannot be loaded stays as a null item, each with one warning;
// the strict rules of the bundled show refuse the same scene.
#include "content/writer/lws_writer.h"
#include "content/writer/render_content.h"
#include "core/block.h"
#include "image/texture.h"
#include "object/object_load.h"
#include "scene/frame.h"
#include "scene/scene_load.h"
#include "storage/file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A parent object that is not there, and a null child that moves along x over its second.
std::string scene_text() {
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "box", placed_at(0, 0, 3));
    lws_object(&w, "Objects/gone.lwo");
    scene_place(&w, "ObjectMotion", placed_at(0, 0, 3));
    lws_null_object(&w, "Child");
    LwsEnvelopeText move;
    move.keys = {LwsKey{0.0f, 0.0f}, LwsKey{1.0f, 1.0f}};
    lws_motion(&w, "ObjectMotion",
               {move, lws_constant(0), lws_constant(0), lws_constant(0), lws_constant(0), lws_constant(0),
                lws_constant(1), lws_constant(1), lws_constant(1)});
    lws_parent(&w, 1, 1); // the object that is not there
    return lws_finish(&w);
}

// The rules of the user's own content.
const SceneLoadRequest FORGIVING = {nullptr, 1};

int count_lines(const LogCapture& log, const std::string& a, const std::string& b) {
    int count = 0;
    for (const std::string& line : log.lines)
        count += line.find(a) != std::string::npos && line.find(b) != std::string::npos;
    return count;
}

} // namespace

class ForgivingTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    ScopedCwd cwd{dir.path()};
    Scene* scene = nullptr;

    void SetUp() override {
        file_set_root("");
        block_free_all();
        texture_init();
        ObjectSpec box = flat_quad(-1, -1, 1, 1, 0.8f, 0.4f, 0.2f);
        box.clips = {"Images/missing.tga"};
        box.surfaces[0].blocks.push_back(image_block("COLR", 1));
        dir.write("Objects/box.lwo", object_spec_bytes(box));
        dir.write("scene.lws", scene_text());
        scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    }
    void TearDown() override {
        if (scene != nullptr) scene_release(scene);
        texture_delete_all();
        block_free_all();
    }
};

TEST_F(ForgivingTest, WhatCannotBeUsedIsLeftOutWithOneWarningEach) {
    ASSERT_EQ(scene_load(scene, "scene.lws", &FORGIVING), 0);
    ASSERT_EQ(scene->item_count, 3);
    // The picture: the surface is drawn without it, in its colour.
    const ObjectRecord* box = scene->item_table[0]->object;
    EXPECT_EQ(box->is_null_object, 0);
    EXPECT_EQ(box->surfaces[0].texture, nullptr);
    // Missing files are said together once the scene is read: a warning, then each name.
    EXPECT_EQ(count_lines(log, "Warning : scene.lws", "1 image is not there"), 1);
    EXPECT_EQ(count_lines(log, "missing.tga", ""), 1);
    EXPECT_EQ(count_lines(log, "missing.tga", "named by Objects\\box.lwo"), 1);
    // The object: a null item stands in, and its child still moves.
    const SceneItem* gone = scene->item_table[1];
    EXPECT_EQ(gone->object->is_null_object, 1);
    EXPECT_EQ(count_lines(log, "Warning : scene.lws", "1 object is not there"), 1);
    EXPECT_EQ(count_lines(log, "gone.lwo", ""), 1);
    EXPECT_EQ(count_lines(log, "scene.lws", "a null item stands in"), 1);
    const SceneItem* child = scene->item_table[2];
    EXPECT_EQ(scene_item_parent(scene, child), gone);
    ItemTransform early = {}, late = {};
    frame_item_transform(&early, child, scene->unit_scale, 0.0f);
    frame_item_transform(&late, child, scene->unit_scale, 1.0f);
    EXPECT_FLOAT_EQ(late.position[0] - early.position[0], scene->unit_scale);
    // Nothing else was said: no error lines for what was left out.
    for (const std::string& line : log.lines) EXPECT_EQ(line.rfind("Error", 0), std::string::npos) << line;
}

// Every item that loads the object (or a layer of it) reads its clips again: the picture that
// cannot be used is said once for the whole load, and each item is drawn without it.
TEST_F(ForgivingTest, APictureLeftOutIsSaidOnceForEveryItemThatLoadsItsObject) {
    LwsWriter w;
    scene_start(&w);
    for (int i = 0; i < 3; i++) scene_object(&w, "box", placed_at(float(i), 0, 3));
    dir.write("three.lws", lws_finish(&w));
    ASSERT_EQ(scene_load(scene, "three.lws", &FORGIVING), 0);
    ASSERT_EQ(scene->item_count, 3);
    for (int i = 0; i < 3; i++) EXPECT_EQ(scene->item_table[i]->object->surfaces[0].texture, nullptr) << i;
    EXPECT_EQ(count_lines(log, "Warning : three.lws", "1 image is not there"), 1);
    EXPECT_EQ(count_lines(log, "missing.tga", ""), 1);
}

TEST_F(ForgivingTest, TheStrictRulesRefuseTheSameScene) {
    EXPECT_EQ(scene_load(scene, "scene.lws", nullptr), -1);
    EXPECT_TRUE(log.contains("cannot use the image"));
}

// The rules travel with each load: scenes of both readers loaded one after the other by either
// rules give what their own request asks for, whatever the load before them asked for.
TEST_F(ForgivingTest, EachSceneLoadKeepsTheRulesOfItsOwnRequest) {
    dir.write("five.lws", "LWSC\r\n1\r\n\r\nFramesPerSecond 30\r\nLoadObject Objects/box.lwo\r\n"
                          "LoadObject Objects/gone.lwo\r\n\r\n");
    const SceneLoadRequest strict = {nullptr, 0};
    struct Load {
        const SceneLoadRequest* request;
        int status;
    } loads[] = {{&FORGIVING, 0}, {&strict, -1}, {&FORGIVING, 0},
                 {nullptr, -1},   {nullptr, -1}, {&FORGIVING, 0}};
    for (const char* path : {"scene.lws", "five.lws"}) {
        for (const Load& load : loads) {
            SCOPED_TRACE(std::string(path) + (load.request == &FORGIVING ? " forgiving" : " strict"));
            log.clear();
            *scene = Scene{};
            ASSERT_EQ(scene_load(scene, path, load.request), load.status);
            if (load.status == 0) {
                EXPECT_EQ(scene->item_table[0]->object->surfaces[0].texture, nullptr);
                EXPECT_EQ(scene->item_table[1]->object->is_null_object, 1);
            } else {
                EXPECT_TRUE(log.contains("cannot use the image"));
            }
            scene_release(scene);
            texture_delete_all();
        }
    }
    *scene = Scene{};
}

// Each way a picture or an object can fail is met the same way: one warning naming it (and the
// object or scene it belongs to) with the reason, a picture left off its surface, an object
// standing in as a null item, and the scene loaded.
TEST_F(ForgivingTest, EveryKindOfFailureIsLeftOutWithItsReason) {
    std::vector<uint8_t> picture = tga_writer_encode(tga_picture_filled(4, 4, 200, 100, 50, 255), {});
    std::vector<uint8_t> object = object_spec_bytes(flat_quad(-1, -1, 1, 1, 1, 1, 1));
    std::string text = "This is a text file and no picture of any kind at all.";
    std::vector<uint8_t> huge = picture; // its header claims 32767 x 32767 pixels, 4 GB of RGBA
    huge[12] = huge[14] = 0xFF;
    huge[13] = huge[15] = 0x7F;
    struct Case {
        const char* file; // written in place of the picture or the object
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"Images/missing.tga", std::vector<uint8_t>(picture.begin(), picture.begin() + 30),
         "missing.tga ends before its last pixel"},
        {"Images/missing.tga", std::vector<uint8_t>(text.begin(), text.end()),
         "missing.tga is not a TGA picture the player reads (image type 105, 105 bits a pixel)"},
        {"Images/missing.tga", huge,
         "missing.tga is too large (32767 x 32767 pixels; the limit is 256 MB of RGBA pixels)"},
        {"Objects/gone.lwo", std::vector<uint8_t>(object.begin(), object.begin() + 40),
         "gone.lwo is damaged (the LAYR chunk runs past the end of the file)"},
        {"Objects/gone.lwo",
         {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'X', 'Y', 'Z', 'W'},
         "gone.lwo is not a LWO2 file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.reason);
        dir.write(c.file, c.bytes);
        log.clear();
        *scene = Scene{};
        ASSERT_EQ(scene_load(scene, "scene.lws", &FORGIVING), 0);
        const ObjectRecord* box = scene->item_table[0]->object;
        EXPECT_EQ(box->is_null_object, 0);
        EXPECT_EQ(box->surfaces[0].texture, nullptr);
        EXPECT_EQ(scene->item_table[1]->object->is_null_object, 1);
        int warnings = 0;
        for (const std::string& line : log.lines) warnings += line.rfind("Warning", 0) == 0;
        std::string said;
        for (const std::string& line : log.lines) said += line + "\n";
        EXPECT_EQ(warnings, 2) << said; // the picture and the object, once each
        EXPECT_EQ(count_lines(log, "Warning", c.reason), 1) << said;
        scene_release(scene);
        texture_delete_all();
        std::remove(dir.at(c.file).c_str());
    }
    *scene = Scene{};
}

// An object line that names no file is a fault of the scene text, not an object to look for:
// there is no missing entry or watch for it. In the middle of the text its item is left out (its
// motion goes with it) with one warning on its line; as the last line of the user's scene it
// means the file was cut short in it, and the scene is refused.
TEST_F(ForgivingTest, AnObjectLineThatNamesNoFileIsLeftOut) {
    LwsWriter w;
    scene_start(&w);
    lws_null_object(&w, "Before");
    std::string start = w.text;
    lws_line(&w, "LoadObjectLayer 1 ");
    std::string to_nameless = w.text;
    scene_place(&w, "ObjectMotion", placed_at(5, 0, 3));
    lws_null_object(&w, "After");
    std::string middle = lws_finish(&w);
    std::string last = to_nameless.substr(0, to_nameless.size() - w.line_end.size());
    int line = 1 + static_cast<int>(std::count(start.begin(), start.end(), '\n'));
    std::string warning = "Warning : scene.lws line " + std::to_string(line) +
                          ": an object line that names no file, its item left out";
    std::string refused = "Error : scene.lws is cut short: its last line, line " + std::to_string(line) +
                          ", is an object line that names no file";
    struct Case {
        const char* name;
        std::string text;
        int loads;
        std::vector<std::string> said;
        std::vector<const char*> items;
    } cases[] = {
        {"in the middle", middle, 1, {warning}, {"Before", "After"}},
        {"the last line, cut short", last, 0, {warning, refused}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("scene.lws", c.text);
        log.clear();
        *scene = Scene{};
        int status = scene_load(scene, "scene.lws", &FORGIVING);
        EXPECT_EQ(status == 0, c.loads == 1);
        std::vector<std::string> said;
        for (const std::string& l : log.lines)
            if (l.rfind("Warning", 0) == 0 || l.rfind("Error", 0) == 0) said.push_back(l);
        EXPECT_EQ(said, c.said);
        if (status == 0) {
            std::vector<std::string> items;
            for (int32_t i = 0; i < scene->object_count; i++) items.push_back(scene->object_table[i]->path);
            EXPECT_EQ(items, std::vector<std::string>(c.items.begin(), c.items.end()));
            // The left-out item's motion goes with it, not to the item before it.
            for (int32_t i = 0; i < scene->item_count; i++) {
                const SceneItem* item = scene->item_table[i];
                if (item->object == nullptr) continue;
                EXPECT_EQ(item->channel_count, 0) << item->object->path;
            }
        }
        scene_release(scene);
    }
    *scene = Scene{};
}
