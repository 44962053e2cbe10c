#include "scene/render.h"

// The renderer arrives with the rendering work; until then a scene draws nothing over its
// backdrop, so the run driver can already be played and tested for timing.

int scene_render(Scene* scene) { return scene == nullptr ? -2 : 0; }
