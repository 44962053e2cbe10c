#include "app/play_range.h"

#include "core/status.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// A whole number of frames at *text, its end into *end; 0, or -1 when there is none in range.
static int play_range_frame(const char* text, const char** end, float* frame) {
    char* after = nullptr;
    errno = 0;
    long value = strtol(text, &after, 10);
    // strtol would take leading spaces and a '+': a frame is written as digits after an optional '-'.
    int digits_first =
        (text[0] >= '0' && text[0] <= '9') || (text[0] == '-' && text[1] >= '0' && text[1] <= '9');
    if (!digits_first || errno != 0 || value < -PLAY_RANGE_FRAME_LIMIT || value > PLAY_RANGE_FRAME_LIMIT)
        return -1;
    *end = after;
    *frame = static_cast<float>(value);
    return 0;
}

int play_range_parse(const char* text, PlayRange* range) {
    if (text == nullptr || range == nullptr) return STATUS_MISSING_ARGUMENT;
    *range = PlayRange{PLAY_RANGE_RENDER, 0.0f, 0.0f};
    if (strcmp(text, "render") == 0) return 0;
    if (strcmp(text, "preview") == 0) {
        range->kind = PLAY_RANGE_PREVIEW;
        return 0;
    }
    const char* dash = nullptr;
    const char* end = nullptr;
    float first = 0.0f;
    float last = 0.0f;
    if (play_range_frame(text, &dash, &first) != 0 || dash[0] != '-') return STATUS_FAILED;
    if (play_range_frame(dash + 1, &end, &last) != 0 || end[0] != '\0' || last < first) return STATUS_FAILED;
    *range = PlayRange{PLAY_RANGE_FRAMES, first, last};
    return 0;
}

void play_range_apply(const PlayRange* range, Scene* scene) {
    if (range == nullptr || scene == nullptr) return;
    scene->plays_range = range->kind != PLAY_RANGE_SHOW ? 1 : 0;
    if (!scene->plays_range) return;
    // A scene no reader filled (one made in memory for an object given alone) has the ranges of
    // Layout's new scene, as the object would have there.
    if (!(scene->range_fps > 0.0f)) {
        scene->render_range = SCENE_DEFAULT_RENDER_RANGE;
        scene->preview_range = SCENE_DEFAULT_PREVIEW_RANGE;
        scene->range_fps = SCENE_DEFAULT_FPS;
    }
    SceneRange played = range->kind == PLAY_RANGE_PREVIEW ? scene->preview_range : scene->render_range;
    if (range->kind == PLAY_RANGE_FRAMES) {
        played.first = range->first;
        played.last = range->last;
    }
    // A step of 0 (or below) would never move on: LightWave's smallest step is every frame.
    if (!(played.step >= 1.0f)) played.step = 1.0f;
    scene->play_range = played;
}
