// Look program: the LightWave look's surface shader (vertex and fragment GLSL), compiled and
// linked once per context, and the places of its uniforms.
//
// The fragment shader shades per fragment as LightWave's renderer does: the surface's base
// channels (colour times vertex colour, diffuse, luminosity, specular, glossiness, reflection,
// transparency, translucency), then its texture layers (look_layers_apply of
// render/look_layers.h), then the lights of the frame (render/look_lights.h). It writes colour
// premultiplied by its opacity, so that blending keeps what shows through. The same text compiles
// as GLSL 3.30 core and as GLSL ES 3.00 (render/look_glsl.h).
#pragma once

#include <cstdint>
#include <string>

// The variants of the program: the channels whose code a variant holds, so that a surface is
// shaded by the code of the channels it uses alone (llvmpipe runs both sides of every branch).
enum LookVariant : int32_t {
    LOOK_VARIANT_SPECULAR = 1,     // highlights (specular, glossiness, colour highlights)
    LOOK_VARIANT_REFLECTION = 2,   // the backdrop or the spherical environment
    LOOK_VARIANT_TRANSLUCENCY = 4, // light from behind
    LOOK_VARIANT_OUTLINE = 8,      // polygon edges in the surface's colour, unlit
    LOOK_VARIANT_VERTEX_COLOR = 16, // the mesh's vertex colours laid over the colour by their weight
    // Texture layers (render/look_layers.h), and within them the code of each kind a surface
    // has: a surface without layers runs none of it.
    LOOK_VARIANT_LAYERS = 32,
    LOOK_VARIANT_IMAGES = 64,
    LOOK_VARIANT_PROCEDURALS = 128,
    LOOK_VARIANT_GRADIENTS = 256,
    LOOK_VARIANT_BUMP = 512, // bump layers and normal maps
    // The image projections the layers use: cylindrical and spherical (round), cubic, front,
    // UV, and planar (or none).
    LOOK_VARIANT_ROUND = 1024,
    LOOK_VARIANT_CUBIC = 2048,
    LOOK_VARIANT_FRONT = 4096,
    LOOK_VARIANT_UV = 8192,
    LOOK_VARIANT_PLANAR = 16384,
    LOOK_VARIANT_BLENDS = 32768,  // a blend mode other than normal (alpha among them)
    LOOK_VARIANT_SCALARS = 65536, // layers on channels other than the colour
    LOOK_VARIANT_OPTIONS = 131072, // negative layers, reset wrapping, world coordinates
    // The layer slots a surface's layers fill, less one, in three bits: the layers' loop runs
    // that often with constant slot numbers, so each slot reads its own sampler alone.
    LOOK_VARIANT_SLOTS_SHIFT = 18,
    // The shape of the frame's lights (render/look_lights.h look_lights_shape) in the bits
    // above: a program built for it holds no code for lights the frame lacks. 0: any lights.
    LOOK_VARIANT_LIGHTS_SHIFT = 21,
    LOOK_VARIANT_COUNT = 1 << 30,
    // Fog (render/look_world.h): in the last bit, above LOOK_VARIANT_COUNT's range of the others,
    // so that frames without fog keep their variants' numbers.
    LOOK_VARIANT_FOG = 1 << 30,
};

// Variants a backend keeps built at once: a scene's surfaces use a few of them.
constexpr int LOOK_PROGRAM_CACHE = 256;

struct SurfaceShading;

// The variant a surface is drawn with: its base channels above 0 and the channels its enabled
// layers drive; outline 1 in the outline mode; vertex_colors 1 for a mesh with colours.
int32_t look_program_variant(const SurfaceShading* shading, int outline, int vertex_colors);

// Sampler units of the program's own textures; the layers' start after them.
constexpr int LOOK_UNIT_REFLECTION = 0;
constexpr int LOOK_UNIT_LAYERS = 1;

struct LookProgram {
    uint32_t program;
    int32_t model;         // mat4: object points to drawing axes
    int32_t normal_matrix; // mat3: the inverse transpose of model's 3 x 3 part
    int32_t view_projection;
    int32_t eye;           // vec3: the camera, drawing axes
    int32_t light_eye;     // the same for the lights' highlights
    int32_t viewport;      // vec4: the frame's corner and size in window pixels (front projection)
    // The surface's base channels.
    int32_t color;         // vec3
    int32_t channels;      // vec4: diffuse, luminosity, specular, glossiness
    int32_t channels2;     // vec4: reflection, transparency, translucency, bump
    int32_t highlights;    // vec4: colour highlights, colour filter, opacity (dissolve), unlit (1: outline)
    int32_t vertex_color;  // float: the VCOL intensity (variants with vertex colours)
    int32_t flags;         // ivec2: double sided, reflection image bound
    int32_t reflection_image;
    int32_t backdrop;      // vec3: what a reflection shows without an image
    int32_t slot;          // its entry in the backend's cache, for state kept per program
};

// A program of the look from its two shaders' texts; what names it in messages ("surface",
// "text"). The program, or 0 (the compiler's or the linker's log said).
uint32_t look_program_build(const std::string& vertex_text, const std::string& fragment_text, const char* what);

// The GLSL texts, for tests that compile them on their own.
const char* look_program_vertex_text(void);
const char* look_program_fragment_text(void);

// Compiles and links one variant (LookVariant flags) of the program for OpenGL 3.3 core (es 0)
// or OpenGL ES 3.0 (es 1), binds its light block, finds its uniforms and hands it to
// look_layers_program. 0; -1 with the compiler's or linker's log in the log. Release with
// look_program_release.
int look_program_create(LookProgram* program, int es, int32_t variant);
void look_program_release(LookProgram* program);
