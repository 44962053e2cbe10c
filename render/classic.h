// The classic backend: OpenGL 1.1 fixed function with client vertex arrays, the drawing the
// bundled show was made for (render/classic_scene.h for a frame, render/classic_object.h for an
// object), with every quirk its golden images record: additive passes, texture environment modes
// that carry over from surface to surface, sphere maps, outlines as a polygon mode, eight lights.
//
// Textures are mipmapped from the full picture by GLU (which also scales sides that are not powers
// of two), repeat in both directions, and leave the texture environment at GL_REPLACE, which the
// surfaces drawn after the upload find. Objects are drawn from their own arrays, so there is
// nothing to upload for a mesh. Text is the window's bitmap font (platform/window.h).
#pragma once

#include "render/render.h"

const RenderBackend* classic_backend(void);

// The texture of picture (0 when it has none): what the object drawing binds.
uint32_t classic_texture_name(int32_t picture);
