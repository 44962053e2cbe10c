// LightWave 5 scenes (LWSC versions 1 and 2): their keywords, motions and envelopes in the same
// Scene records as later scenes, and the corpus scenes of LightWave 5 with stand-in objects.
#include "scene/lws.h"
#include "scene/lws5.h"
#include "scene/scene_load.h"
#include "storage/file.h"

#include "core/block.h"
#include "core/text.h"
#include "image/texture.h"
#include "content/writer/corpus_locate.h"
#include "content/writer/lwob_writer.h"
#include "content/writer/lws_writer.h"
#include "tests/support/scene_text.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A version 1 scene: "LWSC", the version, a blank line, the frame rate (a later line may give
// another) and the given lines, with CR LF as LightWave 5 wrote them, and a last blank line as
// LightWave 5 ends its scenes.
std::string scene5(const std::vector<std::string>& lines, int version = 1) {
    std::string text = "LWSC\r\n" + std::to_string(version) + "\r\n\r\nFramesPerSecond 30\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text + "\r\n";
}

// The text without its closing blank line: a file that ends with the last line of a block.
std::string without_last_line(const std::string& text) {
    return text.substr(0, text.size() - 2);
}

// The lines of a version 1 motion block: channel count, key count, then per key its channel
// values and "frame linear tension continuity bias".
std::vector<std::string> motion5(const std::string& keyword, const std::vector<std::string>& keys,
                                 const std::string& end = "EndBehavior 1") {
    std::vector<std::string> lines = {keyword + " (unnamed)", "  9", "  " + std::to_string(keys.size() / 2)};
    for (const std::string& key : keys) lines.push_back("  " + key);
    if (!end.empty()) lines.push_back(end);
    return lines;
}

std::vector<std::string> join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<int> progress_calls;
void record_progress(int percent) {
    progress_calls.push_back(percent);
}

} // namespace

class Lws5Test : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    ScopedCwd cwd{dir.path()};
    Scene* scene = nullptr;
    FileBuffer file = {};
    std::string text;

    void SetUp() override {
        file_set_root("");
        dir.write("cube.lwo", lwob_cube_file());
        fresh();
    }
    void TearDown() override {
        if (scene != nullptr) scene_release(scene);
        texture_delete_all();
        block_free_all();
    }
    void fresh() {
        if (scene != nullptr) scene_release(scene);
        texture_delete_all();
        block_free_all();
        scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        text_copy(scene->path, sizeof scene->path, "old.lws");
        scene->zoom_factor = 3.2f;
        progress_calls.clear();
        log.clear();
    }
    int read(const std::string& scene_text, SceneProgress progress = nullptr) {
        text = scene_text;
        scene_text_file(&file, &text, "old.lws");
        return scene_text_read(scene, &file, progress);
    }
    int warnings() const {
        int count = 0;
        for (const std::string& line : log.lines) count += line.rfind("Warning : ", 0) == 0;
        return count;
    }
    static float at(const Envelope& envelope, float seconds) { return envelope_evaluate(&envelope, seconds); }
};

TEST_F(Lws5Test, VersionsOneAndTwoAreReadWithTheirOwnKeywords) {
    // LoadObject is LightWave 5's keyword: the readers of later versions do not know it.
    for (int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        fresh();
        ASSERT_EQ(read(scene5({"FramesPerSecond 25", "LoadObject cube.lwo"}, version)), 0);
        EXPECT_EQ(scene->object_count, version < 3 ? 1 : 0);
        EXPECT_EQ(scene->frames_per_second, 25.0f);
        EXPECT_TRUE(log.lines.empty());
    }
}

// Keys at frame / frames per second seconds; rotations in degrees held as degrees / 57.29...;
// the linear flag shapes the span that ends at its key; the value holds before the first key.
TEST_F(Lws5Test, MotionKeysBecomeEnvelopes) {
    ASSERT_EQ(read(scene5(join({{"FramesPerSecond 25.000000", "LoadObject cube.lwo"},
                                motion5("ObjectMotion", {"1 2 -3 90 -45 30 1 0.5 2", "0 0 0 0 0",
                                                         "4 5 6 180 0 -90 1 1 1", "50 1 0.25 -0.5 0.75"})}))),
              0);
    const SceneItem* item = scene->objects;
    ASSERT_EQ(item->channel_count, 9);
    const float first[9] = {1, 2, -3, 90, -45, 30, 1, 0.5f, 2};
    const float second[9] = {4, 5, 6, 180, 0, -90, 1, 1, 1};
    for (int c = 0; c < 9; c++) {
        SCOPED_TRACE(c);
        const Envelope& channel = item->channels[c];
        ASSERT_EQ(channel.key_count, 2);
        const EnvelopeKey* a = channel.keys;
        const EnvelopeKey* b = a->next;
        float factor = (c >= 3 && c <= 5) ? DEGREES_PER_RADIAN : 1.0f;
        EXPECT_FLOAT_EQ(a->value * factor, first[c]);
        EXPECT_FLOAT_EQ(b->value * factor, second[c]);
        EXPECT_EQ(a->time, 0.0f);
        EXPECT_FLOAT_EQ(b->time, 2.0f);
        EXPECT_EQ(a->shape, SHAPE_TCB);
        EXPECT_EQ(b->shape, SHAPE_LINEAR);
        EXPECT_FLOAT_EQ(b->tension, 0.25f);
        EXPECT_FLOAT_EQ(b->continuity, -0.5f);
        EXPECT_FLOAT_EQ(b->bias, 0.75f);
        EXPECT_EQ(b->prev, a);
        EXPECT_EQ(b->next, nullptr);
        EXPECT_EQ(channel.pre_behavior, BEHAVIOR_CONSTANT);
        EXPECT_EQ(channel.post_behavior, BEHAVIOR_CONSTANT);
        // A linear span halfway, and the first value held before the first key.
        EXPECT_FLOAT_EQ(at(channel, 1.0f) * factor, (first[c] + second[c]) / 2);
        EXPECT_FLOAT_EQ(at(channel, -1.0f) * factor, first[c]);
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Lws5Test, EndBehaviorKeepsLightWave5sMeaning) {
    struct Case {
        std::string line;
        int32_t behavior;
        bool warned;
    } cases[] = {
        {"EndBehavior 0", BEHAVIOR_RESET, false},
        {"EndBehavior 1", BEHAVIOR_CONSTANT, false},
        {"EndBehavior 2", BEHAVIOR_REPEAT, false},
        {"EndBehavior 4", BEHAVIOR_CONSTANT, true},
        {"", BEHAVIOR_CONSTANT, false}, // no EndBehavior line: the motion stops
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fresh();
        ASSERT_EQ(read(scene5(join(
                      {{"FramesPerSecond 10", "AddNullObject N"},
                       motion5("ObjectMotion",
                               {"0 0 0 0 0 0 1 1 1", "0 1 0 0 0", "2 0 0 0 0 0 1 1 1", "10 1 0 0 0"}, c.line),
                       {"PivotPoint 0 0 0"}}))),
                  0);
        const Envelope& x = scene->objects->channels[0];
        EXPECT_EQ(x.post_behavior, c.behavior);
        // One second past the last key: reset gives 0, stop the last value, repeat the start again.
        const float expected = c.behavior == BEHAVIOR_RESET    ? 0.0f
                               : c.behavior == BEHAVIOR_REPEAT ? 1.0f
                                                               : 2.0f;
        EXPECT_FLOAT_EQ(at(x, 1.5f), expected);
        EXPECT_EQ(warnings(), c.warned ? 1 : 0);
    }
}

// ZoomFactor, ObjDissolve, LgtIntensity and Metamorph take a value or a one-channel envelope in
// the layout of motions, its keys at frames.
TEST_F(Lws5Test, ValuesAndTheirEnvelopes) {
    const std::vector<std::string> envelope = {"  1", "  2",          "  0.5",        "  0 0 0 0 0",
                                               "  1", "  20 1 0 0 0", "EndBehavior 2"};
    auto enveloped = [&](const std::string& keyword) {
        std::vector<std::string> lines = {keyword + " (envelope)"};
        lines.insert(lines.end(), envelope.begin(), envelope.end());
        return lines;
    };
    ASSERT_EQ(read(scene5(join({{"FramesPerSecond 10", "LoadObject cube.lwo", "ObjDissolve 0.25",
                                 "Metamorph 0.75", "AddNullObject N"},
                                enveloped("ObjDissolve"),
                                enveloped("Metamorph"),
                                {"AddLight", "LgtIntensity 1.5", "AddLight"},
                                enveloped("LgtIntensity"),
                                enveloped("ZoomFactor")}))),
              0);
    const SceneItem* cube = scene->objects;
    const SceneItem* null = cube->next;
    EXPECT_EQ(cube->has_dissolve, 1);
    EXPECT_FLOAT_EQ(cube->dissolve, 0.25f);
    EXPECT_EQ(cube->dissolve_envelope, nullptr);
    EXPECT_FLOAT_EQ(cube->morph_amount, 0.75f);
    EXPECT_FLOAT_EQ(scene->lights->light->intensity, 1.5f);
    const Envelope* envelopes[] = {null->dissolve_envelope, null->morph_amount_envelope,
                                   scene->lights->next->light->intensity_envelope, scene->zoom_envelope};
    for (const Envelope* e : envelopes) {
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->key_count, 2);
        EXPECT_EQ(e->keys->next->time, 2.0f);
        EXPECT_EQ(e->keys->next->shape, SHAPE_LINEAR);
        EXPECT_EQ(e->post_behavior, BEHAVIOR_REPEAT);
        EXPECT_FLOAT_EQ(at(*e, 1.0f), 0.75f);
    }
    EXPECT_EQ(null->has_dissolve, 1);
    EXPECT_FLOAT_EQ(scene->zoom_factor, 3.2f); // the constant stays; the envelope decides
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Lws5Test, SceneValues) {
    ASSERT_EQ(
        read(scene5({"FirstFrame 5", "LastFrame 60", "FrameStep 2", "FramesPerSecond 29.970000",
                     "AmbientColor 255 51 0", "AmbIntensity 0.250000", "AddLight", "LightName Key Light",
                     "LightColor 0 102 255", "LightType 2", "ConeAngle 30.000000", "BackdropColor 255 255 0",
                     "ViewZoomFactor 2", "GridSize 4"})),
        0);
    EXPECT_EQ(scene->first_frame, 5.0f);
    EXPECT_EQ(scene->last_frame, 60.0f);
    EXPECT_EQ(scene->frame_step, 2.0f);
    EXPECT_FLOAT_EQ(scene->frames_per_second, 29.97f); // LightWave 5 writes a real number
    EXPECT_FLOAT_EQ(scene->unit_scale, 5.0f);          // 10 / GridSize x ViewZoomFactor, as later
    const float ambient[3] = {1, 0.2f, 0}, light[3] = {0, 0.4f, 1}, backdrop[3] = {1, 1, 0};
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(scene->ambient_color[i], ambient[i]);
        EXPECT_FLOAT_EQ(scene->lights->light->color[i], light[i]);
        EXPECT_FLOAT_EQ(scene->backdrop_color[i], backdrop[i]);
    }
    EXPECT_FLOAT_EQ(scene->ambient_intensity, 0.25f);
    EXPECT_STREQ(scene->lights->light->name, "Key");
    EXPECT_EQ(scene->lights->light->type, LIGHT_SPOT);

    // The preview range is what plays, wherever it stands; the render range stands in without it.
    struct Range {
        std::vector<std::string> lines;
        float first, last, step;
    } ranges[] = {
        {{"FirstFrame 1", "LastFrame 60", "PreviewFirstFrame 10", "PreviewLastFrame 900",
          "PreviewFrameStep 3"},
         10,
         900,
         3},
        {{"PreviewFirstFrame 10", "PreviewLastFrame 900", "PreviewFrameStep 3", "FirstFrame 1",
          "LastFrame 60", "FrameStep 2"},
         10,
         900,
         3},
        {{"FirstFrame 1", "LastFrame 60", "FrameStep 2", "FramesPerSecond 30"}, 1, 60, 2},
    };
    for (const Range& r : ranges) {
        fresh();
        ASSERT_EQ(read(scene5(r.lines)), 0);
        EXPECT_EQ(scene->first_frame, r.first);
        EXPECT_EQ(scene->last_frame, r.last);
        EXPECT_EQ(scene->frame_step, r.step);
    }
    // Key times need a frame rate: without one, LightWave's own 30 is taken and said.
    ASSERT_EQ(read("LWSC\r\n1\r\n\r\nLastFrame 60\r\n\r\n"), 0);
    EXPECT_EQ(scene->frames_per_second, 30.0f);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Warning : old.lws gives no frame rate above 0, 30 frames per second assumed");
}

TEST_F(Lws5Test, LightTypes) {
    struct Case {
        const char* word;
        int32_t type;
    } cases[] = {{"0", LIGHT_DISTANT}, {"1", LIGHT_POINT}, {"2", LIGHT_SPOT}, {"3", LIGHT_NONE}};
    for (const Case& c : cases) {
        fresh();
        ASSERT_EQ(read(scene5({"AddLight", std::string("LightType ") + c.word})), 0);
        EXPECT_EQ(scene->lights->light->type, c.type) << c.word;
        EXPECT_EQ(warnings(), c.type == LIGHT_NONE ? 1 : 0) << c.word;
    }
}

// LightWave 5's spot cone (ConeAngle, EdgeAngle in degrees) and its one falloff, a flag with its
// range; LightWave's defaults without them.
TEST_F(Lws5Test, LightConesAndFalloff) {
    const std::vector<std::string> envelope = {"  1", "  2", "  9", "  0 0 0 0 0", "  3", "  20 1 0 0 0",
                                               "EndBehavior 2"};
    std::vector<std::string> enveloped = {"AddLight", "LightRange (envelope)"};
    enveloped.insert(enveloped.end(), envelope.begin(), envelope.end());
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        float cone, edge; // degrees
        int32_t falloff;
        float range;
    } cases[] = {
        {"defaults", {"AddLight", "LightType 2"}, 30, 5, FALLOFF_NONE, 1},
        {"spot", {"AddLight", "LightType 2", "ConeAngle 22.500000", "EdgeAngle 2.000000"}, 22.5f, 2, FALLOFF_NONE,
         1},
        {"falloff", {"AddLight", "LightType 1", "LightFalloff 1", "LightRange 7.000000"}, 30, 5, FALLOFF_LINEAR, 7},
        {"falloff off", {"AddLight", "LightFalloff 0", "LightRange 7.000000"}, 30, 5, FALLOFF_NONE, 7},
        {"range envelope", enveloped, 30, 5, FALLOFF_NONE, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        std::vector<std::string> lines = c.lines;
        lines.push_back("AddLight"); // what follows an envelope is read as before
        lines.push_back("LightName After");
        ASSERT_EQ(read(scene5(lines)), 0);
        const SceneLight* light = scene->lights->light;
        EXPECT_FLOAT_EQ(light->cone_angle * DEGREES_PER_RADIAN, c.cone);
        EXPECT_FLOAT_EQ(light->edge_angle * DEGREES_PER_RADIAN, c.edge);
        EXPECT_EQ(light->falloff_type, c.falloff);
        EXPECT_FLOAT_EQ(light->range, c.range);
        EXPECT_STREQ(scene->lights->next->light->name, "After");
        EXPECT_EQ(warnings(), 0);
    }
}

// Version 1 has no line that adds the camera: ShowCamera or CameraMotion, whichever comes first,
// starts it. Version 2 adds it with AddCamera, and its ShowCamera adds no second one.
TEST_F(Lws5Test, TheCameraStartsWithItsFirstLine) {
    struct Case {
        int version;
        std::vector<std::string> lines;
    } cases[] = {
        {1,
         join({{"AddLight", "ShowCamera 1 7"}, motion5("CameraMotion", {"1 2 3 0 0 0 1 1 1", "0 0 0 0 0"})})},
        {1, join({{"AddLight"}, motion5("CameraMotion", {"1 2 3 0 0 0 1 1 1", "0 0 0 0 0"})})},
        {2,
         {"AddLight", "AddCamera", "CameraName Camera", "ShowCamera 1 -1 0.1 0.8 0.1",
          "CameraMotion (unnamed)", "  9", "  1", "  1 0 2 0 0 0", "  1", "  2 0 2 0 0 0", "  1",
          "  3 0 2 0 0 0"}},
    };
    for (const Case& c : cases) {
        fresh();
        ASSERT_EQ(read(scene5(c.lines, c.version)), 0);
        ASSERT_EQ(scene->item_count, 2);
        ASSERT_NE(scene->cameras, nullptr);
        EXPECT_EQ(scene->cameras->next, nullptr);
        ASSERT_NE(scene->cameras->camera, nullptr);
        EXPECT_EQ(scene->item_table[1], scene->cameras);
        ASSERT_GE(scene->cameras->channel_count, 3);
        EXPECT_EQ(at(scene->cameras->channels[2], 0.0f), 3.0f);
        EXPECT_TRUE(log.lines.empty());
    }
    EXPECT_STREQ(scene->cameras->camera->name, "Camera");
}

// ParentObject counts objects (null objects included) from 1, for objects, lights and the
// camera alike; a parent may come later in the file.
TEST_F(Lws5Test, ParentsNameObjectsFromOne) {
    ASSERT_EQ(read(scene5({"LoadObject cube.lwo", "ParentObject 3", "AddNullObject Hub", "AddNullObject Arm",
                           "ParentObject 2", "AddLight", "ParentObject 1", "AddLight", "ParentObject 4",
                           "ShowCamera 1 7", "ParentObject 2", "PivotPoint 1 2 3"})),
              0);
    ASSERT_EQ(scene->item_count, 6);
    const int32_t parents[6] = {3, 0, 2, 1, 0, 2};
    for (int i = 0; i < 6; i++) EXPECT_EQ(scene->item_table[i]->parent_index, parents[i]) << i;
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              "Warning : old.lws: item 5 has object 4 of the scene as its parent, which does not exist");
    // No GridSize: a unit scale of 1, as for later scenes, so the pivot is the file's.
    for (int i = 0; i < 3; i++) EXPECT_EQ(scene->cameras->pivot[i], static_cast<float>(i + 1));
}

TEST_F(Lws5Test, ObjectsPivotsAndMorphTargets) {
    dir.write("My Objects/ship one.lwo", lwob_cube_file());
    ASSERT_EQ(read(scene5({"ViewZoomFactor 1", "GridSize 5", "LoadObject My Objects/ship one.lwo",
                           "PivotPoint 1 -2 3", "Metamorph 0.5", "MorphTarget 2", "LoadObject cube.lwo"}),
                   record_progress),
              0);
    ASSERT_EQ(scene->object_count, 2);
    EXPECT_STREQ(scene->object_table[0]->path, "My Objects\\ship one.lwo");
    EXPECT_EQ(scene->object_table[0]->point_count, 8);
    EXPECT_FLOAT_EQ(scene->object_table[0]->unit_scale, 2.0f);
    const float pivot[3] = {2, -4, 6};
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(scene->objects->pivot[i], pivot[i]);
    EXPECT_EQ(scene->objects->morph_target, 2);
    EXPECT_EQ(progress_calls, (std::vector<int>{0, 50, 100}));

    fresh();
    EXPECT_EQ(read(scene5({"LoadObject cube.lwo", "LoadObject Objects\\gone.lwo", "AddLight"})), -1);
    EXPECT_EQ(log.lines.back(), "Error while opening Objects\\gone.lwo !"); // said once, where found
    EXPECT_EQ(scene->item_count, 2); // what was read stays
}

// LightWave 5 writes the path into a column after the keyword; the spaces around it are not
// part of it, those inside it are.
TEST_F(Lws5Test, ObjectPathsLoseTheSpacesAroundThem) {
    dir.write("My Objects/ship one.lwo", lwob_cube_file());
    struct Case {
        const char* line;
        const char* path;
    } cases[] = {
        {"LoadObject      cube.lwo", "cube.lwo"},
        {"LoadObject cube.lwo   ", "cube.lwo"},
        {"LoadObject   My Objects/ship one.lwo  ", "My Objects\\ship one.lwo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fresh();
        ASSERT_EQ(read(scene5({c.line})), 0);
        ASSERT_EQ(scene->object_count, 1);
        EXPECT_STREQ(scene->object_table[0]->path, c.path);
        EXPECT_EQ(scene->object_table[0]->point_count, 8);
        EXPECT_TRUE(log.lines.empty());
    }
}

// LightWave 5 scenes name objects by Amiga paths, often without extension: the volume is a drive
// (its folder, else the root), and a name without extension is tried as it stands, then as .lwo.
TEST_F(Lws5Test, ObjectsNamedByAmigaPathsWithoutExtension) {
    dir.write("Objects/Ship.lwo", lwob_cube_file());
    dir.write("Objects/Bare", lwob_cube_file());
    struct Case {
        const char* line;
        bool volume_mapped; // TAVRIX_DRIVE_DH0 names the test's folder
        int status;
        std::string message; // the last line logged, "" for none
    } cases[] = {
        {"LoadObject DH0:Objects/Ship", true, 0, ""},
        {"LoadObject dh0:objects/ship", true, 0, ""},
        {"LoadObject Objects/Ship", false, 0, ""},
        {"LoadObject Objects/Bare", false, 0, ""},
        // An unmapped volume is another machine's: the search finds the file beside the scene.
        {"LoadObject DH0:Objects/Ship", false, 0, "Warning : Objects/Ship.lwo is used in its place"},
        {"LoadObject DH0:Objects/Gone", true, -1, "Error while opening DH0:\\Objects\\Gone !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + std::string(c.volume_mapped ? ", DH0: mapped" : ""));
        ScopedEnv dh0("TAVRIX_DRIVE_DH0", c.volume_mapped ? dir.path().c_str() : nullptr);
        fresh();
        ASSERT_EQ(read(scene5({c.line})), c.status);
        ASSERT_EQ(scene->item_count, 1);
        if (c.status == 0) {
            EXPECT_EQ(scene->object_table[0]->point_count, 8);
        }
        if (c.message.empty()) {
            EXPECT_TRUE(log.lines.empty());
        } else {
            ASSERT_FALSE(log.lines.empty());
            EXPECT_EQ(log.lines.back(), c.message);
        }
    }
}

// A plug-in's data may look like anything: up to EndPlugin nothing is acted on.
TEST_F(Lws5Test, PluginBlocksAreSteppedOver) {
    ASSERT_EQ(read(scene5({"LoadObject cube.lwo", "ObjPlugin Wobble", "LoadObject cube.lwo", "AddLight",
                           "EndPlugin", "Plugin LightHandler 1 DistantLight", "AddLight", "EndPlugin",
                           "AddLight", "LightName Seen", "DisplacementMap nothing"})),
              0);
    EXPECT_EQ(scene->item_count, 2);
    EXPECT_STREQ(scene->lights->light->name, "Seen");
    EXPECT_TRUE(log.lines.empty());

    fresh();
    ASSERT_EQ(read(scene5({"AddLight", "ImagePlugin Forever", "AddLight", "AddLight"})), 0);
    EXPECT_EQ(scene->item_count, 1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Warning : old.lws line 9: the plug-in block of line 6 has no EndPlugin");
}

// Version 2 writes each channel's keys on their own, "value seconds span tension continuity
// bias", and a Pre/PostBehavior line of pairs after the channels.
TEST_F(Lws5Test, VersionTwoChannelsAndBehaviours) {
    ASSERT_EQ(read(scene5({"FramesPerSecond 30", "LoadObject cube.lwo", "ObjectMotion (unnamed)", "  4",
                           "  2", "  1 0 2 0 0 0", "  3 0.5 1 0 0 0", "  1", "  -2 0 2 0 0 0", "  0", "  2",
                           "  0 0 2 0 0 0", "  90 1 2 0.5 -0.5 0.25", "Pre/PostBehavior 1 2 0 1 4 3 1 1 9 9",
                           "LockedChannels 0"},
                          2)),
              0);
    const SceneItem* item = scene->objects;
    ASSERT_EQ(item->channel_count, 4);
    const Envelope* c = item->channels;
    EXPECT_EQ(c[0].key_count, 2);
    EXPECT_EQ(c[0].keys->next->time, 0.5f);
    EXPECT_EQ(c[0].keys->next->shape, SHAPE_LINEAR);
    EXPECT_FLOAT_EQ(at(c[0], 0.25f), 2.0f);
    EXPECT_EQ(c[1].key_count, 1);
    EXPECT_EQ(c[2].key_count, 0);
    EXPECT_EQ(c[3].key_count, 2);
    const EnvelopeKey* heading = c[3].keys->next;
    EXPECT_FLOAT_EQ(heading->value * DEGREES_PER_RADIAN, 90.0f);
    EXPECT_EQ(heading->shape, SHAPE_TCB);
    EXPECT_FLOAT_EQ(heading->tension, 0.5f);
    EXPECT_FLOAT_EQ(heading->continuity, -0.5f);
    EXPECT_FLOAT_EQ(heading->bias, 0.25f);
    const int32_t behaviors[4][2] = {{1, 2}, {0, 1}, {4, 3}, {1, 1}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(c[i].pre_behavior, behaviors[i][0]) << i;
        EXPECT_EQ(c[i].post_behavior, behaviors[i][1]) << i;
    }
    EXPECT_TRUE(log.lines.empty());
}

// Counts are not trusted: a block cut short keeps what it has, negative counts read none, and
// channels beyond the ten the player keeps are read past.
TEST_F(Lws5Test, DamagedBlocks) {
    struct Case {
        const char* what;
        std::string text;
        int32_t channels;
        int32_t keys; // of channel 0
        std::string warning;
    } cases[] = {
        {"keys cut short by the end of the file",
         scene5({"AddNullObject N", "ObjectMotion (unnamed)", "  9", "  40", "  1 2 3 4 5 6 7 8 9",
                 "  0 0 0 0 0"}),
         9, 1, "a motion block ends after 1 of its 40 keys"},
        {"keys whole, the file ends before EndBehavior",
         without_last_line(scene5({"AddNullObject N", "ObjectMotion (unnamed)", "  9", "  1",
                                   "  1 2 3 4 5 6 7 8 9", "  0 0 0 0 0"})),
         9, 1, "a motion block ends with the file before its EndBehavior line"},
        {"a negative key count",
         scene5({"AddNullObject N", "ObjectMotion (unnamed)", "  9", "  -3", "AddLight"}), 9, 0,
         "key count -3, read as 0"},
        {"a negative channel count",
         scene5({"AddNullObject N", "ObjectMotion (unnamed)", "  -1", "  0", "AddLight"}), 0, 0,
         "channel count -1, read as 0"},
        {"twelve channels",
         scene5({"AddNullObject N", "ObjectMotion (unnamed)", "  12", "  1", "  1 2 3 4 5 6 7 8 9 10 11 12",
                 "  0 0 0 0 0"}),
         10, 1, "12 channels, the first 10 read"},
        {"keys out of order",
         scene5({"AddNullObject N", "ObjectMotion (unnamed)", "  1", "  3", "  0", "  10 0 0 0 0", "  1",
                 "  5 0 0 0 0", "  2", "  1 0 0 0 0"}),
         1, 3, "keys out of time order, kept as given"},
        {"a version 2 channel cut short",
         scene5({"AddNullObject N", "ObjectMotion (unnamed)", "  9", "  50", "  1"}, 2), 9, 1,
         "a channel ends after 1 of its 50 keys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        ASSERT_EQ(read(c.text), 0);
        const SceneItem* item = scene->objects;
        ASSERT_EQ(item->channel_count, c.channels);
        if (c.channels > 0) {
            EXPECT_EQ(item->channels[0].key_count, c.keys);
        }
        ASSERT_EQ(warnings(), 1);
        EXPECT_NE(log.lines[0].find(c.warning), std::string::npos) << log.lines[0];
    }
}

// Every scene of LightWave 5 in the corpus (and the version 2 scene) loads over stand-in objects
// placed where the scene names them (drive D: mapped to the test's folder). What the file's text
// says is counted here without the reader: items of each kind, parents, and for every motion its
// channels and keys, whose values the envelopes give back at the keys' times, halfway along
// linear spans, and after the last key when the motion stops there.
namespace {

struct TextKey {
    float time;
    float value;
    int linear;
};

struct TextItem {
    int kind = 0;
    std::string name;     // an object's file name (after the last backslash) or a null object's name
    int parent = 0;       // ParentObject
    int morph_target = 0; // MorphTarget
    int end_behavior = 1;
    std::vector<std::vector<TextKey>> channels;
};

TextItem text_item(int kind) {
    TextItem item;
    item.kind = kind;
    return item;
}

std::vector<std::string> text_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<float> text_numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<float> numbers;
    float value;
    while (in >> value) numbers.push_back(value);
    return numbers;
}

// A motion block from the line after its keyword; moves at to its last line.
void text_motion(const std::vector<std::string>& lines, size_t* at, int version, float fps, TextItem* item) {
    int channels = std::stoi(lines[++*at]);
    item->channels.assign(static_cast<size_t>(channels), {});
    if (version == 1) {
        int keys = std::stoi(lines[++*at]);
        for (int k = 0; k < keys; k++) {
            std::vector<float> values = text_numbers(lines[++*at]);
            std::vector<float> frame = text_numbers(lines[++*at]);
            for (int c = 0; c < channels; c++)
                item->channels[c].push_back({frame[0] / fps, values[c], frame[1] == 1.0f});
        }
        if (lines[*at + 1].rfind("EndBehavior", 0) == 0)
            item->end_behavior = std::stoi(lines[++*at].substr(12));
        return;
    }
    for (int c = 0; c < channels; c++) {
        int keys = std::stoi(lines[++*at]);
        for (int k = 0; k < keys; k++) {
            std::vector<float> key = text_numbers(lines[++*at]);
            item->channels[c].push_back({key[1], key[0], key[2] == 1.0f});
        }
    }
}

std::vector<TextItem> text_items(const std::string& path, int version) {
    std::vector<std::string> lines = text_lines(path);
    std::vector<TextItem> items;
    float fps = 30.0f;
    for (size_t at = 0; at < lines.size(); at++) {
        std::istringstream words(lines[at]);
        std::string keyword;
        words >> keyword;
        bool camera_line = keyword == "ShowCamera" || keyword == "CameraMotion";
        if (keyword == "FramesPerSecond") words >> fps;
        if (keyword == "LoadObject" || keyword == "AddNullObject") {
            items.push_back(text_item(1));
            std::string rest = lines[at].substr(keyword.size() + 1);
            items.back().name = rest.substr(rest.find_last_of('\\') + 1);
        }
        if (keyword == "AddLight") items.push_back(text_item(2));
        if (keyword == "AddCamera" || (camera_line && (items.empty() || items.back().kind != 3)))
            items.push_back(text_item(3));
        if (keyword == "ParentObject") words >> items.back().parent;
        if (keyword == "MorphTarget") words >> items.back().morph_target;
        if (keyword.size() > 6 && keyword.substr(keyword.size() - 6) == "Motion")
            text_motion(lines, &at, version, fps, &items.back());
    }
    return items;
}

// Where the scene's objects are looked for: D:\a\b.lwo under the folder, relative names in it.
std::string stand_in_path(const std::string& folder, std::string name) {
    if (name.size() > 2 && name[1] == ':') name = name.substr(3);
    std::replace(name.begin(), name.end(), '\\', '/');
    return folder + "/" + name;
}

} // namespace

TEST_F(Lws5Test, CorpusScenesLoadOverStandInObjects) {
    std::string corpus = corpus_locate_dir();
    if (corpus.empty()) GTEST_SKIP() << "no ../shared/corpus beside this checkout";
    ScopedEnv drive("TAVRIX_DRIVE_D", dir.path().c_str());
    struct Case {
        const char* file;
        int version;
        int objects, lights, cameras, parents;
    } cases[] = {
        {"LWS5/3_Colline.lws", 1, 30, 2, 1, 19},
        {"LWS5/BackGround.lws", 1, 26, 4, 1, 8},
        {"LWS5/UFO.lws", 1, 2, 1, 1, 1},
        {"LWS5/bcruise.lws", 1, 28, 1, 1, 21},
        {"LWS/move_x_oldformat_56.lws", 2, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = corpus + "/" + c.file;
        for (const std::string& line : text_lines(path)) {
            if (line.rfind("LoadObject ", 0) == 0) {
                std::string stand_in = stand_in_path(dir.path(), line.substr(11));
                if (!file_exists(stand_in))
                    dir.write(stand_in.substr(dir.path().size() + 1), lwob_cube_file());
            }
        }
        fresh();
        ASSERT_EQ(scene_load(scene, path.c_str(), nullptr), 0);
        std::vector<TextItem> items = text_items(path, c.version);
        int counts[4] = {}, parents = 0;
        for (const TextItem& item : items) counts[item.kind]++, parents += item.parent > 0;
        EXPECT_EQ(counts[1], c.objects);
        EXPECT_EQ(counts[2], c.lights);
        EXPECT_EQ(counts[3], c.cameras);
        EXPECT_EQ(parents, c.parents);
        ASSERT_EQ(scene->item_count, static_cast<int32_t>(items.size()));
        EXPECT_EQ(scene->object_count, c.objects);
        std::vector<int32_t> object_items;
        for (size_t i = 0; i < items.size(); i++) {
            if (items[i].kind == 1) object_items.push_back(static_cast<int32_t>(i));
        }
        for (size_t i = 0; i < items.size(); i++) {
            SCOPED_TRACE("item " + std::to_string(i + 1));
            const TextItem& expected = items[i];
            const SceneItem* item = scene->item_table[i];
            EXPECT_EQ(item->object != nullptr, expected.kind == 1);
            EXPECT_EQ(item->light != nullptr, expected.kind == 2);
            EXPECT_EQ(item->camera != nullptr, expected.kind == 3);
            EXPECT_EQ(item->parent_index, expected.parent > 0 ? object_items[expected.parent - 1] + 1 : 0);
            // MorphTarget counts objects from 1 as ParentObject does: the target is that object.
            if (expected.morph_target > 0) {
                const ObjectRecord* target = scene_morph_target(scene, item);
                ASSERT_NE(target, nullptr);
                std::string wanted = items[static_cast<size_t>(object_items[expected.morph_target - 1])].name;
                EXPECT_EQ(std::string(target->path).substr(std::string(target->path).find_last_of('\\') + 1),
                          wanted);
            }
            ASSERT_EQ(item->channel_count, static_cast<int32_t>(expected.channels.size()));
            for (size_t ch = 0; ch < expected.channels.size(); ch++) {
                const std::vector<TextKey>& keys = expected.channels[ch];
                const Envelope& envelope = item->channels[ch];
                float factor = (ch >= 3 && ch <= 5) ? DEGREES_PER_RADIAN : 1.0f;
                ASSERT_EQ(envelope.key_count, static_cast<int32_t>(keys.size())) << "channel " << ch;
                for (size_t k = 0; k < keys.size(); k++) {
                    float tolerance = 1e-4f * std::max(1.0f, std::fabs(keys[k].value));
                    EXPECT_NEAR(at(envelope, keys[k].time) * factor, keys[k].value, tolerance)
                        << "channel " << ch << " key " << k;
                    if (k > 0 && keys[k].linear && keys[k].time > keys[k - 1].time) {
                        float middle = (keys[k - 1].time + keys[k].time) / 2;
                        EXPECT_NEAR(at(envelope, middle) * factor, (keys[k - 1].value + keys[k].value) / 2,
                                    2 * tolerance)
                            << "channel " << ch << " linear span to key " << k;
                    }
                }
                if (c.version == 1 && expected.end_behavior == 1 && !keys.empty()) {
                    EXPECT_NEAR(at(envelope, keys.back().time + 1.0f) * factor, keys.back().value,
                                1e-4f * std::max(1.0f, std::fabs(keys.back().value)));
                }
            }
        }
        EXPECT_EQ(scene_init(scene), 0);
    }
}

// LightWave 5's skeleton: AddBone without an id, the same bone lines as later versions, its
// motion a BoneMotion block and its parent a ParentObject that counts the object's bones.
TEST_F(Lws5Test, BonesOfAnObjectWithTheirMotionAndParentBones) {
    ASSERT_EQ(read(scene5(join({{"LoadObject cube.lwo"},
                                motion5("ObjectMotion", {"1 1 1 0 0 0 1 1 1", "0 0 0 0 0"}),
                                {"AddBone", "BoneName Spine", "BoneActive 1", "BoneRestPosition 0 0.5 0",
                                 "BoneRestDirection 0 90 0", "BoneRestLength 0.75", "BoneStrength 2"},
                                motion5("BoneMotion", {"0 3 0 0 0 0 1 1 1", "0 0 0 0 0"}),
                                {"AddBone", "BoneName Neck", "ParentObject 1", "AddBone", "ParentObject 5",
                                 "AddNullObject Other", "ParentObject 1"}}))),
              0);
    ASSERT_EQ(scene->item_count, 2);
    ASSERT_EQ(scene->bone_count, 3);
    const SceneItem* cube = scene->item_table[0];
    ASSERT_EQ(cube->channel_count, 9);
    EXPECT_EQ(at(cube->channels[1], 0), 1.0f); // the bone's motion is not the object's
    EXPECT_EQ(cube->parent_index, 0);           // nor the bones' ParentObject lines
    const SceneBone* spine = scene->bone_table[0];
    EXPECT_STREQ(spine->name, "Spine");
    EXPECT_EQ(spine->object_index, 1);
    EXPECT_EQ(spine->rest_position[1], 0.5f);
    EXPECT_EQ(spine->rest_direction[1], 90.0f);
    EXPECT_EQ(spine->rest_length, 0.75f);
    EXPECT_EQ(spine->strength, 2.0f);
    ASSERT_EQ(spine->channel_count, 9);
    EXPECT_EQ(at(spine->channels[1], 0), 3.0f);
    EXPECT_EQ(scene->bone_table[1]->parent_bone, 1);
    EXPECT_EQ(scene->bone_table[2]->parent_bone, 0);
    EXPECT_EQ(scene->item_table[1]->parent_index, 1);
    ASSERT_EQ(warnings(), 1);
    EXPECT_TRUE(log.contains("ParentObject 5 names no bone of the object before it, ignored"));
}
