#include "render/look_draw.h"

#include "object/shading_envelope.h"
#include "render/look.h"
#include "render/look_gl.h"
#include "render/look_layers.h"
#include "render/look_lights.h"
#include "render/look_mesh_gpu.h"
#include "render/look_world.h"

#include <algorithm>

// Transparent surfaces a frame sorts at most; the rest are blended at once, unsorted.
constexpr int LOOK_BLENDED_CAPACITY = 4 * SCENE_OBJECT_CAPACITY;

// A transparent surface of an object, waiting for the back-to-front pass.
struct LookBlended {
    int32_t object; // entry of the frame's objects
    int32_t surface;
    float depth;    // the object's centre along the eye's view (more negative: farther)
};

// The frame being drawn and what its surfaces share.
struct LookDraw {
    const Frame* frame;
    LookProgramOf program_of;
    const LookProgram* program; // in use
    int width;
    int height;
    int32_t framed[LOOK_PROGRAM_CACHE]; // the frame number each program's camera was last set for
    int32_t frame_number;
    LookGpuMesh* meshes[SCENE_OBJECT_CAPACITY]; // by entry of objects; null: not drawn
    LookBlended opaque[SCENE_OBJECT_CAPACITY]; // objects by depth (surface unused)
    LookBlended blended[LOOK_BLENDED_CAPACITY];
    int32_t blended_count;
    LookGpuMesh* current; // the mesh whose surface is being bound (the layers' UV slots)
    int32_t current_surface;
};

static LookDraw look_draw;

static int look_surface_blended(const FrameObject* drawn, const SurfaceShading* shading) {
    if (shading->transparency > 0.0f || drawn->opacity < 1.0f) return 1;
    for (int32_t l = 0; l < shading->layer_count; l++)
        if (shading->layers[l].enabled && shading->layers[l].channel == CHANNEL_TRANSPARENCY) return 1;
    return 0;
}

static int32_t look_uv_slot(const char* name, void*) {
    return look_mesh_gpu_uv_slot(look_draw.current, look_draw.current_surface, name);
}

static void look_camera(const Frame* frame, const LookProgram* p, int width, int height) {
    Matrix4 view_projection = matrix_multiply(frame->camera.projection, frame->camera.view);
    glUniformMatrix4fv(p->view_projection, 1, GL_FALSE, view_projection.m);
    glUniform3fv(p->eye, 1, frame->camera.position);
    glUniform3fv(p->light_eye, 1, frame->camera.position);
    // A frame with bars beside it starts at the viewport's corner, not the window's.
    GLint corner[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, corner);
    glUniform4f(p->viewport, static_cast<float>(corner[0]), static_cast<float>(corner[1]),
                static_cast<float>(width > 0 ? width : 1), static_cast<float>(height > 0 ? height : 1));
    glUniform3fv(p->backdrop, 1, frame->backdrop);
    if (frame->world.fog_type != FOG_OFF) look_world_uniforms(p->program, frame);
}

// The inverse transpose of the model's 3 x 3 part turns normals under any scale; a singular
// placement (a scale of 0) keeps the model's own part.
static void look_object_matrices(const FrameObject* drawn, const LookProgram* p) {
    glUniformMatrix4fv(p->model, 1, GL_FALSE, drawn->model.m);
    Matrix4 inverse;
    if (matrix_affine_inverse(drawn->model, &inverse) != STATUS_OK) inverse = drawn->model;
    float normal[9];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) normal[3 * c + r] = inverse.m[4 * r + c];
    glUniformMatrix3fv(p->normal_matrix, 1, GL_FALSE, normal);
}

static void look_surface_uniforms(const FrameObject* drawn, const SurfaceShading* s, const LookProgram* p) {
    glUniform3fv(p->color, 1, s->color);
    glUniform4f(p->channels, s->diffuse, s->luminosity, s->specular, s->glossiness);
    glUniform4f(p->channels2, s->reflection, s->transparency, s->translucency, s->bump);
    glUniform4f(p->highlights, s->color_highlights, s->color_filter, drawn->opacity,
                look_draw.frame->lines_mode ? 1.0f : 0.0f);
    glUniform1f(p->vertex_color, s->vertex_color_map[0] != '\0' ? s->vertex_color_intensity : 0.0f);
    GLuint reflection = s->reflection_texture != nullptr ? look_texture_name(s->reflection_texture->picture) : 0;
    glActiveTexture(GL_TEXTURE0 + LOOK_UNIT_REFLECTION);
    glBindTexture(GL_TEXTURE_2D, reflection);
    glUniform2i(p->flags, s->double_sided ? 1 : 0, reflection != 0 ? 1 : 0);
    if (s->double_sided) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
    }
}

static void look_surface_layers(LookGpuMesh* gpu, int32_t surface, const SurfaceShading* s,
                                const FrameObject* drawn) {
    look_draw.current = gpu;
    look_draw.current_surface = surface;
    look_mesh_gpu_bind_uvs(gpu, surface);
    const Frame* frame = look_draw.frame;
    float fps = frame->scene != nullptr ? frame->scene->frames_per_second : 0.0f;
    LookLayerContext context = {look_texture_name, look_uv_slot, nullptr, frame->time, frame->time * fps,
                                LOOK_UNIT_LAYERS, frame, &drawn->model, drawn->object, surface};
    look_layers_bind(look_draw.program->program, s, &context);
}

// The colour filter tints what shows through by the surface's colour: the destination is
// multiplied by transparency x (1 - filter + filter x colour) instead of (1 - opacity).
static void look_blend(const FrameObject* drawn, const SurfaceShading* s) {
    if (s->color_filter <= 0.0f) {
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        return;
    }
    float through = 1.0f - (1.0f - s->transparency) * drawn->opacity;
    float tint[3];
    for (int k = 0; k < 3; k++) tint[k] = through * (1.0f - s->color_filter + s->color_filter * s->color[k]);
    glBlendColor(tint[0], tint[1], tint[2], 1.0f);
    glBlendFunc(GL_ONE, GL_CONSTANT_COLOR);
}

// The surface's variant in use, its camera set once a frame, the object's matrices set.
static int look_surface_program(const FrameObject* drawn, const SurfaceShading* s, const LookGpuMesh* gpu) {
    int32_t variant = look_program_variant(s, look_draw.frame->lines_mode, gpu->mesh.colors != nullptr) |
                      look_lights_frame_shape() << LOOK_VARIANT_LIGHTS_SHIFT;
    if (look_draw.frame->world.fog_type != FOG_OFF) variant |= LOOK_VARIANT_FOG;
    const LookProgram* program = look_draw.program_of(variant);
    if (program == nullptr) return 0;
    if (program != look_draw.program) glUseProgram(program->program);
    look_draw.program = program;
    if (look_draw.framed[program->slot] != look_draw.frame_number) {
        look_camera(look_draw.frame, program, look_draw.width, look_draw.height);
        look_draw.framed[program->slot] = look_draw.frame_number;
    }
    look_object_matrices(drawn, program);
    return 1;
}

// The surface's shading at the frame's time: its base channels as their envelopes give them
// (worked out on *animated; the record keeps the file's values), or the record itself when the
// object has no envelopes.
static const SurfaceShading* look_surface_shading(const FrameObject* drawn, int32_t surface, SurfaceShading* animated) {
    const SurfaceShading* s = &drawn->object->surfaces[surface].shading;
    if (drawn->object->envelope_count == 0) return s;
    *animated = *s;
    shading_envelope_apply(drawn->object, animated, look_draw.frame->time);
    return animated;
}

static void look_elements(GLenum mode, const LookSurfaceRange* r) {
    if (r->index_count > 0)
        glDrawElements(mode, r->index_count, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(r->first_index) * 4));
}

// The surface's triangles (its polygon edges in the outline mode), then its dots and segments,
// which LightWave draws one pixel wide in either mode; being no faces, culling never takes them.
static void look_surface_draw(int32_t n, int32_t surface) {
    LookGpuMesh* gpu = look_draw.meshes[n];
    const FrameObject* drawn = &look_draw.frame->objects[n];
    SurfaceShading animated;
    const SurfaceShading* s = look_surface_shading(drawn, surface, &animated);
    if (!look_surface_program(drawn, s, gpu)) return;
    look_surface_uniforms(drawn, s, look_draw.program);
    look_surface_layers(gpu, surface, s, drawn);
    if (glIsEnabled(GL_BLEND)) look_blend(drawn, s);
    if (look_draw.frame->lines_mode) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->line_buffer);
        look_elements(GL_LINES, &gpu->line_ranges[surface]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->buffers[3]);
    } else {
        look_elements(GL_TRIANGLES, &gpu->mesh.ranges[surface]);
    }
    look_elements(GL_POINTS, &gpu->mesh.dot_ranges[surface]);
    look_elements(GL_LINES, &gpu->mesh.segment_ranges[surface]);
}

static int look_surface_has_range(const LookGpuMesh* gpu, int32_t surface) {
    const LookMesh* mesh = &gpu->mesh;
    return surface < mesh->surface_count &&
           (mesh->ranges[surface].index_count > 0 || mesh->dot_ranges[surface].index_count > 0 ||
            mesh->segment_ranges[surface].index_count > 0);
}

// The object's centre (its bounding box's, in file axes) along the eye's view.
static float look_object_depth(const Frame* frame, const FrameObject* drawn) {
    const float* box = drawn->object->bounding_box;
    float centre[3] = {(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, -(box[2] + box[5]) * 0.5f};
    float world[3];
    float eye[3];
    matrix_transform_point(drawn->model, centre, world);
    matrix_transform_point(frame->camera.view, world, eye);
    return eye[2];
}

static void look_object_begin(int32_t n) {
    glBindVertexArray(look_draw.meshes[n]->vertex_array);
}

static void look_blended_now(int32_t n, int32_t surface) {
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    look_surface_draw(n, surface);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Opaque surfaces now; transparent ones noted for later.
static void look_object_opaque(int32_t n) {
    LookGpuMesh* gpu = look_draw.meshes[n];
    const FrameObject* drawn = &look_draw.frame->objects[n];
    look_object_begin(n);
    float depth = look_object_depth(look_draw.frame, drawn);
    for (int32_t s = 0; s < drawn->object->surface_count; s++) {
        if (!look_surface_has_range(gpu, s)) continue;
        SurfaceShading animated;
        if (!look_surface_blended(drawn, look_surface_shading(drawn, s, &animated))) {
            look_surface_draw(n, s);
        } else if (look_draw.blended_count < LOOK_BLENDED_CAPACITY) {
            look_draw.blended[look_draw.blended_count++] = {n, s, depth};
        } else {
            look_blended_now(n, s);
        }
    }
}

static bool look_farther(const LookBlended& a, const LookBlended& b) {
    return a.depth < b.depth;
}

static bool look_nearer(const LookBlended& a, const LookBlended& b) {
    return a.depth > b.depth;
}

static void look_blended_pass(void) {
    std::stable_sort(look_draw.blended, look_draw.blended + look_draw.blended_count, look_farther);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (int32_t i = 0; i < look_draw.blended_count; i++) {
        const LookBlended* b = &look_draw.blended[i];
        look_object_begin(b->object);
        look_surface_draw(b->object, b->surface);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

static void look_frame_begin(const Frame* frame) {
    if (frame->over) {
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        glClearColor(frame->backdrop[0], frame->backdrop[1], frame->backdrop[2], 0.0f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        look_world_backdrop(frame);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // LightWave's polygons run clockwise seen from their front; z negated keeps that on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    look_lights_upload(frame);
}

int look_draw_frame(const Frame* frame, LookProgramOf program_of, int width, int height) {
    if (frame == nullptr || program_of == nullptr) return STATUS_MISSING_ARGUMENT;
    look_draw.frame = frame;
    look_draw.program_of = program_of;
    look_draw.program = nullptr;
    look_draw.width = width;
    look_draw.height = height;
    look_draw.frame_number++;
    look_draw.blended_count = 0;
    look_frame_begin(frame);
    int32_t order = 0;
    for (int32_t n = 0; n < frame->object_count; n++) {
        const FrameObject* drawn = &frame->objects[n];
        LookGpuMesh* gpu = look_mesh_gpu_get(drawn->object);
        look_draw.meshes[n] = gpu;
        if (gpu == nullptr || drawn->object->is_morph_target) continue;
        glBindVertexArray(gpu->vertex_array);
        look_mesh_gpu_shape(gpu, drawn->points);
        look_draw.opaque[order++] = {n, 0, look_object_depth(frame, drawn)};
    }
    // Nearest first: the depth test then spares the fragments hidden behind, which per-fragment
    // lighting makes the dearest part of a frame.
    std::stable_sort(look_draw.opaque, look_draw.opaque + order, look_nearer);
    for (int32_t i = 0; i < order; i++) look_object_opaque(look_draw.opaque[i].object);
    look_blended_pass();
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    return STATUS_OK;
}
