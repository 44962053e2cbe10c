// What the paths of the command line name: scenes, show files, folders and archives made into a
// playlist, and the content root inferred from a LightWave layout.
#include "app/content.h"

#include "app/playlist.h"
#include "content/writer/lws_writer.h"
#include "core/block.h"
#include "storage/archive.h"
#include "storage/archive_write.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string scene_text() {
    LwsWriter writer;
    lws_begin(&writer);
    lws_null_object(&writer, "Null");
    return lws_finish(&writer);
}

std::vector<std::string> playlist_paths(void) {
    std::vector<std::string> paths;
    for (int i = 0; i < playlist_count(); i++) paths.emplace_back(playlist_slot(i)->path);
    return paths;
}

// An archive of the members given (name, bytes), written at path.
void write_archive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
    std::vector<ArchiveSource> sources(members.size());
    for (size_t i = 0; i < members.size(); i++) {
        snprintf(sources[i].name, sizeof sources[i].name, "%s", members[i].first.c_str());
        sources[i].data = reinterpret_cast<const uint8_t*>(members[i].second.data());
        sources[i].size = static_cast<uint32_t>(members[i].second.size());
    }
    ASSERT_EQ(archive_write_file(path.c_str(), sources.data(), static_cast<int32_t>(sources.size())), 0);
}

} // namespace

class ContentTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    ContentPlan plan = {};

    void TearDown() override {
        playlist_clear();
        archive_close();
        block_free_all();
    }
    int make(const std::vector<std::string>& paths) {
        std::vector<const char*> argv;
        for (const std::string& path : paths) argv.push_back(path.c_str());
        return content_plan(argv.data(), static_cast<int>(argv.size()), &plan);
    }
};

TEST_F(ContentTest, ScenesAndFoldersInALightWaveLayout) {
    std::string a = dir.write("Proj/Scenes/b_second.lws", scene_text());
    std::string b = dir.write("Proj/Scenes/a_first.lws", scene_text());
    std::string loose = dir.write("Loose/one.lws", scene_text());
    dir.write("Proj/Scenes/notes.txt", "not a scene");
    // An editor's backup and an exporter's temporary file hold scene text but are no scenes of it.
    dir.write("Proj/Scenes/a_first.lws~", scene_text());
    dir.write("Proj/Scenes/.b_second.lws.part", scene_text());
    // Objects are found by their header, whatever their name; each plays alone in its slot.
    std::string ship = dir.write("Proj/Objects/ship.lwo", std::string("FORM\0\0\0\4LWO2", 12));
    std::string rock = dir.write("Loose/rock.bin", std::string("FORM\0\0\0\4LWOB", 12));
    struct Case {
        std::vector<std::string> paths;
        std::vector<std::string> playlist;
        std::string root;
    } cases[] = {
        // A scene in a Scenes folder: the root is the project above it.
        {{a}, {a}, dir.at("Proj")},
        // Elsewhere: the scene's own folder.
        {{loose, a}, {loose, a}, dir.at("Loose")},
        // A folder: its scenes in name order; a project folder: those of its Scenes folder.
        {{dir.at("Proj/Scenes")}, {b, a}, dir.at("Proj")},
        {{dir.at("Proj")}, {b, a}, dir.at("Proj")},
        // An object in an Objects folder: the project above it; elsewhere its own folder.
        {{ship, rock, a}, {ship, rock, a}, dir.at("Proj")},
        {{rock}, {rock}, dir.at("Loose")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths[0]);
        ASSERT_EQ(make(c.paths), 0);
        EXPECT_EQ(playlist_paths(), c.playlist);
        EXPECT_EQ(std::string(plan.root), c.root);
        EXPECT_EQ(plan.bundled, 0);
        EXPECT_EQ(plan.plan.overlay, 0);
    }
}

TEST_F(ContentTest, AFolderWithAShowFilePlaysItsShow) {
    dir.write("Show/tavrix.show",
              "# mine\ntitle At night\nmusic music/a.mp3\noverlay Scenes/title.lws\nloop\n"
              "Scenes/one.lws\nScenes/two.lws\n");
    for (const char* name : {"title", "one", "two", "zzz"})
        dir.write(std::string("Show/Scenes/") + name + ".lws", scene_text());
    ASSERT_EQ(make({dir.at("Show")}), 0);
    std::string base = dir.at("Show/");
    EXPECT_EQ(playlist_paths(), std::vector<std::string>({base + "Scenes/title.lws", base + "Scenes/one.lws",
                                                          base + "Scenes/two.lws"}));
    EXPECT_STREQ(plan.title, "At night");
    EXPECT_EQ(std::string(plan.music), base + "music/a.mp3");
    EXPECT_EQ(plan.plan.overlay, 1);
    EXPECT_EQ(plan.plan.loop, 1);
    EXPECT_EQ(std::string(plan.root), dir.at("Show")); // from the first scene played, in Scenes/
    // The show file named itself plays the same.
    ASSERT_EQ(make({dir.at("Show/tavrix.show")}), 0);
    EXPECT_EQ(playlist_count(), 3);
}

// An archive plays as the folder it was packed from: its show file, else its scenes (at its root,
// else in its Scenes folder); only the bundled show's archive plays the bundled playlist.
TEST_F(ContentTest, AnArchivePlaysItsShowFileItsScenesOrTheBundledPlaylist) {
    std::string scene = scene_text();
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> members;
        int32_t bundled;
        std::vector<std::string> playlist;
        const char* title;
    } cases[] = {
        {"a show file",
         {{"\\Scenes\\one.lws", scene}, {"\\tavrix.show", "title Packed\nScenes/one.lws\n"}},
         0,
         {"\\Scenes/one.lws"},
         "Packed"},
        {"the bundled show's scenes", {{"\\Demo\\scns\\3.lws", scene}, {"\\one.lws", scene}}, 1, {}, ""},
        // Backups, text that is no scene and scenes deeper down are not played; the root wins.
        {"scenes at the root",
         {{"\\b.lws", scene},
          {"\\a.LWS", scene},
          {"\\a.lws~", scene},
          {"\\notes.lws", "not a scene"},
          {"\\Scenes\\c.lws", scene},
          {"\\Objects\\d.lws", scene}},
         0,
         {"\\a.LWS", "\\b.lws"},
         ""},
        {"scenes in the Scenes folder",
         {{"\\SCENES\\b.lws", scene},
          {"\\SCENES\\a.lws", scene},
          {"\\SCENES\\old\\c.lws", scene},
          {"\\Objects\\box.lwo", "FORM"}},
         0,
         {"\\SCENES\\a.lws", "\\SCENES\\b.lws"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.at("packed.tvx");
        ASSERT_NO_FATAL_FAILURE(write_archive(path, c.members));
        ASSERT_EQ(make({path}), 0);
        EXPECT_EQ(plan.bundled, c.bundled);
        EXPECT_EQ(std::string(plan.archive), path);
        EXPECT_STREQ(plan.title, c.title);
        EXPECT_EQ(playlist_paths(), c.playlist);
        EXPECT_EQ(archive_is_open(), 0); // opened again when the show starts
        playlist_clear();
    }
}

TEST_F(ContentTest, PathsThatNameNothingToPlayAreRefusedWithTheirReason) {
    std::string scene = dir.write("a.lws", scene_text());
    std::string text = dir.write("notes.txt", "hello");
    std::string archive = dir.at("a.tvx");
    ArchiveSource source = {};
    snprintf(source.name, sizeof source.name, "\\a.lws");
    source.data = reinterpret_cast<const uint8_t*>(text.data());
    source.size = 1;
    ASSERT_EQ(archive_write_file(archive.c_str(), &source, 1), 0);
    // Its member list cut short before its end, where a show file might be.
    std::string cut = dir.at("cut.tvx");
    ArchiveSource members[3] = {source, source, source};
    for (int i = 0; i < 3; i++) snprintf(members[i].name, sizeof members[i].name, "\\%c.lws", 'a' + i);
    ASSERT_EQ(archive_write_file(cut.c_str(), members, 3), 0);
    std::vector<uint8_t> bytes = read_file_bytes(cut);
    bytes.resize(bytes.size() - 8);
    dir.write("cut.tvx", bytes);
    dir.write("empty/readme.txt", "x");
    std::string objects = dir.at("objects.tvx");
    ASSERT_NO_FATAL_FAILURE(write_archive(objects, {{"\\Objects\\box.lwo", "FORM"}}));
    dir.write("badshow/tavrix.show", "title Only a title\n");
    struct Case {
        std::vector<std::string> paths;
        std::string line;
        std::string reason = ""; // said before the line, or ""
    } cases[] = {
        {{text}, "Error : " + text + " is not a scene, an object, a show file, a folder or an archive the player reads"},
        {{dir.at("nowhere.lws")},
         "Error : " + dir.at("nowhere.lws") + " cannot be opened (No such file or directory)"},
        {{cut},
         "Error : " + cut + " cannot be played: its member list is damaged",
         "Damaged archive file (" + cut + "): "},
        {{dir.at("empty")}, "Error : " + dir.at("empty") + " holds no show file (tavrix.show) and no scene"},
        {{objects}, "Error : " + objects + " holds no show file (tavrix.show) and no scene"},
        {{archive, scene}, "Error : " + archive + " is an archive, which plays alone, not with other paths"},
        {{dir.at("badshow")}, "Error : " + dir.at("badshow/tavrix.show") + " names no scene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        log.clear();
        EXPECT_EQ(make(c.paths), STATUS_FAILED);
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.back(), c.line);
        if (!c.reason.empty()) {
            ASSERT_GE(log.lines.size(), 2u);
            EXPECT_EQ(log.lines[log.lines.size() - 2].rfind(c.reason, 0), 0u)
                << log.lines[log.lines.size() - 2];
        }
    }
}
