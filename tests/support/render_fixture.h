// The fixture of the rendering suites: a 160 x 120 offscreen frame and small scenes written in
// the test (objects by the LWO2 writer, images by the TGA writer, the scene as LWS text) into a
// temporary folder, loaded with scene_load as the show loads them, drawn after the run driver's
// per-frame set-up and compared with the golden images of tests/golden/ (tests/support/golden.h).
// The content helpers (meshes, object specs, scene text) are in content/writer/render_content.h.
#pragma once

#include "content/writer/lwo2_writer.h"
#include "content/writer/lws_writer.h"
#include "content/writer/render_content.h"
#include "content/writer/tga_writer.h"
#include "core/block.h"
#include "image/texture.h"
#include "platform/gl_offscreen.h"
#include "render/render.h"
#include "scene/scene_load.h"
#include "scene/view.h"
#include "tests/support/golden.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

constexpr int RENDER_TEST_WIDTH = 160;
constexpr int RENDER_TEST_HEIGHT = 120;

class RenderFixture : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    ScopedCwd cwd{dir.path()};
    std::vector<Scene*> scenes;
    Frame* frame_record = nullptr; // the frame every draw evaluates the scene into

    void SetUp() override {
        block_free_all();
        ASSERT_EQ(texture_init(), 0);
        ASSERT_EQ(gl_offscreen_open(RENDER_TEST_WIDTH, RENDER_TEST_HEIGHT), 0);
        ASSERT_EQ(render_open(), 0);
        render_viewport(RENDER_TEST_WIDTH, RENDER_TEST_HEIGHT);
        frame_record = frame_create();
        ASSERT_NE(frame_record, nullptr);
    }
    void TearDown() override {
        for (Scene* scene : scenes) scene_release(scene);
        texture_delete_all();
        frame_destroy(frame_record);
        render_close();
        block_free_all();
        gl_offscreen_close();
    }

    void write_object(const std::string& name, const ObjectSpec& spec) {
        dir.write("Objects/" + name + ".lwo", object_spec_bytes(spec));
    }
    void write_image(const std::string& file_name, const TgaPicture& picture) {
        dir.write("Images/" + file_name, tga_writer_encode(picture, TgaWriterOptions()));
    }

    // Loads the scene text as the show does (and uploads its textures); null, with the log's
    // lines reported, when it does not load.
    Scene* load(LwsWriter* w) {
        std::string path = dir.write("scene" + std::to_string(scenes.size()) + ".lws", lws_finish(w));
        Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        scenes.push_back(scene);
        int status = scene_load(scene, path.c_str(), nullptr);
        if (status != 0) {
            std::string lines;
            for (const std::string& line : log.lines) lines += line + "\n";
            ADD_FAILURE() << "scene_load gave " << status << ":\n" << lines;
            return nullptr;
        }
        render_upload_textures();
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
