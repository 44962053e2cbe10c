#include "app/letterbox.h"

#include "platform/window.h"
#include "render/render.h"
#include "scene/frame_fit.h"

static const float LETTERBOX_BLACK[3] = {0.0f, 0.0f, 0.0f};

static struct {
    int area; // 1: a frame area narrower or lower than the window is set
    int32_t width, height; // the window's, given back at the end
} letterbox;

void letterbox_begin(SceneView* view, int clear_bars) {
    const DisplaySettings* display = window_display_settings();
    letterbox_begin_in(view, clear_bars, display->width, display->height);
}

void letterbox_begin_in(SceneView* view, int clear_bars, int32_t width, int32_t height) {
    FrameFitRect rect = frame_fit_rect(frame_fit_ratio(view->scene), width, height);
    view->width = rect.width;
    view->height = rect.height;
    letterbox.area = !frame_fit_fills(&rect, width, height);
    letterbox.width = width;
    letterbox.height = height;
    if (!letterbox.area) return;
    if (clear_bars) render_clear(LETTERBOX_BLACK);
    render_frame_area(rect.x, rect.y, rect.width, rect.height);
}

void letterbox_end(void) {
    if (!letterbox.area) return;
    letterbox.area = 0;
    render_frame_area_end(letterbox.width, letterbox.height);
}
