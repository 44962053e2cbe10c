// tavrix-info as a user runs it: the program built beside this test is started with an argument
// vector, and what it says is checked against the files it was given (counted from their text,
// written here from known values, or loaded here with the player's own code). Then the library
// functions it reads through: a scene item's motion channels, an object's layer list, and where
// the file loader finds a file.
#include "content/writer/corpus_locate.h"
#include "content/writer/ilbm_writer.h"
#include "content/writer/jpeg_writer.h"
#include "content/writer/lwo2_layers.h"
#include "content/writer/lwo2_writer.h"
#include "content/writer/lwo3_writer.h"
#include "content/writer/lwob_writer.h"
#include "content/writer/lws_writer.h"
#include "content/writer/png_writer.h"
#include "content/writer/tga_writer.h"
#include "core/block.h"
#include "core/text.h"
#include "image/texture.h"
#include "object/layer_list.h"
#include "scene/frame.h"
#include "scene/scene_load.h"
#include "storage/archive.h"
#include "storage/archive_write.h"
#include "storage/file.h"
#include "tests/support/child_process.h"
#include "tests/support/object_fixture.h"
#include "tests/support/picture_reference.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <nettle/sha2.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using nlohmann::json;

const float TIMES[] = {0.0f, 1.5f};

class InfoToolTest : public ::testing::Test {
  protected:
    TempDir dir;

    void SetUp() override {
        if (!file_exists(child_build_path("tavrix-info")))
            GTEST_SKIP() << "tavrix-info is not built at " << child_build_path("tavrix-info");
    }
    void TearDown() override {
        texture_delete_all();
        archive_close();
        file_set_root(nullptr);
        block_free_all();
    }

    // Runs the tool in folder (an empty one of its own when not given, so that nothing is found
    // beside the current folder by chance).
    ChildRun run(std::vector<std::string> arguments, std::string folder = "") {
        if (folder.empty()) {
            folder = dir.at("cwd");
            fs::create_directories(folder);
        }
        arguments.insert(arguments.begin(), child_build_path("tavrix-info"));
        return child_run(arguments, {}, folder, dir.path());
    }

    // The document of a run that must succeed; python3's json module must read it too, as the
    // strict check of escapes and UTF-8.
    json run_json(std::vector<std::string> arguments, const std::string& folder = "") {
        arguments.insert(arguments.begin(), "--json");
        ChildRun result = run(arguments, folder);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        json document = json::parse(result.out, nullptr, false);
        EXPECT_FALSE(document.is_discarded()) << result.out;
        std::string python = reference_program("python3");
        if (!python.empty()) {
            std::string copy = dir.write("document.json", result.out);
            ChildRun check = child_run(
                {python, "-c", "import json,sys; json.load(open(sys.argv[1], encoding='utf-8'))", copy}, {},
                "", dir.path());
            EXPECT_EQ(check.exit_code, 0) << check.err << result.out;
        }
        return document;
    }
};

// Scenes of the corpus: items and parents counted from the text.

struct TextItem {
    std::string type;
    int parent = -1;
};

std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> text_words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) words.push_back("");
    return words;
}

// The index of the number-th item (0-based) of type, or -1.
int nth_of(const std::vector<TextItem>& items, const std::vector<std::string>& types, int number) {
    for (size_t i = 0; i < items.size(); i++) {
        bool match = std::find(types.begin(), types.end(), items[i].type) != types.end();
        if (match && number-- == 0) return static_cast<int>(i);
    }
    return -1;
}

// LightWave 6 and later: ParentItem names a kind digit and a hexadecimal number; objects count
// among all items, lights and cameras among their own kind.
std::vector<TextItem> items_of_version_3(const std::vector<std::string>& lines) {
    std::map<std::string, std::string> adds = {{"LoadObjectLayer", "object"},
                                               {"AddNullObject", "null"},
                                               {"AddLight", "light"},
                                               {"AddCamera", "camera"}};
    std::vector<TextItem> items;
    std::vector<std::pair<size_t, std::string>> parents;
    for (const std::string& line : lines) {
        std::vector<std::string> words = text_words(line);
        if (adds.count(words[0])) items.push_back({adds[words[0]], -1});
        if (words[0] == "ParentItem" && !items.empty()) parents.push_back({items.size() - 1, words[1]});
    }
    for (const auto& [item, number] : parents) {
        int index = std::stoi(number.substr(1), nullptr, 16);
        if (number[0] == '1') items[item].parent = index;
        if (number[0] == '2') items[item].parent = nth_of(items, {"light"}, index);
        if (number[0] == '3') items[item].parent = nth_of(items, {"camera"}, index);
    }
    return items;
}

// LightWave 5: ParentObject counts objects (null objects too) from 1; a version 1 camera starts
// with ShowCamera or CameraMotion; plug-in blocks are stepped over.
std::vector<TextItem> items_of_version_1(const std::vector<std::string>& lines) {
    std::map<std::string, std::string> adds = {
        {"LoadObject", "object"}, {"AddNullObject", "null"}, {"AddLight", "light"}, {"AddCamera", "camera"}};
    std::vector<TextItem> items;
    std::vector<std::pair<size_t, int>> parents;
    bool in_plugin = false;
    for (const std::string& line : lines) {
        std::string word = text_words(line)[0];
        if (in_plugin) {
            in_plugin = word != "EndPlugin";
            continue;
        }
        in_plugin = word.size() >= 6 && word.compare(word.size() - 6, 6, "Plugin") == 0;
        bool camera_line = word == "ShowCamera" || word == "CameraMotion";
        if (adds.count(word)) items.push_back({adds[word], -1});
        if (camera_line && (items.empty() || items.back().type != "camera")) items.push_back({"camera", -1});
        if (word == "ParentObject" && !items.empty())
            parents.push_back({items.size() - 1, std::stoi(text_words(line)[1])});
    }
    for (const auto& [item, number] : parents) {
        if (number > 0) items[item].parent = nth_of(items, {"object", "null"}, number - 1);
    }
    return items;
}

std::vector<TextItem> items_of(const std::string& text) {
    std::vector<std::string> lines = text_lines(text);
    int version = lines.size() > 1 ? std::atoi(lines[1].c_str()) : 0;
    return version >= 3 ? items_of_version_3(lines) : items_of_version_1(lines);
}

// The player's value of channel n, from the loaded envelopes themselves.
float expected_channel(const SceneItem* item, int n, float time) {
    if (n < item->channel_count && item->channels[n].keys != nullptr && item->channels[n].key_count > 0)
        return envelope_evaluate(&item->channels[n], time);
    return n >= 6 ? 1.0f : 0.0f;
}

// The tool's rules.
const SceneLoadRequest FORGIVING = {nullptr, 1};

// The scene loaded here as the tool loads it: forgiving, the content root its folder.
Scene* load_here(const std::string& path) {
    file_set_root(fs::path(path).parent_path().string().c_str());
    Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    EXPECT_EQ(scene_load(scene, path.c_str(), &FORGIVING), 0) << path;
    return scene;
}

void expect_channels_match(const json& document, const Scene* scene, const std::string& path) {
    ASSERT_EQ(document["items"].size(), static_cast<size_t>(scene->item_count)) << path;
    for (int32_t i = 0; i < scene->item_count; i++) {
        const SceneItem* item = scene->item_table[i];
        const json& info = document["items"][static_cast<size_t>(i)];
        ASSERT_EQ(info["at"].size(), 2u);
        for (int n = 0; n < 9; n++) {
            int keys = n < item->channel_count ? item->channels[n].key_count : 0;
            EXPECT_EQ(info["keys"][static_cast<size_t>(n)].get<int>(), keys) << path << " item " << i;
            for (size_t t = 0; t < 2; t++) {
                EXPECT_EQ(info["at"][t]["time"].get<double>(), TIMES[t]);
                float value =
                    static_cast<float>(info["at"][t]["channels"][static_cast<size_t>(n)].get<double>());
                EXPECT_EQ(value, expected_channel(item, n, TIMES[t]))
                    << path << " item " << i << " channel " << n << " at " << TIMES[t];
            }
        }
    }
}

TEST_F(InfoToolTest, CorpusScenesGiveTheirItemsParentsAndChannels) {
    std::string root = corpus_locate_dir();
    if (root.empty()) GTEST_SKIP() << "no corpus beside the repository";
    int scenes = 0;
    for (const char* folder : {"/LWS", "/LWS5"}) {
        for (const auto& entry : fs::directory_iterator(root + folder)) {
            if (entry.path().extension() != ".lws") continue;
            std::string path = entry.path().string();
            json document = run_json({"--at", "0", "--at", "1.5", path});
            Bytes bytes = read_file_bytes(path);
            std::vector<TextItem> expected = items_of(std::string(bytes.begin(), bytes.end()));
            ASSERT_EQ(document["items"].size(), expected.size()) << path;
            for (size_t i = 0; i < expected.size(); i++) {
                EXPECT_EQ(document["items"][i]["type"], expected[i].type) << path << " item " << i;
                EXPECT_EQ(document["items"][i]["parent"], expected[i].parent) << path << " item " << i;
            }
            Scene* scene = load_here(path);
            expect_channels_match(document, scene, path);
            EXPECT_EQ(document["fps"].get<double>(), scene->frames_per_second);
            EXPECT_EQ(document["version"].get<int>(),
                      std::atoi(text_lines(std::string(bytes.begin(), bytes.end()))[1].c_str()));
            scene_release(scene);
            texture_delete_all();
            block_free_all();
            scenes++;
        }
    }
    EXPECT_GE(scenes, 15);
}

// A scene of our own in a Scenes folder: its objects are found from the folder above, a missing
// one stays a null item that is reported, and parents name lights and cameras by their kind.
class InfoSceneTest : public InfoToolTest {
  protected:
    std::string scene_path;

    void SetUp() override {
        InfoToolTest::SetUp();
        dir.write("show/Objects/box.lwo", lwo2_cube_file());
        LwsWriter w;
        lws_begin(&w);
        lws_timing(&w, 5, 90, 1, 25);
        lws_object(&w, "Objects/box.lwo");
        lws_object(&w, "Objects/gone.lwo", 2);
        lws_null_object(&w, std::string("Q\"u\\o\tt\xC3\xA9\xE9"));
        LwsEnvelopeText x;
        x.keys = {{1.0f, 0.0f}, {3.0f, 2.0f}};
        lws_motion(&w, "ObjectMotion", {x, lws_constant(-2.0f), lws_constant(0.5f)});
        lws_parent(&w, 1, 0);
        lws_line(&w, "PathAlignLookAhead 0.5");
        lws_line(&w, "PathAlignMaxLookSteps 4");
        lws_line(&w, "HController 2");
        lws_light(&w, "Sun");
        lws_parent(&w, 1, 2);
        lws_camera(&w, "Eye");
        lws_parent(&w, 2, 0);
        lws_line(&w, "TargetItem 10000000");
        scene_path = dir.write("show/Scenes/a.lws", lws_finish(&w));
    }
};

TEST_F(InfoSceneTest, ItemsSayWhatTheyLoadWhereItWasFoundAndHowTheyMove) {
    ChildRun text = run({scene_path});
    EXPECT_EQ(text.exit_code, 0) << text.err;
    EXPECT_NE(text.err.find("1 object is not there (a null item stands in for it):\n  Objects\\gone.lwo\n"),
              std::string::npos)
        << text.err;
    // Preview lines alone: the render range the player plays is Layout's new scene's.
    EXPECT_NE(
        text.out.find("version 3, 25 frames per second, items: 5\n"
                      "  render range: frames 1 to 60, step 1 (the player plays it by default)\n"
                      "  preview range: frames 5 to 90, step 1 (the player plays it with --range preview)\n"),
        std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("file Objects\\gone.lwo, layer 2, not found, not loaded"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("  4 camera \"Eye\", parent 3\n      target 0\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(", parent 0\n      aligned to its path, looking 0.5 s ahead (0: a frame), 4 look steps\n"),
              std::string::npos)
        << text.out;
    // The load time would make the report differ from run to run.
    EXPECT_EQ(text.err.find(" seconds"), std::string::npos) << text.err;

    json document = run_json({"--at", "1", scene_path});
    EXPECT_EQ(document["version"], 3);
    EXPECT_EQ(document["first_frame"], 1);
    EXPECT_EQ(document["last_frame"], 60);
    EXPECT_EQ(document["preview_range"], json::parse(R"({"first": 5, "last": 90, "step": 1})"));
    EXPECT_EQ(document["fps"], 25);
    const json& items = document["items"];
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0]["type"], "object");
    EXPECT_EQ(items[0]["name"], "box.lwo");
    EXPECT_EQ(items[0]["file"], "Objects\\box.lwo");
    EXPECT_EQ(items[0]["layer"], 1);
    EXPECT_EQ(items[0]["loaded"], true);
    ASSERT_TRUE(items[0]["found"].is_string());
    EXPECT_TRUE(fs::equivalent(items[0]["found"].get<std::string>(), dir.at("show/Objects/box.lwo")));
    EXPECT_EQ(items[1]["type"], "object");
    EXPECT_EQ(items[1]["layer"], 2);
    EXPECT_EQ(items[1]["found"], nullptr);
    EXPECT_EQ(items[1]["loaded"], false);
    // Quote, backslash and tab escaped, valid UTF-8 kept, the lone byte 0xE9 as U+00E9.
    EXPECT_EQ(items[2]["type"], "null");
    EXPECT_EQ(items[2]["name"], "Q\"u\\o\tt\xC3\xA9\xC3\xA9");
    EXPECT_EQ(items[2]["file"], nullptr);
    EXPECT_EQ(items[2]["parent"], 0);
    EXPECT_EQ(items[2]["keys"], json::parse("[2, 1, 1, 0, 0, 0, 0, 0, 0]"));
    EXPECT_EQ(items[2]["target"], -1);
    EXPECT_EQ(items[2]["align_to_path"], json::parse(R"({"look_ahead": 0.5, "look_steps": 4})"));
    EXPECT_EQ(items[0]["align_to_path"], nullptr);
    EXPECT_EQ(items[2]["at"], json::parse(R"([{"time": 1, "channels": [2, -2, 0.5, 0, 0, 0, 1, 1, 1]}])"));
    EXPECT_EQ(items[3]["type"], "light");
    EXPECT_EQ(items[3]["name"], "Sun");
    EXPECT_EQ(items[3]["parent"], 2);
    EXPECT_EQ(items[4]["type"], "camera");
    EXPECT_EQ(items[4]["name"], "Eye");
    EXPECT_EQ(items[4]["parent"], 3);
    EXPECT_EQ(items[4]["target"], 0);
    EXPECT_EQ(items[4]["align_to_path"], nullptr);
    EXPECT_EQ(items[4]["at"], json::parse(R"([{"time": 1, "channels": [0, 0, 0, 0, 0, 0, 1, 1, 1]}])"));
}

// A scene's bones, after its items: the object each belongs to, its parent bone and rest, its
// weight map, falloff, strength and whether it is active; a scene without bones lists none.
TEST_F(InfoToolTest, ScenesListTheirBones) {
    std::string path = dir.write("bones.lws",
                                 "LWSC\r\n4\r\n\r\nAddNullObject 10000000 Body\r\nBoneFalloffType 2\r\n"
                                 "AddBone 40000000\r\nBoneName Hip\r\nBoneRestPosition 0 1 0.5\r\n"
                                 "BoneRestDirection 0 -90 0\r\nBoneRestLength 0.5\r\nBoneWeightMapName Hip Map\r\n"
                                 "AddBone 40010000\r\nBoneName Knee\r\nBoneActive 0\r\nBoneStrength 2\r\n"
                                 "ParentItem 40000000\r\n");
    json document = run_json({path});
    EXPECT_EQ(document["items"].size(), 1u);
    EXPECT_EQ(document["bones"], json::parse(R"([
        {"name": "Hip", "object": 0, "parent_bone": null, "rest_position": [0, 1, 0.5],
         "rest_direction": [0, -90, 0], "rest_length": 0.5, "weight_map": "Hip Map", "falloff": 2,
         "strength": 1, "active": true},
        {"name": "Knee", "object": 0, "parent_bone": 0, "rest_position": [0, 0, 0],
         "rest_direction": [0, 0, 0], "rest_length": 1, "weight_map": null, "falloff": 2,
         "strength": 2, "active": false}])"));
    std::string text = run({path}).out;
    EXPECT_NE(text.find("  bone 0 \"Hip\" of item 0, parent its object, active\n"
                        "      rest at (0, 1, 0.5), direction (0, -90, 0), length 0.5\n"
                        "      weight map Hip Map, falloff 2, strength 1\n"
                        "  bone 1 \"Knee\" of item 0, parent bone 0, inactive\n"
                        "      rest at (0, 0, 0), direction (0, 0, 0), length 1\n"
                        "      weight map none, falloff 2, strength 2\n"),
              std::string::npos)
        << text;

    std::string plain = dir.write("plain.lws", "LWSC\r\n3\r\n\r\nAddNullObject Body\r\n");
    EXPECT_EQ(run_json({plain})["bones"], json::array());
    EXPECT_EQ(run({plain}).out.find("bone"), std::string::npos);
}

// LightWave keeps a render range and a preview range; the player plays the render range, so a
// scene's frames are both ranges, each line the file lacks taking Layout's value for a new scene
// (a missing PreviewLastFrame the render range's last frame).
TEST_F(InfoToolTest, ScenesGiveTheirRenderAndPreviewRangesAndTheRate) {
    struct Case {
        const char* name;
        int version;
        std::vector<std::string> lines;
        const char* render; // JSON {first, last, step}
        const char* preview;
        double fps;
    } cases[] = {
        {"render lines alone",
         3,
         {"FirstFrame 1", "LastFrame 60", "FrameStep 1"},
         "[1, 60, 1]",
         "[0, 60, 1]",
         30},
        {"a render range past the preview default",
         3,
         {"FirstFrame 20", "LastFrame 240"},
         "[20, 240, 1]",
         "[0, 240, 1]",
         30},
        {"both ranges with steps",
         3,
         {"FirstFrame 10", "LastFrame 200", "FrameStep 2", "PreviewFirstFrame 0", "PreviewLastFrame 90",
          "PreviewFrameStep 3", "FramesPerSecond 25"},
         "[10, 200, 2]",
         "[0, 90, 3]",
         25},
        {"no range lines", 3, {}, "[1, 60, 1]", "[0, 60, 1]", 30},
        {"LightWave 5",
         1,
         {"FirstFrame 0", "LastFrame 1000", "FrameStep 1", "PreviewFirstFrame 1", "PreviewLastFrame 300",
          "PreviewFrameStep 1", "FramesPerSecond 30.000000"},
         "[0, 1000, 1]",
         "[1, 300, 1]",
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LwsWriter w;
        lws_begin(&w, c.version);
        for (const std::string& line : c.lines) lws_line(&w, line);
        std::string path = dir.write("range.lws", lws_finish(&w));
        json render = json::parse(c.render), preview = json::parse(c.preview);
        auto range_of = [](const json& frames) {
            return json{{"first", frames[0]}, {"last", frames[1]}, {"step", frames[2]}};
        };
        json document = run_json({path});
        EXPECT_EQ(document["render_range"], range_of(render));
        EXPECT_EQ(document["preview_range"], range_of(preview));
        EXPECT_EQ(document["first_frame"], render[0]) << "the frames the player plays";
        EXPECT_EQ(document["last_frame"], render[1]);
        EXPECT_EQ(document["default_range"], "render");
        EXPECT_EQ(document["fps"].get<double>(), c.fps);

        ChildRun text = run({path});
        EXPECT_EQ(text.exit_code, 0) << text.err;
        auto line_of = [](const char* name, const json& frames, const char* note) {
            return std::string("  ") + name + " range: frames " + frames[0].dump() + " to " +
                   frames[1].dump() + ", step " + frames[2].dump() + " (the player plays it " + note + ")\n";
        };
        EXPECT_NE(text.out.find(line_of("render", render, "by default") +
                                line_of("preview", preview, "with --range preview")),
                  std::string::npos)
            << text.out;
    }
}

// A LightWave 5 scene of the corpus whose ranges differ: the player plays frames 0 to 1000, not
// the preview's 1 to 300.
TEST_F(InfoToolTest, ACorpusSceneGivesTheRenderRangeThePlayerPlays) {
    std::string root = corpus_locate_dir();
    if (root.empty() || !file_exists(root + "/LWS5/UFO.lws")) GTEST_SKIP() << "no UFO.lws in the corpus";
    json document = run_json({root + "/LWS5/UFO.lws"});
    EXPECT_EQ(document["first_frame"], 0);
    EXPECT_EQ(document["last_frame"], 1000);
    EXPECT_EQ(document["render_range"], json::parse(R"({"first": 0, "last": 1000, "step": 1})"));
    EXPECT_EQ(document["preview_range"], json::parse(R"({"first": 1, "last": 300, "step": 1})"));
    EXPECT_EQ(document["fps"], 30);
}

// --content replaces the folder above Scenes: the box is looked for there, and is not found.
TEST_F(InfoSceneTest, TheContentRootIsWhereObjectsAreLookedFor) {
    dir.write("elsewhere/Objects/box.lwo", lwo2_cube_file());
    json document = run_json({"--content", dir.at("elsewhere"), scene_path});
    ASSERT_EQ(document["items"].size(), 5u);
    EXPECT_EQ(document["items"][0]["found"], dir.at("elsewhere/Objects/box.lwo"));
    // A root that does not hold it: the content search finds it in the Objects folder beside the
    // scene's folder, where LightWave content keeps objects.
    fs::create_directories(dir.at("empty"));
    document = run_json({"--content", dir.at("empty"), scene_path});
    EXPECT_EQ(document["items"][0]["found"], dir.at("show/Objects/box.lwo"));
    EXPECT_EQ(document["items"][0]["loaded"], true);
    EXPECT_EQ(document["items"][1]["found"], nullptr); // Objects/gone.lwo is nowhere
    // Relative to the current folder, as the player looks first.
    document = run_json({"--content", dir.at("elsewhere"), scene_path}, dir.at("show"));
    EXPECT_EQ(document["items"][0]["loaded"], true);
}

// In-process: the channel values the tool reports come from the renderer's own reads.
TEST_F(InfoSceneTest, ItemChannelsReadAsTheRendererReadsThem) {
    file_set_root(dir.at("show").c_str());
    Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    ASSERT_EQ(scene_load(scene, scene_path.c_str(), &FORGIVING), 0);
    ASSERT_EQ(scene->item_count, 5);
    const SceneItem* null_item = scene->item_table[2];
    const SceneItem* camera = scene->item_table[4];
    struct Case {
        const SceneItem* item;
        int32_t channel;
        float time;
        int32_t keys;
        float value;
    } cases[] = {
        {null_item, 0, 0.0f, 2, 1.0f},  {null_item, 0, 1.0f, 2, 2.0f},  {null_item, 0, 9.0f, 2, 3.0f},
        {null_item, 1, 1.0f, 1, -2.0f}, {null_item, 2, 1.0f, 1, 0.5f},  {null_item, 3, 1.0f, 0, 0.0f},
        {null_item, 5, 1.0f, 0, 0.0f},  {null_item, 6, 1.0f, 0, 1.0f},  {null_item, 8, 1.0f, 0, 1.0f},
        {null_item, 9, 1.0f, 0, 0.0f},  {null_item, -1, 1.0f, 0, 0.0f}, {camera, 0, 1.0f, 0, 0.0f},
        {camera, 7, 1.0f, 0, 1.0f},     {nullptr, 0, 1.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frame_channel_keys(c.item, c.channel), c.keys) << c.channel;
        EXPECT_EQ(frame_channel_value(c.item, c.channel, c.time), c.value) << c.channel << " at " << c.time;
    }
    ItemTransform transform = {};
    frame_item_transform(&transform, camera, 1.0f, 1.0f);
    EXPECT_EQ(std::vector<float>(transform.scale, transform.scale + 3), (std::vector<float>{1, 1, 1}));
    scene_release(scene);
}

// Objects.

// A TGA of 2 x 2 pixels at relative (under dir), for an object's clip to find.
void write_image(const TempDir& dir, const std::string& relative) {
    dir.write(relative, tga_writer_encode(tga_picture_filled(2, 2, 10, 20, 30, 255), TgaWriterOptions()));
}

// The unit cube's corners and quads, for cages and boxes.
std::vector<Lwo2Point> cube_points() {
    std::vector<Lwo2Point> cube;
    for (int i = 0; i < 8; i++) cube.push_back({float(i & 1), float((i >> 1) & 1), float(i >> 2)});
    return cube;
}

const std::vector<std::vector<uint32_t>> CUBE_FACES = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                                       {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};

// Layers 0, 2, 1, 5 and 6 in that file order: a square, a triangle and a pentagon with a pivot and
// a parent, the cube, points without polygons (which load and draw nothing) and a layer of neither
// (which the player cannot load). Surface "Wood" has an image beside the object, "Paint" one that
// is nowhere.
Bytes layered_object() {
    Lwo2Writer w;
    w.tags({"Wood", "Paint"});
    lwo2_layer_geometry(w, {0, {0, 0, 0}, "base", -1}, lwo2_square_points(), {{0, 1, 2, 3}}, 0);
    std::vector<Lwo2Point> five = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}};
    lwo2_layer_geometry(w, {2, {1, 2, 3}, "arm", 0}, five, {{0, 1, 2}, {0, 1, 2, 3, 4}}, 1);
    lwo2_layer_geometry(w, {1, {-0.5f, 0, 0.25f}, "hand", 2}, cube_points(), CUBE_FACES, 0);
    lwo2_layer_chunk(w, {5, {0, 0, 0}, "points", -1});
    w.points(five);
    lwo2_layer_chunk(w, {6, {0, 0, 0}, "empty", -1});
    w.still_clip(1, "Images/wood.tga").still_clip(2, "C:/Gone/paint.tga");
    Lwo2Surface wood;
    wood.name = "Wood";
    wood.blocks.push_back(Lwo2ImageBlock());
    wood.blocks.back().projection = 0;
    w.surface(wood);
    Lwo2Surface paint;
    paint.name = "Paint";
    paint.blocks.push_back(Lwo2ImageBlock());
    paint.blocks.back().projection = 0;
    paint.blocks.back().clip = 2;
    w.surface(paint);
    return w.finish();
}

void expect_found(const json& image, const std::string& path) {
    ASSERT_TRUE(image["found"].is_string()) << image;
    EXPECT_TRUE(fs::path(image["found"].get<std::string>()).is_absolute()) << image;
    EXPECT_TRUE(fs::equivalent(image["found"].get<std::string>(), path)) << image;
}

TEST_F(InfoToolTest, AnObjectOfSeveralLayersGivesEachLayerAndTheImagesItsSurfacesName) {
    write_image(dir, "obj/Images/wood.tga");
    std::string path = dir.write("obj/arm.lwo", layered_object());
    ChildRun text = run({path});
    EXPECT_EQ(text.exit_code, 0) << text.err;
    EXPECT_NE(text.err.find("the image C:\\Gone\\paint.tga is left out"), std::string::npos) << text.err;
    // Each of the loaded layers reads the clips again; the picture is said to be left out once.
    EXPECT_EQ(text.err.find("is left out"), text.err.rfind("is left out")) << text.err;
    EXPECT_NE(text.out.find("  layer 3 (LAYR 2): pivot (1, 2, 3), parent layer 1 (LAYR 0)\n"
                            "    in the file: 5 points, 2 polygons\n"
                            "    drawn: 5 points, 4 triangles by the LightWave look's ear clipping, 4 by the "
                            "classic look's fans\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("layer 1 (LAYR 0): pivot (0, 0, 0), parent none\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("layer 6 (LAYR 5): pivot (0, 0, 0), parent none\n"
                            "    in the file: 5 points, 0 polygons\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("layer 7 (LAYR 6): cannot be read"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("image C:/Gone/paint.tga: not found"), std::string::npos) << text.out;

    json document = run_json({path});
    EXPECT_EQ(document["form"], "LWO2");
    EXPECT_EQ(document["layers"], json::parse(R"([
        {"layer": 1, "number": 0, "pivot": [0, 0, 0], "parent": -1, "parent_layer": null, "points": 4,
         "polygons": 1, "triangles": 2, "subpatch_level": 0, "drawn_points": 4, "drawn_triangles": 2, "weight_maps": [],
         "loaded": true},
        {"layer": 3, "number": 2, "pivot": [1, 2, 3], "parent": 0, "parent_layer": 1, "points": 5,
         "polygons": 2, "triangles": 4, "subpatch_level": 0, "drawn_points": 5, "drawn_triangles": 4, "weight_maps": [],
         "loaded": true},
        {"layer": 2, "number": 1, "pivot": [-0.5, 0, 0.25], "parent": 2, "parent_layer": 3, "points": 8,
         "polygons": 6, "triangles": 12, "subpatch_level": 0, "drawn_points": 8, "drawn_triangles": 12, "weight_maps": [],
         "loaded": true},
        {"layer": 6, "number": 5, "pivot": [0, 0, 0], "parent": -1, "parent_layer": null, "points": 5,
         "polygons": 0, "triangles": 0, "subpatch_level": 0, "drawn_points": 5, "drawn_triangles": 0, "weight_maps": [],
         "loaded": true},
        {"layer": 7, "number": 6, "pivot": [0, 0, 0], "parent": -1, "parent_layer": null, "points": 0,
         "polygons": 0, "triangles": 0, "subpatch_level": 0, "drawn_points": 0, "drawn_triangles": 0, "weight_maps": [],
         "loaded": false}
    ])"));
    const json& surfaces = document["surfaces"];
    ASSERT_EQ(surfaces.size(), 2u);
    EXPECT_EQ(surfaces[0]["name"], "Wood");
    ASSERT_EQ(surfaces[0]["images"].size(), 1u);
    const json& wood = surfaces[0]["images"][0];
    EXPECT_EQ(wood["name"], "Images/wood.tga");
    expect_found(wood, dir.at("obj/Images/wood.tga"));
    EXPECT_EQ(wood["kind"], "TGA");
    EXPECT_EQ(wood["width"], 2);
    EXPECT_EQ(surfaces[1]["name"], "Paint");
    ASSERT_EQ(surfaces[1]["images"].size(), 1u);
    EXPECT_EQ(surfaces[1]["images"][0]["name"], "C:/Gone/paint.tga");
    EXPECT_EQ(surfaces[1]["images"][0]["found"], nullptr);
    EXPECT_EQ(surfaces[1]["images"][0]["kind"], nullptr);

    // An image the player cannot read is found, and not read.
    dir.write("obj/Images/wood.tga", "not a picture");
    document = run_json({path});
    expect_found(document["surfaces"][0]["images"][0], dir.at("obj/Images/wood.tga"));
    EXPECT_EQ(document["surfaces"][0]["images"][0]["kind"], nullptr);
}

// The LWO3 and LWOB readers report through the same records: an Objects folder's images are looked
// for from the folder above it.
TEST_F(InfoToolTest, LWO3AndLWOBObjectsGiveTheirLayerAndImages) {
    write_image(dir, "content/Images/wood.tga");
    Lwo2Writer lwo3("LWO3");
    lwo3.tags({"Grain"});
    lwo2_layer_geometry(lwo3, {3, {0, 1, 0}, "top", -1}, lwo2_square_points(), {{0, 1, 2, 3}}, 0);
    lwo3_clip(lwo3, 1, "Images/wood.tga");
    Lwo3Surface grain;
    grain.name = "Grain";
    grain.blocks.push_back(Lwo2ImageBlock());
    grain.blocks.back().projection = 0;
    lwo3_surface(lwo3, grain);
    std::string lwo3_path = dir.write("content/Objects/grain.lwo", lwo3.finish());

    Lwo2Writer lwob("LWOB");
    lwob_surface_names(&lwob, {"Old", "Plain"});
    lwob.points(lwo2_square_points(1));
    lwob_polygons(&lwob, {lwob_face({0, 1, 2, 3}), lwob_face({1, 4, 2}, 2)});
    LwobSurface old;
    old.name = "Old";
    LwobTexture missing;
    missing.image = "Images/moss.tga";
    old.textures = {missing};
    lwob_surface(&lwob, old);
    LwobSurface plain;
    plain.name = "Plain";
    lwob_surface(&lwob, plain);
    std::string lwob_path = dir.write("content/Objects/old.lwo", lwob.finish());

    json document = run_json({lwo3_path});
    EXPECT_EQ(document["form"], "LWO3");
    EXPECT_EQ(document["layers"], json::parse(R"([{"layer": 4, "number": 3, "pivot": [0, 1, 0], "parent": -1,
        "parent_layer": null, "points": 4, "polygons": 1, "triangles": 2, "subpatch_level": 0,
        "drawn_points": 4, "drawn_triangles": 2, "weight_maps": [], "loaded": true}])"));
    ASSERT_EQ(document["surfaces"].size(), 1u);
    ASSERT_EQ(document["surfaces"][0]["images"].size(), 1u);
    expect_found(document["surfaces"][0]["images"][0], dir.at("content/Images/wood.tga"));

    document = run_json({lwob_path});
    EXPECT_EQ(document["form"], "LWOB");
    EXPECT_EQ(document["layers"], json::parse(R"([{"layer": 1, "number": 0, "pivot": [0, 0, 0], "parent": -1,
        "parent_layer": null, "points": 5, "polygons": 2, "triangles": 3, "subpatch_level": 0,
        "drawn_points": 5, "drawn_triangles": 3, "weight_maps": [], "loaded": true}])"));
    EXPECT_EQ(document["surfaces"], json::parse(R"([
        {"name": "Old", "images": [{"name": "Images/moss.tga", "found": null, "kind": null, "width": null,
         "height": null}]},
        {"name": "Plain", "images": []}])"));
}

Bytes object_of(const std::vector<Lwo2Point>& points, const std::vector<std::vector<uint32_t>>& polygons,
                const char* type) {
    Lwo2Writer w;
    w.tags({"Default"});
    w.layer(0)
        .points(points)
        .bbox(points)
        .polygons(polygons, type)
        .polygon_tags(std::vector<uint16_t>(polygons.size(), 0));
    Lwo2Surface surface;
    surface.name = "Default";
    w.surface(surface);
    return w.finish();
}

// Points and polygons as the file holds them; beside them the points drawn after SubPatch
// refinement and the triangles of the LightWave look's ear clipping, which differ from the fans
// where a corner lies on the line of its neighbours.
TEST_F(InfoToolTest, LayersGiveWhatTheFileHoldsAndWhatThePlayerDraws) {
    // A pentagon whose first corner lies between its neighbours: the fan around it makes three
    // triangles, ear clipping drops the corner and cuts the square left into two.
    std::vector<Lwo2Point> flat_corner = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    std::string corpus = corpus_locate_dir();
    struct Case {
        std::string name;
        std::string path; // "" when the corpus is not there
        int points, polygons, subpatch_level, drawn_points, drawn_triangles, triangles;
    } cases[] = {
        // Catmull-Clark on the closed cube (8 points, 12 edges, 6 faces): level 1 has 8 + 12 + 6
        // = 26 points, 48 edges, 24 quads; level 2 adds 26 + 48 + 24 = 98 points in 96 quads.
        {"cage", dir.write("cage.lwo", object_of(cube_points(), CUBE_FACES, "SUBD")), 8, 6, 2, 8 + 98, 192,
         192},
        {"flat corner", dir.write("flat.lwo", object_of(flat_corner, {{0, 1, 2, 3, 4}}, "FACE")), 5, 1, 0, 5,
         2, 3},
        // 24 patch quads closed like a cube's level 1 (26 points, 48 edges) refined to level 2:
        // 26 + 48 + 24 = 98 points after level 1's, then 98 + 192 + 96 = 386 in 384 quads.
        {"Subdivision.lwo", corpus.empty() ? "" : corpus + "/LWO/LWO2/Subdivision.lwo", 26, 24, 2, 26 + 386,
         768, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path.empty() || !file_exists(c.path)) continue;
        json layers = run_json({c.path})["layers"];
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(layers[0]["layer"], 1);
        EXPECT_EQ(layers[0]["points"], c.points);
        EXPECT_EQ(layers[0]["polygons"], c.polygons);
        EXPECT_EQ(layers[0]["subpatch_level"], c.subpatch_level);
        EXPECT_EQ(layers[0]["drawn_points"], c.drawn_points);
        EXPECT_EQ(layers[0]["drawn_triangles"], c.drawn_triangles);
        EXPECT_EQ(layers[0]["triangles"], c.triangles);
        std::string text = run({c.path}).out;
        std::string counts = "    in the file: " + std::to_string(c.points) + " points, " +
                             std::to_string(c.polygons) +
                             " polygons\n    drawn: " + std::to_string(c.drawn_points) + " points";
        if (c.subpatch_level > 0) counts += ", SubPatch level " + std::to_string(c.subpatch_level);
        std::string triangles = std::to_string(c.drawn_triangles) +
                                " triangles by the LightWave look's ear clipping, " +
                                std::to_string(c.triangles) + " by the classic look's fans\n";
        EXPECT_NE(text.find(counts + ", " + triangles), std::string::npos) << text;
    }
}

// Weight maps (bone weights) are listed per layer with the points each lists, the maps of
// another layer not among them.
TEST_F(InfoToolTest, LayersListTheirWeightMapsAndThePointsEachLists) {
    Lwo2Writer w;
    w.tags({"Default"}).layer(0).points(cube_points());
    w.weight_map("Upper Arm", {{0, {1}}, {1, {0.5f}}, {9, {1}}}).weight_map("Hand", {{7, {1}}});
    w.polygons(CUBE_FACES).polygon_tags({0, 0, 0, 0, 0, 0});
    w.layer(1).points(cube_points()).weight_map("Other", {{0, {1}}}).polygons(CUBE_FACES);
    Lwo2Surface surface;
    surface.name = "Default";
    w.polygon_tags({0, 0, 0, 0, 0, 0}).surface(surface);
    std::string path = dir.write("weights.lwo", w.finish());
    json layers = run_json({path})["layers"];
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0]["weight_maps"],
              json::parse(R"([{"name": "Upper Arm", "points": 2}, {"name": "Hand", "points": 1}])"));
    EXPECT_EQ(layers[1]["weight_maps"], json::parse(R"([{"name": "Other", "points": 1}])"));
    std::string text = run({path}).out;
    EXPECT_NE(text.find("    weight maps: Upper Arm (2 points), Hand (1 point)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    weight maps: Other (1 point)\n"), std::string::npos) << text;
}

// Every layer the tool lists loads in a scene by the number it gives, and a number it does not
// list does not (hierarchy.lwo's LAYR chunks count from 1, so it has no layer 1).
TEST_F(InfoToolTest, LayerNumbersAreTheOnesScenesLoad) {
    std::string corpus = corpus_locate_dir();
    struct Case {
        std::string name;
        std::string path;
        std::vector<int> missing; // numbers no layer has
    } cases[] = {
        {"layered", dir.write("show/Objects/arm.lwo", layered_object()), {4}},
        {"hierarchy.lwo", corpus.empty() ? "" : corpus + "/LWO/LWO2/hierarchy.lwo", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path.empty() || !file_exists(c.path)) continue;
        json layers = run_json({c.path})["layers"];
        std::vector<std::pair<int, bool>> expected; // number, loads
        for (const json& layer : layers)
            expected.push_back({layer["layer"].get<int>(), layer["loaded"].get<bool>()});
        for (int number : c.missing) expected.push_back({number, false});
        LwsWriter w;
        lws_begin(&w);
        for (const auto& [number, loads] : expected) lws_object(&w, fs::absolute(c.path).string(), number);
        json items = run_json({dir.write("show/Scenes/layers.lws", lws_finish(&w))})["items"];
        ASSERT_EQ(items.size(), expected.size());
        for (size_t i = 0; i < expected.size(); i++) {
            EXPECT_EQ(items[i]["layer"], expected[i].first) << i;
            EXPECT_EQ(items[i]["loaded"], expected[i].second) << "layer " << expected[i].first;
        }
    }
}

// Each surface as LightWave shades it: base channels, its layers in evaluation order (ordinals, not
// file order) and what the LightWave look does not draw of them.
TEST_F(InfoToolTest, AnObjectsShadingGivesChannelsLayersAndWhatTheLookLeavesOut) {
    write_image(dir, "obj/Images/wood.tga");
    Lwo2Writer w;
    w.tags({"Hull"});
    lwo2_layer_geometry(w, {0, {0, 0, 0}, "base", -1}, lwo2_square_points(), {{0, 1, 2, 3}}, 0);
    w.still_clip(1, "Images/wood.tga");
    w.begin_chunk("SURF").s0("Hull").s0("");
    w.begin_sub("COLR").f4(1).f4(0.5f).f4(0.25f).vx(0).end_sub();
    w.begin_sub("SPEC").f4(0.5f).vx(0).end_sub();
    w.begin_sub("SIDE").u2(3).end_sub();
    auto header = [&](const char* kind, const char* ordinal, const char* channel, uint16_t blend) {
        w.begin_sub("BLOK").begin_sub(kind).s0(ordinal).begin_sub("CHAN").id4(channel).end_sub();
        w.begin_sub("OPAC").u2(blend).f4(0.5f).vx(0).end_sub().end_sub();
    };
    w.begin_sub("BLOK").begin_sub("SHDR").s0("\x80").end_sub();
    w.begin_sub("FUNC").s0("LW_FastFresnel").u4(0).end_sub().end_sub();
    header("PROC", "\x82", "BUMP", 6);
    w.begin_sub("FUNC").s0("Honeycomb").end_sub().end_sub();
    header("GRAD", "\x81", "COLR", 0);
    w.begin_sub("PNAM").s0("Weight Map").end_sub().end_sub();
    header("IMAP", "\x80", "COLR", 3);
    w.begin_sub("TMAP").begin_sub("OREF").s0("Locator").end_sub().end_sub();
    w.begin_sub("PROJ").u2(0).end_sub().begin_sub("IMAG").vx(1).end_sub().end_sub();
    w.end_chunk();
    std::string path = dir.write("obj/hull.lwo", w.finish());

    json document = run_json({path});
    ASSERT_EQ(document["shading"].size(), 1u) << document;
    const json& hull = document["shading"][0];
    EXPECT_EQ(hull["surface"], "Hull");
    EXPECT_EQ(hull["color"], json::parse("[1, 0.5, 0.25]"));
    EXPECT_EQ(hull["specular"], 0.5);
    EXPECT_EQ(hull["double_sided"], true);
    EXPECT_EQ(hull["layers"], json::parse(R"([
        {"kind": "image", "channel": "colour", "projection": "planar", "image": "Images/wood.tga",
         "procedural": null, "gradient": null, "blend": "multiply", "opacity": 0.5, "enabled": true},
        {"kind": "gradient", "channel": "colour", "projection": "none", "image": null, "procedural": null,
         "gradient": "Weight Map", "blend": "normal", "opacity": 0.5, "enabled": true},
        {"kind": "procedural", "channel": "bump", "projection": "none", "image": null,
         "procedural": "Honeycomb", "gradient": null, "blend": "displacement", "opacity": 0.5, "enabled": true}])"));
    EXPECT_EQ(hull["node_material"], nullptr);
    // The image's reference object is drawn (placed by that item of a scene), so not listed.
    EXPECT_EQ(hull["look_leaves_out"], json::parse(R"(["gradient input \"Weight Map\"",
        "procedural \"Honeycomb\"", "displacement on bump", "shader \"LW_FastFresnel\""])"));

    ChildRun text = run({path});
    EXPECT_EQ(text.exit_code, 0) << text.err;
    for (const char* line : {"    shading: colour (1, 0.5, 0.25), diffuse 1,", ", double-sided\n",
                             "    layer 1: image on colour, planar, Images/wood.tga, opacity 0.5, multiply\n",
                             "    layer 3: procedural on bump, none, Honeycomb, opacity 0.5, displacement\n",
                             "    the LightWave look leaves out procedural \"Honeycomb\"\n"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
}

// Pictures: the digest of the decoded pixels, for every kind the player reads.

// RGBA of width x height, top row first.
struct Picture {
    int width;
    int height;
    Bytes rgba;
};

// Six pixels of distinct colours, with alpha where the kind keeps one.
Picture known_picture(bool alpha) {
    Bytes rgba = {255, 0,  0,  255, 0,   200, 0,   0,   1, 2, 250, 255,
                  90,  91, 92, 128, 255, 255, 255, 255, 7, 8, 9,   0};
    for (size_t i = 3; i < rgba.size(); i += 4) {
        if (!alpha) rgba[i] = 255;
    }
    return {3, 2, rgba};
}

// PSD keeps alpha 0 and 255 only: its reader takes white out of the colour of other alphas.
Picture binary_alpha_picture() {
    Picture p = known_picture(true);
    for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = p.rgba[i] >= 128 ? 255 : 0;
    return p;
}

Bytes bottom_first(const Picture& p) {
    Bytes out;
    size_t row = static_cast<size_t>(p.width) * 4;
    for (int y = p.height - 1; y >= 0; y--)
        out.insert(out.end(), p.rgba.begin() + y * row, p.rgba.begin() + (y + 1) * row);
    return out;
}

Bytes tga_of(const Picture& p) {
    TgaPicture tga = {p.width, p.height, bottom_first(p)};
    TgaWriterOptions options;
    options.depth = 32;
    return tga_writer_encode(tga, options);
}

Bytes png_of(const Picture& p) {
    PngImage png;
    png.width = p.width;
    png.height = p.height;
    png.colour_type = PNG_RGBA;
    png.samples.assign(p.rgba.begin(), p.rgba.end());
    return png_writer_encode(png);
}

// Rows bottom first, each padded to four bytes, blue green red.
Bytes bmp_of(const Picture& p) {
    uint32_t row = (static_cast<uint32_t>(p.width) * 3 + 3) & ~3u;
    uint32_t size = 54 + row * static_cast<uint32_t>(p.height);
    Bytes file = {'B', 'M'};
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; i++) file.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(size, 4), put(0, 4), put(54, 4), put(40, 4), put(static_cast<uint32_t>(p.width), 4);
    put(static_cast<uint32_t>(p.height), 4), put(1, 2), put(24, 2), put(0, 4), put(row * p.height, 4);
    put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    for (int y = p.height - 1; y >= 0; y--) {
        for (int x = 0; x < p.width; x++) {
            const uint8_t* c = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
            file.insert(file.end(), {c[2], c[1], c[0]});
        }
        file.resize(file.size() + row - p.width * 3, 0);
    }
    return file;
}

// A 256-colour table (the pixels' colours first) and LZW codes of nine bits: a clear code, one
// literal per pixel, the end code. Few enough codes that the code width never grows.
Bytes gif_of(const Picture& p) {
    Bytes file = {
        'G', 'I',  'F', '8', '9', 'a', static_cast<uint8_t>(p.width), 0, static_cast<uint8_t>(p.height),
        0,   0xF7, 0,   0};
    Bytes table(768, 0);
    int pixels = p.width * p.height;
    for (int i = 0; i < pixels; i++)
        std::copy_n(&p.rgba[static_cast<size_t>(i) * 4], 3, &table[static_cast<size_t>(i) * 3]);
    file.insert(file.end(), table.begin(), table.end());
    file.insert(file.end(),
                {',', 0, 0, 0, 0, static_cast<uint8_t>(p.width), 0, static_cast<uint8_t>(p.height), 0, 0, 8});
    std::vector<uint32_t> codes = {256};
    for (int i = 0; i < pixels; i++) codes.push_back(static_cast<uint32_t>(i));
    codes.push_back(257);
    Bytes data((codes.size() * 9 + 7) / 8, 0);
    for (size_t c = 0; c < codes.size(); c++) {
        for (int b = 0; b < 9; b++) {
            size_t bit = c * 9 + static_cast<size_t>(b);
            if (codes[c] & (1u << b)) data[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
        }
    }
    file.push_back(static_cast<uint8_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    file.insert(file.end(), {0, ';'});
    return file;
}

// Raw 8-bit RGBA channels, each a plane of rows top first.
Bytes psd_of(const Picture& p) {
    Bytes file = {'8', 'B',
                  'P', 'S',
                  0,   1,
                  0,   0,
                  0,   0,
                  0,   0,
                  0,   4,
                  0,   0,
                  0,   static_cast<uint8_t>(p.height),
                  0,   0,
                  0,   static_cast<uint8_t>(p.width),
                  0,   8,
                  0,   3};
    file.resize(file.size() + 12 + 2, 0); // no colour data, resources or layers; raw image data
    for (int c = 0; c < 4; c++) {
        for (size_t i = 0; i < p.rgba.size(); i += 4) file.push_back(p.rgba[i + static_cast<size_t>(c)]);
    }
    return file;
}

Bytes ilbm_of(const Picture& p) {
    IlbmPicture ilbm;
    ilbm.width = p.width;
    ilbm.height = p.height;
    ilbm.planes = 32;
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        ilbm.values.push_back(p.rgba[i] | p.rgba[i + 1] << 8 | p.rgba[i + 2] << 16 |
                              static_cast<uint32_t>(p.rgba[i + 3]) << 24);
    return ilbm_writer_encode(ilbm);
}

Bytes pbm_of(const Picture& p) {
    IlbmPicture pbm;
    pbm.width = p.width;
    pbm.height = p.height;
    pbm.pbm = true;
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        pbm.values.push_back(static_cast<uint32_t>(i / 4));
        pbm.cmap.insert(pbm.cmap.end(), {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]});
    }
    return ilbm_writer_encode(pbm);
}

// Two 8 x 8 blocks of one grey each: a block of one value keeps only its DC coefficient, which
// quality 100 stores exactly, so it decodes to the grey it was.
Picture grey_blocks() {
    Picture p = {16, 8, {}};
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 16; x++) {
            uint8_t grey = x < 8 ? 40 : 201;
            p.rgba.insert(p.rgba.end(), {grey, grey, grey, 255});
        }
    }
    return p;
}

Bytes jpeg_of(const Picture& p) {
    Bytes grey;
    for (size_t i = 0; i < p.rgba.size(); i += 4) grey.push_back(p.rgba[i]);
    return jpeg_writer_encode(p.width, p.height, 1, grey);
}

std::string sha256_hex(const Bytes& bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), bytes.data());
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    std::string hex;
    for (uint8_t byte : digest) {
        char pair[3];
        snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

TEST_F(InfoToolTest, PicturesOfEveryKindGiveTheDigestOfTheirPixels) {
    struct Case {
        const char* file;
        const char* kind;
        Picture picture;
        Bytes (*encode)(const Picture&);
    } cases[] = {
        {"a.tga", "TGA", known_picture(true), tga_of},    {"a.png", "PNG", known_picture(true), png_of},
        {"a.bmp", "BMP", known_picture(false), bmp_of},   {"a.gif", "GIF", known_picture(false), gif_of},
        {"a.psd", "PSD", binary_alpha_picture(), psd_of}, {"a.iff", "ILBM", known_picture(true), ilbm_of},
        {"a.lbm", "PBM", known_picture(false), pbm_of},   {"a.jpg", "JPEG", grey_blocks(), jpeg_of},
        {"tga.bin", "TGA", known_picture(true), nullptr},
    };
    std::string sha256sum = reference_program("sha256sum");
    for (const Case& c : cases) {
        // TGA has no signature: by any other name its bytes are no picture.
        std::string path = dir.write(c.file, c.encode != nullptr ? c.encode(c.picture) : tga_of(c.picture));
        if (c.encode == nullptr) {
            ChildRun result = run({path});
            EXPECT_EQ(result.exit_code, 1);
            EXPECT_NE(result.err.find(path + " is not a scene, an object or a picture the player reads"),
                      std::string::npos)
                << result.err;
            continue;
        }
        json document = run_json({path});
        EXPECT_EQ(document["kind"], c.kind);
        EXPECT_EQ(document["width"], c.picture.width) << c.file;
        EXPECT_EQ(document["height"], c.picture.height) << c.file;
        EXPECT_EQ(document["rgba_sha256"], sha256_hex(c.picture.rgba)) << c.file;
        if (sha256sum.empty()) continue;
        std::string raw = dir.write(std::string(c.file) + ".rgba", c.picture.rgba);
        ChildRun independent = child_run({sha256sum, raw}, {}, "", dir.path());
        EXPECT_EQ(independent.out.substr(0, 64), document["rgba_sha256"]) << c.file;
    }
    ChildRun text = run({dir.at("a.png")});
    EXPECT_EQ(text.out, "picture " + dir.at("a.png") + "\n  PNG, 3 x 2\n  RGBA SHA-256 " +
                            sha256_hex(known_picture(true).rgba) + "\n");
}

TEST_F(InfoToolTest, TheSamePictureAsTgaAndPngHasOneDigest) {
    Picture picture = known_picture(true);
    json tga = run_json({dir.write("same.tga", tga_of(picture))});
    json png = run_json({dir.write("same.png", png_of(picture))});
    EXPECT_EQ(tga["rgba_sha256"], png["rgba_sha256"]);
    EXPECT_NE(tga["rgba_sha256"],
              run_json({dir.write("other.png", png_of(known_picture(false)))})["rgba_sha256"]);
}

// What cannot be read, and wrong command lines.
TEST_F(InfoToolTest, FailuresSayWhatIsWrongWithTheirExitCode) {
    Bytes cube = lwo2_cube_file();
    Bytes cut(cube.begin(), cube.begin() + 40);
    Bytes tga = tga_of(known_picture(true));
    tga.resize(tga.size() - 5);
    struct Case {
        std::vector<std::string> arguments;
        int exit_code;
        std::string message;
    } cases[] = {
        {{dir.at("nothing.lws")},
         1,
         "tavrix-info: cannot read " + dir.at("nothing.lws") + ": No such file or directory"},
        {{dir.path()}, 1, "tavrix-info: cannot read " + dir.path() + ": it is a folder"},
        {{dir.write("notes.txt", "just text\n")},
         1,
         "notes.txt is not a scene, an object or a picture the player reads"},
        {{dir.write("cut.lwo", cut)}, 1, "cut.lwo is damaged (the "},
        {{dir.write("cut.tga", tga)}, 1, "cut.tga cannot be read as a picture"},
        {{dir.write("modo.lxo", Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'L', 'X', 'O', 'B'})},
         1,
         "is a Modo file (LXOB)"},
        {{}, 2, "Usage: tavrix-info [--json]"},
        {{"a.lws", "b.lws"}, 2, "Usage:"},
        {{"--at", "soon", "a.lws"}, 2, "--at takes a number of seconds, not 'soon'"},
        {{"--at", "1e99", "a.lws"}, 2, "--at takes a number of seconds"},
        {{"--verbose", "a.lws"}, 2, "tavrix-info: unknown option '--verbose'\nTry 'tavrix-info --help'.\n"},
        {{"a.lws", "--at"}, 2, "Usage:"},
    };
    for (const Case& c : cases) {
        ChildRun result = run(c.arguments);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    ChildRun help = run({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    for (const char* text : {"\"rgba_sha256\"", "\"channels\": [9 values]", "\"found\"", "Exit codes: 0"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

// In-process: the layer list of object files.
TEST_F(InfoToolTest, LayerListsGiveEachLayerNumberOnceInFileOrder) {
    auto with_layers = [](const std::vector<uint16_t>& numbers) {
        Lwo2Writer w;
        for (uint16_t number : numbers) w.layer(number);
        return w.finish();
    };
    Bytes short_layer = Lwo2Writer().chunk("LAYR", {7}).finish();
    Bytes cut = lwo2_cube_file();
    cut.resize(30);
    Bytes lwob = lwob_cube_file();
    struct Case {
        const char* name;
        Bytes bytes;
        int status;
        std::vector<int32_t> numbers;
        const char* message;
    } cases[] = {
        {"ordered.lwo", with_layers({3, 1, 3, 2}), 0, {3, 1, 2}, nullptr},
        {"plain.lwo", Lwo2Writer().points(lwo2_square_points()).finish(), 0, {0}, nullptr},
        {"short.lwo", short_layer, 0, {0}, nullptr},
        {"old.lwo", lwob, 0, {0}, nullptr},
        {"cut.lwo", cut, -1, {}, "Error : cut.lwo is damaged (the file ends inside a chunk header) !"},
        {"modo.lxo",
         Lwo2Writer("LXOB").finish(),
         -19,
         {},
         "Error : modo.lxo is a Modo file (LXOB), not a LightWave object !"},
        {"text.lwo",
         Bytes{'h', 'e', 'l', 'l', 'o'},
         -19,
         {},
         "Error : text.lwo is not a LightWave object (LWO2, LWO3 or LWOB) !"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        FileBuffer file = {};
        text_copy(file.path, sizeof file.path, c.name);
        file.data = const_cast<uint8_t*>(c.bytes.data());
        file.size = static_cast<uint32_t>(c.bytes.size());
        LayerList list;
        EXPECT_EQ(layer_list_read(&list, &file), c.status) << c.name;
        EXPECT_EQ(std::vector<int32_t>(list.numbers, list.numbers + list.count), c.numbers) << c.name;
        if (c.message != nullptr) {
            ASSERT_EQ(log.lines.size(), 1u) << c.name;
            EXPECT_EQ(log.lines[0], c.message);
        } else {
            EXPECT_TRUE(log.lines.empty()) << c.name;
        }
    }
    FileBuffer empty = {};
    EXPECT_EQ(layer_list_read(nullptr, &empty), -2);
    EXPECT_EQ(layer_list_request(0, 2, 1).layer, 1);
    EXPECT_EQ(layer_list_request(0, 2, 1).subpatch_level, 2);
    EXPECT_EQ(layer_list_request(0, 2, 1).forgiving, 1);

    // Beyond the capacity the numbers are counted, not listed.
    std::vector<uint16_t> many;
    for (int i = 0; i < LAYER_LIST_CAPACITY + 3; i++) many.push_back(static_cast<uint16_t>(i));
    Bytes bytes = with_layers(many);
    FileBuffer file = {};
    text_copy(file.path, sizeof file.path, "many.lwo");
    file.data = bytes.data();
    file.size = static_cast<uint32_t>(bytes.size());
    LayerList list;
    ASSERT_EQ(layer_list_read(&list, &file), 0);
    EXPECT_EQ(list.count, LAYER_LIST_CAPACITY);
    EXPECT_EQ(list.unlisted, 3);
}

// In-process: where the file loader finds a path, on disk and in the archive.
TEST_F(InfoToolTest, FileWhereNamesTheFileTheLoaderWouldRead) {
    LogCapture log;
    dir.write("root/Objects/Box.lwo", "box");
    dir.write("here/near.lwo", "near");
    ScopedCwd cwd(dir.at("here"));
    file_set_root(dir.at("root").c_str());
    char where[4096];
    struct Case {
        const char* path;
        int status;
        std::string where;
    } cases[] = {
        {"near.lwo", 0, "near.lwo"},
        {"objects\\box.lwo", 0, dir.at("root/Objects/Box.lwo")},
        {"objects/gone.lwo", -3, ""},
    };
    for (const Case& c : cases) {
        char path[TEXT_SIZE];
        text_copy(path, sizeof path, c.path);
        EXPECT_EQ(file_where(path, where, sizeof where), c.status) << c.path;
        EXPECT_EQ(std::string(where), c.where) << c.path;
    }
    char path[TEXT_SIZE] = "near.lwo";
    char small[4];
    EXPECT_EQ(file_where(path, small, sizeof small), 0);
    EXPECT_STREQ(small, "nea");
    EXPECT_EQ(file_where(nullptr, where, sizeof where), -2);

    ArchiveSource source = {"\\Demo\\a.lws", reinterpret_cast<const uint8_t*>("LWSC"), 4};
    std::string archive = dir.at("show.tvx");
    ASSERT_EQ(archive_write_file(archive.c_str(), &source, 1), 0);
    ASSERT_EQ(archive_open(archive.c_str()), 0);
    text_copy(path, sizeof path, "\\Demo\\a.lws");
    EXPECT_EQ(file_where(path, where, sizeof where), 0);
    EXPECT_STREQ(where, "C:\\Demo\\a.lws");
    text_copy(path, sizeof path, "\\Demo\\b.lws");
    EXPECT_EQ(file_where(path, where, sizeof where), -6);
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
}

} // namespace

TEST_F(InfoToolTest, TheBackdropAndFogOfAScene) {
    LwsEnvelopeText ramp;
    ramp.keys = {{10.0f, 0.0f}, {30.0f, 2.0f}};
    LwsWriter fogged;
    lws_begin(&fogged);
    lws_line(&fogged, "BackdropColor 0.1 0.2 0.3");
    lws_line(&fogged, "SolidBackdrop 0");
    lws_line(&fogged, "ZenithColor 0 0 1");
    lws_line(&fogged, "SkySqueezeAmount 4");
    lws_line(&fogged, "FogType 3");
    lws_line(&fogged, "FogMinDistance 2");
    lws_enveloped(&fogged, "FogMaxDistance", ramp);
    lws_line(&fogged, "BackdropFog 1");
    LwsWriter plain;
    lws_begin(&plain);
    lws_line(&plain, "BackdropColor 0.5 0.25 1");
    struct Case {
        const char* name;
        std::string text;
        const char* backdrop_line;
        const char* fog_line;
        bool gradient;
        int fog_type;
        const char* enveloped;
    } cases[] = {
        {"gradient and fog", lws_finish(&fogged), "  backdrop: gradient, zenith 0 0 1, sky 0.4706 0.7059 0.9412,",
         "  fog: nonlinear 2, distance 2 to 10, amount 0 to 1, colour 0.5098 0.5098 0.549, fading to the "
         "backdrop, enveloped (their values at 0 s): max_distance\n",
         true, 3, R"(["max_distance"])"},
        {"solid, no fog", lws_finish(&plain), "  backdrop: solid 0.5 0.25 1\n", "  fog: off\n", false, 0, "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write(std::string("world_") + (c.gradient ? "a" : "b") + ".lws", c.text);
        ChildRun text = run({path});
        EXPECT_EQ(text.exit_code, 0) << text.err;
        EXPECT_NE(text.out.find(c.backdrop_line), std::string::npos) << text.out;
        EXPECT_NE(text.out.find(c.fog_line), std::string::npos) << text.out;
        json document = run_json({path});
        EXPECT_EQ(document["backdrop"]["gradient"], c.gradient);
        EXPECT_EQ(document["fog"]["type"], c.fog_type);
        EXPECT_EQ(document["fog"]["enveloped"], json::parse(c.enveloped));
        EXPECT_EQ(document["fog"]["backdrop_fog"], c.gradient);
        EXPECT_EQ(document["backdrop"]["sky_squeeze"], c.gradient ? 4 : 2);
    }
}
