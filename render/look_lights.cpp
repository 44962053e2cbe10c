#include "render/look_lights.h"

#include "core/log.h"
#include "render/look_gl.h"

#include <cmath>
#include <cstddef>

const char* const LOOK_LIGHTS_GLSL = R"(
// A program built for no shape of lights (look_lights_defines) lights by any the block holds.
#ifndef LOOK_LIGHTS_FALLOFF
#define LOOK_LIGHTS_FALLOFF 1
#endif
#ifndef LOOK_LIGHTS_SPOT
#define LOOK_LIGHTS_SPOT 1
#endif
#ifndef LOOK_LIGHTS_DISTANT
#define LOOK_LIGHTS_DISTANT u_lights.counts.x
#endif
#ifndef LOOK_LIGHTS_PLAIN
#define LOOK_LIGHTS_PLAIN u_lights.counts.y
#endif
#ifndef LOOK_LIGHTS_OTHER
#define LOOK_LIGHTS_OTHER u_lights.counts.z
#endif
#define LOOK_LIGHT_CAPACITY 64
struct LookLightSlot {
    vec4 position_type;
    vec4 direction_falloff;
    vec4 color_range;
    vec4 cone;
};
layout(std140) uniform LookLights {
    vec4 ambient;
    ivec4 counts;
    LookLightSlot lights[LOOK_LIGHT_CAPACITY];
} u_lights;
uniform vec3 u_look_eye; // the camera, drawing axes
struct LookLit {
    vec3 diffuse;
    vec3 specular;
};
struct LookShine {
    vec3 normal;
    vec3 view;
    float power;
    float specular;
    float translucency;
};

// How much of a spot or falloff light arrives where it shines towards (length 1) from d away.
float look_light_amount(LookLightSlot l, vec3 towards, float distance) {
    float amount = 1.0;
#if LOOK_LIGHTS_FALLOFF
    int falloff = int(l.direction_falloff.w + 0.5);
    float range = max(l.color_range.w, 1e-6);
    if (falloff == 1) amount = max(0.0, 1.0 - distance / range);
    else if (falloff == 2) amount = range / distance;
    else if (falloff == 3) amount = (range / distance) * (range / distance);
#endif
#if LOOK_LIGHTS_SPOT
    if (l.cone.w > 0.5) {
        float c = dot(-towards, l.direction_falloff.xyz);
        amount *= smoothstep(l.cone.x, l.cone.y, c);
    }
#endif
    return amount;
}

void look_light_add(inout LookLit lit, LookShine s, vec3 towards, vec3 light) {
    float facing = dot(s.normal, towards);
#if LOOK_TRANSLUCENCY
    lit.diffuse += light * (max(facing, 0.0) + s.translucency * max(-facing, 0.0));
#else
    lit.diffuse += light * max(facing, 0.0);
#endif
#if LOOK_SPECULAR
    vec3 r = reflect(-towards, s.normal);
    lit.specular += facing > 0.0 ? light * pow(max(dot(r, s.view), 0.0), s.power) : vec3(0.0);
#endif
}

LookLit look_light_all(vec3 normal, vec3 position, float glossiness, float specular, float translucency) {
    LookLit lit;
    lit.diffuse = u_lights.ambient.rgb;
    lit.specular = vec3(0.0);
    LookShine s = LookShine(normal, vec3(0.0), 0.0, specular, translucency);
#if LOOK_SPECULAR
    s.power = exp2(10.0 * clamp(glossiness, 0.0, 1.0) + 2.0);
    s.view = normalize(u_look_eye - position);
#endif
    // Distant lights, then point lights that shine alike at any distance, then the rest; the
    // counts are constants in a program built for the frame's lights, so the loops unroll.
    int distant = LOOK_LIGHTS_DISTANT;
    int plain = distant + LOOK_LIGHTS_PLAIN;
    int all = plain + LOOK_LIGHTS_OTHER;
    for (int i = 0; i < distant; i++)
        look_light_add(lit, s, u_lights.lights[i].position_type.xyz, u_lights.lights[i].color_range.rgb);
    for (int i = distant; i < plain; i++)
        look_light_add(lit, s, normalize(u_lights.lights[i].position_type.xyz - position),
                       u_lights.lights[i].color_range.rgb);
    for (int i = plain; i < all; i++) {
        vec3 d = u_lights.lights[i].position_type.xyz - position;
        float distance = max(length(d), 1e-6);
        vec3 towards = d / distance;
        float amount = look_light_amount(u_lights.lights[i], towards, distance);
        look_light_add(lit, s, towards, u_lights.lights[i].color_range.rgb * amount);
    }
    return lit;
}

vec3 look_first_light(vec3 position) {
    int first = u_lights.counts.w;
    if (first < 0) return vec3(0.0);
    LookLightSlot l = u_lights.lights[first];
    if (int(l.position_type.w + 0.5) == 3) return l.position_type.xyz;
    return normalize(l.position_type.xyz - position);
}
)";

// The block as the GLSL declares it: the record without its last field.
constexpr GLsizeiptr LOOK_LIGHTS_BYTES = offsetof(LookLightBlock, first_number);

static struct {
    GLuint buffer;
    const Scene* noted; // the scene whose lights drawn otherwise were said
    LookLightBlock block;
    int32_t shape; // of the block
} look_lights;

static void look_lights_slot(const FrameLight* light, int32_t type, LookLightSlot* slot) {
    for (int k = 0; k < 3; k++) {
        // A distant light's slot holds the way towards it in place of a position.
        slot->position_type[k] = type == LIGHT_DISTANT ? -light->world_direction[k] : light->world_position[k];
        slot->direction_falloff[k] = light->world_direction[k];
        slot->color_range[k] = light->color[k] * light->intensity;
    }
    slot->position_type[3] = static_cast<float>(type);
    slot->direction_falloff[3] = static_cast<float>(light->falloff_type);
    slot->color_range[3] = light->range;
    float cone = light->cone_angle;
    float edge = std::fmin(std::fmax(light->edge_angle, 0.0f), cone);
    slot->cone[0] = std::cos(cone);
    // A cone without a soft edge still fades over a sliver (a 1e-5 step of the cosine, under a
    // pixel at any frame size), so that one smoothstep serves both.
    slot->cone[1] = std::fmax(std::cos(cone - edge), slot->cone[0] + 1e-5f);
    slot->cone[2] = 0.0f;
    slot->cone[3] = type == LIGHT_SPOT ? 1.0f : 0.0f;
}

// The group a light is drawn in: 0 distant, 1 a point light without falloff, 2 the rest (spot
// lights, falloff); -1 none. Linear and area lights shine from their centre, as point lights.
static int32_t look_lights_group(const FrameLight* light, int32_t* type) {
    *type = light->type == LIGHT_LINEAR || light->type == LIGHT_AREA ? LIGHT_POINT : light->type;
    if (*type == LIGHT_DISTANT) return 0;
    if (*type == LIGHT_POINT && light->falloff_type == FALLOFF_NONE) return 1;
    return *type == LIGHT_POINT || *type == LIGHT_SPOT ? 2 : -1;
}

// Group by group, each in list order, so that the shader's loops take the fewest steps per kind.
int32_t look_lights_fill(const Frame* frame, LookLightBlock* block) {
    *block = LookLightBlock{};
    for (int k = 0; k < 3; k++) block->ambient[k] = frame->ambient[k];
    block->counts[3] = -1;
    int32_t count = 0;
    for (int32_t group = 0; group < 3; group++) {
        for (int32_t n = 0; n < frame->light_count && count < LOOK_LIGHT_CAPACITY; n++) {
            int32_t type = LIGHT_NONE;
            int32_t g = look_lights_group(&frame->lights[n], &type);
            if (g != group) continue;
            if (block->counts[3] < 0 || n < block->first_number) {
                block->counts[3] = count;
                block->first_number = n;
            }
            look_lights_slot(&frame->lights[n], type, &block->lights[count++]);
            block->counts[group]++;
        }
    }
    return count;
}

// A group's count in its two bits: up to LOOK_LIGHTS_FIXED_MOST as itself, more as 3.
static int32_t look_lights_count_bits(int32_t count) {
    return count <= LOOK_LIGHTS_FIXED_MOST ? count : 3;
}

int32_t look_lights_shape(const LookLightBlock* block) {
    int32_t shape = LOOK_LIGHTS_SHAPE_KNOWN;
    for (int group = 0; group < 3; group++) shape |= look_lights_count_bits(block->counts[group]) << (1 + 2 * group);
    int32_t first_other = block->counts[0] + block->counts[1];
    for (int32_t i = first_other; i < first_other + block->counts[2] && i < LOOK_LIGHT_CAPACITY; i++) {
        if (block->lights[i].direction_falloff[3] != static_cast<float>(FALLOFF_NONE)) shape |= LOOK_LIGHTS_SHAPE_FALLOFF;
        if (block->lights[i].cone[3] > 0.5f) shape |= LOOK_LIGHTS_SHAPE_SPOT;
    }
    return shape;
}

int32_t look_lights_frame_shape(void) {
    return look_lights.shape;
}

std::string look_lights_defines(int32_t shape) {
    if ((shape & LOOK_LIGHTS_SHAPE_KNOWN) == 0) return "";
    static const char* const COUNTS[3] = {"LOOK_LIGHTS_DISTANT", "LOOK_LIGHTS_PLAIN", "LOOK_LIGHTS_OTHER"};
    std::string text;
    for (int group = 0; group < 3; group++) {
        int32_t bits = (shape >> (1 + 2 * group)) & 3;
        if (bits <= LOOK_LIGHTS_FIXED_MOST) text += std::string("#define ") + COUNTS[group] + " " + std::to_string(bits) + "\n";
    }
    text += "#define LOOK_LIGHTS_FALLOFF " + std::to_string((shape & LOOK_LIGHTS_SHAPE_FALLOFF) != 0) + "\n";
    text += "#define LOOK_LIGHTS_SPOT " + std::to_string((shape & LOOK_LIGHTS_SHAPE_SPOT) != 0) + "\n";
    return text;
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
    glBufferData(GL_UNIFORM_BUFFER, LOOK_LIGHTS_BYTES, nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, LOOK_LIGHTS_BINDING, look_lights.buffer);
    look_lights.noted = nullptr;
    look_lights.shape = 0;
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
    look_lights.shape = look_lights_shape(&look_lights.block);
    glBindBufferBase(GL_UNIFORM_BUFFER, LOOK_LIGHTS_BINDING, look_lights.buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, look_lights.buffer);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, LOOK_LIGHTS_BYTES, &look_lights.block);
}
