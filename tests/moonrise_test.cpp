// The bundled show as the build packed it: Moonrise.TVX plays from the archive alone, holds
// exactly what the generator makes, keeps its scenes in step with the music and under the
// triangle budget, and shows every feature its table claims.
#include "content/show/night_cruise.h"
#include "content/show/show.h"
#include "content/show/show_features.h"
#include "core/block.h"
#include "image/texture.h"
#include "scene/scene_load.h"
#include "storage/archive.h"
#include "storage/file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

void no_progress(int) {}

std::string slot_path(int slot) {
    return "c:\\Demo\\scns\\" + std::to_string(slot) + ".lws";
}

std::vector<uint8_t> bytes_of(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

// An empty folder holding only a copy of the archive is the current folder, and drive C is an
// empty folder too: whatever loads comes out of the archive.
class MoonriseTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    std::unique_ptr<ScopedCwd> cwd;
    std::unique_ptr<ScopedEnv> drive;
    Scene* scenes[SHOW_SLOTS] = {};

    void SetUp() override {
        std::filesystem::create_directories(dir.at("c"));
        std::filesystem::copy_file(TAVRIX_MOONRISE_ARCHIVE, dir.at("Moonrise.TVX"));
        cwd = std::make_unique<ScopedCwd>(dir.path());
        drive = std::make_unique<ScopedEnv>("TAVRIX_DRIVE_C", dir.at("c").c_str());
        file_set_root("");
        block_free_all();
        texture_init();
        ASSERT_EQ(archive_open("Moonrise.TVX"), 0);
    }
    void TearDown() override {
        texture_delete_all();
        archive_close();
        block_free_all();
    }

    // Loads every slot as the run driver does; the log then holds only the load times.
    void load_all() {
        const SceneLoadRequest request = {no_progress, 0};
        for (int slot = 0; slot < SHOW_SLOTS; slot++) {
            scenes[slot] = static_cast<Scene*>(block_alloc(sizeof(Scene)));
            ASSERT_NE(scenes[slot], nullptr);
            ASSERT_EQ(scene_load(scenes[slot], slot_path(slot).c_str(), &request), 0) << slot_path(slot);
        }
        for (const std::string& line : log.lines) EXPECT_NE(line.find(" seconds"), std::string::npos) << line;
    }
};

// A live reload (R, or a file changed on disk) loads a scene again and releases the old one: the
// memory the player holds must not grow with every reload. Each scene of the show, loaded and
// released eight times, gives every block back each time.
TEST_F(MoonriseTest, ASceneLoadedAndReleasedAgainAndAgainHoldsNoMoreBlocks) {
    for (int slot = 0; slot < SHOW_SLOTS; slot++) {
        SCOPED_TRACE(slot_path(slot));
        int32_t before = block_held_count();
        std::vector<int32_t> held;
        for (int cycle = 0; cycle < 8; cycle++) {
            Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
            ASSERT_NE(scene, nullptr);
            ASSERT_EQ(scene_load(scene, slot_path(slot).c_str(), nullptr), 0);
            EXPECT_GT(block_held_count(), before + 50); // the scene is there while it plays
            EXPECT_EQ(scene_release(scene), 0);
            EXPECT_EQ(scene_release(scene), 0); // twice is safe
            block_free(scene);
            held.push_back(block_held_count());
        }
        EXPECT_EQ(held, std::vector<int32_t>(8, before));
    }
}

TEST_F(MoonriseTest, EveryScenePlaysFromTheArchiveAloneWithinItsBudget) {
    load_all();
    const ShowSceneInfo* info = show_scene_info();
    for (int slot = 0; slot < SHOW_SLOTS; slot++) {
        SCOPED_TRACE(slot_path(slot));
        const Scene* s = scenes[slot];
        EXPECT_EQ(s->frame_width, 640);
        EXPECT_EQ(s->frame_height, 480);
        EXPECT_FLOAT_EQ(s->unit_scale, 1.0f);
        EXPECT_NE(s->cameras, nullptr);
        EXPECT_NE(s->lights, nullptr);
        EXPECT_FLOAT_EQ(s->backdrop_color[2], 0.08f);
        EXPECT_FLOAT_EQ(s->last_frame / s->frames_per_second, info[slot].seconds);
        int triangles = show_scene_drawn_triangles(s);
        EXPECT_LT(triangles, 20000);
        // The generator's own count is what the player made of the files.
        EXPECT_EQ(triangles, show_scene_triangles(slot));
    }
}

// The run driver plays each scene for (last - first) / fps x (1000 / step) ms: slot 1 covers the
// music's intro and first phrase, and every later scene starts on a phrase of night-cruise.
TEST_F(MoonriseTest, SceneChangesFallOnTheMusicsPhrases) {
    load_all();
    const NightCruiseSection* sections = night_cruise_sections();
    double start_ms = 0.0;
    for (int slot = 1; slot < SHOW_SLOTS; slot++) {
        SCOPED_TRACE(slot);
        const Scene* s = scenes[slot];
        if (slot >= 2) {
            EXPECT_DOUBLE_EQ(start_ms, 1000.0 * sections[slot].start_seconds);
        }
        start_ms +=
            std::trunc((s->last_frame - s->first_frame) / s->frames_per_second * (1000.0f / s->frame_step));
    }
    EXPECT_DOUBLE_EQ(start_ms, 1000.0 * NIGHT_CRUISE_SECONDS);
}

// Slot 0 is drawn from 17 to 80 s with its own time running from 0 to 63 s: its dissolve has to
// bring the title in and out by itself and leave it gone when the overlay stops.
TEST_F(MoonriseTest, TheTitleComesAndGoesAndIsGoneWhenTheOverlayStops) {
    load_all();
    const Scene* overlay = scenes[0];
    ASSERT_GE(overlay->object_count, 2);
    for (const SceneItem* item = overlay->objects; item != nullptr; item = item->next) {
        SCOPED_TRACE(item->object->path);
        ASSERT_NE(item->dissolve_envelope, nullptr);
        int appearances = 0;
        bool visible = false;
        for (float t = 0.0f; t <= SHOW_OVERLAY_SECONDS; t += 0.25f) {
            bool now = envelope_evaluate(item->dissolve_envelope, t) < 0.01f;
            appearances += now && !visible;
            visible = now;
        }
        EXPECT_EQ(appearances, 4);
        EXPECT_FLOAT_EQ(envelope_evaluate(item->dissolve_envelope, 0.0f), 1.0f);
        EXPECT_GT(envelope_evaluate(item->dissolve_envelope, SHOW_OVERLAY_SECONDS), 0.99f);
    }
}

// Every row of the table holds: the scenes it names show the feature, and no other scene does.
TEST_F(MoonriseTest, TheFeatureTableIsWhatTheScenesShow) {
    load_all();
    ShowFeatureSet found[SHOW_SLOTS];
    const ShowSceneInfo* info = show_scene_info();
    for (int slot = 0; slot < SHOW_SLOTS; slot++)
        found[slot] = show_scene_features(scenes[slot], info[slot].seconds);
    const ShowFeatureRow* table = show_feature_table();
    for (int f = 0; f < SHOW_FEATURE_COUNT; f++) {
        const ShowFeatureRow& row = table[f];
        ASSERT_EQ(row.feature, f) << "rows are in feature order";
        EXPECT_NE(row.slots, 0u) << row.name << " is shown nowhere";
        uint32_t shown = 0;
        for (int slot = 0; slot < SHOW_SLOTS; slot++) {
            if ((found[slot] >> f) & 1u) shown |= 1u << slot;
        }
        EXPECT_EQ(shown, row.slots) << row.group << ": " << row.name;
    }
}

// The archive is the generator's output and the music, nothing else, byte for byte; since the
// build ran the generator in a process of its own, this also shows that it makes the same bytes
// every time.
TEST_F(MoonriseTest, TheArchiveHoldsExactlyWhatTheGeneratorMakes) {
    std::map<std::string, std::vector<uint8_t>> expected;
    for (const ShowFile& file : show_build()) {
        char name[TEXT_SIZE];
        snprintf(name, sizeof name, "/%s", file.path.c_str());
        archive_normalize_name(name);
        expected[name] = file.bytes;
    }
    int32_t count = archive_member_count();
    ASSERT_EQ(count, static_cast<int32_t>(expected.size()) + 1);
    bool music = false;
    for (int32_t i = 0; i < count; i++) {
        ArchiveMemberInfo info;
        ASSERT_EQ(archive_member(i, &info), 0);
        char name[TEXT_SIZE];
        snprintf(name, sizeof name, "%s", info.name);
        archive_normalize_name(name);
        if (std::string(name) == "/demo/music/night-cruise.mp3") {
            music = true;
            continue;
        }
        ASSERT_EQ(expected.count(name), 1u) << name;
        void* block = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(archive_extract(&block, info.name, &length), 0);
        const uint8_t* bytes = static_cast<const uint8_t*>(block);
        EXPECT_TRUE(std::vector<uint8_t>(bytes, bytes + length) == expected[name]) << name;
        block_free(block);
    }
    EXPECT_TRUE(music);
}

TEST(MoonriseBuild, TwoBuildsGiveTheSameBytes) {
    std::vector<ShowFile> first = show_build();
    std::vector<ShowFile> second = show_build();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); i++) {
        EXPECT_EQ(first[i].path, second[i].path);
        EXPECT_TRUE(first[i].bytes == second[i].bytes) << first[i].path;
    }
}

// docs/moonrise.md is what the generator says about its show.
TEST(MoonriseBuild, TheDocumentedTableIsTheGenerators) {
    std::vector<uint8_t> docs = read_file_bytes(std::string(TAVRIX_SOURCE_DIR) + "/docs/moonrise.md");
    EXPECT_TRUE(docs == bytes_of(show_markdown())) << "run: tavrix-showbuild --markdown > docs/moonrise.md";
}
