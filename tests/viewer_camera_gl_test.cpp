// The viewer's cameras in the run driver, offscreen on the virtual clock: C reaches the frames'
// views, the wheel reaches the free camera, and Home frames with the free camera while it stays
// the transport's (back to the start) with a scene camera.
#include "app/run.h"

#include "app/music.h"
#include "app/playlist.h"
#include "app/viewer_camera.h"
#include "content/writer/lws_writer.h"
#include "content/writer/render_content.h"
#include "core/block.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "scene/frame.h"
#include "storage/file.h"
#include "tests/support/test_support.h"
#include "tests/support/show_run.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t START = SHOW_RUN_START;
const RunHooks OWN_HOOKS = {"Own", nullptr, {0, 0, 0, 0, {PLAY_RANGE_SHOW, 0.0f, 0.0f}, 0}, 0};

struct Seen {
    int32_t kind;          // the view's camera_kind
    const SceneItem* item; // its camera_item
    int32_t show_ms;       // run_show_time
    float distance;        // the free camera's, 0 without it
};

struct {
    std::vector<Seen> frames;
    std::function<void(size_t)> on_frame;
} probe;

void record_frame() {
    const SceneView* view = run_slot_view(0);
    const FreeCamera* free = viewer_camera_free();
    probe.frames.push_back(
        {view->camera_kind, view->camera_item, run_show_time(), free ? free->distance : 0.0f});
    if (probe.on_frame) probe.on_frame(probe.frames.size());
    if (probe.frames.size() >= 16) window_request_quit();
}

void push_wheel(int notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    event.wheel.y = notches;
    SDL_PushEvent(&event);
}

} // namespace

class ViewerCameraRunTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;

    void SetUp() override {
        show_run_begin(160, 120, record_frame);
        probe.frames.clear();
        probe.on_frame = nullptr;
    }
    void TearDown() override { show_run_end(); }
};

TEST_F(ViewerCameraRunTest, KeysAndTheWheelReachTheCamerasOfTheFrames) {
    dir.write("Objects/card.lwo", object_spec_bytes(flat_quad(-1, -1, 1, 1, 1, 1, 1)));
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "card", placed_at(0, 0, 6));
    scene_camera(&w, placed_at(0, 0, 0));
    lws_camera(&w, "Camera (2)");
    scene_place(&w, "CameraMotion", placed_at(2, 0, 0));
    std::string path = dir.write("two.lws", lws_finish(&w));
    ASSERT_EQ(playlist_add(path.c_str()), 0);
    ScopedCwd cwd(dir.path());
    probe.on_frame = [](size_t n) {
        if (n == 2 || n == 4 || n == 10) show_push_key(SDLK_c);
        if (n == 6) push_wheel(1);
        if (n == 8 || n == 12) show_push_key(SDLK_HOME);
    };
    ASSERT_EQ(run_show(&OWN_HOOKS), 0);
    ASSERT_EQ(probe.frames.size(), 16u);
    auto at = [](size_t frame) { return probe.frames[frame - 1]; };
    EXPECT_EQ(at(2).kind, VIEW_CAMERA_START);
    EXPECT_EQ(at(4).kind, VIEW_CAMERA_ITEM);
    const SceneItem* second = at(4).item;
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(at(6).kind, VIEW_CAMERA_FREE);
    EXPECT_GT(at(6).distance, 0.0f);
    EXPECT_NEAR(at(8).distance, at(6).distance * 0.85f, 1e-4f) << "the wheel brings it nearer";
    // Home with the free camera frames the card: the show goes on.
    EXPECT_GT(at(10).show_ms, at(8).show_ms);
    EXPECT_EQ(at(12).kind, VIEW_CAMERA_ITEM);
    EXPECT_NE(at(12).item, second) << "round to the first camera";
    // Home with a scene camera goes back to the start of the show.
    EXPECT_LT(at(14).show_ms, at(12).show_ms);
}
