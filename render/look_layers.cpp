// Placeholder until the layers' evaluation lands: surfaces are drawn from their base channels.
#include "render/look_layers.h"

const char* const LOOK_LAYERS_GLSL = R"(
void look_layers_apply(inout LookSurface s, LookFragment f) {}
)";

int look_layers_program(uint32_t program) {
    (void)program;
    return 0;
}

int32_t look_layers_bind(uint32_t program, const SurfaceShading* shading, const LookLayerContext* ctx) {
    (void)program;
    (void)shading;
    (void)ctx;
    return 0;
}

void look_layers_close(void) {}
