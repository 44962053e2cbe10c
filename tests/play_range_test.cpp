// Which frames own content plays (--range), and how a scene that plays a range turns its place in
// the play into frames and scene time (scene/view.h).
#include "app/play_range.h"

#include "core/block.h"
#include "scene/frame.h"
#include "scene/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A scene record with the ranges a reader would have given it.
Scene ranged_scene(SceneRange render, SceneRange preview, float fps) {
    Scene scene = {};
    scene.render_range = render;
    scene.preview_range = preview;
    scene.range_fps = fps;
    return scene;
}

} // namespace

TEST(PlayRangeTest, RangeOptionValues) {
    struct Case {
        const char* text;
        int status;
        PlayRange range;
    } cases[] = {
        {"render", 0, {PLAY_RANGE_RENDER, 0, 0}},
        {"preview", 0, {PLAY_RANGE_PREVIEW, 0, 0}},
        {"0-1000", 0, {PLAY_RANGE_FRAMES, 0, 1000}},
        {"-240-240", 0, {PLAY_RANGE_FRAMES, -240, 240}},
        {"-240--10", 0, {PLAY_RANGE_FRAMES, -240, -10}},
        {"10-10", 0, {PLAY_RANGE_FRAMES, 10, 10}}, // one frame, held
        {"10000000-10000000", 0, {PLAY_RANGE_FRAMES, 10000000, 10000000}},
        // Refused, leaving the render range.
        {"", -1, {PLAY_RANGE_RENDER, 0, 0}},
        {"Render", -1, {PLAY_RANGE_RENDER, 0, 0}},
        {"60", -1, {PLAY_RANGE_RENDER, 0, 0}},
        {"1-", -1, {PLAY_RANGE_RENDER, 0, 0}},
        {"-", -1, {PLAY_RANGE_RENDER, 0, 0}},
        {"60-1", -1, {PLAY_RANGE_RENDER, 0, 0}}, // backwards
        {"1.5-30", -1, {PLAY_RANGE_RENDER, 0, 0}},
        {"1-30s", -1, {PLAY_RANGE_RENDER, 0, 0}},
        {" 1-30", -1, {PLAY_RANGE_RENDER, 0, 0}},
        {"+1-30", -1, {PLAY_RANGE_RENDER, 0, 0}},
        {"1-+30", -1, {PLAY_RANGE_RENDER, 0, 0}},
        {"0-10000001", -1, {PLAY_RANGE_RENDER, 0, 0}},
        {"0-99999999999999999999", -1, {PLAY_RANGE_RENDER, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlayRange range = {PLAY_RANGE_FRAMES, 7, 8};
        EXPECT_EQ(play_range_parse(c.text, &range), c.status);
        EXPECT_EQ(range.kind, c.range.kind);
        EXPECT_EQ(range.first, c.range.first);
        EXPECT_EQ(range.last, c.range.last);
    }
    PlayRange range = {};
    EXPECT_EQ(play_range_parse(nullptr, &range), -2);
    EXPECT_EQ(play_range_parse("render", nullptr), -2);
}

// The range chosen for a scene and the length its play takes at real speed: (last - first) /
// fps seconds, whatever the step; the bundled show's timing is left as it was.
TEST(PlayRangeTest, ChosenRangeAndItsLength) {
    const SceneRange render = {0, 1000, 1}, preview = {1, 300, 2};
    struct Case {
        const char* name;
        PlayRange range;
        SceneRange render;
        float fps;
        SceneRange played;
        int32_t length_ms;
    } cases[] = {
        {"render range (UFO.lws)", {PLAY_RANGE_RENDER, 0, 0}, render, 30, {0, 1000, 1}, 33333},
        {"preview range", {PLAY_RANGE_PREVIEW, 0, 0}, render, 30, {1, 300, 2}, 9966},
        {"frames given, the render step", {PLAY_RANGE_FRAMES, 120, 240}, {1, 60, 3}, 24, {120, 240, 3}, 5000},
        {"Layout's new scene", {PLAY_RANGE_RENDER, 0, 0}, SCENE_DEFAULT_RENDER_RANGE, 30, {1, 60, 1}, 1966},
        {"a step of 0 plays every frame", {PLAY_RANGE_RENDER, 0, 0}, {0, 30, 0}, 30, {0, 30, 1}, 1000},
        {"one frame", {PLAY_RANGE_FRAMES, 10, 10}, render, 30, {10, 10, 1}, 0},
        {"a range backwards", {PLAY_RANGE_RENDER, 0, 0}, {60, 1, 1}, 30, {60, 1, 1}, 0},
        {"too long",
         {PLAY_RANGE_FRAMES, -10000000, 10000000},
         render,
         1,
         {-10000000, 10000000, 1},
         static_cast<int32_t>(SCENE_PLAY_LENGTH_MAX)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = ranged_scene(c.render, preview, c.fps);
        play_range_apply(&c.range, &scene);
        EXPECT_EQ(scene.plays_range, 1);
        EXPECT_EQ(scene.play_range.first, c.played.first);
        EXPECT_EQ(scene.play_range.last, c.played.last);
        EXPECT_EQ(scene.play_range.step, c.played.step);
        EXPECT_EQ(scene_clock_length(&scene), c.length_ms);
    }
    // A scene no reader filled (made in memory for an object alone) plays Layout's new scene.
    Scene made = {};
    const PlayRange preview_kind = {PLAY_RANGE_PREVIEW, 0, 0};
    play_range_apply(&preview_kind, &made);
    EXPECT_EQ(made.play_range.first, 0.0f);
    EXPECT_EQ(made.play_range.last, 60.0f);
    EXPECT_EQ(made.range_fps, 30.0f);
    EXPECT_EQ(scene_clock_length(&made), 2000);
    // The bundled show's timing: (last - first) / fps / step from first_frame .. frame_step.
    Scene show = ranged_scene(render, preview, 30);
    show.first_frame = 0, show.last_frame = 300, show.frame_step = 2, show.frames_per_second = 30;
    const PlayRange bundled = {PLAY_RANGE_SHOW, 0, 0};
    play_range_apply(&bundled, &show);
    EXPECT_EQ(show.plays_range, 0);
    EXPECT_EQ(scene_clock_length(&show), scene_play_length(&show));
    EXPECT_EQ(scene_clock_length(&show), 5000);
    EXPECT_EQ(scene_clock_length(nullptr), 0);
}

// The frame and scene time a view shows: at real speed from first / fps, every step-th frame while
// playing, the nearest whole frame when held; the bundled show's timing as frame_scene_time has it.
TEST(PlayRangeTest, FramesAndSceneTimeOfAView) {
    struct Case {
        const char* name;
        SceneRange range;
        float fraction;
        int held;
        float frame;
    } cases[] = {
        {"start", {10, 70, 1}, 0.0f, 0, 10},
        {"between frames, step 1: continuous", {10, 70, 1}, 0.5f / 60.0f, 0, 10.5f},
        {"end", {10, 70, 1}, 1.0f, 0, 70},
        {"held between frames: the nearest", {10, 70, 1}, 0.6f / 60.0f, 1, 11},
        {"step 4: every fourth frame", {10, 70, 4}, 7.9f / 60.0f, 0, 14},
        {"step 4: the next one", {10, 70, 4}, 8.0f / 60.0f, 0, 18},
        {"step 4, held: the frame itself", {10, 70, 4}, 9.0f / 60.0f, 1, 19},
        {"step 4 at the end: the last of its steps", {10, 70, 4}, 1.0f, 0, 70},
        {"step 7 at the end", {0, 60, 7}, 1.0f, 0, 56},
        {"negative frames", {-240, 240, 1}, 0.25f, 0, -120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = ranged_scene(c.range, c.range, 30);
        const PlayRange render = {PLAY_RANGE_RENDER, 0, 0};
        play_range_apply(&render, &scene);
        SceneView view = {};
        view.scene = &scene;
        view.time_fraction = c.fraction;
        view.held = c.held;
        EXPECT_NEAR(scene_view_frame(&view), c.frame, 1e-4f);
        EXPECT_FLOAT_EQ(scene_view_time(&view), scene_view_frame(&view) / 30.0f);
    }
    Scene show = {};
    show.first_frame = 30, show.last_frame = 90, show.frame_step = 1, show.frames_per_second = 30;
    SceneView view = {};
    view.scene = &show;
    view.time_fraction = 0.25f;
    view.held = 1; // the bundled show's frames are never rounded
    EXPECT_EQ(scene_view_time(&view), frame_scene_time(&show, 0.25f));
    EXPECT_EQ(scene_view_frame(&view), 22.5f);
    EXPECT_EQ(scene_view_frame(nullptr), 0.0f);
    EXPECT_EQ(scene_view_time(nullptr), 0.0f);
}
