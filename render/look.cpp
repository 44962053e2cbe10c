#include "render/look.h"

#include "core/block.h"
#include "core/log.h"
#include "render/frame_area.h"
#include "render/look_draw.h"
#include "render/look_gl.h"
#include "render/look_layers.h"
#include "render/look_lights.h"
#include "render/look_mesh_gpu.h"
#include "render/look_program.h"
#include "render/look_text.h"
#include "render/look_world.h"

#include <cstdio>
#include <cstring>

static struct {
    // The variants built so far (a program of 0 for one that failed, said once), in the order
    // first asked for.
    int32_t variants[LOOK_PROGRAM_CACHE];
    LookProgram programs[LOOK_PROGRAM_CACHE];
    int32_t program_count;
    int full_said;
    int es; // 1 on an OpenGL ES 3 context
    GLuint* textures; // by picture number, a memory block
    int32_t texture_capacity;
} look;

uint32_t look_texture_name(int32_t picture) {
    if (picture <= 0 || picture >= look.texture_capacity) return 0;
    return look.textures[picture];
}

static int look_texture_room(int32_t picture) {
    if (picture < look.texture_capacity) return STATUS_OK;
    int32_t capacity = look.texture_capacity > 0 ? look.texture_capacity : 16;
    while (capacity <= picture) capacity *= 2;
    GLuint* names = static_cast<GLuint*>(block_alloc(static_cast<uint32_t>(capacity) * sizeof(GLuint)));
    if (names == nullptr) {
        log_message("Not enough memory for the textures of %d pictures", picture);
        return STATUS_NO_MEMORY;
    }
    for (int32_t i = 0; i < look.texture_capacity; i++) names[i] = look.textures[i];
    block_free(look.textures);
    look.textures = names;
    look.texture_capacity = capacity;
    return STATUS_OK;
}

static int look_texture_create(int32_t picture, int32_t width, int32_t height, const uint8_t* pixels) {
    if (picture <= 0 || pixels == nullptr || width < 1 || height < 1 || look_texture_room(picture) != STATUS_OK)
        return STATUS_FAILED;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glGenerateMipmap(GL_TEXTURE_2D);
    look.textures[picture] = name;
    return STATUS_OK;
}

static void look_texture_destroy(int32_t picture) {
    GLuint name = look_texture_name(picture);
    if (name == 0) return;
    glDeleteTextures(1, &name);
    look.textures[picture] = 0;
}

// OpenGL 3.3 or OpenGL ES 3.0 at least: the version text starts with the major number, after
// "OpenGL ES " on ES.
static int look_context_fits(void) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr) return 0;
    look.es = strncmp(version, "OpenGL ES", 9) == 0;
    int major = 0;
    int minor = 0;
    if (sscanf(look.es ? version + 10 : version, "%d.%d", &major, &minor) != 2) return 0;
    return look.es ? major >= 3 : major > 3 || (major == 3 && minor >= 3);
}

static void look_close(void);

// Programs built for one shape of lights take at most this many entries of the cache: past them
// a surface is drawn by its program for any lights (the same picture, a little slower), so that a
// show of many light set-ups never runs out of programs and leaves surfaces undrawn.
constexpr int32_t LOOK_SHAPED_PROGRAMS = 3 * LOOK_PROGRAM_CACHE / 4;

static int32_t look_program_find(int32_t variant) {
    for (int32_t i = 0; i < look.program_count; i++)
        if (look.variants[i] == variant) return i;
    return -1;
}

static const LookProgram* look_program_of(int32_t variant) {
    if (variant < 0 || (variant & ~LOOK_VARIANT_FOG) >= LOOK_VARIANT_COUNT) return nullptr;
    int32_t found = look_program_find(variant);
    const int32_t any_lights = variant & (((1 << LOOK_VARIANT_LIGHTS_SHIFT) - 1) | LOOK_VARIANT_FOG);
    if (found < 0 && any_lights != variant && look.program_count >= LOOK_SHAPED_PROGRAMS) {
        variant = any_lights;
        found = look_program_find(variant);
    }
    if (found >= 0) return look.programs[found].program != 0 ? &look.programs[found] : nullptr;
    if (look.program_count == LOOK_PROGRAM_CACHE) {
        if (!look.full_said)
            log_message("The LightWave look has built %d shader variants: surfaces that need another are not drawn",
                        LOOK_PROGRAM_CACHE);
        look.full_said = 1;
        return nullptr;
    }
    int32_t slot = look.program_count++;
    look.variants[slot] = variant;
    if (look_program_create(&look.programs[slot], look.es, variant) != STATUS_OK)
        log_message("The LightWave look's shaders of variant %d do not build: its surfaces are not drawn", variant);
    look.programs[slot].slot = slot;
    return look.programs[slot].program != 0 ? &look.programs[slot] : nullptr;
}

static int look_open(void) {
    if (!look_context_fits()) {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        log_message("The LightWave look needs OpenGL 3.3 or OpenGL ES 3.0; this context is %s",
                    version != nullptr ? version : "not there");
        return STATUS_FAILED;
    }
    if (look_lights_open() != STATUS_OK || look_program_of(0) == nullptr) {
        look_close();
        return STATUS_FAILED;
    }
    look_text_open(look.es);
    look_world_open(look.es);
    return STATUS_OK;
}

static void look_close(void) {
    look_mesh_gpu_release_all();
    for (int32_t picture = 1; picture < look.texture_capacity; picture++) look_texture_destroy(picture);
    block_free(look.textures);
    look_text_close();
    look_world_close();
    look_layers_close();
    look_lights_close();
    for (LookProgram& program : look.programs) look_program_release(&program);
    look = {};
}

// Meshes are built when a frame first draws them.
static int look_mesh_upload(const ObjectRecord*) {
    return STATUS_OK;
}

static void look_mesh_release(const ObjectRecord* object) {
    look_mesh_gpu_release(object);
}

static void look_clear(const float color[3]) {
    glClearColor(color[0], color[1], color[2], 0.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

static void look_viewport(int width, int height) {
    glViewport(0, 0, width, height);
}

static void look_flush(void) {
    glFlush();
}

static void look_finish(void) {
    glFinish();
}

// Rows packed (alignment 1) so that any width gives rows without gaps; the pack alignment is
// restored after.
static int look_read_pixels(int width, int height, int32_t format, uint8_t* out) {
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, format == RENDER_PIXELS_BGR ? GL_BGR : GL_RGB, GL_UNSIGNED_BYTE, out);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return STATUS_OK;
}

// The window sets the viewport itself when its size changes, so the frame's size is read back.
static void look_frame_size(int* width, int* height) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    *width = viewport[2];
    *height = viewport[3];
}

static void look_text_begin_state(void) {
    int width = 0;
    int height = 0;
    look_frame_size(&width, &height);
    look_text_begin(width, height);
}

static void look_draw_text_line(int x, int line, const char* text) {
    look_text_draw(x, line, text);
}

static int look_frame(const Frame* frame) {
    if (frame == nullptr) return STATUS_MISSING_ARGUMENT;
    int width = 0;
    int height = 0;
    look_frame_size(&width, &height);
    return look_draw_frame(frame, look_program_of, width, height);
}

static const RenderBackend LOOK_BACKEND = {
    "LightWave look",  look_open,          look_close,          look_texture_create,   look_texture_destroy,
    look_mesh_upload,  look_mesh_release,  look_frame,     look_clear,            look_text_begin_state,
    look_draw_text_line, look_viewport,    look_flush,          look_finish,           look_read_pixels,
    frame_area_set, look_text_fill,
};

const RenderBackend* look_backend(void) {
    return &LOOK_BACKEND;
}
