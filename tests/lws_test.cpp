#include "scene/lws.h"
#include "scene/lws5.h"
#include "storage/file.h"

#include "content/writer/corpus_locate.h"
#include "content/writer/lws_writer.h"
#include "content/writer/workdir.h"
#include "core/block.h"
#include "core/text.h"
#include "tests/support/scene_text.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string scene_of(const std::vector<std::string>& lines, int version = 3,
                     const std::string& end = "\r\n") {
    LwsWriter writer;
    lws_begin(&writer, version, end);
    for (const std::string& line : lines) lws_line(&writer, line);
    return lws_finish(&writer);
}

std::vector<int> progress_calls;
void record_progress(int percent) {
    progress_calls.push_back(percent);
}

} // namespace

class LwsTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    Scene* scene = nullptr;
    FileBuffer file = {};
    std::string text;

    void SetUp() override {
        file_set_root("");
        fresh();
    }
    // A new zero-filled scene named like the text, a clear log.
    void fresh() {
        block_free_all();
        scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        text_copy(scene->path, sizeof scene->path, "test.lws");
        progress_calls.clear();
        log.clear();
    }
    void TearDown() override { block_free_all(); }
    void use(const std::string& scene_text) {
        text = scene_text;
        scene_text_file(&file, &text, "test.lws");
    }
    int read(const std::string& scene_text, SceneProgress progress = nullptr) {
        use(scene_text);
        return scene_text_read(scene, &file, progress);
    }
    // A read of the text in file for the envelope tests: no scene, the reader at the first line.
    std::unique_ptr<LwsRead> envelope_read() {
        auto read = std::make_unique<LwsRead>();
        lws_reader_start(&read->reader, &file);
        return read;
    }
    int warnings() const {
        int count = 0;
        for (const std::string& line : log.lines) count += line.rfind("Warning : ", 0) == 0;
        return count;
    }
};

TEST_F(LwsTest, ReadsWithoutASourceAreRefused) {
    EXPECT_EQ(lws_read(nullptr), -2);
    EXPECT_EQ(lws5_read(nullptr), -2);
    use(scene_of({"FramesPerSecond 25"}));
    LwsRead bare = {};
    bare.scene = scene;
    bare.loader.load = [](void*, const LwsObjectLine*, ObjectRecord*) { return 0; };
    EXPECT_EQ(lws_read(&bare), -2); // no file
    EXPECT_EQ(lws5_read(&bare), -2);
    bare.file = &file;
    bare.loader.load = nullptr;
    EXPECT_EQ(lws_read(&bare), -2); // no loader
    EXPECT_EQ(lws5_read(&bare), -2);
    bare.loader.load = [](void*, const LwsObjectLine*, ObjectRecord*) { return 0; };
    bare.scene = nullptr;
    EXPECT_EQ(lws_read(&bare), -2);
    EXPECT_EQ(lws5_read(&bare), -2);
    EXPECT_EQ(scene->frames_per_second, 0.0f);
    LwsRead envelope_reader = {};
    EXPECT_EQ(lws_read_envelope(&envelope_reader, nullptr), -2);
    Envelope envelope;
    EXPECT_EQ(lws_read_envelope(nullptr, &envelope), -2);
}

TEST_F(LwsTest, SceneValues) {
    ASSERT_EQ(
        read(scene_of({"PreviewFirstFrame 30", "PreviewLastFrame 90.9", "PreviewFrameStep 2",
                       "FramesPerSecond 29.97", "FrameSize 640 480", "BackdropColor 0.5 0.25 1",
                       "AmbientColor 1 0.5 0", "AmbientIntensity 0.05", "ZoomFactor 2.5", "Unknown 12"})),
        0);
    EXPECT_EQ(scene->first_frame, 30.0f);
    EXPECT_EQ(scene->last_frame, 90.0f);
    EXPECT_EQ(scene->frame_step, 2.0f);
    EXPECT_EQ(scene->frames_per_second, 29.0f);
    EXPECT_EQ(scene->frame_width, 640);
    EXPECT_EQ(scene->frame_height, 480);
    EXPECT_EQ(scene->backdrop_color[2], 1.0f);
    EXPECT_EQ(scene->ambient_color[1], 0.5f);
    EXPECT_FLOAT_EQ(scene->ambient_intensity, 0.05f);
    EXPECT_EQ(scene->zoom_factor, 2.5f);
    EXPECT_EQ(scene->zoom_envelope, nullptr);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LwsTest, TheLastLineIsReadWithOrWithoutALineEnd) {
    struct Case {
        const char* head; // LightWave 6 (version 3) or LightWave 5 (version 1)
        std::string tail;
    } cases[] = {
        {"LWSC\r\n3\r\n", "AddNullObject A\r\nAddNullObject B\r\n"},
        {"LWSC\r\n3\r\n", "AddNullObject A\r\nAddNullObject B"},
        {"LWSC\r\n3\r\n", "AddNullObject A\nAddNullObject B\n"},
        {"LWSC\r\n3\r\n", "AddNullObject A\r\nAddNullObject B\r\n\r\n"},
        {"LWSC\r\n1\r\nFramesPerSecond 30\r\n", "AddNullObject A\r\nAddNullObject B\r\n"},
        {"LWSC\r\n1\r\nFramesPerSecond 30\r\n", "AddNullObject A\r\nAddNullObject B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.head) + c.tail);
        fresh();
        ASSERT_EQ(read(c.head + c.tail), 0);
        ASSERT_EQ(scene->item_count, 2);
        EXPECT_STREQ(scene->object_table[1]->path, "B");
    }
}

TEST_F(LwsTest, HeaderMessages) {
    struct Case {
        std::string text;
        const char* message; // null: none
    } cases[] = {
        {scene_of({"FramesPerSecond 25"}), nullptr},
        {scene_of({"FramesPerSecond 25"}, 5), nullptr},
        {"Hello\r\nFramesPerSecond 25\r\n\r\n",
         "Warning : test.lws does not start with LWSC, it may not be a scene"},
        {scene_of({"FramesPerSecond 25"}, 0), "Warning : test.lws is a scene of version 0, written before "
                                              "LightWave 6: its objects and motions are not "
                                              "read"},
        {scene_of({"FramesPerSecond 25"}, 2), nullptr}, // LightWave 5: read by scene/lws5.h
    };
    for (const Case& c : cases) {
        fresh();
        ASSERT_EQ(read(c.text), 0);
        EXPECT_EQ(scene->frames_per_second, 25.0f);
        if (c.message == nullptr) {
            EXPECT_TRUE(log.lines.empty());
        } else {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0], c.message);
        }
    }
}

TEST_F(LwsTest, EnvelopeBlocks) {
    use("{ Envelope\r\n"
        "  4\r\n"
        "  Key 1 0 0 0.1 0.2 0.3 0.4 0.5 0.6\r\n"
        "  Key 2 0.5 1 0.1 0.2 0.3 0.4 0.5 0.6\r\n"
        "  Key 3 1 5 0.1 0.2 0.3 0.4 0.5 0.6\r\n"
        "  Key 4 2 3 0.1 0.2 0.3 0.4 0.5 0.6\r\n"
        "  Behaviors 2 4\r\n"
        "}\r\n");
    auto reading = envelope_read();
    Envelope envelope;
    ASSERT_EQ(lws_read_envelope(reading.get(), &envelope), 0);
    ASSERT_EQ(envelope.key_count, 4);
    EXPECT_EQ(envelope.pre_behavior, BEHAVIOR_REPEAT);
    EXPECT_EQ(envelope.post_behavior, BEHAVIOR_OFFSET_REPEAT);
    const EnvelopeKey* tcb = envelope.keys;
    const EnvelopeKey* hermite = tcb->next;
    const EnvelopeKey* bez2 = hermite->next;
    const EnvelopeKey* linear = bez2->next;
    EXPECT_EQ(linear->next, nullptr);
    EXPECT_EQ(tcb->prev, nullptr);
    EXPECT_EQ(linear->prev, bez2);
    EXPECT_EQ(bez2->prev, hermite);
    EXPECT_EQ(hermite->value, 2.0f);
    EXPECT_EQ(hermite->time, 0.5f);
    // Each shape takes its own words and leaves the other fields zero.
    EXPECT_EQ(std::vector<float>({tcb->tension, tcb->continuity, tcb->bias, tcb->param[0]}),
              std::vector<float>({0.1f, 0.2f, 0.3f, 0.0f}));
    EXPECT_EQ(std::vector<float>({hermite->tension, hermite->param[0], hermite->param[1], hermite->param[2]}),
              std::vector<float>({0.0f, 0.4f, 0.5f, 0.0f})); // words 7 and 8
    EXPECT_EQ(
        std::vector<float>({bez2->tension, bez2->param[0], bez2->param[1], bez2->param[2], bez2->param[3]}),
        std::vector<float>({0.0f, 0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(std::vector<float>({linear->tension, linear->param[0], linear->param[1]}),
              std::vector<float>({0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(linear->shape, SHAPE_LINEAR);
    lws_read_line(&reading->reader);
    EXPECT_STREQ(reading->reader.line, "}"); // left for the caller
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LwsTest, EnvelopeKeyCounts) {
    struct Case {
        const char* count;
        int keys;
        const char* warning; // null: none
    } cases[] = {
        // A count of 0 reads one key: the line after it, here the behaviour line.
        {"0", 1, nullptr},
        {"-4", 1, "Warning : test.lws line 2: envelope with -4 keys, read as one key"},
        {"1", 1, nullptr},
        // More keys than lines: the block ends with the data.
        {"2147483647", 3,
         "Warning : test.lws line 5: envelope ends with the file after 3 of 2147483647 keys"},
    };
    for (const Case& c : cases) {
        log.clear();
        use(std::string("{ Envelope\r\n  ") + c.count + "\r\n  Behaviors 2 3\r\n}\r\nlast");
        auto reading = envelope_read();
        Envelope envelope;
        ASSERT_EQ(lws_read_envelope(reading.get(), &envelope), 0);
        EXPECT_EQ(envelope.key_count, c.keys) << c.count;
        EXPECT_EQ(envelope.keys->value, 2.0f) << c.count;
        EXPECT_EQ(envelope.pre_behavior, 0) << c.count; // read from the line after the key
        EXPECT_EQ(envelope.post_behavior, 0) << c.count;
        if (c.warning != nullptr) {
            EXPECT_TRUE(log.contains(c.warning))
                << c.count << ": " << (log.lines.empty() ? "" : log.lines[0]);
        } else {
            EXPECT_TRUE(log.lines.empty()) << c.count;
        }
    }
}

TEST_F(LwsTest, UnorderedEnvelopeKeysAreKeptAndReported) {
    use("{ Envelope\r\n  2\r\n  Key 0 2 3\r\n  Key 1 1 3\r\n  Behaviors 1 1\r\n}\r\n");
    auto reading = envelope_read();
    Envelope envelope;
    ASSERT_EQ(lws_read_envelope(reading.get(), &envelope), 0);
    EXPECT_EQ(envelope.keys->time, 2.0f);
    EXPECT_EQ(envelope.keys->next->time, 1.0f);
    EXPECT_TRUE(log.contains("envelope keys out of time order, kept as given"));
}

TEST_F(LwsTest, ValuesGivenAsEnvelopes) {
    LwsEnvelopeText ramp;
    ramp.keys = {LwsKey{0.0f, 0.0f}, LwsKey{1.0f, 2.0f}};
    LwsWriter writer;
    lws_begin(&writer);
    lws_enveloped(&writer, "ZoomFactor", ramp);
    lws_light(&writer, "Sun");
    lws_enveloped(&writer, "LightIntensity", ramp);
    lws_null_object(&writer, "Thing");
    lws_enveloped(&writer, "MorphAmount", ramp);
    lws_enveloped(&writer, "ObjectDissolve", ramp);
    lws_line(&writer, "MorphTarget 1");
    ASSERT_EQ(read(lws_finish(&writer)), 0);
    ASSERT_NE(scene->zoom_envelope, nullptr);
    EXPECT_EQ(envelope_evaluate(scene->zoom_envelope, 1.0f), 0.5f);
    EXPECT_EQ(scene->zoom_factor, 0.0f); // the loader's default is not the reader's business
    SceneLight* light = scene->lights->light;
    ASSERT_NE(light->intensity_envelope, nullptr);
    EXPECT_EQ(light->intensity_envelope->key_count, 2);
    SceneItem* thing = scene->objects;
    ASSERT_NE(thing->morph_amount_envelope, nullptr);
    ASSERT_NE(thing->dissolve_envelope, nullptr);
    EXPECT_EQ(thing->has_dissolve, 1);
    EXPECT_EQ(thing->morph_target, 1);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LwsTest, ItemsOfEveryKindShareOneTable) {
    LwsWriter writer;
    lws_begin(&writer, 5);
    lws_null_object(&writer, "First");
    lws_light(&writer, "Key Light");
    lws_line(&writer, "LightColor 1 0.5 0.25");
    lws_line(&writer, "LightIntensity 0.75");
    lws_null_object(&writer, "Second one");
    lws_camera(&writer, "Camera");
    lws_light(&writer, "Fill");
    ASSERT_EQ(read(lws_finish(&writer)), 0);
    ASSERT_EQ(scene->item_count, 5);
    ASSERT_EQ(scene->object_count, 2);
    // Objects, lights and cameras each in their own list, all in one item table in file order.
    EXPECT_EQ(scene->item_table[0], scene->objects);
    EXPECT_EQ(scene->item_table[1], scene->lights);
    EXPECT_EQ(scene->item_table[2], scene->objects->next);
    EXPECT_EQ(scene->item_table[3], scene->cameras);
    EXPECT_EQ(scene->item_table[4], scene->lights->next);
    EXPECT_EQ(scene->object_table[1], scene->item_table[2]->object);
    // Null objects: a name (its first word only, after the item id), the flag and the unit scale.
    ObjectRecord* second = scene->object_table[1];
    EXPECT_STREQ(second->path, "Second");
    EXPECT_EQ(second->is_null_object, 1);
    EXPECT_EQ(second->point_count, 0);
    EXPECT_STREQ(scene->lights->light->name, "Key");
    EXPECT_EQ(scene->lights->light->intensity, 0.75f);
    EXPECT_EQ(scene->lights->light->color[2], 0.25f);
    EXPECT_EQ(scene->lights->next->light->intensity, 0.0f);
    EXPECT_STREQ(scene->cameras->camera->name, "Camera");
    EXPECT_EQ(scene->objects->light, nullptr);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LwsTest, LightTypes) {
    struct Case {
        const char* word;
        int32_t type;
    } cases[] = {{"0", LIGHT_DISTANT}, {"1", LIGHT_POINT}, {"2", LIGHT_SPOT}, {"3", LIGHT_LINEAR},
                 {"4", LIGHT_AREA},    {"5", LIGHT_NONE},  {"", LIGHT_NONE},   {"1.5", LIGHT_POINT}};
    for (const Case& c : cases) {
        fresh();
        ASSERT_EQ(read(scene_of({"AddLight", std::string("LightType ") + c.word})), 0);
        EXPECT_EQ(scene->lights->light->type, c.type) << c.word;
    }
}

// A spot light's cone and edge (degrees in the file), the falloff and its range, each a value or
// an envelope (its value at the start), LightWave's defaults without their lines, and the
// falloff flag of scenes converted from LightWave 5.
TEST_F(LwsTest, LightConesAndFalloff) {
    const std::vector<std::string> envelope = {"{ Envelope", "  2", "  Key 12 0 0 0 0 0 0 0 0",
                                               "  Key 40 1 0 0 0 0 0 0 0", "  Behaviors 1 1", "}"};
    auto enveloped = [&](const std::string& keyword) {
        std::vector<std::string> lines = {"AddLight", keyword + " (envelope)"};
        lines.insert(lines.end(), envelope.begin(), envelope.end());
        return lines;
    };
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        float cone, edge; // degrees
        int32_t falloff;
        float range;
        const char* warning; // null: none
    } cases[] = {
        {"defaults", {"AddLight", "LightType 2"}, 30, 5, FALLOFF_NONE, 1, nullptr},
        {"given",
         {"AddLight", "LightType 2", "LightConeAngle 45", "LightEdgeAngle 7.5", "LightFalloffType 3",
          "LightRange 2.5"},
         45, 7.5f, FALLOFF_INVERSE_SQUARED, 2.5f, nullptr},
        {"inverse distance", {"AddLight", "LightFalloffType 2"}, 30, 5, FALLOFF_INVERSE, 1, nullptr},
        {"cone envelope", enveloped("LightConeAngle"), 12, 5, FALLOFF_NONE, 1, nullptr},
        {"edge envelope", enveloped("LightEdgeAngle"), 30, 12, FALLOFF_NONE, 1, nullptr},
        {"range envelope", enveloped("LightRange"), 30, 5, FALLOFF_NONE, 12, nullptr},
        {"converted falloff on", {"AddLight", "LightFalloff 1", "LightRange 7"}, 30, 5, FALLOFF_LINEAR, 7, nullptr},
        {"converted falloff off", {"AddLight", "LightFalloff 0"}, 30, 5, FALLOFF_NONE, 1, nullptr},
        {"unknown falloff", {"AddLight", "LightFalloffType 1", "LightFalloffType 4"}, 30, 5, FALLOFF_LINEAR, 1,
         "LightFalloffType 4 is not one LightWave has, ignored"},
        {"not a light", {"AddNullObject N", "LightConeAngle 10"}, 0, 0, 0, 0,
         "LightConeAngle for an item that is not a light, ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        std::vector<std::string> lines = c.lines;
        lines.push_back("AddCamera"); // what follows an envelope is read as before
        lines.push_back("CameraName Eye");
        ASSERT_EQ(read(scene_of(lines)), 0);
        EXPECT_STREQ(scene->cameras->camera->name, "Eye");
        if (c.warning != nullptr) EXPECT_TRUE(log.contains(c.warning));
        else EXPECT_TRUE(log.lines.empty());
        if (scene->lights == nullptr) continue;
        const SceneLight* light = scene->lights->light;
        EXPECT_FLOAT_EQ(light->cone_angle * DEGREES_PER_RADIAN, c.cone);
        EXPECT_FLOAT_EQ(light->edge_angle * DEGREES_PER_RADIAN, c.edge);
        EXPECT_EQ(light->falloff_type, c.falloff);
        EXPECT_FLOAT_EQ(light->range, c.range);
    }
}

TEST_F(LwsTest, ParentItemNumbers) {
    struct Case {
        const char* number;
        int32_t parent;
        const char* warning; // null: none
    } cases[] = {
        {"10000000", 1, nullptr},
        {"1000000b", 12, nullptr},
        {"100000a0", 161, nullptr},
        // All seven digits count, so items past the 256th can be parents.
        {"10000100", 257, nullptr},
        {"1000000B", 1, nullptr}, // LightWave writes lower case; other characters count as 0
        {"10000400", 0, "ParentItem 10000400 names no item, ignored"},
        {"1000000", 0, "ParentItem 1000000 is not an eight-digit item number, ignored"},
        {"", 0, "ParentItem  is not an eight-digit item number, ignored"},
        // Lights and cameras count among their own kind: the light is item 2, the camera item 3.
        {"20000000", 2, nullptr},
        {"30000000", 3, nullptr},
        {"20000001", 0, "item 4 has light 2 of the scene as its parent, which does not exist"},
    };
    for (const Case& c : cases) {
        fresh();
        ASSERT_EQ(read(scene_of({"AddNullObject Root", "AddLight", "AddCamera", "AddNullObject Child",
                                 std::string("ParentItem ") + c.number})),
                  0);
        EXPECT_EQ(scene->item_table[3]->parent_index, c.parent) << c.number;
        if (c.warning != nullptr) {
            EXPECT_TRUE(log.contains(c.warning)) << c.number;
        } else {
            EXPECT_TRUE(log.lines.empty()) << c.number;
        }
    }
}

TEST_F(LwsTest, MotionChannels) {
    LwsEnvelopeText seven = lws_constant(7.0f);
    LwsWriter writer;
    lws_begin(&writer);
    lws_null_object(&writer, "Mover");
    lws_motion(&writer, "ObjectMotion", std::vector<LwsEnvelopeText>(9, lws_constant(1.0f)));
    lws_line(&writer, "Channel 12"); // its block is then read as ordinary lines
    lws_envelope(&writer, seven);
    lws_line(&writer, "Channel 9"); // beyond NumChannels 9
    lws_envelope(&writer, seven);
    lws_line(&writer, "MorphTarget 3");
    lws_null_object(&writer, "Early");
    lws_line(&writer, "Channel 0"); // before NumChannels
    lws_envelope(&writer, seven);
    lws_null_object(&writer, "Negative");
    lws_line(&writer, "NumChannels -3");
    lws_null_object(&writer, "Many");
    lws_line(&writer, "NumChannels 2147483647");
    lws_line(&writer, "Channel 9");
    lws_envelope(&writer, seven);
    ASSERT_EQ(read(lws_finish(&writer)), 0);

    SceneItem* mover = scene->item_table[0];
    ASSERT_EQ(mover->channel_count, 9);
    for (int i = 0; i < 9; i++) EXPECT_EQ(envelope_evaluate(&mover->channels[i], 0.0f), 1.0f) << i;
    EXPECT_EQ(mover->morph_target, 3);
    EXPECT_EQ(scene->item_table[1]->channel_count, 0);
    EXPECT_EQ(scene->item_table[1]->channels, nullptr);
    EXPECT_EQ(scene->item_table[2]->channel_count, 0);
    SceneItem* many = scene->item_table[3];
    ASSERT_EQ(many->channel_count, SCENE_CHANNEL_LIMIT); // only channels 0..9 are ever read
    EXPECT_EQ(envelope_evaluate(&many->channels[9], 0.0f), 7.0f);
    EXPECT_TRUE(log.contains("Channel 12 is not one of channels 0 to 9, ignored"));
    EXPECT_TRUE(log.contains("Channel 9 beyond NumChannels 9, ignored"));
    EXPECT_TRUE(log.contains("Channel 0 beyond NumChannels 0, ignored"));
    EXPECT_TRUE(log.contains("NumChannels -3, read as 0"));
    EXPECT_EQ(warnings(), 4);
}

TEST_F(LwsTest, KeywordsWithoutTheirKindOfItemAreIgnored) {
    struct Case {
        std::vector<std::string> lines;
        const char* warning;
    } cases[] = {
        {{"LightName Lamp"}, "LightName before any item, ignored"},
        {{"PivotPosition 1 2 3"}, "PivotPosition before any item, ignored"},
        {{"NumChannels 9"}, "NumChannels before any item, ignored"},
        {{"ParentItem 10000000"}, "ParentItem before any item, ignored"},
        {{"MorphTarget 1"}, "MorphTarget before any item, ignored"},
        {{"{ MorfForm", "  \"Smile\"", "  0", "{ Envelope", "  1", "  Key 1 0 3", "  Behaviors 1 1", "}",
          "}"},
         "MorfForm before any item, ignored"},
        {{"AddCamera", "LightIntensity 0.5"}, "LightIntensity for an item that is not a light, ignored"},
        {{"AddCamera", "LightColor 1 1 1"}, "LightColor for an item that is not a light, ignored"},
        {{"AddCamera", "LightType 1"}, "LightType for an item that is not a light, ignored"},
        {{"AddCamera", "LightIntensity (envelope)", "{ Envelope", "  1", "  Key 1 0 3", "  Behaviors 1 1",
          "}"},
         "LightIntensity for an item that is not a light, ignored"},
        {{"AddNullObject N", "LightName Lamp"}, "LightName for an item that is not a light, ignored"},
        {{"AddNullObject N", "CameraName Eye"}, "CameraName for an item that is not a camera, ignored"},
    };
    for (const Case& c : cases) {
        fresh();
        // A light before the lines: a careless reader would write into it.
        std::vector<std::string> lines = {"AddLight", "LightIntensity 1"};
        std::vector<std::string> body = c.lines;
        bool before_any = std::string(c.warning).find("before any item") != std::string::npos;
        if (!before_any)
            lines.insert(lines.end(), body.begin(), body.end());
        else
            lines.insert(lines.begin(), body.begin(), body.end());
        ASSERT_EQ(read(scene_of(lines)), 0) << c.warning;
        EXPECT_TRUE(log.contains(c.warning)) << c.warning;
        EXPECT_EQ(warnings(), 1) << c.warning;
        SceneLight* light = scene->lights->light;
        EXPECT_EQ(light->intensity, 1.0f) << c.warning;
        EXPECT_EQ(light->intensity_envelope, nullptr) << c.warning;
        EXPECT_EQ(light->type, 0) << c.warning;
        EXPECT_STREQ(light->name, "") << c.warning;
        EXPECT_EQ(scene->lights->morf_form_count, 0) << c.warning;
    }
}

TEST_F(LwsTest, MorfFormNames) {
    LwsEnvelopeText half = lws_constant(0.5f);
    LwsWriter writer;
    lws_begin(&writer);
    lws_null_object(&writer, "Face");
    lws_morph_group(&writer, "Default", {{"Smile", half}, {"Big Smile", half}, {"Wide  Open Mouth", half}});
    lws_morph_group(&writer, "Brows", {{"Up", lws_constant(0.25f)}});
    lws_null_object(&writer, "Other");
    lws_line(&writer, "{ MorfForm");
    lws_line(&writer, "  Unquoted");
    lws_line(&writer, "  0");
    lws_envelope(&writer, half);
    lws_line(&writer, "}");
    lws_morph_group(&writer, std::string(150, 'g'), {{std::string(150, 'f'), half}});
    ASSERT_EQ(read(lws_finish(&writer)), 0);
    SceneItem* face = scene->objects;
    ASSERT_EQ(face->morf_form_count, 4);
    EXPECT_STREQ(face->morf_forms[0].name, "Default.Smile");
    EXPECT_STREQ(face->morf_forms[1].name, "Default.Big Smile");
    // A quoted name is taken whole, so runs of spaces in it stay.
    EXPECT_STREQ(face->morf_forms[2].name, "Default.Wide  Open Mouth");
    EXPECT_STREQ(face->morf_forms[3].name, "Brows.Up");
    EXPECT_EQ(envelope_evaluate(face->morf_forms[3].envelope, 0.0f), 0.25f);
    // The group carries over to later items; an unquoted name loses its first character.
    SceneItem* other = face->next;
    EXPECT_STREQ(other->morf_forms[0].name, "Brows.nquoted");
    // Group, dot and form longer than a name holds: cut to 191 characters.
    ASSERT_EQ(other->morf_form_count, 2);
    EXPECT_EQ(std::string(other->morf_forms[1].name), std::string(150, 'g') + "." + std::string(40, 'f'));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LwsTest, AtMost64MorfFormsPerItem) {
    std::vector<LwsMorphForm> forms;
    for (int i = 0; i < 66; i++)
        forms.push_back({"F" + std::to_string(i), lws_constant(static_cast<float>(i))});
    LwsWriter writer;
    lws_begin(&writer);
    lws_null_object(&writer, "Face");
    lws_morph_group(&writer, "G", forms);
    lws_line(&writer, "MorphTarget 2");
    ASSERT_EQ(read(lws_finish(&writer)), 0);
    SceneItem* face = scene->objects;
    ASSERT_EQ(face->morf_form_count, SCENE_MORF_FORM_CAPACITY);
    EXPECT_STREQ(face->morf_forms[63].name, "G.F63");
    EXPECT_EQ(face->morph_target, 2); // the dropped blocks do not upset the lines after them
    EXPECT_EQ(warnings(), 2);
    EXPECT_TRUE(log.contains("more than 64 MorfForm blocks in one item, ignored"));
}

TEST_F(LwsTest, AtMost300Items) {
    std::vector<std::string> lines = {"ViewZoomFactor 1", "GridSize 10"};
    for (int i = 0; i < 302; i++) {
        lines.push_back("AddNullObject N" + std::to_string(i));
        lines.push_back("PivotPosition " + std::to_string(i) + " 0 0");
    }
    lines.push_back("AddLight");
    lines.push_back("LightIntensity 5");
    lines.push_back("AddCamera");
    ASSERT_EQ(read(scene_of(lines)), 0);
    EXPECT_EQ(scene->item_count, SCENE_ITEM_CAPACITY);
    EXPECT_EQ(scene->object_count, SCENE_OBJECT_CAPACITY);
    EXPECT_STREQ(scene->object_table[299]->path, "N299");
    EXPECT_EQ(scene->item_table[299]->pivot[0], 299.0f); // not moved by the lines of dropped items
    EXPECT_EQ(scene->lights, nullptr);
    EXPECT_EQ(scene->cameras, nullptr);
    EXPECT_EQ(warnings(), 0); // the lines of dropped items go quietly
    int dropped = 0;
    for (const std::string& line : log.lines)
        dropped += line == "Error : test.lws has more than 300 items, an item is dropped !";
    EXPECT_EQ(dropped, 1); // said once; the load says the total when it is over
    EXPECT_EQ(scene->dropped_items, 4);
}

// A fault repeated on every line of a long scene is said for its first lines and then counted:
// the log stays short whatever the length of the file. Each kind of warning is counted apart.
TEST_F(LwsTest, ALineWarningRepeatedWithoutEndIsSaidTenTimesAndCounted) {
    constexpr int REPEATED = 100000;
    std::vector<std::string> lines;
    for (int i = 0; i < REPEATED; i++) lines.push_back("LightIntensity 1"); // lines 4 on, no item yet
    lines.push_back("AddNullObject Mover");
    for (int i = 0; i < 3; i++) lines.push_back("Channel 12");
    ASSERT_EQ(read(scene_of(lines)), 0);
    std::vector<std::string> expected;
    for (int i = 0; i < LWS_WARNINGS_SAID; i++)
        expected.push_back("Warning : test.lws line " + std::to_string(4 + i) +
                           ": LightIntensity before any item, ignored");
    for (int i = 0; i < 3; i++) {
        expected.push_back("Warning : test.lws line " + std::to_string(REPEATED + 5 + i) +
                           ": Channel 12 is not one of channels 0 to 9, ignored");
    }
    expected.push_back("Warning : test.lws: " + std::to_string(REPEATED - LWS_WARNINGS_SAID) +
                       " more warnings like that of line 4 were not listed");
    EXPECT_EQ(log.lines, expected);
    // The next read counts afresh.
    log.clear();
    ASSERT_EQ(read(scene_of({"LightIntensity 1"})), 0);
    EXPECT_EQ(log.lines, std::vector<std::string>(
                             {"Warning : test.lws line 4: LightIntensity before any item, ignored"}));
}

TEST_F(LwsTest, ObjectPathsAreConverted) {
    struct Case {
        int version;
        const char* line;
        const char* path;
    } cases[] = {
        {3, "LoadObjectLayer 1 Objects/Cars/car.lwo", "Objects\\Cars\\car.lwo"},
        {3, "LoadObjectLayer 1 ./Objects/car.lwo", "./Objects/car.lwo"},
        {3, "LoadObjectLayer 1 Objects/old.set/car.lwo", "Objects\\old.set/car.lwo"},
        {3, "LoadObjectLayer 1 My Objects/a car.lwo", "My Objects\\a car.lwo"},
        {3, "LoadObjectLayer 1 a/b.lwo", "a\\\\b.lwo"},
        {3, "LoadObjectLayer 1", ""},
        {5, "LoadObjectLayer 1 10000000 Objects/car.lwo", "Objects\\car.lwo"},
        {4, "LoadObjectLayer 2 1000000a C:/Content/ship.lwo", "C:\\Content\\ship.lwo"},
        // Spaces around the path, and runs of them between the fields, are not part of it.
        {3, "LoadObjectLayer 1   Objects/car.lwo  ", "Objects\\car.lwo"},
        {5, "LoadObjectLayer  1  10000000   My Objects/a car.lwo ", "My Objects\\a car.lwo"},
    };
    for (const Case& c : cases) {
        fresh();
        EXPECT_EQ(read(scene_of({c.line, "FramesPerSecond 24"}, c.version)), -1) << c.line;
        // The file loader names the object as the scene does, once.
        EXPECT_EQ(log.lines.back(), std::string("Error while opening ") + c.path + " !") << c.line;
        // The item stays; the object record is not in the object table; reading stopped.
        EXPECT_EQ(scene->item_count, 1);
        EXPECT_EQ(scene->object_count, 0);
        EXPECT_EQ(scene->frames_per_second, 0.0f);
    }
}

TEST_F(LwsTest, UnitScaleComesFromThePrePass) {
    struct Case {
        std::vector<std::string> lines;
        bool progress;
        float grid, unit_scale;
    } cases[] = {
        {{"ViewZoomFactor 4", "GridSize 0.5"}, true, 0.5f, 80.0f},
        // Even without anyone watching the progress: the scale belongs to the file.
        {{"ViewZoomFactor 4", "GridSize 0.5"}, false, 0.5f, 80.0f},
        {{"GridSize 2", "ViewZoomFactor 4"}, true, 2.0f, 0.0f}, // zoom read after the grid
        // Without either line the scale is 1: positions as the file gives them.
        {{"ViewZoomFactor 4"}, true, 0.0f, 1.0f},
        {{"GridSize 0.5"}, true, 0.5f, 1.0f},
        {{}, false, 0.0f, 1.0f},
        {{"ViewZoomFactor 4", "GridSize 1", "ViewZoomFactor 2", "GridSize 4"}, true, 4.0f, 5.0f},
    };
    for (const Case& c : cases) {
        fresh();
        std::vector<std::string> lines = c.lines;
        lines.push_back("AddNullObject Pivoted");
        lines.push_back("PivotPosition 1 -2 0.5");
        ASSERT_EQ(read(scene_of(lines), c.progress ? record_progress : nullptr), 0);
        EXPECT_EQ(scene->grid_size, c.grid);
        EXPECT_EQ(scene->unit_scale, c.unit_scale);
        EXPECT_EQ(scene->objects->pivot[1], -2.0f * c.unit_scale);
        EXPECT_EQ(scene->object_table[0]->unit_scale, c.unit_scale);
        // Null objects report no progress: only the 0 after the pre-pass.
        EXPECT_EQ(progress_calls, c.progress ? std::vector<int>{0} : std::vector<int>{});
    }
}

TEST_F(LwsTest, LfAloneReadsLikeCrLf) {
    LwsEnvelopeText ramp;
    ramp.keys = {LwsKey{0.0f, 0.0f}, LwsKey{3.0f, 1.0f, 0, 0.5f}};
    ramp.post_behavior = 4;
    Scene* scenes[2] = {};
    const char* ends[2] = {"\r\n", "\n"};
    for (int i = 0; i < 2; i++) {
        LwsWriter writer;
        lws_begin(&writer, 5, ends[i]);
        lws_timing(&writer, 0, 60, 1, 30);
        lws_grid(&writer, 2, 1);
        lws_null_object(&writer, "Root");
        lws_motion(&writer, "ObjectMotion", {ramp, ramp, ramp});
        lws_light(&writer, "Light");
        lws_parent(&writer, 1, 0);
        lws_camera(&writer, "Camera");
        lws_morph_group(&writer, "Default", {{"Smile", ramp}});
        scene = scenes[i] = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        ASSERT_EQ(read(lws_finish(&writer)), 0);
    }
    for (const Scene* s : scenes) {
        EXPECT_EQ(s->item_count, 3);
        EXPECT_EQ(s->unit_scale, 20.0f);
        EXPECT_EQ(s->frames_per_second, 30.0f);
        EXPECT_EQ(s->item_table[1]->parent_index, 1);
        EXPECT_STREQ(s->cameras->camera->name, "Camera");
        EXPECT_STREQ(s->cameras->morf_forms[0].name, "Default.Smile");
        EXPECT_EQ(envelope_evaluate(&s->objects->channels[2], 1.5f), 4.6875f);
    }
    EXPECT_TRUE(log.lines.empty());
}

// LightWave's render and preview ranges are kept apart in every version; a line the file lacks
// takes what Layout writes for a new scene (render 1 to 60, preview 0 to 60, every frame, 30 a
// second), the preview's last frame following the render range's. The bundled show's first_frame
// .. frame_step keep their meaning: the preview range (LightWave 5: the render range without one).
TEST_F(LwsTest, RenderAndPreviewRangesAndTheirDefaults) {
    struct Case {
        const char* name;
        int version;
        std::vector<std::string> lines;
        SceneRange render, preview;
        float fps;
        SceneRange show; // first_frame, last_frame, frame_step
    } cases[] = {
        {"LightWave 9, both ranges", 5,
         {"FirstFrame 1", "LastFrame 120", "FrameStep 2", "PreviewFirstFrame 0", "PreviewLastFrame 90",
          "PreviewFrameStep 3", "FramesPerSecond 25"},
         {1, 120, 2}, {0, 90, 3}, 25, {0, 90, 3}},
        {"LightWave 6, render range alone", 3, {"FirstFrame 1", "LastFrame 60", "FramesPerSecond 30"},
         {1, 60, 1}, {0, 60, 1}, 30, {0, 0, 0}},
        {"preview ends with a longer render range", 3, {"LastFrame 300"}, {1, 300, 1}, {0, 300, 1}, 30, {0, 0, 0}},
        {"no range lines, no rate", 3, {}, {1, 60, 1}, {0, 60, 1}, 30, {0, 0, 0}},
        {"rate 0 plays at 30", 3, {"FramesPerSecond 0"}, {1, 60, 1}, {0, 60, 1}, 30, {0, 0, 0}},
        {"a real rate", 5, {"FramesPerSecond 29.97"}, {1, 60, 1}, {0, 60, 1}, 29.97f, {0, 0, 0}},
        {"negative frames", 5, {"FirstFrame -240", "LastFrame 240", "PreviewFirstFrame -240"},
         {-240, 240, 1}, {-240, 240, 1}, 30, {-240, 0, 0}},
        {"LightWave 5, both ranges", 1,
         {"FirstFrame 0", "LastFrame 1000", "FrameStep 1", "PreviewFirstFrame 1", "PreviewLastFrame 300",
          "PreviewFrameStep 1", "FramesPerSecond 30.000000"},
         {0, 1000, 1}, {1, 300, 1}, 30, {1, 300, 1}},
        {"LightWave 5, render range alone", 1, {"FirstFrame 1", "LastFrame 60", "FramesPerSecond 24.000000"},
         {1, 60, 1}, {0, 60, 1}, 24, {1, 60, 0}},
        {"LightWave 5, preview alone", 1, {"PreviewLastFrame 90", "FrameStep 5"}, {1, 60, 5}, {0, 90, 1}, 30,
         {0, 90, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        std::string text = scene_of(c.lines, c.version);
        ASSERT_EQ(read(text), 0);
        const SceneRange* got[2] = {&scene->render_range, &scene->preview_range};
        const SceneRange* want[2] = {&c.render, &c.preview};
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(got[i]->first, want[i]->first) << (i == 0 ? "render" : "preview");
            EXPECT_EQ(got[i]->last, want[i]->last) << (i == 0 ? "render" : "preview");
            EXPECT_EQ(got[i]->step, want[i]->step) << (i == 0 ? "render" : "preview");
        }
        EXPECT_FLOAT_EQ(scene->range_fps, c.fps);
        EXPECT_EQ(scene->first_frame, c.show.first);
        EXPECT_EQ(scene->last_frame, c.show.last);
        EXPECT_EQ(scene->frame_step, c.show.step);
        EXPECT_EQ(scene->plays_range, 0); // the loader leaves the timing to the player
    }
}

// UFO.lws, saved by LightWave 5, renders frames 0 to 1000 and previews 1 to 300.
TEST_F(LwsTest, ACorpusSceneKeepsItsRenderRange) {
    std::string corpus = corpus_locate_dir();
    if (corpus.empty()) GTEST_SKIP() << "no ../shared/corpus beside this checkout";
    std::vector<uint8_t> bytes = read_file_bytes(corpus + "/LWS5/UFO.lws");
    ASSERT_FALSE(bytes.empty());
    use(std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(scene_text_read(scene, &file, nullptr, 1), 0);
    EXPECT_EQ(scene->render_range.first, 0.0f);
    EXPECT_EQ(scene->render_range.last, 1000.0f);
    EXPECT_EQ(scene->preview_range.first, 1.0f);
    EXPECT_EQ(scene->preview_range.last, 300.0f);
    EXPECT_EQ(scene->range_fps, 30.0f);
}

// A bone's lines, as LightWave 6 and later write them after AddBone: each keyword sets its field,
// a missing line leaves LightWave's default.
TEST_F(LwsTest, BoneKeywordsFillTheBoneTheyFollow) {
    struct Case {
        const char* line; // "" writes none: the defaults
        const char* name;
        float rest_position[3];
        float rest_direction[3];
        float rest_length, strength;
        int32_t active, falloff, weight_map_only, normalization;
        const char* weight_map;
    } cases[] = {
        {"", "Bone", {0, 0, 0}, {0, 0, 0}, 1, 1, 1, -1, 0, 0, ""},
        {"BoneName Upper Arm", "Upper Arm", {0, 0, 0}, {0, 0, 0}, 1, 1, 1, -1, 0, 0, ""},
        {"BoneRestPosition 0.5 -1 2", "Bone", {0.5f, -1, 2}, {0, 0, 0}, 1, 1, 1, -1, 0, 0, ""},
        {"BoneRestDirection 90 -45 10", "Bone", {0, 0, 0}, {90, -45, 10}, 1, 1, 1, -1, 0, 0, ""},
        {"BoneRestLength 0.25", "Bone", {0, 0, 0}, {0, 0, 0}, 0.25f, 1, 1, -1, 0, 0, ""},
        {"BoneStrength 2.5", "Bone", {0, 0, 0}, {0, 0, 0}, 1, 2.5f, 1, -1, 0, 0, ""},
        {"BoneActive 0", "Bone", {0, 0, 0}, {0, 0, 0}, 1, 1, 0, -1, 0, 0, ""},
        {"BoneFalloffType 3", "Bone", {0, 0, 0}, {0, 0, 0}, 1, 1, 1, 3, 0, 0, ""},
        {"BoneWeightMapName Left Hand", "Bone", {0, 0, 0}, {0, 0, 0}, 1, 1, 1, -1, 0, 0, "Left Hand"},
        {"BoneWeightMapOnly 1", "Bone", {0, 0, 0}, {0, 0, 0}, 1, 1, 1, -1, 1, 0, ""},
        {"BoneNormalization 1", "Bone", {0, 0, 0}, {0, 0, 0}, 1, 1, 1, -1, 0, 1, ""},
    };
    for (const Case& c : cases) {
        for (int version : {3, 4}) {
            SCOPED_TRACE(std::string(c.line) + " version " + std::to_string(version));
            fresh();
            std::vector<std::string> lines = {"AddNullObject Body",
                                              version >= 4 ? "AddBone 40000000" : "AddBone"};
            if (c.line[0] != '\0') lines.push_back(c.line);
            ASSERT_EQ(read(scene_of(lines, version)), 0);
            ASSERT_EQ(scene->bone_count, 1);
            const SceneBone* bone = scene->bone_table[0];
            EXPECT_STREQ(bone->name, c.name);
            EXPECT_STREQ(bone->id, version >= 4 ? "40000000" : "");
            EXPECT_EQ(bone->object_index, 1);
            EXPECT_EQ(bone->parent_bone, 0);
            for (int i = 0; i < 3; i++) {
                EXPECT_EQ(bone->rest_position[i], c.rest_position[i]) << i;
                EXPECT_EQ(bone->rest_direction[i], c.rest_direction[i]) << i;
            }
            EXPECT_EQ(bone->rest_length, c.rest_length);
            EXPECT_EQ(bone->strength, c.strength);
            EXPECT_EQ(bone->active, c.active);
            EXPECT_EQ(bone->falloff_type, c.falloff);
            EXPECT_EQ(bone->weight_map_only, c.weight_map_only);
            EXPECT_EQ(bone->normalization, c.normalization);
            EXPECT_STREQ(bone->weight_map, c.weight_map);
            EXPECT_EQ(scene->item_count, 1); // a bone is no item
            EXPECT_TRUE(log.lines.empty());
        }
    }
}

// Bones follow the object before them; their motion and parents are theirs, not the object's;
// an item whose parent is a bone follows the bone's object; the object's BoneFalloffType before
// its bones is each bone's.
TEST_F(LwsTest, BonesTakeTheirOwnMotionAndParents) {
    LwsWriter writer;
    lws_begin(&writer, 4);
    lws_line(&writer, "AddNullObject 10000000 Body");
    lws_motion(&writer, "ObjectMotion", std::vector<LwsEnvelopeText>(9, lws_constant(1.0f)));
    lws_line(&writer, "BoneFalloffType 5");
    lws_line(&writer, "AddBone 40000000");
    lws_line(&writer, "BoneName Hip");
    lws_motion(&writer, "BoneMotion", std::vector<LwsEnvelopeText>(9, lws_constant(2.0f)));
    lws_line(&writer, "ParentItem 10000000");
    lws_line(&writer, "AddBone 40010000");
    lws_line(&writer, "BoneName Knee");
    lws_line(&writer, "ParentItem 40000000");
    lws_line(&writer, "AddNullObject 10000001 Hat");
    lws_line(&writer, "ParentItem 40010000");
    lws_line(&writer, "AddBone 40000001");
    lws_line(&writer, "ParentItem 4000ffff"); // names no bone
    ASSERT_EQ(read(lws_finish(&writer)), 0);
    ASSERT_EQ(scene->item_count, 2);
    ASSERT_EQ(scene->bone_count, 3);
    const SceneItem* body = scene->item_table[0];
    ASSERT_EQ(body->channel_count, 9);
    for (int i = 0; i < 9; i++) EXPECT_EQ(envelope_evaluate(&body->channels[i], 0.0f), 1.0f) << i;
    EXPECT_EQ(body->parent_index, 0);
    const SceneBone* hip = scene->bone_table[0];
    ASSERT_EQ(hip->channel_count, 9);
    for (int i = 0; i < 9; i++) EXPECT_EQ(envelope_evaluate(&hip->channels[i], 0.0f), 2.0f) << i;
    EXPECT_EQ(hip->parent_bone, 0);
    EXPECT_EQ(hip->falloff_type, 5);
    const SceneBone* knee = scene->bone_table[1];
    EXPECT_STREQ(knee->name, "Knee");
    EXPECT_EQ(knee->parent_bone, 1);
    EXPECT_EQ(knee->object_index, 1);
    EXPECT_EQ(knee->falloff_type, 5);
    EXPECT_EQ(scene->item_table[1]->parent_index, 1); // the Knee's object, Body
    EXPECT_EQ(scene->bone_table[2]->object_index, 2);
    EXPECT_EQ(scene->bone_table[2]->falloff_type, -1); // Hat's object said none
    EXPECT_EQ(scene->bone_table[2]->parent_bone, 0);
    ASSERT_EQ(warnings(), 1);
    EXPECT_TRUE(log.contains("ParentItem 4000ffff names no bone before it, ignored"));
}

// Damaged bone lines: before any item, before any bone, for a light; none reaches an item.
TEST_F(LwsTest, BoneLinesWithoutTheirBoneAreIgnored) {
    struct Case {
        std::vector<std::string> lines;
        const char* warning;
    } cases[] = {
        {{"AddBone", "BoneName Early", "AddNullObject Body"}, "AddBone before any item, ignored"},
        {{"AddNullObject Body", "BoneName Lost"}, "BoneName before any bone, ignored"},
        {{"AddNullObject Body", "BoneRestPosition 1 2 3"}, "BoneRestPosition before any bone, ignored"},
        {{"AddNullObject Body", "BoneMotion"}, "BoneMotion before any bone, ignored"},
        {{"BoneFalloffType 2", "AddNullObject Body"}, "BoneFalloffType before any item, ignored"},
        {{"AddLight", "AddBone", "BoneName Lamp"}, "AddBone for an item that is not an object, ignored"},
        // A new item ends the bone: its lines are no bone's.
        {{"AddNullObject Body", "AddBone", "AddLight", "BoneStrength 3"}, "BoneStrength before any bone, ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        fresh();
        ASSERT_EQ(read(scene_of(c.lines)), 0);
        for (int32_t b = 0; b < scene->bone_count; b++) {
            EXPECT_STREQ(scene->bone_table[b]->name, "Bone");
            EXPECT_EQ(scene->bone_table[b]->strength, 1.0f);
        }
        EXPECT_EQ(warnings(), 1);
        EXPECT_TRUE(log.contains(c.warning));
        for (int32_t i = 0; i < scene->item_count; i++) EXPECT_EQ(scene->item_table[i]->channel_count, 0);
    }
}
