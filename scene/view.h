// Scene view: what one frame shows of a scene, computed from the show's clock in one place for
// the run driver, the capture, the tools, the benchmarks and the tests (the SceneView record is
// in scene/frame.h, which evaluates it; render/render.h draws it).
//
// A scene plays for its play length (scene_play_length) from the tick it started; the fraction
// of that length that has played decides the scene time its envelopes are evaluated at
// (frame_scene_time). Textures that scroll follow a two-second sawtooth of the show's clock, which
// starts when the show's window is made. A scene drawn over another (the title overlay) clears
// only the depth buffer and keeps the scroll offset and lines mode of a scene as loaded: none.
//
// This module keeps no state, does not decide which scene plays when (the run driver does), and
// draws nothing.
#pragma once

#include "scene/frame.h"

#include <cstdint>

constexpr int32_t SCENE_SCROLL_CYCLE_MS = 2000;        // one tooth of the scroll sawtooth
constexpr float SCENE_SCROLL_PER_MS = 0.0005f;         // a whole texture per cycle
constexpr double SCENE_PLAY_LENGTH_MAX = 1073741824.0; // 2^30 ms, about 12 days: longer is no show

// Where a scene stands on the show's clock.
struct SceneClock {
    int32_t played_ms; // since the scene started to play (wraps with the tick counter)
    int32_t length_ms; // of its play, from its start to its end
    int32_t scroll_ms; // since the show's clock started (its window was made)
    int32_t lines_mode;
    int32_t over; // 1: an overlay, which neither scrolls nor takes the lines mode
    int32_t held; // 1: the show's clock stands still (paused)
};

// 1 when frames_per_second and frame_step are positive numbers, which a play length needs.
int scene_timing_usable(const Scene* scene);

// The scene's play length D in milliseconds: (last_frame - first_frame) / frames_per_second x
// (1000 / frame_step), cut towards zero. A frames_per_second or frame_step that is not a positive
// number gives no length (0), as does a range that runs backwards; a length beyond
// SCENE_PLAY_LENGTH_MAX is cut to that. 0 for null.
int32_t scene_play_length(const Scene* scene);

// played / length in single precision, not clamped. With no length (0 or less) the scene is at
// its start on its first tick (0) and at its end after it (1), never a division by zero.
float scene_time_fraction(int32_t played_ms, int32_t length_ms);

// A scene that plays a range (plays_range, set by app/play_range.h) runs at real speed from
// play_range.first / range_fps to play_range.last / range_fps seconds of scene time. A FrameStep
// above 1 shows every step-th frame of the range while it plays, each held for step frames' time,
// as LightWave's play with a step does; a held (paused) play shows the whole frame nearest, so
// that stepping one frame on shows that frame whatever the step.

// The range's length in milliseconds: (last - first) / range_fps x 1000, cut towards zero; 0 for a
// range that runs backwards or a rate that is not a number above 0, SCENE_PLAY_LENGTH_MAX at most.
// 0 for null.
int32_t scene_range_length(const Scene* scene);

// The length the show's clock gives the scene: scene_range_length when it plays a range,
// scene_play_length otherwise. 0 for null.
int32_t scene_clock_length(const Scene* scene);

// The frame a view shows (a whole number when held, or on a FrameStep above 1): for a range its
// first frame + the time fraction x its span, for the bundled show's timing last_frame x the
// fraction (frame_scene_time x frames_per_second). 0 for null or a view without a scene.
float scene_view_frame(const SceneView* view);

// The scene time in seconds a view shows: frame_scene_time of its fraction for the bundled show's
// timing, scene_view_frame / range_fps for a range. 0 for null or a view without a scene.
float scene_view_time(const SceneView* view);

// The scroll offset scroll_ms after the show's clock started: over the first two seconds it falls
// from 1 to 0, then it runs from 0 down to -0.9995 and jumps back to 0 every cycle (the remainder
// of (2000 - scroll_ms) / 2000 with truncating division, times SCENE_SCROLL_PER_MS).
float scene_scroll_offset(int32_t scroll_ms);

// The view of scene on clock: its time fraction, and the scroll offset and lines mode of the
// frame (an overlay's are 0). The view's size is left as it was: the caller knows the frame's.
// Nothing when view, scene or clock is null.
void scene_view_compute(SceneView* view, Scene* scene, const SceneClock* clock);
