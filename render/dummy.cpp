#include "render/dummy.h"

#include <cstring>

static DummyCounts dummy;

const DummyCounts* dummy_counts(void) {
    return &dummy;
}

static int dummy_open(void) {
    dummy = DummyCounts{};
    return STATUS_OK;
}

static void dummy_close(void) {}

static int dummy_texture_create(int32_t, int32_t, int32_t, const uint8_t*) {
    dummy.textures++;
    return STATUS_OK;
}

static void dummy_texture_destroy(int32_t) {
    dummy.textures--;
}

static int dummy_mesh_upload(const ObjectRecord*) {
    return STATUS_OK;
}

static void dummy_mesh_release(const ObjectRecord*) {}

static int dummy_draw_frame(const Frame* frame) {
    if (frame == nullptr) return STATUS_MISSING_ARGUMENT;
    dummy.frames++;
    dummy.objects = frame->object_count;
    dummy.lights = frame->light_count;
    return STATUS_OK;
}

static void dummy_clear(const float*) {}
static void dummy_text_begin(void) {}

static void dummy_draw_text(int, int, const char*) {
    dummy.texts++;
}

static void dummy_viewport(int, int) {}
static void dummy_frame_area(int, int, int, int, int) {}
static void dummy_flush(void) {}
static void dummy_finish(void) {}

static int dummy_read_pixels(int width, int height, int32_t, uint8_t* out) {
    memset(out, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    return STATUS_OK;
}

static void dummy_fill_rect(int, int, int, int, const float*) {
    dummy.fills++;
}

static const RenderBackend DUMMY_BACKEND = {
    "dummy",          dummy_open,        dummy_close,          dummy_texture_create, dummy_texture_destroy,
    dummy_mesh_upload, dummy_mesh_release, dummy_draw_frame,    dummy_clear,          dummy_text_begin,
    dummy_draw_text,  dummy_viewport,    dummy_flush,          dummy_finish,         dummy_read_pixels,
    dummy_frame_area, dummy_fill_rect,
};

const RenderBackend* dummy_backend(void) {
    return &DUMMY_BACKEND;
}
