#include "render/look_glsl.h"

const char* look_glsl_prelude(int es) {
    return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
              : "#version 330 core\n";
}

const char* const LOOK_GLSL_TYPES = R"(
#define LOOK_UV_SLOTS 4
struct LookSurface {
    vec3 color;
    float diffuse;
    float luminosity;
    float specular;
    float glossiness;
    float reflection;
    float transparency;
    float translucency;
    float bump;
    vec3 normal;
};
struct LookFragment {
    vec3 object_position;
    vec3 world_position;
    vec3 object_normal;
    vec3 world_normal;
    vec3 eye_position;
    vec3 light_direction;
    vec2 screen;
    vec2 uv[LOOK_UV_SLOTS];
};
)";
