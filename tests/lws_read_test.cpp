// The record both scene readers read through: an object loader of the test's own, which counts what
// it is asked for and loads nothing, so that scenes are read without any object file; reads one
// after the other on one record and one inside another, which keep apart everything they hold.
#include "scene/lws_read.h"

#include "content/writer/lws_writer.h"
#include "core/block.h"
#include "core/text.h"
#include "scene/lws5.h"
#include "scene/scene_load.h"
#include "tests/support/scene_text.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What a loader was told and asked, in order: "expect P", "load P layer L level S scale U",
// "skip P".
struct CountingLoader {
    std::vector<std::string> calls;
    int loads = 0;
    int fail_at = 0;             // the load (from 1) that fails; 0: none
    std::function<void()> first; // run inside the first load
};

int counting_load(void* context, const LwsObjectLine* line, ObjectRecord* object) {
    CountingLoader* loader = static_cast<CountingLoader*>(context);
    std::ostringstream call;
    call << "load " << line->path << " layer " << line->layer << " level " << line->subpatch_level
         << " scale " << line->unit_scale;
    loader->calls.push_back(call.str());
    // Nothing is loaded: the record holds the path and, having no parent layer, says so.
    text_copy(object->path, sizeof object->path, line->path);
    object->layer_parent = -1;
    if (++loader->loads == 1 && loader->first) loader->first();
    return loader->loads == loader->fail_at ? STATUS_FAILED : 0;
}

void counting_expect(void* context, const char* path) {
    static_cast<CountingLoader*>(context)->calls.push_back(std::string("expect ") + path);
}

void counting_skip(void* context, const char* path) {
    static_cast<CountingLoader*>(context)->calls.push_back(std::string("skip ") + path);
}

std::vector<int> progress_calls;
void record_progress(int percent) {
    progress_calls.push_back(percent);
}

// One read of a scene text named path into a scene of its own, with a counting loader.
struct SceneRead {
    std::string text;
    FileBuffer file = {};
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    std::unique_ptr<LwsRead> read = std::make_unique<LwsRead>();
    CountingLoader loader;

    SceneRead(const std::string& scene_text, const char* path) : text(scene_text) {
        scene_text_file(&file, &text, path);
        text_copy(scene->path, sizeof scene->path, path);
        read->scene = scene.get();
        read->file = &file;
        read->version = lws_text_version(&file);
        read->progress = record_progress;
        read->loader = {counting_load, counting_expect, counting_skip, &loader};
    }
    ~SceneRead() { scene_release(scene.get()); }
    int run() { return scene_read(read.get()); }
};

std::string scene6(int version) {
    LwsEnvelopeText ramp;
    ramp.keys = {LwsKey{0.0f, 0.0f}, LwsKey{2.0f, 1.0f}};
    LwsWriter w;
    lws_begin(&w, version);
    lws_timing(&w, 0, 60, 1, 30);
    lws_grid(&w, 4, 2);
    lws_null_object(&w, "Root");
    for (int i = 0; i < 12; i++) lws_line(&w, "LightIntensity 1"); // counted past the tenth
    lws_object(&w, "Objects/ship.lwo", 2);
    lws_line(&w, "SubPatchLevel 3 1");
    lws_parent(&w, 1, 0);
    lws_motion(&w, "ObjectMotion", {ramp, ramp, ramp});
    lws_morph_group(&w, "Faces", {{"Smile", ramp}});
    lws_light(&w, "Lamp");
    lws_parent(&w, 3, 0); // the camera, which comes later
    lws_enveloped(&w, "LightIntensity", ramp);
    lws_camera(&w, "Eye");
    lws_object(&w, "Objects/rock.lwo", 1);
    lws_line(&w, "Channel 12");
    return lws_finish(&w);
}

std::string scene5(int version) {
    std::string text = "LWSC\r\n" + std::to_string(version) + "\r\n\r\nFramesPerSecond 25\r\n";
    const char* lines[] = {"PreviewFirstFrame 10",
                           "FirstFrame 3",
                           "ViewZoomFactor 1",
                           "GridSize 5",
                           "AddNullObject Hub",
                           "LoadObject Objects/ship",
                           "ParentObject 1",
                           "ObjDissolve 0.5",
                           "AddLight",
                           "LightName Sun",
                           "LightType 7",
                           "ShowCamera",
                           "LoadObject Objects/rock.lwo"};
    for (const char* line : lines) text += std::string(line) + "\r\n";
    for (int i = 0; i < 12; i++) text += "LgtIntensity 1\r\n"; // counted past the tenth
    return text + "\r\n";
}

struct Text {
    const char* name;
    std::string text;
};

std::vector<Text> every_version(void) {
    return {{"LightWave 6", scene6(3)},
            {"LightWave 9", scene6(5)},
            {"LightWave 5", scene5(1)},
            {"LightWave 5 interim", scene5(2)}};
}

// What a read made of a scene, item by item.
std::string summary(const Scene* s) {
    std::ostringstream out;
    out << "frames " << s->first_frame << ".." << s->last_frame << " fps " << s->frames_per_second
        << " scale " << s->unit_scale << " objects " << s->object_count << "\n";
    for (int32_t i = 0; i < s->item_count; i++) {
        const SceneItem* item = s->item_table[i];
        if (item->light != nullptr) out << "light " << item->light->name << " " << item->light->type;
        if (item->camera != nullptr) out << "camera " << item->camera->name;
        if (item->object != nullptr) out << "object " << item->object->path;
        out << " parent " << item->parent_index << " pivot " << item->pivot[0] << " dissolve "
            << item->dissolve;
        for (int32_t c = 0; c < item->channel_count; c++) out << " channel " << item->channels[c].key_count;
        for (int32_t f = 0; f < item->morf_form_count; f++) out << " form " << item->morf_forms[f].name;
        out << "\n";
    }
    return out.str();
}

std::vector<std::string> lines_naming(const std::vector<std::string>& lines, const std::string& name) {
    std::vector<std::string> named;
    for (const std::string& line : lines) {
        if (line.find(name) != std::string::npos) named.push_back(line);
    }
    return named;
}

} // namespace

class LwsReadTest : public ::testing::Test {
  protected:
    LogCapture log;

    void SetUp() override {
        block_free_all();
        progress_calls.clear();
    }
    void TearDown() override { block_free_all(); }
};

// No object file is anywhere: the loader of the test is asked for each object line with what the
// line says, the paths announced first where the version has a pre-pass that does.
TEST_F(LwsReadTest, AnObjectLoaderOfItsOwnIsAskedForEachObjectLine) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> calls;
    } cases[] = {
        {"LightWave 6",
         scene6(3),
         {"expect Objects\\ship.lwo", "expect Objects\\rock.lwo",
          "load Objects\\ship.lwo layer 2 level 3 scale 20",
          "load Objects\\rock.lwo layer 1 level 2 scale 20"}},
        {"LightWave 9",
         scene6(5),
         {"expect Objects\\ship.lwo", "expect Objects\\rock.lwo",
          "load Objects\\ship.lwo layer 2 level 3 scale 20",
          "load Objects\\rock.lwo layer 1 level 2 scale 20"}},
        {"LightWave 5",
         scene5(1),
         {"load Objects\\ship layer 0 level 2 scale 2", "load Objects\\rock.lwo layer 0 level 2 scale 2"}},
        {"first layer, default level, spaces in the path",
         "LWSC\r\n3\r\n\r\nLoadObjectLayer 0 My Objects/a car.lwo\r\nAddNullObject N\r\nSubPatchLevel 4 "
         "4\r\n\r\n",
         {"expect My Objects\\a car.lwo", "load My Objects\\a car.lwo layer 0 level 2 scale 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        progress_calls.clear();
        SceneRead read(c.text, "own.lws");
        ASSERT_EQ(read.run(), 0);
        EXPECT_EQ(read.loader.calls, c.calls);
        // The records the loader filled are the scene's objects, in file order, after the nulls
        // before them.
        int loaded = 0;
        for (int32_t i = 0; i < read.scene->object_count; i++)
            loaded += !read.scene->object_table[i]->is_null_object;
        EXPECT_EQ(loaded, read.loader.loads);
        EXPECT_EQ(progress_calls.front(), 0);
        EXPECT_EQ(progress_calls.back(), 100);
        EXPECT_EQ(progress_calls.size(), static_cast<size_t>(read.loader.loads) + 1);
    }
}

// A load that fails ends the read there: the item stays, its record out of the scene's objects,
// and no later line is read.
TEST_F(LwsReadTest, AFailingLoaderEndsTheRead) {
    for (const Text& t : every_version()) {
        SCOPED_TRACE(t.name);
        SceneRead read(t.text, "own.lws");
        read.loader.fail_at = 2;
        EXPECT_EQ(read.run(), STATUS_FAILED);
        ASSERT_EQ(read.loader.loads, 2);
        const Scene* scene = read.scene.get();
        const SceneItem* last = scene->item_table[scene->item_count - 1];
        ASSERT_NE(last->object, nullptr);
        EXPECT_STREQ(last->object->path, "Objects\\rock.lwo");
        EXPECT_NE(scene->object_table[scene->object_count - 1], last->object);
        EXPECT_TRUE(lines_naming(log.lines, "Channel 12").empty());
        EXPECT_TRUE(lines_naming(log.lines, "LgtIntensity").empty());
    }
}

// The object line of an item the tables have no room for loads nothing; the loader is told, so
// that what it keeps for the path can go.
TEST_F(LwsReadTest, TheLinesOfItemsThatDoNotFitAreSkipped) {
    struct Case {
        int version;
        const char* line;
        std::vector<std::string> calls;
    } cases[] = {
        {3, "LoadObjectLayer 1 late.lwo", {"expect late.lwo", "skip late.lwo"}},
        {1, "LoadObject late.lwo", {"skip late.lwo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        progress_calls.clear();
        std::string text = "LWSC\r\n" + std::to_string(c.version) + "\r\n";
        for (int i = 0; i < SCENE_ITEM_CAPACITY; i++) text += "AddNullObject N\r\n";
        text += std::string(c.line) + "\r\n\r\n";
        SceneRead read(text, "many.lws");
        ASSERT_EQ(read.run(), 0);
        EXPECT_EQ(read.loader.calls, c.calls);
        EXPECT_EQ(progress_calls, std::vector<int>({0, 100}));
    }
}

// Every scene read inside the first object load of every other one, and read after it on the
// same record, gives what it gives alone, and so does the read around it: the current item, the
// morph group, the parents to look up, the preview range, the frame rate, the counted warnings
// and the progress are each read's own.
TEST_F(LwsReadTest, ReadsInsideAndAfterOneAnotherKeepApartWhatEachHolds) {
    std::vector<Text> texts = every_version();
    std::vector<std::string> alone, alone_log;
    for (const Text& t : texts) {
        log.clear();
        SceneRead read(t.text, "alone.lws");
        ASSERT_EQ(read.run(), 0) << t.name;
        alone.push_back(summary(read.scene.get()));
        std::string said;
        for (const std::string& line : log.lines) said += line + "\n";
        alone_log.push_back(said);
    }
    auto said_by = [this](const char* name) {
        std::string said;
        for (std::string line : lines_naming(log.lines, name))
            said += line.replace(line.find(name), strlen(name), "alone.lws") + "\n";
        return said;
    };
    for (size_t o = 0; o < texts.size(); o++) {
        for (size_t i = 0; i < texts.size(); i++) {
            SCOPED_TRACE(std::string(texts[i].name) + " inside " + texts[o].name);
            log.clear();
            SceneRead outer(texts[o].text, "outer.lws");
            SceneRead inner(texts[i].text, "inner.lws");
            int inner_status = -100;
            outer.loader.first = [&] { inner_status = inner.run(); };
            ASSERT_EQ(outer.run(), 0);
            EXPECT_EQ(inner_status, 0);
            EXPECT_EQ(summary(outer.scene.get()), alone[o]);
            EXPECT_EQ(summary(inner.scene.get()), alone[i]);
            EXPECT_EQ(said_by("outer.lws"), alone_log[o]);
            EXPECT_EQ(said_by("inner.lws"), alone_log[i]);
            EXPECT_EQ(log.lines.size(), lines_naming(log.lines, "outer.lws").size() +
                                            lines_naming(log.lines, "inner.lws").size());
            // The outer record read again, now for the inner scene into a scene of its own.
            log.clear();
            auto after = std::make_unique<Scene>();
            text_copy(after->path, sizeof after->path, "inner.lws");
            outer.read->scene = after.get();
            outer.read->file = &inner.file;
            outer.read->version = inner.read->version;
            ASSERT_EQ(outer.run(), 0);
            EXPECT_EQ(summary(after.get()), alone[i]);
            EXPECT_EQ(said_by("inner.lws"), alone_log[i]);
            scene_release(after.get());
        }
    }
}
