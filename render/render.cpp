#include "render/render.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "image/screenshot.h"
#include "image/texture.h"
#include "render/classic.h"
#include "render/dummy.h"
#include "platform/window.h"
#include "render/look.h"
#include "scene/view.h"

#include <algorithm>
#include <cstring>

static struct {
    int32_t kind; // RenderKind chosen
    int open;
    int bare_texts;      // 1: texts without their backing
    int backed_line;     // the text line whose backing ends at backed_right; -1: none since text_begin
    int backed_right;
} render_state = {RENDER_CLASSIC, 0, 0, -1, 0};

static const RenderBackend* render_table(int32_t kind) {
    switch (kind) {
    case RENDER_CLASSIC:
        return classic_backend();
    case RENDER_DUMMY:
        return dummy_backend();
    case RENDER_LIGHTWAVE:
        return look_backend();
    default:
        return nullptr;
    }
}

int render_select(int32_t kind) {
    if (render_table(kind) == nullptr || render_state.open) return STATUS_FAILED;
    render_state.kind = kind;
    return STATUS_OK;
}

const RenderBackend* render_backend(void) {
    return render_table(render_state.kind);
}

int32_t render_kind(void) {
    return render_state.kind;
}

const char* render_kind_name(int32_t kind) {
    switch (kind) {
    case RENDER_CLASSIC:
        return "classic";
    case RENDER_DUMMY:
        return "dummy";
    case RENDER_LIGHTWAVE:
        return "lightwave";
    default:
        return "";
    }
}

int32_t render_kind_of_name(const char* name) {
    if (name == nullptr) return -1;
    if (strcmp(name, "classic") == 0) return RENDER_CLASSIC;
    if (strcmp(name, "lightwave") == 0) return RENDER_LIGHTWAVE;
    return -1;
}

int render_wants_core_profile(void) {
    return render_state.kind == RENDER_LIGHTWAVE;
}

void render_scene_release(const Scene* scene) {
    if (scene == nullptr || !render_state.open) return;
    for (int32_t n = 0; n < scene->object_count && n < SCENE_OBJECT_CAPACITY; n++)
        if (scene->object_table[n] != nullptr) render_backend()->mesh_release(scene->object_table[n]);
}

static void render_picture_gone(int32_t picture) {
    render_backend()->texture_destroy(picture);
}

int render_open(void) {
    if (render_state.open) return STATUS_OK;
    const RenderBackend* backend = render_backend();
    if (backend->open() != STATUS_OK) {
        log_message("The %s renderer cannot draw here", backend->name);
        return STATUS_FAILED;
    }
    texture_set_remove(render_picture_gone);
    render_state.open = 1;
    return STATUS_OK;
}

void render_close(void) {
    if (!render_state.open) return;
    // Pictures that go after this have no texture left to let go.
    texture_set_remove(nullptr);
    log_set_overlay_drawer(nullptr);
    render_backend()->close();
    render_state.open = 0;
}

int render_is_open(void) {
    return render_state.open;
}

int render_upload_textures(void) {
    int status = texture_upload_all(render_backend()->texture_create);
    texture_free_pixels();
    return status;
}

int render_draw_frame(const Frame* frame) {
    if (frame == nullptr) return STATUS_MISSING_ARGUMENT;
    return render_backend()->draw_frame(frame);
}

int render_view(const SceneView* view, Frame* frame) {
    if (view == nullptr || view->scene == nullptr || frame == nullptr) return STATUS_MISSING_ARGUMENT;
    float time = scene_view_time(view);
    int status = scene_evaluate(view->scene, time, view, frame);
    int drawn = render_draw_frame(frame);
    return status != STATUS_OK ? status : drawn;
}

void render_clear(const float color[3]) {
    render_backend()->clear(color);
}

void render_text_begin(void) {
    render_state.backed_line = -1;
    render_backend()->text_begin();
}

void render_set_text_backing(int on) {
    render_state.bare_texts = on ? 0 : 1;
}

void render_fill_rect(int x, int y, int width, int height, const float rgba[4]) {
    if (width < 1 || height < 1 || rgba == nullptr) return;
    render_backend()->fill_rect(x, y, width, height, rgba);
}

// The band of the text's line under it; a text on the line of the one before it continues that
// one's backing, so that no pixel is darkened twice and the gap between columns is backed too.
static void render_back_text(int x, int line, const char* text) {
    int width = window_text_width(text);
    int line_height = window_text_line_height();
    if (width <= 0 || line_height <= 0) return;
    int left = x - RENDER_BACKING_MARGIN;
    if (line == render_state.backed_line && render_state.backed_right <= x) left = render_state.backed_right;
    int right = x + width + RENDER_BACKING_MARGIN;
    render_fill_rect(left, line * line_height, right - left, line_height, RENDER_BACKING_COLOR);
    render_state.backed_line = line;
    render_state.backed_right = right;
}

void render_draw_text(int x, int line, const char* text) {
    if (text == nullptr) return;
    if (!render_state.bare_texts) render_back_text(x, line, text);
    render_backend()->draw_text(x, line, text);
}

void render_set_overlay(int on) {
    log_set_overlay_drawer(on ? render_draw_text : nullptr);
}

void render_viewport(int width, int height) {
    render_backend()->viewport(width, height);
}

void render_frame_area(int x, int y, int width, int height) {
    render_backend()->frame_area(x, y, width, height, 1);
}

void render_frame_area_end(int window_width, int window_height) {
    render_backend()->frame_area(0, 0, window_width, window_height, 0);
}

void render_flush(void) {
    render_backend()->flush();
}

void render_finish(void) {
    render_backend()->finish();
}

int render_read_pixels(int width, int height, int32_t format, uint8_t* out) {
    if (out == nullptr || width < 1 || height < 1) return STATUS_MISSING_ARGUMENT;
    return render_backend()->read_pixels(width, height, format, out);
}

int render_read_pixels_top_first(int width, int height, int32_t format, uint8_t* out) {
    int status = render_read_pixels(width, height, format, out);
    if (status != STATUS_OK) return status;
    size_t row = static_cast<size_t>(width) * 3;
    for (int top = 0, bottom = height - 1; top < bottom; top++, bottom--)
        std::swap_ranges(out + static_cast<size_t>(top) * row, out + static_cast<size_t>(top + 1) * row,
                         out + static_cast<size_t>(bottom) * row);
    return STATUS_OK;
}

int render_save_screenshot(const char* path, int width, int height) {
    if (path == nullptr || width < 1 || width > 65535 || height < 1 || height > 65535)
        return STATUS_MISSING_ARGUMENT;
    uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;
    uint8_t* frame =
        bytes <= UINT32_MAX ? static_cast<uint8_t*>(block_alloc(static_cast<uint32_t>(bytes))) : nullptr;
    if (frame == nullptr) return STATUS_NO_MEMORY;
    int status = render_read_pixels(width, height, RENDER_PIXELS_BGR, frame);
    if (status == STATUS_OK) {
        ImageRecord image = {};
        text_copy(image.path, sizeof image.path, path);
        image.width = static_cast<uint16_t>(width);
        image.height = static_cast<uint16_t>(height);
        image.bits_per_pixel = 24;
        image.pixels = frame;
        status = screenshot_write_tga(&image);
    }
    block_free(frame);
    return status;
}
