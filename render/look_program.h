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
    int32_t viewport;      // vec2: the frame's size in pixels (front projection)
    // The surface's base channels.
    int32_t color;         // vec3
    int32_t channels;      // vec4: diffuse, luminosity, specular, glossiness
    int32_t channels2;     // vec4: reflection, transparency, translucency, bump
    int32_t highlights;    // vec4: colour highlights, colour filter, opacity (dissolve), unlit (1: outline)
    int32_t flags;         // ivec2: double sided, reflection image bound
    int32_t reflection_image;
    int32_t backdrop;      // vec3: what a reflection shows without an image
};

// The GLSL texts, for tests that compile them on their own.
const char* look_program_vertex_text(void);
const char* look_program_fragment_text(void);

// Compiles and links the program for OpenGL 3.3 core (es 0) or OpenGL ES 3.0 (es 1), binds its
// light block and finds its uniforms. 0; -1 with the compiler's or linker's log in the log.
// Release with look_program_release.
int look_program_create(LookProgram* program, int es);
void look_program_release(LookProgram* program);
