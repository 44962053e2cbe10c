#include "render/look_program.h"
#include "render/look_world.h"

#include "core/log.h"
#include "render/look_gl.h"
#include "render/look_glsl.h"
#include "render/look_layers.h"
#include "render/look_lights.h"
#include "object/shading.h"

#include <string>

static const char* const LOOK_VERTEX = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv0;
layout(location = 4) in vec2 a_uv1;
layout(location = 5) in vec2 a_uv2;
layout(location = 6) in vec2 a_uv3;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform mat4 u_view_projection;
uniform vec3 u_eye;
out vec3 v_world_position;
out vec3 v_world_normal;
out vec3 v_object_position;
out vec3 v_object_normal;
out vec4 v_color;
out vec2 v_uv[LOOK_UV_SLOTS];
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_world_position = world.xyz;
    // A dot's or a line's vertex has no normal: it faces the eye (in the object's axes, the eye's
    // direction by the model's transpose, which the normal matrix turns back).
    vec3 normal = a_normal;
    if (dot(a_normal, a_normal) == 0.0) normal = transpose(mat3(u_model)) * (u_eye - world.xyz);
    v_world_normal = u_normal_matrix * normal;
    // The layers place their projections in the file's axes: z back to LightWave's.
    v_object_position = vec3(a_position.xy, -a_position.z);
    v_object_normal = vec3(normal.xy, -normal.z);
    v_color = a_color;
    v_uv[0] = a_uv0;
    v_uv[1] = a_uv1;
    v_uv[2] = a_uv2;
    v_uv[3] = a_uv3;
    look_layers_vertex(v_object_position, v_uv);
    gl_Position = u_view_projection * world;
    gl_PointSize = 1.0; // dots one pixel wide; GLSL ES leaves the size undefined unless written
}
)";

// The shader is built in variants (LookVariant) with only the channels a surface uses, since a
// software rasteriser such as llvmpipe runs both sides of every branch for every fragment.
//
// LightWave's Phong highlight: the cosine between the reflected light and the eye to the power
// 2^(10 glossiness + 2) (glossiness 0.4: 64), scaled by the specular amount; colour highlights
// tint it from white towards the surface colour. Translucency lights the side away from the
// light by the light that reaches the other side. The spherical environment of a reflection
// image is read by the reflected eye ray's heading (u) and pitch (v), as LightWave wraps it.
static const char* const LOOK_FRAGMENT = R"(
in vec3 v_world_position;
in vec3 v_world_normal;
in vec3 v_object_position;
in vec3 v_object_normal;
in vec4 v_color;
in vec2 v_uv[LOOK_UV_SLOTS];
uniform vec3 u_eye;
uniform vec4 u_viewport; // the frame's corner and size in window pixels
uniform vec3 u_color;
uniform vec4 u_channels;
uniform vec4 u_channels2;
uniform vec4 u_highlights;
uniform float u_vertex_color; // the VCOL intensity: how much of the vertex colours' weight counts
uniform ivec2 u_flags;
uniform sampler2D u_reflection_image;
uniform vec3 u_backdrop;
out vec4 o_color;

LookSurface look_base(vec3 normal) {
    LookSurface s;
#if LOOK_VERTEX_COLOR
    // LightWave lays vertex paint over the surface colour by its alpha (a point without a value
    // in the map weighs 0), scaled by the surface's VCOL intensity.
    s.color = mix(u_color, v_color.rgb, clamp(v_color.a * u_vertex_color, 0.0, 1.0));
#else
    s.color = u_color;
#endif
    s.diffuse = u_channels.x;
    s.luminosity = u_channels.y;
    s.specular = u_channels.z;
    s.glossiness = u_channels.w;
    s.reflection = u_channels2.x;
    s.transparency = u_channels2.y;
    s.translucency = u_channels2.z;
    s.bump = u_channels2.w;
    s.normal = normal;
    return s;
}

LookFragment look_fragment(vec3 normal) {
    LookFragment f;
    f.object_position = v_object_position;
    f.world_position = v_world_position;
    f.object_normal = normalize(v_object_normal);
    f.world_normal = normal;
    f.eye_position = u_eye;
    f.light_direction = look_first_light(v_world_position);
    f.screen = (gl_FragCoord.xy - u_viewport.xy) / u_viewport.zw;
    for (int i = 0; i < LOOK_UV_SLOTS; i++) f.uv[i] = v_uv[i];
    return f;
}

vec3 look_environment(vec3 n, vec3 view) {
    if (u_flags.y == 0) return u_backdrop;
    vec3 r = reflect(-view, n);
    // Drawing axes to LightWave's (z back) for the heading.
    float u = 0.5 + atan(r.x, -r.z) / 6.28318531;
    float v = 0.5 + asin(clamp(r.y, -1.0, 1.0)) / 3.14159265;
    return texture(u_reflection_image, vec2(u, v)).rgb;
}

void main() {
    vec3 n = normalize(v_world_normal);
    // A double-sided surface's back is shaded as a front turned towards the eye.
    if (u_flags.x != 0 && !gl_FrontFacing) n = -n;
    LookSurface s = look_base(n);
    LookFragment f = look_fragment(n);
#if LOOK_LAYERS
    look_layers_apply(s, f);
#endif
    float opacity = clamp(1.0 - s.transparency, 0.0, 1.0) * u_highlights.z;
#if LOOK_OUTLINE
    o_color = vec4(s.color * u_highlights.z, u_highlights.z);
#else
    // The layers hand the normal back of length 1 (look_glsl.h).
    LookLit lit = look_light_all(s.normal, v_world_position, s.glossiness, s.specular, s.translucency);
    vec3 body = s.color * (s.diffuse * lit.diffuse + s.luminosity);
#if LOOK_REFLECTION
    vec3 environment = look_environment(s.normal, normalize(u_eye - v_world_position));
    body = mix(body, environment, clamp(s.reflection, 0.0, 1.0));
#endif
#if LOOK_SPECULAR
    vec3 tint = mix(vec3(1.0), s.color, u_highlights.x);
    // Premultiplied: the body by how much it covers, highlights on top of what shows through.
    o_color = vec4(body * opacity + s.specular * lit.specular * tint * u_highlights.z, opacity);
#else
    o_color = vec4(body * opacity, opacity);
#endif
#endif
#if LOOK_FOG
    // Premultiplied: what the surface covers fades to the fog by the amount at its distance.
    vec3 to_fragment = v_world_position - u_eye;
    float fog = look_world_fog(length(to_fragment));
    o_color.rgb = o_color.rgb * (1.0 - fog) + look_world_fog_color(to_fragment) * (fog * o_color.a);
#endif
}
)";

const char* look_program_vertex_text(void) {
    return LOOK_VERTEX;
}

const char* look_program_fragment_text(void) {
    return LOOK_FRAGMENT;
}

static GLuint look_program_shader(GLenum kind, const std::string& text, const char* what) {
    GLuint shader = glCreateShader(kind);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    char info[2048] = "";
    glGetShaderInfoLog(shader, sizeof info, nullptr, info);
    log_message("The LightWave look's %s shader does not compile: %s", what, info);
    glDeleteShader(shader);
    return 0;
}

static GLuint look_program_link(GLuint vertex, GLuint fragment) {
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    char info[2048] = "";
    glGetProgramInfoLog(program, sizeof info, nullptr, info);
    log_message("The LightWave look's shaders do not link: %s", info);
    glDeleteProgram(program);
    return 0;
}

GLuint look_program_build(const std::string& vertex_text, const std::string& fragment_text, const char* what) {
    std::string vertex_what = std::string(what) + " vertex", fragment_what = std::string(what) + " fragment";
    GLuint vertex = look_program_shader(GL_VERTEX_SHADER, vertex_text, vertex_what.c_str());
    GLuint fragment = look_program_shader(GL_FRAGMENT_SHADER, fragment_text, fragment_what.c_str());
    if (vertex == 0 || fragment == 0) {
        if (vertex != 0) glDeleteShader(vertex);
        if (fragment != 0) glDeleteShader(fragment);
        return 0;
    }
    return look_program_link(vertex, fragment);
}

static void look_program_locate(LookProgram* p) {
    GLuint g = p->program;
    p->model = glGetUniformLocation(g, "u_model");
    p->normal_matrix = glGetUniformLocation(g, "u_normal_matrix");
    p->view_projection = glGetUniformLocation(g, "u_view_projection");
    p->eye = glGetUniformLocation(g, "u_eye");
    p->light_eye = glGetUniformLocation(g, "u_look_eye");
    p->viewport = glGetUniformLocation(g, "u_viewport");
    p->color = glGetUniformLocation(g, "u_color");
    p->channels = glGetUniformLocation(g, "u_channels");
    p->channels2 = glGetUniformLocation(g, "u_channels2");
    p->highlights = glGetUniformLocation(g, "u_highlights");
    p->vertex_color = glGetUniformLocation(g, "u_vertex_color");
    p->flags = glGetUniformLocation(g, "u_flags");
    p->reflection_image = glGetUniformLocation(g, "u_reflection_image");
    p->backdrop = glGetUniformLocation(g, "u_backdrop");
}

static_assert(LOOK_VARIANT_LIGHTS_SHIFT + LOOK_LIGHTS_SHAPE_BITS <= 30, "the lights' shape within LOOK_VARIANT_COUNT");

static std::string look_program_defines(int variant) {
    std::string text;
    const struct {
        const char* name;
        int32_t flag;
    } GATES[] = {{"LOOK_SPECULAR", LOOK_VARIANT_SPECULAR},         {"LOOK_REFLECTION", LOOK_VARIANT_REFLECTION},
                 {"LOOK_TRANSLUCENCY", LOOK_VARIANT_TRANSLUCENCY}, {"LOOK_OUTLINE", LOOK_VARIANT_OUTLINE},
                 {"LOOK_VERTEX_COLOR", LOOK_VARIANT_VERTEX_COLOR}, {"LOOK_LAYERS", LOOK_VARIANT_LAYERS},
                 {"LOOK_IMAGES", LOOK_VARIANT_IMAGES},             {"LOOK_PROCEDURALS", LOOK_VARIANT_PROCEDURALS},
                 {"LOOK_GRADIENTS", LOOK_VARIANT_GRADIENTS},       {"LOOK_BUMP", LOOK_VARIANT_BUMP},
                 {"LOOK_HAS_ROUND", LOOK_VARIANT_ROUND},           {"LOOK_HAS_CUBIC", LOOK_VARIANT_CUBIC},
                 {"LOOK_HAS_FRONT", LOOK_VARIANT_FRONT},           {"LOOK_HAS_UV", LOOK_VARIANT_UV},
                 {"LOOK_HAS_PLANAR", LOOK_VARIANT_PLANAR},         {"LOOK_HAS_BLENDS", LOOK_VARIANT_BLENDS},
                 {"LOOK_HAS_SCALARS", LOOK_VARIANT_SCALARS},       {"LOOK_HAS_OPTIONS", LOOK_VARIANT_OPTIONS}};
    for (const auto& gate : GATES)
        text += std::string("#define ") + gate.name + " " + std::to_string((variant & gate.flag) != 0) + "\n";
    const int32_t per_fragment = LOOK_VARIANT_ROUND | LOOK_VARIANT_CUBIC | LOOK_VARIANT_FRONT | LOOK_VARIANT_OPTIONS |
                                 LOOK_VARIANT_BUMP;
    int vertex_coords = (variant & LOOK_VARIANT_IMAGES) != 0 && (variant & per_fragment) == 0;
    text += "#define LOOK_VERTEX_COORDS " + std::to_string(vertex_coords) + "\n";
    text += "#define LOOK_LAYER_SLOTS " + std::to_string(1 + ((variant >> LOOK_VARIANT_SLOTS_SHIFT) & 7)) + "\n";
    text += look_lights_defines((variant & ~LOOK_VARIANT_FOG) >> LOOK_VARIANT_LIGHTS_SHIFT);
    text += std::string("#define LOOK_FOG ") + ((variant & LOOK_VARIANT_FOG) != 0 ? "1" : "0") + "\n";
    return text;
}

static int32_t look_program_projection_variant(int32_t projection) {
    switch (projection) {
    case PROJECTION_CYLINDRICAL:
    case PROJECTION_SPHERICAL: return LOOK_VARIANT_ROUND;
    case PROJECTION_CUBIC: return LOOK_VARIANT_CUBIC;
    case PROJECTION_FRONT: return LOOK_VARIANT_FRONT;
    case PROJECTION_UV: return LOOK_VARIANT_UV;
    default: return LOOK_VARIANT_PLANAR;
    }
}

// The code one enabled layer needs.
static int32_t look_program_layer_variant(const TextureLayer* layer) {
    int32_t variant = LOOK_VARIANT_LAYERS;
    if (layer->kind == LAYER_IMAGE) variant |= LOOK_VARIANT_IMAGES;
    if (layer->kind == LAYER_PROCEDURAL) variant |= LOOK_VARIANT_PROCEDURALS;
    if (layer->kind == LAYER_GRADIENT) variant |= LOOK_VARIANT_GRADIENTS;
    if (layer->channel == CHANNEL_BUMP || layer->normal_map) variant |= LOOK_VARIANT_BUMP;
    if (layer->kind == LAYER_IMAGE) variant |= look_program_projection_variant(layer->projection);
    if (layer->blend != BLEND_NORMAL) variant |= LOOK_VARIANT_BLENDS;
    if (layer->channel != CHANNEL_COLOR) variant |= LOOK_VARIANT_SCALARS;
    if (layer->negative || layer->world_coordinates || layer->wrap_width == WRAP_RESET ||
        layer->wrap_height == WRAP_RESET)
        variant |= LOOK_VARIANT_OPTIONS;
    return variant;
}

int32_t look_program_variant(const SurfaceShading* shading, int outline, int vertex_colors) {
    int32_t variant = outline ? LOOK_VARIANT_OUTLINE : 0;
    if (vertex_colors) variant |= LOOK_VARIANT_VERTEX_COLOR;
    int32_t channels = 0;
    for (int32_t l = 0; l < shading->layer_count; l++)
        if (shading->layers[l].enabled) {
            channels |= 1 << shading->layers[l].channel;
            variant |= look_program_layer_variant(&shading->layers[l]);
        }
    if (shading->specular > 0.0f || (channels & (1 << CHANNEL_SPECULAR)) != 0) variant |= LOOK_VARIANT_SPECULAR;
    if (shading->reflection > 0.0f || (channels & (1 << CHANNEL_REFLECTION)) != 0) variant |= LOOK_VARIANT_REFLECTION;
    if (shading->translucency > 0.0f || (channels & (1 << CHANNEL_TRANSLUCENCY)) != 0)
        variant |= LOOK_VARIANT_TRANSLUCENCY;
    if ((variant & LOOK_VARIANT_LAYERS) != 0) {
        int32_t slots = shading->layer_count < LOOK_LAYER_CAPACITY ? shading->layer_count : LOOK_LAYER_CAPACITY;
        variant |= (slots - 1) << LOOK_VARIANT_SLOTS_SHIFT;
    }
    return variant;
}

int look_program_create(LookProgram* program, int es, int32_t variant) {
    *program = LookProgram{};
    std::string head = std::string(look_glsl_prelude(es)) + look_program_defines(variant) + LOOK_GLSL_TYPES;
    program->program = look_program_build(head + LOOK_LAYERS_VERTEX_GLSL + LOOK_VERTEX,
                                          head + LOOK_LIGHTS_GLSL + LOOK_LAYERS_GLSL +
                                              ((variant & LOOK_VARIANT_FOG) != 0 ? LOOK_WORLD_GLSL : "") +
                                              LOOK_FRAGMENT,
                                          "surface");
    if (program->program == 0) return STATUS_FAILED;
    look_program_locate(program);
    look_lights_program(program->program);
    glUseProgram(program->program);
    glUniform1i(program->reflection_image, LOOK_UNIT_REFLECTION);
    if (look_layers_program(program->program) != STATUS_OK)
        log_message("The LightWave look's program holds no texture layers: surfaces drawn by their base channels");
    return STATUS_OK;
}

void look_program_release(LookProgram* program) {
    if (program->program != 0) glDeleteProgram(program->program);
    *program = LookProgram{};
}
