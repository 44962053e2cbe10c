#include "render/classic.h"

#include "core/block.h"
#include "core/log.h"
#include "render/frame_area.h"
#include "platform/window.h"
#include "render/classic_scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

// The texture names by picture number, grown as numbers come (a memory block).
static struct {
    GLuint* names;
    int32_t capacity;
} classic;

uint32_t classic_texture_name(int32_t picture) {
    if (picture <= 0 || picture >= classic.capacity) return 0;
    return classic.names[picture];
}

static int classic_room(int32_t picture) {
    if (picture < classic.capacity) return STATUS_OK;
    int32_t capacity = classic.capacity > 0 ? classic.capacity : 16;
    while (capacity <= picture) capacity *= 2;
    GLuint* names = static_cast<GLuint*>(block_alloc(static_cast<uint32_t>(capacity) * sizeof(GLuint)));
    if (names == nullptr) {
        log_message("Not enough memory for the textures of %d pictures", picture);
        return STATUS_NO_MEMORY;
    }
    for (int32_t i = 0; i < classic.capacity; i++) names[i] = classic.names[i];
    block_free(classic.names);
    classic.names = names;
    classic.capacity = capacity;
    return STATUS_OK;
}

static int classic_texture_create(int32_t picture, int32_t width, int32_t height, const uint8_t* pixels) {
    if (picture <= 0 || pixels == nullptr || classic_room(picture) != STATUS_OK) return STATUS_FAILED;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // GLU builds every level from the full image and scales sides that are not powers of two.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    classic.names[picture] = name;
    return STATUS_OK;
}

static void classic_texture_destroy(int32_t picture) {
    GLuint name = classic_texture_name(picture);
    if (name == 0) return;
    glDeleteTextures(1, &name);
    classic.names[picture] = 0;
}

static int classic_open(void) {
    return STATUS_OK;
}

static void classic_close(void) {
    for (int32_t picture = 1; picture < classic.capacity; picture++) classic_texture_destroy(picture);
    block_free(classic.names);
    classic = {};
}

// The arrays are the object's own, drawn from client memory.
static int classic_mesh_upload(const ObjectRecord*) {
    return STATUS_OK;
}

static void classic_mesh_release(const ObjectRecord*) {}

// A frame of its own is cleared to the scene's backdrop colour, an overlay clears the depth buffer
// only; then the depth test over the whole depth range.
static int classic_draw_frame(const Frame* frame) {
    if (frame == nullptr) return STATUS_MISSING_ARGUMENT;
    if (frame->over) {
        glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        glClearColor(frame->backdrop[0], frame->backdrop[1], frame->backdrop[2], 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 1.0);
    glEnable(GL_DEPTH_TEST);
    return scene_render(frame);
}

static void classic_clear(const float color[3]) {
    glClearColor(color[0], color[1], color[2], 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Depth cleared, blending, lighting, texturing and smoothing off, colour (1, 1, 0.9, 1). The
// colour-material mode it leaves is the one the next frame's surfaces take their colours through.
static void classic_text_begin(void) {
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_POLYGON_SMOOTH);
    glColor4f(1.0f, 1.0f, 0.9f, 1.0f);
}

static void classic_draw_text(int x, int line, const char* text) {
    window_draw_text(x, line, text);
}

static void classic_viewport(int width, int height) {
    glViewport(0, 0, width, height);
}

static void classic_flush(void) {
    glFlush();
}

static void classic_finish(void) {
    glFinish();
}

// Rows packed (alignment 1) so that any width gives rows without gaps; the pack state is
// restored after.
static int classic_read_pixels(int width, int height, int32_t format, uint8_t* out) {
    GLenum order = format == RENDER_PIXELS_BGR ? GL_BGR_EXT : GL_RGB;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(0, 0, width, height, order, GL_UNSIGNED_BYTE, out);
    glPopClientAttrib();
    return STATUS_OK;
}

// Blended in window pixels, every state it changes saved and restored: lighting and colour
// material (which glColor would feed into the material the next frame's surfaces start from),
// the current colour the texts take, polygon mode (outlines), culling, depth and the matrices.
static void classic_fill_rect(int x, int y, int width, int height, const float rgba[4]) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT | GL_POLYGON_BIT |
                 GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Window y runs upwards; the rectangle is placed from the top edge.
    glOrtho(0.0, viewport[2], viewport[3], 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
    glRecti(x, y, x + width, y + height);
    glColor4f(color[0], color[1], color[2], color[3]);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

static const RenderBackend CLASSIC_BACKEND = {
    "classic",          classic_open,         classic_close,         classic_texture_create,
    classic_texture_destroy, classic_mesh_upload, classic_mesh_release, classic_draw_frame,
    classic_clear,      classic_text_begin,   classic_draw_text,     classic_viewport,
    classic_flush,      classic_finish,       classic_read_pixels,   frame_area_set, classic_fill_rect,
};

const RenderBackend* classic_backend(void) {
    return &CLASSIC_BACKEND;
}
