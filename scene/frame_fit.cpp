#include "scene/frame_fit.h"

#include <cmath>

double frame_fit_ratio(const Scene* scene) {
    if (scene != nullptr && scene->object_alone) return 0.0;
    if (scene == nullptr || scene->frame_width <= 0 || scene->frame_height <= 0)
        return static_cast<double>(FRAME_FIT_DEFAULT_WIDTH) / FRAME_FIT_DEFAULT_HEIGHT;
    double pixel = scene->pixel_aspect > 0.0f ? static_cast<double>(scene->pixel_aspect) : 1.0;
    return static_cast<double>(scene->frame_width) * pixel / scene->frame_height;
}

// A side of at least one pixel and at most the window's.
static int32_t aspect_side(double side, int32_t limit) {
    double rounded = std::floor(side + 0.5);
    if (rounded < 1.0) return 1;
    return rounded > limit ? limit : static_cast<int32_t>(rounded);
}

FrameFitRect frame_fit_rect(double aspect, int32_t width, int32_t height) {
    FrameFitRect whole = {0, 0, width, height};
    if (width <= 0 || height <= 0 || !(aspect > 0.0) || !std::isfinite(aspect)) return whole;
    FrameFitRect rect = whole;
    if (static_cast<double>(width) > aspect * height) {
        rect.width = aspect_side(aspect * height, width); // columns left and right
        rect.x = (width - rect.width) / 2;
    } else {
        rect.height = aspect_side(width / aspect, height); // rows below and above
        rect.y = (height - rect.height) / 2;
    }
    return rect;
}

int frame_fit_fills(const FrameFitRect* rect, int32_t width, int32_t height) {
    return rect != nullptr && rect->x == 0 && rect->y == 0 && rect->width == width && rect->height == height;
}
