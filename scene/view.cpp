#include "scene/view.h"

#include "core/status.h"

#include <cmath>

int scene_timing_usable(const Scene* scene) {
    return std::isfinite(scene->frames_per_second) && scene->frames_per_second > 0.0f &&
           std::isfinite(scene->frame_step) && scene->frame_step > 0.0f;
}

int32_t scene_play_length(const Scene* scene) {
    if (scene == nullptr || !scene_timing_usable(scene)) return 0;
    // Single precision as the scene's fields are, then cut towards zero.
    float seconds = (scene->last_frame - scene->first_frame) / scene->frames_per_second;
    double length = static_cast<double>(seconds * (1000.0f / scene->frame_step));
    if (!(length > 0.0)) return 0;
    if (length > SCENE_PLAY_LENGTH_MAX) length = SCENE_PLAY_LENGTH_MAX;
    return static_cast<int32_t>(length);
}

float scene_time_fraction(int32_t played_ms, int32_t length_ms) {
    if (length_ms <= 0) return played_ms > 0 ? 1.0f : 0.0f;
    return static_cast<float>(played_ms) / static_cast<float>(length_ms);
}

float scene_scroll_offset(int32_t scroll_ms) {
    // The difference wraps as the tick counter does; the truncating remainder takes its sign.
    int32_t left =
        static_cast<int32_t>(static_cast<uint32_t>(SCENE_SCROLL_CYCLE_MS) - static_cast<uint32_t>(scroll_ms));
    return static_cast<float>(left % SCENE_SCROLL_CYCLE_MS) * SCENE_SCROLL_PER_MS;
}

int32_t scene_range_length(const Scene* scene) {
    if (scene == nullptr || !std::isfinite(scene->range_fps) || !(scene->range_fps > 0.0f)) return 0;
    double length = (static_cast<double>(scene->play_range.last) - scene->play_range.first) /
                    scene->range_fps * 1000.0;
    if (!(length > 0.0)) return 0;
    if (length > SCENE_PLAY_LENGTH_MAX) length = SCENE_PLAY_LENGTH_MAX;
    return static_cast<int32_t>(length);
}

int32_t scene_clock_length(const Scene* scene) {
    if (scene == nullptr) return 0;
    return scene->plays_range ? scene_range_length(scene) : scene_play_length(scene);
}

// A frame a hair below a whole one (the fraction's single precision) counts as that frame.
constexpr double SCENE_FRAME_SLACK = 1e-3;

static float scene_range_frame(const Scene* scene, float fraction, int held) {
    const SceneRange* range = &scene->play_range;
    double frame = range->first + static_cast<double>(fraction) * (range->last - range->first);
    if (held) return static_cast<float>(std::floor(frame + 0.5));
    if (!(range->step > 1.0f)) return static_cast<float>(frame);
    double steps = std::floor((frame - range->first) / range->step + SCENE_FRAME_SLACK);
    return static_cast<float>(range->first + steps * range->step);
}

float scene_view_frame(const SceneView* view) {
    if (view == nullptr || view->scene == nullptr) return 0.0f;
    if (view->scene->plays_range) return scene_range_frame(view->scene, view->time_fraction, view->held);
    return view->scene->last_frame * view->time_fraction;
}

float scene_view_time(const SceneView* view) {
    if (view == nullptr || view->scene == nullptr) return 0.0f;
    if (!view->scene->plays_range) return frame_scene_time(view->scene, view->time_fraction);
    return scene_view_frame(view) / view->scene->range_fps;
}

void scene_view_compute(SceneView* view, Scene* scene, const SceneClock* clock) {
    if (view == nullptr || scene == nullptr || clock == nullptr) return;
    view->scene = scene;
    view->time_fraction = scene_time_fraction(clock->played_ms, clock->length_ms);
    view->over = clock->over ? 1 : 0;
    view->held = clock->held ? 1 : 0;
    if (view->over) {
        view->scroll_offset = 0.0f;
        view->lines_mode = 0;
        return;
    }
    view->scroll_offset = scene_scroll_offset(clock->scroll_ms);
    view->lines_mode = clock->lines_mode;
}
