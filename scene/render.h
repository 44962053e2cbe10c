// Scene rendering: draws one loaded scene for the current frame with fixed-function OpenGL.
//
// The run driver has cleared the frame, set the depth test and written the scene's per-frame
// fields (time_fraction, scroll_offset, lines_mode) before it calls scene_render.
#pragma once

#include "scene/scene.h"

// Draws scene at its time_fraction. 0; -2 when scene is null.
int scene_render(Scene* scene);
