// Allocation-failure sweeps (tests/support/alloc_sweep.h) over every load of the player: a whole
// show of one's own (every object form, scene version and picture kind, packed in an archive with
// its show file and music) as the program loads it up to its first frame, under the forgiving
// rules of one's own content and under the strict rules of the bundled show; then one object of
// each form, one scene of each version, archive extraction, each picture reader and the show file
// alone, where a failure is easier to tell apart.
//
// By default each sweep fails the first request of every call site and a spread of the others;
// tests/sweep.sh sets TAVRIX_SWEEP=full to fail every request in turn.
#include "app/content.h"
#include "app/music.h"
#include "app/playlist.h"
#include "app/run.h"
#include "app/show.h"
#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "image/texture.h"
#include "object/object_load.h"
#include "scene/lws_read.h"
#include "scene/scene_load.h"
#include "storage/archive.h"
#include "storage/file.h"
#include "tests/support/alloc_sweep.h"
#include "tests/support/feature_show.h"
#include "tests/support/node_graph_fixture.h"
#include "tests/support/scene_text.h"
#include "tests/support/shading_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The program's loading of a show of one's own, up to its first frame: the plan from the show file
// (main's preparation of one's own content), show_run's preparation (music path, archive), the run
// driver's loading of every slot by the show's rules, and the music's start, which comes once the
// window is up. 0 when everything loaded.
int show_load(const std::string& path, int forgiving, ContentPlan* plan) {
    const char* paths[] = {path.c_str()};
    if (content_plan(paths, 1, plan) != 0) return -1;
    if (plan->root[0] != '\0') file_set_root(plan->root);
    ShowRun run = {SHOW_OWN_TITLE, plan->music[0] != '\0' ? plan->music : nullptr, plan->archive, plan->plan,
                   forgiving, nullptr};
    show_prepare(&run);
    run_load(run.forgiving);
    int status = run_scenes_failed() == 0 ? 0 : -1;
    if (music_start() != 0) status = -1;
    return status;
}

// The run driver's shutdown, in its order, up to (not including) block_free_all.
void show_release(void) {
    music_stop();
    for (int i = 0; i < playlist_count(); i++) {
        PlaylistSlot* slot = playlist_slot(i);
        if (slot->scene != nullptr) scene_release(slot->scene);
    }
    texture_delete_all();
    archive_close();
    for (int i = 0; i < playlist_count(); i++) playlist_slot(i)->scene = nullptr;
    file_set_root("");
    music_set_path("");
}

// An object loader that loads nothing: the record keeps the path and has no parent layer.
int load_nothing(void* context, const LwsObjectLine* line, ObjectRecord* object) {
    (void)context;
    text_copy(object->path, sizeof object->path, line->path);
    object->layer_parent = -1;
    return 0;
}

} // namespace

class AllocSweepTest : public ::testing::Test {
  protected:
    TempDir dir;
    FeatureFiles files = feature_show_files();
    std::string show = dir.at("show");
    std::string archive = dir.at("features.tvx");
    // Nothing of a drive C: on this machine may stand in for the content.
    ScopedEnv drive{"TAVRIX_DRIVE_C", dir.at("drive-c").c_str()};
    // No audio device: closing one waits for its thread, a fifth of a second a load, and the
    // decoders that load the music (and their failures) are the same without it.
    ScopedEnv audio{"SDL_AUDIODRIVER", "none"};
    std::unique_ptr<ContentPlan> plan = std::make_unique<ContentPlan>();

    void SetUp() override {
        dir.write("drive-c/.keep", "");
        feature_show_write(files, show);
        ASSERT_TRUE(feature_show_pack(files, archive));
        // Beside the show, not in its archive: objects that say everything a surface can.
        for (const auto& [path, bytes] : shading_fixture_files()) dir.write("show/" + path, bytes);
        block_free_all();
        file_set_root("");
    }
    void TearDown() override {
        texture_delete_all();
        archive_close();
        block_free_all();
        file_set_root("");
    }

    // A sweep of loads from the show's folder, with the registry emptied by the release.
    SweepResult sweep_in_show(const std::string& name, std::function<int()> load, std::function<void()> release) {
        ScopedCwd cwd(show);
        return sweep_run({name, load, [release] {
                              release();
                              texture_delete_all();
                          }});
    }
};

TEST_F(AllocSweepTest, TheWholeShowOfAnArchiveUnderTheForgivingRules) {
    SweepResult result = sweep_run({"the archive's show",
                                    [this] { return show_load(archive, 1, plan.get()); }, show_release, true});
    EXPECT_GT(result.sites, 40);
}

// The strict rules of the bundled show: nothing may be left out, so every failure fails its scene.
TEST_F(AllocSweepTest, TheWholeShowOfAFolderUnderTheStrictRules) {
    SweepResult result =
        sweep_run({"the folder's show", [this] { return show_load(show, 0, plan.get()); }, show_release});
    EXPECT_GT(result.sites, 40);
}

TEST_F(AllocSweepTest, OneObjectOfEachForm) {
    struct Case {
        const char* path;
        ObjectRequest request;
    } cases[] = {
        {"Objects\\surfaces.lwo", {OBJECT_FIRST_LAYER, SUBPATCH_DEFAULT_LEVEL, 0}},
        {"Objects\\layers.lwo", {1, 2, 0}},
        {"Objects\\layers.lwo", {2, 3, 0}},
        {"Objects\\nodes.lwo", {OBJECT_FIRST_LAYER, SUBPATCH_DEFAULT_LEVEL, 0}},
        {"Objects\\lw5.lwo", {OBJECT_FIRST_LAYER, SUBPATCH_DEFAULT_LEVEL, 0}},
        {"Objects\\graph.lwo", {OBJECT_FIRST_LAYER, SUBPATCH_DEFAULT_LEVEL, 0}},
        {"Objects\\shading.lwo", {OBJECT_FIRST_LAYER, SUBPATCH_DEFAULT_LEVEL, 0}},
        {"Objects\\shading5.lwo", {OBJECT_FIRST_LAYER, SUBPATCH_DEFAULT_LEVEL, 0}},
    };
    // A node graph of every node kind the look maps: its tables and the layers it adds.
    dir.write("show/Objects/graph.lwo", node_graph_object("Images/planes.iff"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto object = std::make_unique<ObjectRecord>();
        auto file = std::make_unique<FileBuffer>();
        std::string name = std::string(c.path) + " layer " + std::to_string(c.request.layer);
        sweep_in_show(
            name,
            [&] {
                *object = {};
                char path[TEXT_SIZE];
                text_copy(path, sizeof path, c.path);
                if (file_load(file.get(), path) != 0) return -1;
                return object_load_layer(object.get(), c.path, file.get(), &c.request, 1.0f);
            },
            [&] {
                object_release(object.get());
                file_release(file.get());
            });
    }
}

// object_load itself, with the file buffer it allocates, as tools and fuzzing load objects.
TEST_F(AllocSweepTest, AnObjectThroughObjectLoad) {
    auto object = std::make_unique<ObjectRecord>();
    sweep_in_show(
        "object_load", [&] { return object_load(object.get(), "Objects\\lw5.lwo", 1.0f); },
        [&] { object_release(object.get()); });
}

// The layered object given alone is the scene made for it (scene/object_alone.h).
TEST_F(AllocSweepTest, OneSceneOfEachVersion) {
    for (const char* path :
         {"Scenes\\main.lws", "Scenes\\nine.lws", "Scenes\\lw5a.lws", "Scenes\\lw5b.lws", "Objects\\layers.lwo"}) {
        SCOPED_TRACE(path);
        Scene* scene = nullptr;
        sweep_in_show(
            path,
            [&] {
                scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
                if (scene == nullptr) {
                    log_message("Not enough memory for scene %s", path);
                    return -1;
                }
                return scene_load(scene, path, nullptr);
            },
            [&] {
                if (scene != nullptr) scene_release(scene);
                scene = nullptr;
            });
    }
}

// The readers alone, from the text in memory with objects that load nothing, so that every block
// asked for is one the scene's own records need: every line that says memory ran out names the
// scene, whichever record it was.
TEST_F(AllocSweepTest, EveryMemoryLineOfASceneReadNamesTheScene) {
    auto scene = std::make_unique<Scene>();
    for (const char* name :
         {"\\Scenes\\main.lws", "\\Scenes\\nine.lws", "\\Scenes\\lw5a.lws", "\\Scenes\\lw5b.lws"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t>& bytes = files.at(name);
        std::string text(bytes.begin(), bytes.end());
        FileBuffer file = {};
        scene_text_file(&file, &text, name + 1);
        SweepLoad load = {name + 1,
                          [&] {
                              *scene = Scene{};
                              text_copy(scene->path, sizeof scene->path, name + 1);
                              LwsRead read = {};
                              read.scene = scene.get();
                              read.file = &file;
                              read.version = lws_text_version(&file);
                              read.loader.load = load_nothing;
                              return scene_read(&read);
                          },
                          [&] { scene_release(scene.get()); }};
        load.names = name + 1;
        SweepResult result = sweep_run(load);
        EXPECT_GT(result.sites, 4);
    }
}

// Released, a scene of any version gives every block back: objects, pictures, envelopes, items.
TEST_F(AllocSweepTest, AReleasedSceneOfEachVersionHoldsNothing) {
    ScopedCwd cwd(show);
    for (const char* path : {"Scenes\\main.lws", "Scenes\\nine.lws", "Scenes\\lw5a.lws", "Scenes\\lw5b.lws"}) {
        SCOPED_TRACE(path);
        int32_t before = block_held_count();
        for (int cycle = 0; cycle < 3; cycle++) {
            Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
            ASSERT_NE(scene, nullptr);
            ASSERT_EQ(scene_load(scene, path, nullptr), 0);
            EXPECT_GT(block_held_count(), before + 1);
            scene_release(scene);
            block_free(scene);
            EXPECT_EQ(block_held_count(), before) << "cycle " << cycle;
        }
    }
}

TEST_F(AllocSweepTest, ArchiveExtractionOfStoredAndPackedMembers) {
    std::vector<void*> members;
    int packed = 0;
    ASSERT_EQ(archive_open(archive.c_str()), 0);
    for (int32_t i = 0; i < archive_member_count(); i++) {
        ArchiveMemberInfo info = {};
        ASSERT_EQ(archive_member(i, &info), 0);
        packed += info.method == 1;
    }
    archive_close();
    EXPECT_GT(packed, 0);
    EXPECT_LT(packed, static_cast<int>(files.size()));
    sweep_run({"archive extraction",
               [&] {
                   members.clear();
                   // archive_open says nothing when no block holds the archive: its callers do.
                   int opened = archive_open(archive.c_str());
                   if (opened == STATUS_NO_MEMORY) log_message("Not enough memory for the archive");
                   if (opened != 0) return -1;
                   for (const auto& [name, bytes] : files) {
                       void* block = nullptr;
                       uint32_t length = 0;
                       if (archive_extract(&block, name.c_str(), &length) != 0) return -1;
                       members.push_back(block);
                   }
                   return 0;
               },
               [&] {
                   for (void* block : members) block_free(block);
                   members.clear();
                   archive_close();
               }});
}

TEST_F(AllocSweepTest, EachPictureReader) {
    // A named copy, not a structured binding: clang before 16 cannot capture a binding in the lambdas.
    for (const auto& file : files) {
        const std::string& name = file.first;
        if (name.rfind("\\Images\\", 0) != 0) continue;
        SCOPED_TRACE(name);
        TextureRecord record = {};
        sweep_in_show(
            name,
            [&] {
                record = {};
                text_copy(record.path, sizeof record.path, name.c_str() + 1);
                texture_init();
                return texture_register(&record);
            },
            [&] { texture_free_pixels(); });
    }
}

TEST_F(AllocSweepTest, TheShowFileOfAFolderAndOfAnArchive) {
    for (const std::string& path : {show, archive}) {
        SCOPED_TRACE(path);
        sweep_run({path,
                   [&] {
                       const char* paths[] = {path.c_str()};
                       return content_plan(paths, 1, plan.get());
                   },
                   [] { archive_close(); }});
    }
}
