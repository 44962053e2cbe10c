#include "render/look_world.h"

#include "render/look_gl.h"
#include "render/look_glsl.h"
#include "render/look_program.h"

#include <cmath>
#include <string>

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
uniform vec3 u_fog_color;
uniform ivec2 u_world_flags; // the gradient backdrop, backdrop fog
uniform vec3 u_world_backdrop; // the solid backdrop's colour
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
// What the fog fades to along dir: its colour, or with backdrop fog the backdrop behind.
vec3 look_world_fog_color(vec3 dir) {
    if (u_world_flags.y == 0) return u_fog_color;
    return u_world_flags.x != 0 ? look_world_gradient(dir) : u_world_backdrop;
}
)";

// One triangle over the whole viewport (the frame area); each pixel's direction is the camera's
// near rectangle at distance 1 turned into drawing axes: (x half_width, y half_height, -1) x the
// inverse of the view's turn (its transpose: a camera is turned and moved, never scaled).
static const char* const LOOK_BACKDROP_VERTEX = R"(
uniform vec2 u_half;
out vec3 v_eye_dir;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_eye_dir = vec3(corner * u_half, -1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

static const char* const LOOK_BACKDROP_FRAGMENT = R"(
uniform mat3 u_view_turn;
in vec3 v_eye_dir;
out vec4 o_color;
void main() {
    o_color = vec4(look_world_gradient(v_eye_dir * u_view_turn), 0.0);
}
)";

static struct {
    GLuint program;
    GLuint vertex_array;
} look_backdrop;

void look_world_open(int es) {
    look_backdrop = {};
    std::string head = look_glsl_prelude(es);
    look_backdrop.program = look_program_build(head + LOOK_BACKDROP_VERTEX,
                                               head + LOOK_WORLD_GLSL + LOOK_BACKDROP_FRAGMENT, "backdrop");
    if (look_backdrop.program != 0) glGenVertexArrays(1, &look_backdrop.vertex_array);
}

void look_world_close(void) {
    if (look_backdrop.program != 0) glDeleteProgram(look_backdrop.program);
    if (look_backdrop.vertex_array != 0) glDeleteVertexArrays(1, &look_backdrop.vertex_array);
    look_backdrop = {};
}

void look_world_backdrop(const Frame* frame) {
    if (look_backdrop.program == 0 || !frame->world.gradient) return;
    glUseProgram(look_backdrop.program);
    look_world_uniforms(look_backdrop.program, frame);
    glUniform2f(glGetUniformLocation(look_backdrop.program, "u_half"), frame->camera.half_width,
                frame->camera.half_height);
    float turn[9];
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++) turn[3 * c + r] = frame->camera.view.m[4 * c + r];
    glUniformMatrix3fv(glGetUniformLocation(look_backdrop.program, "u_view_turn"), 1, GL_FALSE, turn);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glBindVertexArray(look_backdrop.vertex_array);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glUseProgram(0);
}

void look_world_uniforms(uint32_t program, const Frame* frame) {
    const FrameWorld* world = &frame->world;
    GLuint g = program;
    glUniform3fv(glGetUniformLocation(g, "u_fog_color"), 1, world->fog_color);
    glUniform2i(glGetUniformLocation(g, "u_world_flags"), world->gradient, world->backdrop_fog);
    glUniform3fv(glGetUniformLocation(g, "u_world_backdrop"), 1, frame->backdrop);
    glUniform3fv(glGetUniformLocation(g, "u_zenith"), 1, world->zenith);
    glUniform3fv(glGetUniformLocation(g, "u_sky"), 1, world->sky);
    glUniform3fv(glGetUniformLocation(g, "u_ground"), 1, world->ground);
    glUniform3fv(glGetUniformLocation(g, "u_nadir"), 1, world->nadir);
    glUniform2f(glGetUniformLocation(g, "u_squeeze"), world->sky_squeeze, world->ground_squeeze);
    glUniform4f(glGetUniformLocation(g, "u_fog"), world->fog_min_distance, world->fog_max_distance,
                world->fog_min_amount, world->fog_max_amount);
    glUniform1i(glGetUniformLocation(g, "u_fog_type"), world->fog_type);
}
