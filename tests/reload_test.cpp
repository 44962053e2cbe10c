// Reloading without a window: a reload that fails says why for five seconds of the clock, also
// while the tick counter passes its signed limit. Reloads that succeed, and the watching of
// files, are played through the run driver in run_gl_test.
#include "app/reload.h"

#include "app/playlist.h"
#include "content/writer/lws_writer.h"
#include "content/writer/render_content.h"
#include "core/block.h"
#include "scene/scene_load.h"
#include "platform/clock.h"
#include "storage/file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

class ReloadTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;

    void SetUp() override {
        file_set_root("");
        playlist_clear();
        ASSERT_EQ(playlist_add(dir.at("gone.lws").c_str()), 0);
        playlist_set_current(0);
        reload_start();
    }
    void TearDown() override {
        reload_stop();
        clock_set_real();
        playlist_clear();
        block_free_all();
    }
};

TEST_F(ReloadTest, AFailedReloadSaysWhyForFiveSecondsAlsoAcrossTheWrap) {
    struct Case {
        const char* name;
        int32_t failed_at;
        int32_t shown_for; // ms after the failure during which the message is up
    } cases[] = {
        {"far from the wrap", 1000000, 5000},
        {"the counter wraps meanwhile", INT32_MAX - 2000, 5000},
        {"the deadline falls on the wrap", INT32_MAX - 4999, 5000},
        // A deadline of exactly 0 would mean "no message": it is taken a millisecond later.
        {"the deadline falls on tick 0", -5000, 5001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reload_start();
        clock_set_virtual(c.failed_at);
        EXPECT_STREQ(reload_message(0), "");
        ASSERT_EQ(reload_scene(0), -1);
        EXPECT_STREQ(reload_message(0), "The scene could not be loaded again; it plays as it was:");
        EXPECT_NE(std::string(reload_message(1)).find("gone.lws"), std::string::npos) << reload_message(1);
        clock_advance(c.shown_for - 1);
        EXPECT_STRNE(reload_message(0), "");
        clock_advance(1);
        EXPECT_STREQ(reload_message(0), "");
        EXPECT_STREQ(reload_message(1), "");
        // More than 24.8 days on, the wrapped counter puts the old deadline ahead again: the
        // message stays gone.
        clock_advance(INT32_MAX);
        clock_advance(1000);
        EXPECT_STREQ(reload_message(0), "");
    }
    EXPECT_EQ(reload_count(), 0);
}

// Reloads must not grow the memory: the version a reload replaces goes, and so does what a load
// that failed halfway had read (here an object, before a missing one fails the strict load).
TEST_F(ReloadTest, AReloadReleasesTheVersionItReplacesAndAFailedOneWhatItRead) {
    dir.write("Objects/tile.lwo", object_spec_bytes(flat_quad(-0.3f, -0.3f, 0.3f, 0.3f, 1, 1, 1)));
    auto scene_text = [](bool broken) {
        LwsWriter w;
        scene_start(&w);
        scene_object(&w, "tile", placed_at(0, 0, 3));
        if (broken) scene_object(&w, "missing", placed_at(0, 0, 3));
        return lws_finish(&w);
    };
    ScopedCwd cwd(dir.path());
    playlist_clear();
    ASSERT_EQ(playlist_add("scene.lws"), 0);
    playlist_set_current(0);
    dir.write("scene.lws", scene_text(false));
    ASSERT_EQ(reload_scene(0), 0); // the slot had no scene: this is its first
    int32_t held = block_held_count();
    for (int i = 0; i < 3; i++) ASSERT_EQ(reload_scene(0), 0);
    EXPECT_EQ(block_held_count(), held);
    dir.write("scene.lws", scene_text(true));
    for (int i = 0; i < 3; i++) ASSERT_EQ(reload_scene(0), -1);
    EXPECT_EQ(block_held_count(), held); // the playing version stays, nothing more
    ASSERT_NE(playlist_current_slot()->scene, nullptr);
    EXPECT_EQ(playlist_current_slot()->scene->object_count, 1);
    EXPECT_EQ(reload_count(), 4);
    scene_release(playlist_current_slot()->scene);
}

// The user's scene overwritten with garbage, cut short or emptied (by an editor, a copy still
// going on): its first load fails and so does its reload, which keeps the version that played,
// and the message on screen names the file and what is wrong with it. The bundled show's strict
// rules still read any text.
TEST_F(ReloadTest, AFileThatIsNoWholeSceneFailsItsLoadAndItsReloadKeepsThePlayingScene) {
    dir.write("Objects/tile.lwo", object_spec_bytes(flat_quad(-0.3f, -0.3f, 0.3f, 0.3f, 1, 1, 1)));
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "tile", placed_at(0, 0, 3));
    scene_camera(&w);
    std::string good = lws_finish(&w);
    // Inside the first envelope, after its key count.
    size_t key = good.find("Key ", good.find("{ Envelope"));
    ASSERT_NE(key, std::string::npos);
    std::string inside_envelope = good.substr(0, good.rfind('\n', key) + 1);
    // The same block with all of its keys read: a file that ends before its closing line is cut
    // short too, whether its last line is whole or not.
    size_t behaviors = good.find("Behaviors", key);
    ASSERT_NE(behaviors, std::string::npos);
    size_t last_key_end = good.rfind('\n', behaviors);
    std::string in_last_key = good.substr(0, last_key_end - 3);
    std::string after_last_key = good.substr(0, last_key_end + 1);
    std::string before_close = good.substr(0, good.find('\n', behaviors) + 1);
    struct Case {
        const char* name;
        std::string text;
        const char* said;
        // The strict rules read it; not an object line that names no file, which they load as
        // any other and fail to open.
        bool strict_reads = true;
    } cases[] = {
        {"garbage", std::string("\x89\x01\x02garbage\xff\x00\x10 bytes", 18),
         "is not a LightWave scene: it starts with bytes that are not text"},
        {"another kind of text", "Hello\nWorld\n",
         "is not a LightWave scene: its first line is 'Hello', not LWSC"},
        {"cut after its first line", "LWSC\n", "is cut short: it ends after LWSC, before its format version"},
        {"a second line that is no version", "LWSC\nfoo\n",
         "is not a LightWave scene: its second line, 'foo', is no format version"},
        {"cut inside an envelope", inside_envelope, "is cut short: it ends inside the block at line"},
        {"cut in the middle of the last key line of a block", in_last_key,
         "is cut short: it ends inside the block at line"},
        {"cut after the last key line of a block", after_last_key, "is cut short: it ends inside the block at line"},
        {"cut before the closing line of a block", before_close, "is cut short: it ends inside the block at line"},
        {"cut in its last object line", "LWSC\n3\n\nFirstFrame 1\nLastFrame 60\nLoadObjectLayer 1 ",
         "is cut short: its last line, line 6, is an object line that names no file", false},
        {"emptied", "", "is empty: there is no scene in it"},
    };
    ScopedCwd cwd(dir.path());
    playlist_clear();
    ASSERT_EQ(playlist_add("scene.lws"), 0);
    playlist_set_current(0);
    dir.write("scene.lws", good);
    ASSERT_EQ(reload_scene(1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("scene.lws", c.text);
        log.clear();
        Scene* first = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        SceneLoadRequest forgiving = {nullptr, 1};
        EXPECT_NE(scene_load(first, "scene.lws", &forgiving), 0);
        EXPECT_TRUE(log.contains(std::string("scene.lws ") + c.said))
            << (log.lines.empty() ? "" : log.lines[0]);
        scene_release(first);
        block_free(first);
        EXPECT_EQ(scene_load(first = static_cast<Scene*>(block_alloc(sizeof(Scene))), "scene.lws", nullptr) == 0,
                  c.strict_reads);
        scene_release(first);
        block_free(first);
        ASSERT_EQ(reload_scene(1), -1);
        EXPECT_STREQ(reload_message(0), "The scene could not be loaded again; it plays as it was:");
        std::string reason = std::string(reload_message(1)) + reload_message(2);
        EXPECT_NE(reason.find(std::string("scene.lws ") + c.said), std::string::npos) << reason;
        ASSERT_NE(playlist_current_slot()->scene, nullptr);
        EXPECT_EQ(playlist_current_slot()->scene->object_count, 1);
    }
    scene_release(playlist_current_slot()->scene);
}
