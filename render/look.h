// The LightWave look: the renderer backend (render/render.h) that draws surfaces and lights as
// LightWave's renderer shades them, on OpenGL 3.3 core with shaders whose text also compiles as
// GLSL ES 3.00 (WebGL 2). No fixed function, no matrix stack, no display lists: meshes live in
// buffers (render/look_mesh_gpu.h), the surface shader shades per fragment
// (render/look_program.h), lights come in one uniform block (render/look_lights.h), texts are
// drawn from a glyph texture (render/look_text.h).
//
// A frame draws its opaque surfaces first, then the transparent ones (transparency above 0, a
// layer on the transparency channel, or a dissolved object) back to front by their object's
// distance from the eye, blended by their opacity without depth writes. Single-sided surfaces
// are culled at their backs as LightWave's renderer does; double-sided ones are drawn from both
// sides with the normal turned to the eye. The outline mode draws polygon edges as lines.
//
// A picture's texture is made with every mipmap level, repeated and filtered trilinearly. An
// object's mesh is built the first time a frame draws it and kept until mesh_release (the front
// end's render_scene_release) or the backend's close.
#pragma once

#include "render/render.h"

const RenderBackend* look_backend(void);

// The GL texture name of a picture number (0: none made).
uint32_t look_texture_name(int32_t picture);
