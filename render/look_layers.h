// Look layers: a surface's texture layers (object/shading.h) evaluated per fragment by the
// LightWave look's fragment shader: image layers with every projection computed from the
// fragment's object-space position (planar, cylindrical, spherical, cubic, front) or a UV map,
// with the layer's placement, wrap modes and counts; procedural textures on improved Perlin
// noise; gradients; each layer blended by its opacity and mode onto the channel it drives, in
// file order; bump layers and normal maps perturbing the normal.
//
// The GLSL declares its own uniform block and samplers and one function,
//   void look_layers_apply(inout LookSurface s, LookFragment f);
// (types of render/look_glsl.h). look_layers_bind sets them for one surface before it is drawn.
#pragma once

#include "object/shading.h"

#include <cstdint>

struct Frame;
struct Matrix4;
struct ObjectRecord;

// Layers one draw evaluates; a surface with more has the rest left out (said once per surface).
// Each has a texture unit of its own, first_unit + its slot, whether it shows an image or not:
// the backend keeps those LOOK_LAYER_CAPACITY units for the layers.
constexpr int LOOK_LAYER_CAPACITY = 8;
// The uniform buffer binding point of the layers' block ("LookLayers"); the backend's own blocks
// take other points.
constexpr int LOOK_LAYERS_BLOCK_BINDING = 3;

// The GLSL text (no version line; after LOOK_GLSL_TYPES).
extern const char* const LOOK_LAYERS_GLSL;
// The vertex shader's part (before its main, after LOOK_GLSL_TYPES):
//   void look_layers_vertex(vec3 object_position, vec2 uv[LOOK_UV_SLOTS]);
// which hands the fragments the coordinates of planar and UV image layers, when the program
// defines LOOK_VERTEX_COORDS 1 (every image layer planar or UV, in object axes, without bump).
extern const char* const LOOK_LAYERS_VERTEX_GLSL;

struct LookLayerContext {
    // The GL texture name of a picture number (0: none made), from the backend's own table. The
    // textures need their mip levels (glGenerateMipmap): layers sample them with
    // GL_LINEAR_MIPMAP_LINEAR through sampler objects of their own (wrap modes, pixel blending).
    uint32_t (*texture_name)(int32_t picture);
    // Slot of the fragment's uv[] that holds the UV map of this name, or -1 (the backend binds
    // the maps a surface names to slots 0..LOOK_UV_SLOTS-1 before drawing it).
    int32_t (*uv_slot)(const char* map_name, void* user);
    void* user;
    float time;            // seconds of scene time
    float frame;           // the scene's frame number at that time (image sequences)
    int32_t first_unit;    // texture units from here on are the layers'
    // The frame being drawn and the model matrix (drawing axes) of the object whose surface is
    // bound: a layer whose reference object (OREF) names an item of the frame is placed in that
    // item's space. Null frame: every layer keeps its own placement; null model: the object
    // stands at the origin, unturned.
    const Frame* scene_frame;
    const Matrix4* model;
    // The object and its surface (an index into its surfaces) whose layers these are: a line
    // that says a layer is left out names both, and comes once per surface of each object load
    // (look_layers_forget). Null object: the shading record stands for the surface, unnamed.
    const ObjectRecord* object;
    int32_t surface;
};

// Once per program after linking: finds the block and samplers. 0; -1 (not found: the program
// does not hold the layers' GLSL).
int look_layers_program(uint32_t program);
// The layers of one surface into the program's uniforms (the program is in use). The number of
// texture units used from ctx->first_unit (LOOK_LAYER_CAPACITY). Layers that cannot be drawn (an
// unknown procedural, an image or UV map the backend lacks, more than LOOK_LAYER_CAPACITY) are
// left out, said once per surface; disabled and displacement layers are left out silently. A
// layer whose reference object names no item of ctx->scene_frame keeps its own placement (said
// with the rest).
int32_t look_layers_bind(uint32_t program, const SurfaceShading* shading, const LookLayerContext* ctx);
// The object's record goes (released, or another load at its address): its surfaces' left-out
// layers are said again when a new load of it is drawn.
void look_layers_forget(const ObjectRecord* object);
// Frees what look_layers_program made (its uniform buffer).
void look_layers_close(void);
