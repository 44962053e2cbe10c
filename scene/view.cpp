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

void scene_view_compute(SceneView* view, Scene* scene, const SceneClock* clock) {
    if (view == nullptr || scene == nullptr || clock == nullptr) return;
    view->scene = scene;
    view->time_fraction = scene_time_fraction(clock->played_ms, clock->length_ms);
    view->over = clock->over ? 1 : 0;
    if (view->over) {
        view->scroll_offset = 0.0f;
        view->lines_mode = 0;
        return;
    }
    view->scroll_offset = scene_scroll_offset(clock->scroll_ms);
    view->lines_mode = clock->lines_mode;
}
