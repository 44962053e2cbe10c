// The fixture of the rendering suites: the scenes of tests/support/scene_fixture.h drawn by the
// classic renderer into a 160 x 120 offscreen frame, as the run driver draws them, and compared
// with the golden images of tests/golden/ (tests/support/golden.h).
#pragma once

#include "platform/gl_offscreen.h"
#include "render/render.h"
#include "scene/view.h"
#include "tests/support/golden.h"
#include "tests/support/scene_fixture.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

constexpr int RENDER_TEST_WIDTH = 160;
constexpr int RENDER_TEST_HEIGHT = 120;

class RenderFixture : public SceneFixture {
  protected:
    void SetUp() override {
        SceneFixture::SetUp();
        ASSERT_EQ(gl_offscreen_open(RENDER_TEST_WIDTH, RENDER_TEST_HEIGHT), 0);
        ASSERT_EQ(render_open(), 0);
        render_viewport(RENDER_TEST_WIDTH, RENDER_TEST_HEIGHT);
    }
    void TearDown() override {
        release_all();
        render_close();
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
                         RENDER_TEST_HEIGHT};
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

    // The classic backend left no OpenGL error behind.
    void expect_no_gl_error() { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};
