// The dummy backend: every entry of the renderer table, none of which draws. Textures, meshes and
// frames are counted, and pixels read back black, so the show's logic (timing, scene changes,
// loading, captures) runs where no OpenGL context exists, and tests can see what the front end
// handed a backend.
#pragma once

#include "render/render.h"

const RenderBackend* dummy_backend(void);

// What the dummy backend was handed since it was last opened.
struct DummyCounts {
    int32_t textures;  // live textures (made and not let go)
    int32_t frames;    // frames drawn
    int32_t objects;   // objects in the last frame drawn
    int32_t lights;    // lights in the last frame drawn
    int32_t texts;     // texts drawn
    int32_t fills;     // rectangles filled (texts' backings)
};
const DummyCounts* dummy_counts(void);
