#include "render/look_lights.h"

#include "core/log.h"
#include "render/look_gl.h"

#include <cmath>

const char* const LOOK_LIGHTS_GLSL = R"(
#define LOOK_LIGHT_CAPACITY 64
struct LookLightSlot {
    vec4 position_type;
    vec4 direction_falloff;
    vec4 color_range;
    vec4 cone;
};
layout(std140) uniform LookLights {
    vec4 ambient_count;
    LookLightSlot lights[LOOK_LIGHT_CAPACITY];
} u_lights;
uniform vec3 u_look_eye; // the camera, drawing axes
struct LookLit {
    vec3 diffuse;
    vec3 specular;
};

// Towards the light (length 1) and how much of it arrives: falloff and spot cone. A distant
// light's slot holds the way towards it in place of a position and a 0 that drops the
// fragment's own, so every kind takes the same few steps.
float look_light_arrives(LookLightSlot l, vec3 position, out vec3 towards) {
    vec3 d = l.position_type.xyz - position * l.cone.z;
    float inverse = inversesqrt(max(dot(d, d), 1e-12));
    towards = d * inverse;
    float amount = 1.0;
    int falloff = int(l.direction_falloff.w + 0.5);
    if (falloff != 0) {
        float distance = 1.0 / inverse;
        float range = max(l.color_range.w, 1e-6);
        if (falloff == 1) amount = max(0.0, 1.0 - distance / range);
        else if (falloff == 2) amount = range * inverse;
        else amount = range * range * inverse * inverse;
    }
    if (l.cone.w > 0.5) {
        float c = dot(-towards, l.direction_falloff.xyz);
        amount *= l.cone.y > l.cone.x ? smoothstep(l.cone.x, l.cone.y, c) : step(l.cone.x, c);
    }
    return amount;
}

LookLit look_light_all(vec3 normal, vec3 position, float glossiness, float specular, float translucency) {
    LookLit lit;
    lit.diffuse = u_lights.ambient_count.rgb;
    lit.specular = vec3(0.0);
    float power = exp2(10.0 * clamp(glossiness, 0.0, 1.0) + 2.0);
    vec3 view = specular > 0.0 ? normalize(u_look_eye - position) : vec3(0.0);
    int count = int(u_lights.ambient_count.w + 0.5);
    for (int i = 0; i < count; i++) {
        vec3 towards;
        float amount = look_light_arrives(u_lights.lights[i], position, towards);
        vec3 light = u_lights.lights[i].color_range.rgb * amount;
        float facing = dot(normal, towards);
        float through = translucency > 0.0 ? translucency * max(-facing, 0.0) : 0.0;
        lit.diffuse += light * (max(facing, 0.0) + through);
        if (specular > 0.0 && facing > 0.0) {
            vec3 r = reflect(-towards, normal);
            lit.specular += light * pow(max(dot(r, view), 0.0), power);
        }
    }
    return lit;
}

vec3 look_first_light(vec3 position) {
    if (int(u_lights.ambient_count.w + 0.5) == 0) return vec3(0.0);
    vec3 towards;
    look_light_arrives(u_lights.lights[0], position, towards);
    return towards;
}
)";

static struct {
    GLuint buffer;
    const Scene* noted; // the scene whose lights drawn otherwise were said
    LookLightBlock block;
} look_lights;

static void look_lights_slot(const FrameLight* light, LookLightSlot* slot) {
    // Linear and area lights shine from their centre, as point lights.
    int32_t type = light->type == LIGHT_LINEAR || light->type == LIGHT_AREA ? LIGHT_POINT : light->type;
    for (int k = 0; k < 3; k++) {
        slot->position_type[k] = light->world_position[k];
        slot->direction_falloff[k] = light->world_direction[k];
        slot->color_range[k] = light->color[k] * light->intensity;
    }
    slot->position_type[3] = static_cast<float>(type);
    // A distant light: the way towards it stands in for the position, and the fragment's own
    // position is not subtracted (cone.z 0).
    if (type == LIGHT_DISTANT)
        for (int k = 0; k < 3; k++) slot->position_type[k] = -light->world_direction[k];
    slot->direction_falloff[3] = static_cast<float>(light->falloff_type);
    slot->color_range[3] = light->range;
    float cone = light->cone_angle;
    float edge = std::fmin(std::fmax(light->edge_angle, 0.0f), cone);
    slot->cone[0] = std::cos(cone);
    slot->cone[1] = std::cos(cone - edge);
    slot->cone[2] = type == LIGHT_DISTANT ? 0.0f : 1.0f;
    slot->cone[3] = type == LIGHT_SPOT ? 1.0f : 0.0f;
}

int32_t look_lights_fill(const Frame* frame, LookLightBlock* block) {
    *block = LookLightBlock{};
    for (int k = 0; k < 3; k++) block->ambient_count[k] = frame->ambient[k];
    int32_t count = 0;
    for (int32_t n = 0; n < frame->light_count && count < LOOK_LIGHT_CAPACITY; n++) {
        const FrameLight* light = &frame->lights[n];
        if (light->type < LIGHT_POINT || light->type > LIGHT_AREA) continue;
        look_lights_slot(light, &block->lights[count++]);
    }
    block->ambient_count[3] = static_cast<float>(count);
    return count;
}

static void look_lights_note(const Frame* frame) {
    if (frame->scene == look_lights.noted) return;
    look_lights.noted = frame->scene;
    int32_t stand_ins = 0;
    for (int32_t n = 0; n < frame->light_count; n++)
        if (frame->lights[n].type == LIGHT_LINEAR || frame->lights[n].type == LIGHT_AREA) stand_ins++;
    const char* path = frame->scene != nullptr ? frame->scene->path : "";
    if (stand_ins > 0)
        log_message("%s: %d linear or area lights drawn as point lights at their centre", path, stand_ins);
    if (frame->light_count > LOOK_LIGHT_CAPACITY)
        log_message("%s: %d lights, the LightWave look lights with the first %d", path, frame->light_count,
                    LOOK_LIGHT_CAPACITY);
}

int look_lights_open(void) {
    glGenBuffers(1, &look_lights.buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, look_lights.buffer);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(LookLightBlock), nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, LOOK_LIGHTS_BINDING, look_lights.buffer);
    look_lights.noted = nullptr;
    return look_lights.buffer != 0 ? STATUS_OK : STATUS_FAILED;
}

void look_lights_close(void) {
    if (look_lights.buffer != 0) glDeleteBuffers(1, &look_lights.buffer);
    look_lights.buffer = 0;
    look_lights.noted = nullptr;
}

void look_lights_program(uint32_t program) {
    GLuint index = glGetUniformBlockIndex(program, "LookLights");
    if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, LOOK_LIGHTS_BINDING);
}

void look_lights_upload(const Frame* frame) {
    look_lights_note(frame);
    look_lights_fill(frame, &look_lights.block);
    glBindBufferBase(GL_UNIFORM_BUFFER, LOOK_LIGHTS_BINDING, look_lights.buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, look_lights.buffer);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(LookLightBlock), &look_lights.block);
}
