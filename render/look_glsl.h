// The GLSL the LightWave look's shaders share: the version line for OpenGL 3.3 core or OpenGL
// ES 3.00 (WebGL 2), and the records a fragment's shading passes between the surface's base
// channels (render/look.cpp), its texture layers (render/look_layers.h) and the lighting.
//
// Every shader source of the look is the prelude, then the types, then its own text, so the same
// text compiles as "#version 330 core" and as "#version 300 es".
#pragma once

// "#version 330 core\n" or "#version 300 es\nprecision highp float;\nprecision highp int;\n".
const char* look_glsl_prelude(int es);

// struct LookSurface: what the layers may change, all channels as LightWave names them
//   vec3 color; float diffuse; float luminosity; float specular; float glossiness;
//   float reflection; float transparency; float translucency; float bump;
//   vec3 normal;   // world (drawing axes), length 1, after bump and normal maps
// struct LookFragment: what the layers may read
//   vec3 object_position; // the object's own axes as LightWave's files have them (z not negated)
//   vec3 world_position;  // drawing axes
//   vec3 object_normal;   // file axes, length 1 (the interpolated vertex normal)
//   vec3 world_normal;    // drawing axes, length 1, before bump
//   vec3 eye_position;    // the camera, drawing axes
//   vec3 light_direction; // towards the scene's first light, drawing axes, length 1 (or 0)
//   vec2 screen;          // 0..1 across the frame, from the bottom left (front projection)
//   vec2 uv[LOOK_UV_SLOTS];
// LOOK_UV_SLOTS is 4: the UV maps one surface's layers can name at once.
extern const char* const LOOK_GLSL_TYPES;

constexpr int LOOK_UV_SLOTS = 4;
