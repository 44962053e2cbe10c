// A LightWave 5 scene and its LightWave 6 translation, both written by hand, place their items
// alike: the old keys (frames, degrees, the linear flag, EndBehavior) play as the new envelopes
// they translate to (seconds, radians, span shapes, behaviours). The item transforms are those of
// the scene time that scene_render sets, so the scenes are drawn offscreen.
#include "content/writer/lwob_writer.h"
#include "tests/support/render_fixture.h"

#include <string>
#include <vector>

namespace {

// Version 1: per key a line of the nine channel values (position, heading, pitch and bank in
// degrees, scale) and a line "frame linear tension continuity bias".
const char* const LIGHTWAVE5_SCENE = "LWSC\r\n"
                                     "1\r\n"
                                     "\r\n"
                                     "FirstFrame 1\r\n"
                                     "LastFrame 90\r\n"
                                     "FrameStep 1\r\n"
                                     "PreviewFirstFrame 0\r\n"
                                     "PreviewLastFrame 90\r\n"
                                     "PreviewFrameStep 1\r\n"
                                     "FramesPerSecond 30.000000\r\n"
                                     "\r\n"
                                     "AddNullObject Hub\r\n"
                                     "ShowObject 8 7\r\n"
                                     "ObjectMotion (unnamed)\r\n"
                                     "  9\r\n"
                                     "  2\r\n"
                                     "  0 0 4 0 0 0 1 1 1\r\n"
                                     "  0 0 0 0 0\r\n"
                                     "  1 0.5 4 90 0 0 1 1 1\r\n"
                                     "  30 0 0.5 0 0\r\n"
                                     "EndBehavior 2\r\n"
                                     "\r\n"
                                     "LoadObject box.lwo\r\n"
                                     "ShowObject 8 7\r\n"
                                     "ObjectMotion (unnamed)\r\n"
                                     "  9\r\n"
                                     "  3\r\n"
                                     "  1 0 0 0 0 0 1 1 1\r\n"
                                     "  0 0 0 0 0\r\n"
                                     "  1.5 0.5 -0.5 20 45 10 1 2 1\r\n"
                                     "  15 0 -0.5 0.5 0.25\r\n"
                                     "  2 0 0 -30 0 -20 0.5 0.5 0.5\r\n"
                                     "  45 1 0 0 0\r\n"
                                     "EndBehavior 1\r\n"
                                     "ParentObject 1\r\n"
                                     "PivotPoint 0.1 -0.2 0.3\r\n"
                                     "ShadowOptions 7\r\n"
                                     "\r\n"
                                     "ShowCamera 1 7\r\n"
                                     "CameraMotion (unnamed)\r\n"
                                     "  9\r\n"
                                     "  2\r\n"
                                     "  0 1 -8 0 5 0 1 1 1\r\n"
                                     "  0 0 0 0 0\r\n"
                                     "  1 1.5 -7 10 5 -5 1 1 1\r\n"
                                     "  60 0 0 0 0\r\n"
                                     "EndBehavior 0\r\n"
                                     "ZoomFactor 3.200000\r\n"
                                     "\r\n"
                                     "ViewZoomFactor 2.000000\r\n"
                                     "GridSize 1.000000\r\n"
                                     "\r\n";

// "Channel n" and its envelope block: the keys ("Key value seconds shape p1 ... p6") and the
// behaviours as written.
std::string channel(int n, const std::vector<std::string>& keys, const std::string& behaviors) {
    std::string text =
        "Channel " + std::to_string(n) + "\r\n{ Envelope\r\n  " + std::to_string(keys.size()) + "\r\n";
    for (const std::string& key : keys) text += "  Key " + key + "\r\n";
    return text + "  Behaviors " + behaviors + "\r\n}\r\n";
}

// The translation: keys at frame / 30 seconds, degrees as radians, a linear flag as shape 3 (the
// span that ends at the key), otherwise TCB (shape 0) with the key's tension, continuity and bias;
// EndBehavior n as "Behaviors 1 n" (the value holds before the first key).
std::string lightwave6_scene() {
    std::string hub = "AddNullObject Hub\r\nObjectMotion\r\nNumChannels 9\r\n";
    const char* hub_keys[9][2] = {{"0", "1"}, {"0", "0.5"}, {"4", "4"}, {"0", "1.5707963"}, {"0", "0"},
                                  {"0", "0"}, {"1", "1"},   {"1", "1"}, {"1", "1"}};
    for (int c = 0; c < 9; c++) {
        hub += channel(c,
                       {std::string(hub_keys[c][0]) + " 0 0 0 0 0 0 0 0",
                        std::string(hub_keys[c][1]) + " 1 0 0.5 0 0 0 0 0"},
                       "1 2");
    }
    std::string box = "LoadObjectLayer 1 box.lwo\r\nObjectMotion\r\nNumChannels 9\r\n";
    const char* box_keys[9][3] = {{"1", "1.5", "2"},        {"0", "0.5", "0"},
                                  {"0", "-0.5", "0"},       {"0", "0.34906585", "-0.52359878"},
                                  {"0", "0.78539816", "0"}, {"0", "0.17453293", "-0.34906585"},
                                  {"1", "1", "0.5"},        {"1", "2", "0.5"},
                                  {"1", "1", "0.5"}};
    for (int c = 0; c < 9; c++) {
        box += channel(c,
                       {std::string(box_keys[c][0]) + " 0 0 0 0 0 0 0 0",
                        std::string(box_keys[c][1]) + " 0.5 0 -0.5 0.5 0.25 0 0 0",
                        std::string(box_keys[c][2]) + " 1.5 3 0 0 0 0 0 0"},
                       "1 1");
    }
    box += "ParentItem 10000000\r\nPivotPosition 0.1 -0.2 0.3\r\n";
    std::string camera = "AddCamera\r\nCameraName Camera\r\nCameraMotion\r\nNumChannels 9\r\n";
    const char* camera_keys[9][2] = {{"0", "1"},
                                     {"1", "1.5"},
                                     {"-8", "-7"},
                                     {"0", "0.17453293"},
                                     {"0.087266463", "0.087266463"},
                                     {"0", "-0.087266463"},
                                     {"1", "1"},
                                     {"1", "1"},
                                     {"1", "1"}};
    for (int c = 0; c < 9; c++) {
        camera += channel(c,
                          {std::string(camera_keys[c][0]) + " 0 0 0 0 0 0 0 0",
                           std::string(camera_keys[c][1]) + " 2 0 0 0 0 0 0 0"},
                          "1 0");
    }
    return "LWSC\r\n3\r\n\r\nFirstFrame 1\r\nLastFrame 90\r\nFrameStep 1\r\nPreviewFirstFrame 0\r\n"
           "PreviewLastFrame 90\r\nPreviewFrameStep 1\r\nFramesPerSecond 30\r\n\r\n" +
           hub + "\r\n" + box + "\r\n" + camera +
           "ZoomFactor 3.2\r\n\r\nViewZoomFactor 2\r\nGridSize 1\r\n\r\n";
}

} // namespace

class Lws5RenderTest : public RenderFixture {
  protected:
    Scene* load_text(const std::string& name, const std::string& text) {
        std::string path = dir.write(name, text);
        Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        scenes.push_back(scene);
        EXPECT_EQ(scene_load(scene, path.c_str(), nullptr), 0) << name;
        return scene;
    }
    // The transforms of every item at the scene time of time_fraction, as the drawn frame holds
    // them.
    std::vector<ItemTransform> transforms(Scene* scene, float time_fraction) {
        draw(scene, time_fraction);
        std::vector<ItemTransform> all(static_cast<size_t>(scene->item_count));
        for (int32_t i = 0; i < scene->item_count; i++) all[static_cast<size_t>(i)] = frame_record->items[i].transform;
        return all;
    }
};

TEST_F(Lws5RenderTest, ALightWave5SceneMovesAsItsLightWave6Translation) {
    dir.write("box.lwo", lwob_cube_file());
    Scene* old_scene = load_text("old.lws", LIGHTWAVE5_SCENE);
    Scene* new_scene = load_text("new.lws", lightwave6_scene());
    ASSERT_EQ(old_scene->item_count, 3);
    ASSERT_EQ(new_scene->item_count, 3);
    EXPECT_EQ(old_scene->unit_scale, new_scene->unit_scale);
    EXPECT_EQ(old_scene->last_frame / old_scene->frames_per_second, 3.0f);
    for (int32_t i = 0; i < 3; i++) {
        EXPECT_EQ(old_scene->item_table[i]->parent_index, new_scene->item_table[i]->parent_index) << i;
        for (int k = 0; k < 3; k++)
            EXPECT_FLOAT_EQ(old_scene->item_table[i]->pivot[k], new_scene->item_table[i]->pivot[k]);
    }
    // 20 times over the 3 seconds: inside the keys and after them (the hub repeats, the box stops,
    // the camera resets).
    for (int step = 0; step < 20; step++) {
        float fraction = static_cast<float>(step) / 19.0f;
        SCOPED_TRACE("scene time " + std::to_string(3.0f * fraction));
        std::vector<ItemTransform> a = transforms(old_scene, fraction);
        std::vector<ItemTransform> b = transforms(new_scene, fraction);
        for (size_t i = 0; i < a.size(); i++) {
            SCOPED_TRACE("item " + std::to_string(i + 1));
            for (int k = 0; k < 3; k++) {
                EXPECT_NEAR(a[i].position[k], b[i].position[k],
                            1e-4f * std::max(1.0f, std::fabs(b[i].position[k])));
                EXPECT_NEAR(a[i].scale[k], b[i].scale[k], 1e-5f);
                EXPECT_FLOAT_EQ(a[i].pivot_offset[k], b[i].pivot_offset[k]);
            }
            EXPECT_NEAR(a[i].heading, b[i].heading, 1e-3f);
            EXPECT_NEAR(a[i].pitch, b[i].pitch, 1e-3f);
            EXPECT_NEAR(a[i].bank, b[i].bank, 1e-3f);
        }
    }
    expect_no_gl_error();
}
