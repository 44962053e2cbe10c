#include "render/look_world.h"

#include "render/look_gl.h"

#include <cmath>

static float look_world_clamp(float value) {
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

void look_world_gradient(const FrameWorld* world, const float dir[3], float out[3]) {
    float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    float up = length > 0.0f ? dir[1] / length : 0.0f; // sin of the elevation
    int above = up >= 0.0f;
    const float* horizon = above ? world->sky : world->ground;
    const float* pole = above ? world->zenith : world->nadir;
    float squeeze = above ? world->sky_squeeze : world->ground_squeeze;
    if (squeeze <= 0.0f) squeeze = 1.0f; // a squeeze of 0 or less would leave no blend
    float t = 1.0f - std::pow(1.0f - look_world_clamp(std::fabs(up)), squeeze);
    for (int i = 0; i < 3; i++) out[i] = horizon[i] + (pole[i] - horizon[i]) * t;
}

float look_world_fog_amount(const FrameWorld* world, float distance) {
    if (world->fog_type == FOG_OFF) return 0.0f;
    float span = world->fog_max_distance - world->fog_min_distance;
    float t = span > 0.0f ? look_world_clamp((distance - world->fog_min_distance) / span)
                          : (distance >= world->fog_max_distance ? 1.0f : 0.0f);
    if (world->fog_type == FOG_NONLINEAR1) t = 1.0f - (1.0f - t) * (1.0f - t);
    if (world->fog_type == FOG_NONLINEAR2) t = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    float amount = world->fog_min_amount + (world->fog_max_amount - world->fog_min_amount) * t;
    return look_world_clamp(amount);
}

const char* const LOOK_WORLD_GLSL = R"(
uniform vec3 u_zenith;
uniform vec3 u_sky;
uniform vec3 u_ground;
uniform vec3 u_nadir;
uniform vec2 u_squeeze;   // sky, ground
uniform vec4 u_fog;       // min distance, max distance, min amount, max amount
uniform int u_fog_type;
vec3 look_world_gradient(vec3 dir) {
    float len = length(dir);
    float up = len > 0.0 ? dir.y / len : 0.0;
    bool above = up >= 0.0;
    float squeeze = above ? u_squeeze.x : u_squeeze.y;
    if (squeeze <= 0.0) squeeze = 1.0;
    float t = 1.0 - pow(1.0 - clamp(abs(up), 0.0, 1.0), squeeze);
    return above ? mix(u_sky, u_zenith, t) : mix(u_ground, u_nadir, t);
}
float look_world_fog(float distance) {
    if (u_fog_type == 0) return 0.0;
    float span = u_fog.y - u_fog.x;
    float t = span > 0.0 ? clamp((distance - u_fog.x) / span, 0.0, 1.0) : (distance >= u_fog.y ? 1.0 : 0.0);
    if (u_fog_type == 2) t = 1.0 - (1.0 - t) * (1.0 - t);
    if (u_fog_type == 3) t = 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t);
    return clamp(u_fog.z + (u_fog.w - u_fog.z) * t, 0.0, 1.0);
}
)";

void look_world_uniforms(uint32_t program, const FrameWorld* world) {
    GLuint g = program;
    glUniform3fv(glGetUniformLocation(g, "u_zenith"), 1, world->zenith);
    glUniform3fv(glGetUniformLocation(g, "u_sky"), 1, world->sky);
    glUniform3fv(glGetUniformLocation(g, "u_ground"), 1, world->ground);
    glUniform3fv(glGetUniformLocation(g, "u_nadir"), 1, world->nadir);
    glUniform2f(glGetUniformLocation(g, "u_squeeze"), world->sky_squeeze, world->ground_squeeze);
    glUniform4f(glGetUniformLocation(g, "u_fog"), world->fog_min_distance, world->fog_max_distance,
                world->fog_min_amount, world->fog_max_amount);
    glUniform1i(glGetUniformLocation(g, "u_fog_type"), world->fog_type);
}
