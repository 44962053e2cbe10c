// The fixture of the rendering suites: the scenes of tests/support/scene_fixture.h drawn by the
// classic renderer (or, in LookRenderFixture, the LightWave look on an OpenGL 3.3 core context)
// into a 160 x 120 offscreen frame, as the run driver draws them, and compared with the golden
// images of tests/golden/ (tests/support/golden.h).
#pragma once

#include "platform/gl_offscreen.h"
#include "render/render.h"
#include "scene/view.h"
#include "tests/support/golden.h"
#include "tests/support/scene_fixture.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

constexpr int RENDER_TEST_WIDTH = 160;
constexpr int RENDER_TEST_HEIGHT = 120;

class RenderFixture : public SceneFixture {
  protected:
    // The backend the suite draws with (RenderKind).
    virtual int32_t look() const { return RENDER_CLASSIC; }

    void SetUp() override {
        SceneFixture::SetUp();
        ASSERT_EQ(render_select(look()), 0);
        ASSERT_EQ(gl_offscreen_open_profile(RENDER_TEST_WIDTH, RENDER_TEST_HEIGHT,
                                            render_wants_core_profile() ? GL_OFFSCREEN_CORE : GL_OFFSCREEN_COMPATIBILITY), 0);
        ASSERT_EQ(render_open(), 0);
        render_viewport(RENDER_TEST_WIDTH, RENDER_TEST_HEIGHT);
    }
    void TearDown() override {
        for (Scene* scene : scenes) render_scene_release(scene);
        release_all();
        render_close();
        render_select(RENDER_CLASSIC);
        block_free_all();
        gl_offscreen_close();
    }

    // Loads the scene text as the show does and uploads its textures; null when it does not load.
    Scene* load(LwsWriter* w) {
        Scene* scene = load_scene(w);
        if (scene != nullptr) render_upload_textures();
        return scene;
    }

    // The view of the scene in the test's frame.
    static SceneView view_of(Scene* scene, float time_fraction = 0.0f, float scroll_offset = 0.0f,
                             int lines_mode = 0, int over = 0) {
        return SceneView{scene, time_fraction, scroll_offset, lines_mode, over, RENDER_TEST_WIDTH,
                         RENDER_TEST_HEIGHT, 0, VIEW_CAMERA_START, nullptr, {}, 0.0f};
    }

    // One frame of the scene alone, drawn as the show draws it (render_view).
    void draw(Scene* scene, float time_fraction = 0.0f, float scroll_offset = 0.0f, int lines_mode = 0) {
        SceneView view = view_of(scene, time_fraction, scroll_offset, lines_mode);
        EXPECT_EQ(render_view(&view, frame_record), 0);
    }

    // The frame as it stands, bottom row first, 3 bytes a pixel.
    static std::vector<uint8_t> frame() {
        std::vector<uint8_t> rgb(static_cast<size_t>(RENDER_TEST_WIDTH) * RENDER_TEST_HEIGHT * 3);
        render_read_pixels(RENDER_TEST_WIDTH, RENDER_TEST_HEIGHT, RENDER_PIXELS_RGB, rgb.data());
        return rgb;
    }

    static const uint8_t* pixel(const std::vector<uint8_t>& rgb, int x, int y) {
        return &rgb[(static_cast<size_t>(y) * RENDER_TEST_WIDTH + static_cast<size_t>(x)) * 3];
    }

    static void expect_golden(const std::string& name, const std::vector<uint8_t>& rgb) {
        GoldenResult result = golden_compare(name, RENDER_TEST_WIDTH, RENDER_TEST_HEIGHT, rgb);
        EXPECT_TRUE(result.same) << result.message;
        if (result.same && !result.message.empty()) std::printf("%s\n", result.message.c_str());
    }

    // The backend left no OpenGL error behind.
    void expect_no_gl_error() { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

// The same scenes drawn by the LightWave look, with the shading the surface readers give; a test
// changes it channel by channel through shading_of.
class LookRenderFixture : public RenderFixture {
  protected:
    int32_t look() const override { return RENDER_LIGHTWAVE; }

    // The shading of the named surface of the scene's first object that has it; null if none.
    static SurfaceShading* shading_of(Scene* scene, const char* name) {
        for (int32_t n = 0; n < scene->object_count; n++) {
            ObjectRecord* object = scene->object_table[n];
            for (int32_t s = 0; object != nullptr && s < object->surface_count; s++)
                if (strcmp(object->surfaces[s].name, name) == 0) return &object->surfaces[s].shading;
        }
        return nullptr;
    }

    // The scene evaluated into the frame record, then changed by edit (lights' cones and falloff,
    // say) and drawn.
    template <typename Edit> void draw_edited(Scene* scene, Edit edit, float time_fraction = 0.0f) {
        SceneView view = view_of(scene, time_fraction);
        float time = frame_scene_time(scene, time_fraction);
        ASSERT_EQ(scene_evaluate(scene, time, &view, frame_record), 0);
        edit(frame_record);
        ASSERT_EQ(render_draw_frame(frame_record), 0);
    }
};
