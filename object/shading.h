// Shading: a surface as LightWave shades it, for the LightWave-look backend (render/look.h) and
// for reports (tavrix-info).
//
// Every SurfaceRecord carries one SurfaceShading beside the few values the classic backend draws
// with. The classic fields keep their own reading rules (last block wins, first image is the
// colour image); the shading record keeps every base channel and every texture layer (BLOK) in
// LightWave's order (by ordinal) with its own placement, so a procedural layer after an image
// never changes that image's axis or size. LWOB surfaces and LWO3 node surfaces are mapped onto the same record.
//
// Values are as LightWave keeps them: fractions where the format stores percentages as 0..1,
// angles in radians, positions and sizes in file axes (z not negated). The layers array is a
// memory block owned by the surface (released by object_release through shading_release);
// textures belong to the object's clip table and the texture registry.
#pragma once

#include "image/texture.h"

#include <cstdint>

// Channels a base value or a texture layer drives (the CHAN IDs of a BLOK header).
enum ShadingChannel : int32_t {
    CHANNEL_COLOR = 0,
    CHANNEL_DIFFUSE = 1,
    CHANNEL_LUMINOSITY = 2,
    CHANNEL_SPECULAR = 3,
    CHANNEL_GLOSSINESS = 4,
    CHANNEL_REFLECTION = 5,
    CHANNEL_TRANSPARENCY = 6,
    CHANNEL_TRANSLUCENCY = 7,
    CHANNEL_BUMP = 8,
    CHANNEL_COUNT = 9,
};

enum LayerKind : int32_t {
    LAYER_IMAGE = 1,      // IMAP
    LAYER_PROCEDURAL = 2, // PROC
    LAYER_GRADIENT = 3,   // GRAD
};

// OPAC's type, as the LWO2 format numbers it.
enum LayerBlend : int32_t {
    BLEND_NORMAL = 0,
    BLEND_SUBTRACTIVE = 1,
    BLEND_DIFFERENCE = 2,
    BLEND_MULTIPLY = 3,
    BLEND_DIVIDE = 4,
    BLEND_ALPHA = 5,
    BLEND_DISPLACEMENT = 6, // texture displacement: moves later layers, drawn as nothing here
    BLEND_ADDITIVE = 7,
};

// WRAP's modes, as the LWO2 format numbers them.
enum LayerWrap : int32_t {
    WRAP_RESET = 0, // outside the image: no texture
    WRAP_REPEAT = 1,
    WRAP_MIRROR = 2,
    WRAP_EDGE = 3,
};

// The procedurals the LightWave look draws (FUNC names as LightWave writes them); 0 for any other.
enum ProceduralKind : int32_t {
    PROCEDURAL_UNKNOWN = 0,
    PROCEDURAL_FRACTAL_NOISE = 1, // "Fractal Noise"
    PROCEDURAL_TURBULENCE = 2,    // "Turbulence"
    PROCEDURAL_CHECKERBOARD = 3,  // "Checkerboard"
    PROCEDURAL_GRID = 4,          // "Grid"
    PROCEDURAL_DOTS = 5,          // "Dots"
    PROCEDURAL_MARBLE = 6,        // "Marble"
    PROCEDURAL_WOOD = 7,          // "Wood"
    PROCEDURAL_RIPPLES = 8,       // "Ripples"
    PROCEDURAL_CRUMPLE = 9,       // "Crumple"
    PROCEDURAL_VEINS = 10,        // "Veins"
};

// A gradient's input (PNAM), for the inputs that need no renderer state beyond the fragment.
enum GradientInput : int32_t {
    GRADIENT_UNKNOWN = 0,
    GRADIENT_PREVIOUS_LAYER = 1,   // "Previous Layer"
    GRADIENT_INCIDENCE = 2,        // "Incidence Angle" (degrees 0..90)
    GRADIENT_LIGHT_INCIDENCE = 3,  // "Light Incidence"
    GRADIENT_CAMERA_DISTANCE = 4,  // "Distance to Camera"
    GRADIENT_X_DISTANCE = 5,       // "X Distance to Object" (to the layer's centre)
    GRADIENT_Y_DISTANCE = 6,
    GRADIENT_Z_DISTANCE = 7,
    GRADIENT_SLOPE = 8,            // "Slope" (degrees of the normal from +y)
};

constexpr int SHADING_PARAM_CAPACITY = 16;
constexpr int GRADIENT_KEY_CAPACITY = 32;
// Node kinds a report names for a node surface that the look left out, packed in one text.
constexpr int SHADING_SKIPPED_SIZE = 192;

struct GradientKey {
    float input;
    float output[4]; // r, g, b, alpha
    int32_t interpolation; // IKEY: 0 linear, 1 spline, 2 step
};

struct TextureLayer {
    int32_t kind;    // LayerKind
    int32_t channel; // ShadingChannel
    int32_t enabled; // ENAB (1 when absent)
    int32_t negative; // NEGA: the layer's value inverted
    int32_t blend;   // LayerBlend
    float opacity;   // OPAC's amount (1 when absent)
    // Placement (TMAP, PROJ, AXIS): centre, size and rotation (heading, pitch, bank in radians)
    // in file axes; world_coordinates 1: the layer follows world positions, not the object's.
    int32_t projection; // SurfaceProjection (PROJECTION_NONE for procedurals and gradients)
    int32_t axis;       // 0 x, 1 y, 2 z
    float center[3];
    float size[3];      // 1, 1, 1 when absent
    float rotation[3];
    int32_t world_coordinates;
    char reference_object[TEXT_SIZE]; // OREF, "" or "(none)" for none
    int32_t falloff_type;
    float falloff[3];
    // Image layers.
    TextureRecord* texture; // the clip's image; null when the block names none that can be used
    int32_t wrap_width;     // LayerWrap (WRAP_REPEAT when absent)
    int32_t wrap_height;
    float wrap_width_count;  // WRPW (1 when absent)
    float wrap_height_count; // WRPH
    int32_t pixel_blending;  // PIXB: 1 smooth between pixels, 0 nearest
    int32_t antialiasing;    // AAST flags, strength below
    float antialias_strength;
    char uv_map_name[TEXT_SIZE]; // VMAP of a UV-projected layer
    // Procedural layers: FUNC's name and what its data holds (floats, as the procedural keeps its
    // parameters), and VALU: the layer's colour on the colour channel, its value (in [0]) on others.
    char procedural[TEXT_SIZE];
    int32_t procedural_kind; // ProceduralKind
    float value[3];
    // params, in this order for each kind (a missing one takes LightWave's default, given after
    // it; the texture's size and the layer's axis come from the placement):
    //   Fractal Noise: frequencies (3), contrast (0), small power (0.5)
    //   Turbulence: frequencies (3), contrast (0), small power (0.5)
    //   Checkerboard: none
    //   Grid: line width (0.1, a fraction of a cell)
    //   Dots: dot diameter (0.5), fuzzy width (0)
    //   Marble: frequencies (3), turbulence (0.5), vein spacing (1), vein sharpness (4)
    //   Wood: frequencies (3), turbulence (0.25), ring spacing (0.25), ring sharpness (4)
    //   Ripples: wave sources (1), wavelength (0.5), wave speed (0.04, per frame)
    //   Crumple: frequencies (3), small power (0.5)
    //   Veins: vein width (0.5), frequencies (1)
    int32_t param_count;
    float params[SHADING_PARAM_CAPACITY];
    // Gradient layers.
    char gradient_name[TEXT_SIZE]; // PNAM as written
    int32_t gradient_input;        // GradientInput
    float gradient_start;          // GRST
    float gradient_end;            // GREN
    int32_t key_count;
    GradientKey keys[GRADIENT_KEY_CAPACITY];
    // 1: the layer is a normal map (LWO3 Normal Map node) on CHANNEL_BUMP.
    int32_t normal_map;
    // An image sequence (ISEQ clip): its frames' images (sequence_count records, the clip's own
    // block) and the frame number the first of them shows; shading_layer_texture picks one.
    TextureRecord** sequence;
    int32_t sequence_count;
    int32_t sequence_first;
    int32_t sequence_loop; // 1: the sequence starts again after its last frame, else holds it
    // The block's ordinal (its header's S0): LightWave evaluates a surface's layers sorted by it.
    // "" for LWOB layers, which stand in file order.
    char ordinal[TEXT_SIZE];
    uint32_t clip;             // IMAG's clip index as written (0: none), for reports
    float amplitude;           // TAMP: a bump layer's amplitude (1 when absent)
    int32_t displacement_axis; // the header's AXIS (0 x, 1 y, 2 z), for displacement layers
    char gradient_item[TEXT_SIZE]; // INAM: the item a distance gradient measures to ("" none)
    int32_t gradient_repeat;       // GRPT: 0 none, 1 repeat, 2 mirror... as written
};

// The frames of an image sequence clip (ISEQ): count images, each a record of this sequence's own
// linked into the texture registry (the clip's record is an alias of the first, the image the
// classic fields show); a frame whose image is missing shows the frame before it. A clip cloning a
// sequence (XREF) shares the frames of the one it clones (shared 1: released with that one).
struct ShadingSequence {
    int32_t count;
    int32_t first;   // the scene frame the first image shows
    int32_t loop;    // ISEQ flags bit 0
    int32_t shared;
    TextureRecord** frames;  // count pointers
    TextureRecord* records;  // count records (frames[k] points into them, or at the clip's own)
};

struct SurfaceShading {
    float color[3];          // COLR, 0..1 (not clamped)
    float diffuse;           // DIFF
    float luminosity;        // LUMI
    float specular;          // SPEC
    float glossiness;        // GLOS: highlight power 2^(10 glossiness + 2)
    float reflection;        // REFL
    float transparency;      // TRAN
    float translucency;      // TRNL
    float bump;              // BUMP amount
    float color_highlights;  // CLRH
    float color_filter;      // CLRF
    float refraction_index;  // RIND
    float smoothing_angle;   // SMAN, radians: 0 faceted
    int32_t double_sided;    // SIDE 3
    // The VX indices of the envelopes (ENVL) of the base channels, by ShadingChannel; 0: none.
    uint32_t envelopes[CHANNEL_COUNT];
    TextureRecord* reflection_texture; // RIMG: a spherical environment of the reflection
    // VCOL: the vertex colour map (RGB or RGBA), by name, laid over the colour by its alpha
    // times the intensity (1: the map's colours where their alpha is 1); "" for none. The map is
    // found by name alone: LightWave writes the type RGB for RGBA maps too.
    char vertex_color_map[TEXT_SIZE];
    float vertex_color_intensity;
    uint32_t vertex_color_envelope; // the VX index of the intensity's envelope; 0: none
    int32_t layer_count;
    // layer_count, in LightWave's evaluation order (LWO2 blocks sorted by ordinal, equal ordinals
    // in file order; LWOB layers in file order); a block released by shading_release.
    TextureLayer* layers;
    // LWO3 node surfaces: the material node the Surface output is fed by ("Principled BSDF",
    // "Standard", ...; "" for a surface without nodes) and the node kinds that were left out.
    char node_material[TEXT_SIZE];
    char skipped_nodes[SHADING_SKIPPED_SIZE];
    // The shader plug-ins of the surface (SHDR blocks: FUNC names, "; "-separated, cut to fit),
    // which the look leaves out; "" for none.
    char shaders[TEXT_SIZE];
};

// LightWave's values for a surface that says nothing: COLR 0.78 grey... (see shading.cpp),
// diffuse 1, glossiness 0.4, size 1, no layers.
void shading_defaults(SurfaceShading* shading);
// A layer with the defaults of a block that says nothing (enabled, opacity 1, normal blend,
// size 1, repeat wrap, pixel blending on).
void shading_layer_defaults(TextureLayer* layer);
// The image a layer shows at a frame of the scene (frame number, fractions cut): its
// sequence's frame where it has one, else texture (may be null).
TextureRecord* shading_layer_texture(const TextureLayer* layer, float frame);
// Frees the layers block. Null: nothing.
void shading_release(SurfaceShading* shading);
// Appends a copy of layer after the shading's layers, growing the layers block (released by
// shading_release) by doubling. 0; STATUS_FAILED (no memory, logged: the layers stay as they were).
int shading_layer_append(SurfaceShading* shading, const TextureLayer* layer);
// Unlinks the sequence's own records from the texture registry and frees its blocks (nothing of
// a shared one). Null: nothing.
void shading_sequence_release(ShadingSequence* sequence);

// The name of a channel, a blend mode, a layer kind and a projection as reports print them.
const char* shading_channel_name(int32_t channel);
const char* shading_blend_name(int32_t blend);
const char* shading_layer_kind_name(int32_t kind);
const char* shading_projection_name(int32_t projection);
// FUNC's name to ProceduralKind, PNAM's to GradientInput, CHAN's ID to ShadingChannel (-1 unknown).
int32_t shading_procedural_kind(const char* name);
int32_t shading_gradient_input(const char* name);
int32_t shading_channel_of_id(uint32_t id);
