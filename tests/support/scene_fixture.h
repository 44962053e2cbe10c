// The fixture of the suites that load small scenes written in the test (objects by the LWO2
// writer, images by the TGA writer, the scene as LWS text) into a temporary folder, with
// scene_load as the show loads them, and evaluate them into a frame record; it opens no renderer
// (tests/support/render_fixture.h adds one). The content helpers (meshes, object specs, scene
// text) are in content/writer/render_content.h.
#pragma once

#include "content/writer/lwo2_writer.h"
#include "content/writer/lws_writer.h"
#include "content/writer/render_content.h"
#include "content/writer/tga_writer.h"
#include "core/block.h"
#include "image/texture.h"
#include "scene/frame.h"
#include "scene/scene_load.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SceneFixture : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    ScopedCwd cwd{dir.path()};
    std::vector<Scene*> scenes;
    Frame* frame_record = nullptr; // the frame every evaluation fills

    // Starts from no block held and an empty texture registry.
    void SetUp() override {
        block_free_all();
        ASSERT_EQ(texture_init(), 0);
        frame_record = frame_create();
        ASSERT_NE(frame_record, nullptr);
    }
    void TearDown() override {
        release_all();
        block_free_all();
    }
    // The scenes, the registry's pictures and the frame record go (a renderer still open is told
    // of the pictures that go).
    void release_all() {
        for (Scene* scene : scenes) scene_release(scene);
        scenes.clear();
        texture_delete_all();
        frame_destroy(frame_record);
        frame_record = nullptr;
    }

    void write_object(const std::string& name, const ObjectSpec& spec) {
        dir.write("Objects/" + name + ".lwo", object_spec_bytes(spec));
    }
    void write_image(const std::string& file_name, const TgaPicture& picture) {
        dir.write("Images/" + file_name, tga_writer_encode(picture, TgaWriterOptions()));
    }

    // Loads the scene text as the show does; null, with the log's lines reported, when it does
    // not load.
    Scene* load_scene(LwsWriter* w) {
        std::string path = dir.write("scene" + std::to_string(scenes.size()) + ".lws", lws_finish(w));
        Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        scenes.push_back(scene);
        int status = scene_load(scene, path.c_str(), nullptr);
        if (status == 0) return scene;
        std::string lines;
        for (const std::string& line : log.lines) lines += line + "\n";
        ADD_FAILURE() << "scene_load gave " << status << ":\n" << lines;
        return nullptr;
    }

    // The scene at time (seconds of scene time) in a frame of width x height into frame_record.
    int evaluate(const Scene* scene, float time = 0.0f, int width = 160, int height = 120) {
        SceneView view = {};
        view.width = width;
        view.height = height;
        return scene_evaluate(scene, time, &view, frame_record);
    }
};
