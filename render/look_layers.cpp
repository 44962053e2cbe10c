// Look layers: the GLSL of a surface's texture layers and the upload of one surface's layers
// into its uniform block (render/look_layers.h). The shader does the work per fragment; this
// side only packs the layers that can be drawn, in file order, and binds their images.
//
// Noise: Perlin's improved noise (2002), because LightWave's own noise is not public and the
// improved one is the best-known gradient noise with the same character (values in about -1..1,
// zero on the lattice, smooth to the second derivative); its permutation table is replaced by a
// polynomial hash so that GLSL ES 3.00 needs no table texture. The procedurals built on it follow
// LightWave's parameters (object/shading.h lists them in order) but not its exact patterns.
#include "render/look_layers.h"

#include "core/log.h"
#include "core/matrix.h"
#include "object/object.h"
#include "render/look_glsl.h"
#include "scene/frame.h"
#include "storage/path.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The layers' block, constants and placement, which the vertex and the fragment shader share.
static const char* const LOOK_LAYERS_SHARED = R"(
// A program that names no variant (render/look_program.h) holds the code of every layer kind.
#ifndef LOOK_IMAGES
#define LOOK_IMAGES 1
#endif
#ifndef LOOK_PROCEDURALS
#define LOOK_PROCEDURALS 1
#endif
#ifndef LOOK_GRADIENTS
#define LOOK_GRADIENTS 1
#endif
#ifndef LOOK_BUMP
#define LOOK_BUMP 1
#endif
#ifndef LOOK_HAS_ROUND
#define LOOK_HAS_ROUND 1
#endif
#ifndef LOOK_HAS_PLANAR
#define LOOK_HAS_PLANAR 1
#endif
#ifndef LOOK_HAS_CUBIC
#define LOOK_HAS_CUBIC 1
#endif
#ifndef LOOK_HAS_FRONT
#define LOOK_HAS_FRONT 1
#endif
#ifndef LOOK_HAS_UV
#define LOOK_HAS_UV 1
#endif
#ifndef LOOK_HAS_BLENDS
#define LOOK_HAS_BLENDS 1
#endif
#ifndef LOOK_HAS_SCALARS
#define LOOK_HAS_SCALARS 1
#endif
#ifndef LOOK_HAS_OPTIONS
#define LOOK_HAS_OPTIONS 1
#endif
#ifndef LOOK_VERTEX_COORDS
#define LOOK_VERTEX_COORDS 0
#endif
#ifndef LOOK_LAYER_SLOTS
#define LOOK_LAYER_SLOTS LOOK_LAYER_CAPACITY
#endif
#define LOOK_LAYER_CAPACITY 8
#define LOOK_KEY_CAPACITY 32
#define LOOK_PI 3.14159265358979
// Numbers as object/shading.h and object/object.h give them.
#define LOOK_IMAGE 1
#define LOOK_PROCEDURAL 2
#define LOOK_GRADIENT 3
#define LOOK_PLANAR 1
#define LOOK_CYLINDRICAL 2
#define LOOK_SPHERICAL 3
#define LOOK_CUBIC 4
#define LOOK_FRONT 5
#define LOOK_UV 6
#define LOOK_FLAG_NEGATIVE 1
#define LOOK_FLAG_WORLD 2
#define LOOK_FLAG_NORMAL_MAP 4
#define LOOK_FLAG_RESET_U 8
#define LOOK_FLAG_RESET_V 16

// One layer as look_layers_bind packs it (std140; render/look_layers.cpp mirrors it).
struct LookLayer {
    ivec4 kind;       // kind, channel, blend, flags
    ivec4 mapping;    // projection, axis, uv slot, procedural kind or gradient input
    vec4 amount;      // opacity, wrap count across, wrap count up, key count
    vec4 value;       // VALU; w: the height of a full value on the bump channel
    vec4 center;
    vec4 inv_size;
    vec4 rotation[3]; // rows: file axes into the layer's axes
    vec4 params[4];   // the procedural's parameters, missing ones at their defaults
    vec4 keys[2 * LOOK_KEY_CAPACITY]; // per key: (input, interpolation, 0, 0), (r, g, b, alpha)
};
layout(std140) uniform LookLayers {
    ivec4 look_layer_count;
    vec4 look_layer_clock; // seconds, frame
    LookLayer look_layers[LOOK_LAYER_CAPACITY];
};

// The layer's own axes: centre moved to the origin, turned by its rotation (file axes).
vec3 look_layer_turn(int i, vec3 d) {
    return vec3(dot(look_layers[i].rotation[0].xyz, d), dot(look_layers[i].rotation[1].xyz, d),
                dot(look_layers[i].rotation[2].xyz, d));
}
vec3 look_layer_local(int i, vec3 p) { return look_layer_turn(i, p - look_layers[i].center.xyz); }

// Planar coordinates along an axis (file axes): z shows x across and y up, y shows x and z, x
// shows z and y, each scaled by the layer's size with the centre at the image's middle.
vec2 look_planar(vec3 p, vec3 inv_size, int axis) {
    vec3 s = p * inv_size;
    vec2 c = axis == 0 ? s.zy : (axis == 1 ? s.xz : s.xy);
    return c + 0.5;
}
)";

static const char* const LOOK_LAYERS_VERTEX_OWN = R"(
#if LOOK_VERTEX_COORDS
out vec2 v_layer_coord[LOOK_LAYER_SLOTS];
// Planar and UV coordinates are linear across a triangle: worked out at its corners, they are
// what every fragment would compute, at a fraction of the cost.
void look_layers_vertex(vec3 object_position, vec2 uv[LOOK_UV_SLOTS]) {
    for (int i = 0; i < LOOK_LAYER_SLOTS; ++i) {
        ivec4 m = look_layers[i].mapping;
        v_layer_coord[i] = m.x == LOOK_UV ? uv[m.z]
                                          : look_planar(look_layer_local(i, object_position), look_layers[i].inv_size.xyz, m.y);
    }
}
#else
void look_layers_vertex(vec3 object_position, vec2 uv[LOOK_UV_SLOTS]) {}
#endif
)";

static const char* const LOOK_LAYERS_FRAGMENT_OWN = R"(
#if LOOK_VERTEX_COORDS
in vec2 v_layer_coord[LOOK_LAYER_SLOTS];
#endif
uniform sampler2D look_layer_image0;
uniform sampler2D look_layer_image1;
uniform sampler2D look_layer_image2;
uniform sampler2D look_layer_image3;
uniform sampler2D look_layer_image4;
uniform sampler2D look_layer_image5;
uniform sampler2D look_layer_image6;
uniform sampler2D look_layer_image7;

// The image of layer slot i. Sampler arrays may only be indexed by constants in GLSL ES 3.00,
// so each slot names its own sampler; the layers' code itself is one loop, not eight copies.
#if LOOK_HAS_ROUND
#define LOOK_SAMPLE(image) textureGrad(image, uv, dx, dy)
#else
// Without a seam the derivatives the hardware takes are the same; its own are cheaper.
#define LOOK_SAMPLE(image) texture(image, uv)
#endif
vec4 look_layer_texture(int i, vec2 uv, vec2 dx, vec2 dy) {
    if (i == 0) return LOOK_SAMPLE(look_layer_image0);
    if (i == 1) return LOOK_SAMPLE(look_layer_image1);
    if (i == 2) return LOOK_SAMPLE(look_layer_image2);
    if (i == 3) return LOOK_SAMPLE(look_layer_image3);
    if (i == 4) return LOOK_SAMPLE(look_layer_image4);
    if (i == 5) return LOOK_SAMPLE(look_layer_image5);
    if (i == 6) return LOOK_SAMPLE(look_layer_image6);
    return LOOK_SAMPLE(look_layer_image7);
}

// Where a layer is evaluated: the fragment itself, or its neighbour one pixel across or up
// (bump layers take their heights' differences from those).
struct LookLayerPoint {
    vec3 object;   // file axes
    vec3 world;    // file axes (the drawing's z negated back)
    vec3 screen;
    vec2 uv[LOOK_UV_SLOTS];
};

float look_luminance(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

// Perlin's improved noise (2002): quintic fade and the twelve cube-edge gradients. The
// permutation table is replaced by the polynomial hash (34 x^2 + x) mod 289, which is exact in
// single-precision floats for every value used here, so GLSL ES 3.00 needs no table texture.
float look_hash(float x) { return mod((x * 34.0 + 1.0) * x, 289.0); }
float look_gradient_dot(float h, vec3 p) {
    h = mod(h, 16.0);
    float u = h < 8.0 ? p.x : p.y;
    float v = h < 4.0 ? p.y : ((h == 12.0 || h == 14.0) ? p.x : p.z);
    return (mod(h, 2.0) < 1.0 ? u : -u) + (mod(floor(h * 0.5), 2.0) < 1.0 ? v : -v);
}
float look_noise(vec3 p) {
    vec3 cell = floor(p);
    vec3 x = p - cell;
    vec3 i = mod(cell, 289.0);
    vec3 w = x * x * x * (x * (x * 6.0 - 15.0) + 10.0);
    float a = look_hash(i.x) + i.y, b = look_hash(i.x + 1.0) + i.y;
    float aa = look_hash(a) + i.z, ab = look_hash(a + 1.0) + i.z;
    float ba = look_hash(b) + i.z, bb = look_hash(b + 1.0) + i.z;
    float n000 = look_gradient_dot(look_hash(aa), x);
    float n100 = look_gradient_dot(look_hash(ba), x - vec3(1.0, 0.0, 0.0));
    float n010 = look_gradient_dot(look_hash(ab), x - vec3(0.0, 1.0, 0.0));
    float n110 = look_gradient_dot(look_hash(bb), x - vec3(1.0, 1.0, 0.0));
    float n001 = look_gradient_dot(look_hash(aa + 1.0), x - vec3(0.0, 0.0, 1.0));
    float n101 = look_gradient_dot(look_hash(ba + 1.0), x - vec3(1.0, 0.0, 1.0));
    float n011 = look_gradient_dot(look_hash(ab + 1.0), x - vec3(0.0, 1.0, 1.0));
    float n111 = look_gradient_dot(look_hash(bb + 1.0), x - vec3(1.0, 1.0, 1.0));
    float y0 = mix(mix(n000, n100, w.x), mix(n010, n110, w.x), w.y);
    float y1 = mix(mix(n001, n101, w.x), mix(n011, n111, w.x), w.y);
    return mix(y0, y1, w.z);
}
// Octaves of noise, each twice the frequency of the one before and weighted 2^(-small power)
// times it; a fraction of an octave counts in part. turbulent: the octaves' absolute values.
float look_fractal(vec3 p, float octaves, float small_power, bool turbulent) {
    float sum = 0.0, weight = 1.0, total = 0.0, scale = 1.0;
    for (int k = 0; k < 10; ++k) {
        float part = clamp(octaves - float(k), 0.0, 1.0);
        if (part <= 0.0) break;
        float n = look_noise(p * scale + float(k) * 17.0);
        sum += part * weight * (turbulent ? abs(n) : n);
        total += part * weight;
        weight *= exp2(-small_power);
        scale *= 2.0;
    }
    return total > 0.0 ? sum / total : 0.0;
}
// Bands: 1 on the band at every integer of t, falling to 0 between, sharper for sharpness > 1.
float look_bands(float t, float sharpness) {
    return pow(1.0 - abs(sin(LOOK_PI * t)), max(sharpness, 0.01));
}
float look_axis_of(vec3 p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }
vec2 look_across_axis(vec3 p, int axis) { return axis == 0 ? p.yz : (axis == 1 ? p.xz : p.xy); }

// Contrast (0..1) steepens a pattern about its middle.
float look_contrast(float v, float contrast) { return clamp(0.5 + (v - 0.5) * (1.0 + 4.0 * contrast), 0.0, 1.0); }

// The procedurals with edges: Checkerboard (one square per size), Grid (lines of the given width
// about every integer plane), Dots (a dot of the given diameter per cell, its edge fuzzy over a
// width).
float look_procedural_edged(int kind, vec3 p, vec4 a) {
    if (kind == 3) {
        vec3 c = floor(p + 1e-4);
        return mod(c.x + c.y + c.z, 2.0) < 0.5 ? 1.0 : 0.0;
    }
    if (kind == 4) {
        vec3 d = abs(p - floor(p + 0.5));
        return min(min(d.x, d.y), d.z) < 0.5 * a.x ? 1.0 : 0.0;
    }
    float d = length(p - floor(p) - 0.5);
    float r = 0.5 * a.x;
    return 1.0 - smoothstep(r - max(a.y, 1e-4), r, d);
}

// Ripples: waves from a few sources (the first at the centre, the others at fixed places in the
// cell about it) of the given wavelength, their fronts moving at the speed per frame.
float look_ripples(vec3 p, vec4 a) {
    float sum = 0.0;
    int sources = int(clamp(a.x, 1.0, 16.0));
    for (int k = 0; k < 16; ++k) {
        if (k >= sources) break;
        float h = float(k) * 3.0 + 1.0;
        vec3 source = k == 0 ? vec3(0.0) : vec3(look_hash(h), look_hash(h + 1.0), look_hash(h + 2.0)) / 289.0 - 0.5;
        sum += cos(2.0 * LOOK_PI * (length(p - source) / max(a.y, 1e-4) - a.z * look_layer_clock.y));
    }
    return 0.5 + 0.5 * sum / float(sources);
}

// A procedural's pattern at p (the layer's axes, in units of its size): 0..1. Parameters in the
// order object/shading.h lists them.
float look_procedural(int i, vec3 p) {
    int kind = look_layers[i].mapping.w;
    int axis = look_layers[i].mapping.y;
    vec4 a = look_layers[i].params[0];
    if (kind == 1) return look_contrast(0.5 + 0.5 * look_fractal(p, a.x, a.z, false), a.y); // Fractal Noise
    if (kind == 2) return look_contrast(clamp(2.0 * look_fractal(p, a.x, a.z, true), 0.0, 1.0), a.y); // Turbulence
    if (kind >= 3 && kind <= 5) return look_procedural_edged(kind, p, a);
    if (kind == 6) { // Marble: veins across the axis
        float t = look_axis_of(p, axis) / max(a.z, 1e-4) + a.y * look_fractal(p, a.x, 0.5, true) * 4.0;
        return look_bands(t, a.w);
    }
    if (kind == 7) { // Wood: rings around the axis
        float t = length(look_across_axis(p, axis)) / max(a.z, 1e-4) + a.y * look_fractal(p, a.x, 0.5, false);
        return look_bands(t, a.w);
    }
    if (kind == 8) return look_ripples(p, a);
    if (kind == 9) { // Crumple: noise folded into itself
        vec3 q = p;
        float n = 0.0;
        for (int k = 0; k < 3; ++k) {
            n = look_fractal(q, a.x, a.y, false);
            q = p + 1.5 * vec3(n, -n, n);
        }
        return clamp(0.5 + n, 0.0, 1.0);
    }
    if (kind == 10) // Veins: where the noise crosses zero
        return 1.0 - smoothstep(0.0, 0.1 * max(a.x, 1e-4), abs(look_fractal(p, a.y, 0.5, false)));
    return 0.0;
}

vec3 look_layer_position(int i, LookLayerPoint q) {
#if LOOK_HAS_OPTIONS
    bool world = (look_layers[i].kind.w & LOOK_FLAG_WORLD) != 0;
    return look_layer_local(i, world ? q.world : q.object);
#else
    return look_layer_local(i, q.object);
#endif
}

// The angle around the axis as a fraction of a turn, as LightWave's Make UVs writes it for the
// y axis: 0 facing -x, going round through -z, +x and +z (u = 0.75 - atan2(x, z) / 2 pi); the
// x and z axes take the same turn of their axes (y, z about x; z, x about z... cyclically).
float look_turn(vec3 p, int axis) {
    vec2 c = axis == 0 ? vec2(p.z, p.y) : (axis == 1 ? vec2(p.x, p.z) : vec2(p.y, p.x));
    return 0.75 - atan(c.x, c.y) / (2.0 * LOOK_PI);
}
// The cube face a normal picks: its largest component.
int look_cubic_axis(vec3 n) {
    vec3 a = abs(n);
    return a.x >= a.y && a.x >= a.z ? 0 : (a.y >= a.z ? 1 : 2);
}

// Image coordinates before wrapping, and the period of each coordinate that wraps around the
// object (0: none), so that derivatives across the seam are taken the short way.
vec2 look_image_coords(int i, LookLayerPoint q, vec3 normal, out vec2 period) {
    int projection = look_layers[i].mapping.x;
    int axis = look_layers[i].mapping.y;
    vec3 p = look_layer_position(i, q);
    vec3 inv_size = look_layers[i].inv_size.xyz;
    float wrap_u = look_layers[i].amount.y, wrap_v = look_layers[i].amount.z;
    period = vec2(0.0);
#if LOOK_VERTEX_COORDS
    return v_layer_coord[i];
#endif
#if LOOK_HAS_ROUND
    if (projection == LOOK_CYLINDRICAL || projection == LOOK_SPHERICAL) {
        period.x = wrap_u;
        float u = look_turn(p, axis) * wrap_u;
        if (projection == LOOK_CYLINDRICAL)
            return vec2(u, look_axis_of(p * inv_size, axis) + 0.5);
        float r = max(length(p), 1e-20);
        return vec2(u, (asin(clamp(look_axis_of(p, axis) / r, -1.0, 1.0)) / LOOK_PI + 0.5) * wrap_v);
    }
#endif
#if LOOK_HAS_CUBIC
    if (projection == LOOK_CUBIC) return look_planar(p, inv_size, look_cubic_axis(look_layer_turn(i, normal)));
#endif
#if LOOK_HAS_FRONT
    if (projection == LOOK_FRONT) return q.screen.xy;
#endif
#if LOOK_HAS_UV
    if (projection == LOOK_UV) return q.uv[look_layers[i].mapping.z];
#endif
#if LOOK_HAS_PLANAR
    return look_planar(p, inv_size, axis);
#else
    return vec2(0.0);
#endif
}

// The layer's pixel at the coordinates, mip level chosen from derivatives taken the short way
// round a wrap seam; alpha 0 outside the image where a direction does not repeat (reset).
vec4 look_image_sample(int i, vec2 uv, vec2 period) {
    vec2 dx = dFdx(uv), dy = dFdy(uv);
    vec2 p = max(period, vec2(1e-6));
    dx -= step(1e-6, period) * p * floor(dx / p + 0.5);
    dy -= step(1e-6, period) * p * floor(dy / p + 0.5);
    vec4 texel = look_layer_texture(i, uv, dx, dy);
#if LOOK_HAS_OPTIONS
    int flags = look_layers[i].kind.w;
    bool out_u = (flags & LOOK_FLAG_RESET_U) != 0 && (uv.x < 0.0 || uv.x > 1.0);
    bool out_v = (flags & LOOK_FLAG_RESET_V) != 0 && (uv.y < 0.0 || uv.y > 1.0);
    if (out_u || out_v) texel.a = 0.0;
#endif
    return texel;
}

vec4 look_key_output(int i, int k) { return look_layers[i].keys[2 * k + 1]; }
float look_key_input(int i, int k) { return look_layers[i].keys[2 * k].x; }
// The gradient's output at an input: keys in order of input, each key's interpolation shaping
// the stretch to the next (0 linear, 1 spline through the neighbours, 2 step).
vec4 look_gradient_value(int i, float x) {
    int n = int(look_layers[i].amount.w);
    if (n <= 0) return vec4(0.0);
    if (x <= look_key_input(i, 0)) return look_key_output(i, 0);
    for (int k = 0; k < LOOK_KEY_CAPACITY - 1; ++k) {
        if (k + 1 >= n) break;
        float x0 = look_key_input(i, k), x1 = look_key_input(i, k + 1);
        if (x >= x1) continue;
        float t = (x - x0) / max(x1 - x0, 1e-6);
        int shape = int(look_layers[i].keys[2 * k].y);
        vec4 p1 = look_key_output(i, k), p2 = look_key_output(i, k + 1);
        if (shape == 2) return p1;
        if (shape != 1) return mix(p1, p2, t);
        vec4 p0 = look_key_output(i, max(k - 1, 0)), p3 = look_key_output(i, min(k + 2, n - 1));
        return 0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t
                      + (3.0 * p1 - p0 - 3.0 * p2 + p3) * t * t * t);
    }
    return look_key_output(i, n - 1);
}
// A gradient's input: angles in degrees, distances in file units.
float look_gradient_input(int i, LookLayerPoint q, LookFragment f, float previous) {
    int source = look_layers[i].mapping.w;
    vec3 n = f.world_normal;
    if (source == 1) return previous;
    if (source == 2) return degrees(acos(clamp(abs(dot(n, normalize(f.eye_position - f.world_position))), 0.0, 1.0)));
    if (source == 3) return dot(f.light_direction, f.light_direction) > 0.0
        ? degrees(acos(clamp(dot(n, f.light_direction), -1.0, 1.0))) : 90.0;
    if (source == 4) return length(f.eye_position - f.world_position);
    vec3 from_center = abs(q.object - look_layers[i].center.xyz);
    if (source == 5) return from_center.x;
    if (source == 6) return from_center.y;
    if (source == 7) return from_center.z;
    if (source == 8) return degrees(acos(clamp(n.y, -1.0, 1.0)));
    return 0.0;
}

// What a layer gives at a point: its colour, its value (an image's luminance, a procedural's
// VALU or, on the bump channel, its pattern) and its alpha (the image's alpha, the procedural's
// pattern, the gradient's alpha), which scales the layer's opacity.
struct LookLayerValue { vec3 color; float value; float alpha; };
LookLayerValue look_layer_value(int i, LookLayerPoint q, LookFragment f, float previous) {
    LookLayerValue r = LookLayerValue(vec3(0.0), 0.0, 1.0);
    int kind = look_layers[i].kind.x;
    bool bump = look_layers[i].kind.y == 8;
#if LOOK_IMAGES
    if (kind == LOOK_IMAGE) {
        vec2 period;
        vec2 uv = look_image_coords(i, q, f.object_normal, period);
        vec4 texel = look_image_sample(i, uv, period);
        r = LookLayerValue(texel.rgb, look_luminance(texel.rgb), texel.a);
    }
#endif
#if LOOK_PROCEDURALS
    if (kind == LOOK_PROCEDURAL) {
        float pattern = look_procedural(i, look_layer_position(i, q) * look_layers[i].inv_size.xyz);
        r = LookLayerValue(look_layers[i].value.rgb, bump ? pattern : look_layers[i].value.x, pattern);
        if (bump) r.alpha = 1.0;
    }
#endif
#if LOOK_GRADIENTS
    if (kind == LOOK_GRADIENT) {
        vec4 g = look_gradient_value(i, look_gradient_input(i, q, f, previous));
        r = LookLayerValue(g.rgb, g.r, g.a);
    }
#endif
#if LOOK_HAS_OPTIONS
    if ((look_layers[i].kind.w & LOOK_FLAG_NEGATIVE) != 0) {
        r.color = 1.0 - r.color;
        r.value = 1.0 - r.value;
        if (kind == LOOK_PROCEDURAL && !bump) r.alpha = 1.0 - r.alpha;
    }
#endif
    return r;
}

// OPAC's modes (object/shading.h numbers them), a the layer's opacity here.
vec3 look_blend(vec3 base, vec3 t, float a, int mode) {
#if LOOK_HAS_BLENDS
    if (mode == 1) return base - t * a;
    if (mode == 2) return mix(base, abs(base - t), a);
    if (mode == 3) return mix(base, base * t, a);
    if (mode == 4) return mix(base, base / max(t, vec3(1.0 / 255.0)), a);
    if (mode == 7) return base + t * a;
#endif
    return mix(base, t, a);
}

// The working state of one fragment's layers: every channel's value, and the opacity an alpha
// layer leaves for the layers after it on its channel.
struct LookLayerState {
    vec3 color;
    float channel[9];
    float gate[9];
    vec3 height; // the bump channel's height here, one pixel across and one up
    bool bumped;
    vec3 normal;
};

// A normal map: tangent-space normals, the tangent frame from the screen derivatives of the
// image coordinates and of the position (drawing axes), so no tangent attribute is needed.
vec3 look_normal_map(int i, LookLayerPoint q, LookFragment f, vec3 n) {
    vec2 period;
    vec2 uv = look_image_coords(i, q, f.object_normal, period);
    vec3 texel = look_image_sample(i, uv, period).rgb * 2.0 - 1.0;
    vec2 p = max(period, vec2(1e-6));
    vec2 du = dFdx(uv), dv = dFdy(uv);
    du -= step(1e-6, period) * p * floor(du / p + 0.5);
    dv -= step(1e-6, period) * p * floor(dv / p + 0.5);
    vec3 dpx = dFdx(f.world_position), dpy = dFdy(f.world_position);
    vec3 ry = cross(dpy, n), rx = cross(n, dpx);
    vec3 t = ry * du.x + rx * dv.x;
    vec3 b = ry * du.y + rx * dv.y;
    float m = max(dot(t, t), dot(b, b));
    if (m <= 0.0) return n;
    float k = inversesqrt(m);
    return normalize(mat3(t * k, b * k, n) * texel);
}

void look_layer_run(int i, LookLayerPoint q[3], LookFragment f, inout LookLayerState st) {
    int channel = look_layers[i].kind.y;
    int mode = look_layers[i].kind.z;
    float opacity = look_layers[i].amount.x;
#if LOOK_BUMP
    if ((look_layers[i].kind.w & LOOK_FLAG_NORMAL_MAP) != 0) {
        st.normal = normalize(mix(st.normal, look_normal_map(i, q[0], f, st.normal), opacity));
        return;
    }
#endif
    if (channel == 8) {
#if LOOK_BUMP
        // Heights at the fragment and its two neighbours, each blended as the layers say.
        for (int k = 0; k < 3; ++k) {
            LookLayerValue v = look_layer_value(i, q[k], f, st.height[k]);
            float h = v.value * look_layers[i].value.w;
            if (mode == 5) { if (k == 0) st.gate[8] = mix(1.0, v.value, opacity); continue; }
            st.height[k] = look_blend(vec3(st.height[k]), vec3(h), opacity * v.alpha * st.gate[8], mode).x;
        }
        st.bumped = st.bumped || mode != 5;
#endif
        return;
    }
#if LOOK_HAS_SCALARS
    float previous = channel == 0 ? look_luminance(st.color) : st.channel[channel];
#else
    float previous = look_luminance(st.color);
#endif
    LookLayerValue v = look_layer_value(i, q[0], f, previous);
#if LOOK_HAS_BLENDS
    if (mode == 5) {
        // Alpha: the layer's value is the opacity of the layers after it on this channel.
        st.gate[channel] = mix(1.0, look_layers[i].kind.x == LOOK_PROCEDURAL ? v.alpha : v.value, opacity);
        return;
    }
#endif
#if LOOK_HAS_BLENDS
    float a = opacity * v.alpha * st.gate[channel];
#else
    float a = opacity * v.alpha;
#endif
#if LOOK_HAS_SCALARS
    if (channel == 0) st.color = look_blend(st.color, v.color, a, mode);
    else st.channel[channel] = look_blend(vec3(st.channel[channel]), vec3(v.value), a, mode).x;
#else
    st.color = look_blend(st.color, v.color, a, mode);
#endif
}

// The bump channel's heights tilt the normal (Mikkelsen's surface gradient, 2010, with the
// height differences taken at the neighbouring pixels' own positions rather than across the
// 2 x 2 quad, so bumps stay smooth), scaled by the surface's bump amount.
vec3 look_bump_normal(LookLayerState st, LookFragment f, float amount) {
    vec3 sx = dFdx(f.world_position), sy = dFdy(f.world_position);
    vec3 n = st.normal;
    vec3 r1 = cross(sy, n), r2 = cross(n, sx);
    float det = dot(sx, r1);
    if (abs(det) < 1e-20) return n;
    vec3 g = sign(det) * ((st.height.y - st.height.x) * r1 + (st.height.z - st.height.x) * r2);
    return normalize(abs(det) * n - amount * g);
}

LookLayerPoint look_layer_point(LookFragment f) {
    LookLayerPoint q;
    q.object = f.object_position;
    q.world = f.world_position * vec3(1.0, 1.0, -1.0);
    q.screen = vec3(f.screen, 0.0);
    for (int k = 0; k < LOOK_UV_SLOTS; ++k) q.uv[k] = f.uv[k];
    return q;
}
LookLayerPoint look_layer_offset(LookLayerPoint q, bool across) {
    LookLayerPoint r;
    r.object = q.object + (across ? dFdx(q.object) : dFdy(q.object));
    r.world = q.world + (across ? dFdx(q.world) : dFdy(q.world));
    r.screen = q.screen + (across ? dFdx(q.screen) : dFdy(q.screen));
    for (int k = 0; k < LOOK_UV_SLOTS; ++k) r.uv[k] = q.uv[k] + (across ? dFdx(q.uv[k]) : dFdy(q.uv[k]));
    return r;
}

void look_layers_apply(inout LookSurface s, LookFragment f) {
#if LOOK_VERTEX_COORDS && LOOK_IMAGES && !LOOK_PROCEDURALS && !LOOK_GRADIENTS && !LOOK_HAS_BLENDS && !LOOK_HAS_SCALARS
    // Image layers on the colour alone, blended normally, their coordinates from the vertices:
    // what most textured surfaces are, drawn without the machinery of the general case.
    for (int i = 0; i < LOOK_LAYER_SLOTS; ++i) {
        if (i >= look_layer_count.x) break;
        vec4 texel = look_layer_texture(i, v_layer_coord[i], vec2(0.0), vec2(0.0));
        s.color = mix(s.color, texel.rgb, look_layers[i].amount.x * texel.a);
    }
    return;
#endif
    LookLayerPoint q[3];
    q[0] = look_layer_point(f);
#if LOOK_BUMP
    q[1] = look_layer_offset(q[0], true);
    q[2] = look_layer_offset(q[0], false);
#endif
    LookLayerState st;
    st.color = s.color;
#if LOOK_HAS_SCALARS
    float base[9] = float[9](0.0, s.diffuse, s.luminosity, s.specular, s.glossiness, s.reflection,
                             s.transparency, s.translucency, 0.0);
    for (int k = 0; k < 9; ++k) st.channel[k] = base[k];
#endif
    for (int k = 0; k < 9; ++k) st.gate[k] = 1.0;
    st.height = vec3(0.0);
    st.bumped = false;
    st.normal = s.normal;
    // A constant count, so that the compiler unrolls the loop and every slot's sampler choice
    // folds away (llvmpipe would otherwise sample all eight images for every layer).
#if LOOK_LAYER_SLOTS == 1
    if (look_layer_count.x > 0) look_layer_run(0, q, f, st);
#else
    for (int i = 0; i < LOOK_LAYER_SLOTS; ++i) {
        if (i >= look_layer_count.x) break;
        look_layer_run(i, q, f, st);
    }
#endif
    s.color = st.color;
#if LOOK_HAS_SCALARS
    s.diffuse = st.channel[1];
    s.luminosity = st.channel[2];
    s.specular = st.channel[3];
    s.glossiness = st.channel[4];
    s.reflection = st.channel[5];
    s.transparency = st.channel[6];
    s.translucency = st.channel[7];
#endif
#if LOOK_BUMP
    s.normal = st.bumped ? look_bump_normal(st, f, s.bump) : st.normal;
#endif
}
)";

static const std::string LOOK_LAYERS_VERTEX_TEXT = std::string(LOOK_LAYERS_SHARED) + LOOK_LAYERS_VERTEX_OWN;
static const std::string LOOK_LAYERS_FRAGMENT_TEXT = std::string(LOOK_LAYERS_SHARED) + LOOK_LAYERS_FRAGMENT_OWN;
const char* const LOOK_LAYERS_VERTEX_GLSL = LOOK_LAYERS_VERTEX_TEXT.c_str();
const char* const LOOK_LAYERS_GLSL = LOOK_LAYERS_FRAGMENT_TEXT.c_str();

// The block as the GLSL declares it (std140: every member a vec4 or ivec4, so no padding).
struct LookLayerPacked {
    int32_t kind[4];    // kind, channel, blend, flags
    int32_t mapping[4]; // projection, axis, uv slot, procedural kind or gradient input
    float amount[4];    // opacity, wrap count across, wrap count up, key count
    float value[4];     // VALU, and the height of a full value on the bump channel
    float center[4];
    float inv_size[4];
    float rotation[3][4];
    float params[SHADING_PARAM_CAPACITY];
    float keys[2 * GRADIENT_KEY_CAPACITY][4];
};
struct LookLayerBlock {
    int32_t count[4];
    float clock[4];
    LookLayerPacked layers[LOOK_LAYER_CAPACITY];
};
static_assert(sizeof(LookLayerPacked) == 16 * (9 + 4 + 2 * GRADIENT_KEY_CAPACITY), "std140 layout of LookLayer");
static_assert(sizeof(LookLayerBlock) <= 16384, "the smallest uniform block OpenGL ES 3.00 allows");

enum LookLayerFlag : int32_t {
    LOOK_FLAG_NEGATIVE = 1,
    LOOK_FLAG_WORLD = 2,
    LOOK_FLAG_NORMAL_MAP = 4,
    LOOK_FLAG_RESET_U = 8,
    LOOK_FLAG_RESET_V = 16,
};

// Sampler objects by pixel blending and the two wrap modes (2 x 4 x 4), made when first asked
// for: one image may be shown by two layers with different wrapping or filtering.
constexpr int LOOK_SAMPLER_COUNT = 32;
// Surfaces whose left-out layers were said already (one message per surface, not per frame).
constexpr int LOOK_WARNED_CAPACITY = 64;

// A surface whose left-out layers were said: its object's record and index, or its shading
// record (surface -1) when the caller names no object.
struct LookWarned {
    const void* owner;
    int32_t surface;
};

struct LookLayersState {
    GLuint buffer;
    GLuint samplers[LOOK_SAMPLER_COUNT];
    LookWarned warned[LOOK_WARNED_CAPACITY];
    int32_t warned_count;
    LookLayerBlock block;
};
static LookLayersState look_layers_state;

// The parameters a procedural takes when its FUNC data gives fewer (LightWave's defaults, in the
// order object/shading.h lists them).
static const float LOOK_PROCEDURAL_DEFAULTS[PROCEDURAL_VEINS + 1][4] = {
    {0.0f, 0.0f, 0.0f, 0.0f},
    {3.0f, 0.0f, 0.5f, 0.0f},   // Fractal Noise: frequencies, contrast, small power
    {3.0f, 0.0f, 0.5f, 0.0f},   // Turbulence: frequencies, contrast, small power
    {0.0f, 0.0f, 0.0f, 0.0f},   // Checkerboard
    {0.1f, 0.0f, 0.0f, 0.0f},   // Grid: line width
    {0.5f, 0.0f, 0.0f, 0.0f},   // Dots: diameter, fuzzy width
    {3.0f, 0.5f, 1.0f, 4.0f},   // Marble: frequencies, turbulence, vein spacing, sharpness
    {3.0f, 0.25f, 0.25f, 4.0f}, // Wood: frequencies, turbulence, ring spacing, sharpness
    {1.0f, 0.5f, 0.04f, 0.0f},  // Ripples: sources, wavelength, speed
    {3.0f, 0.5f, 0.0f, 0.0f},   // Crumple: frequencies, small power
    {0.5f, 1.0f, 0.0f, 0.0f},   // Veins: width, frequencies
};

// A full bump value raises the surface by this fraction of the layer's mean size: LightWave's
// bump amplitude of 100% gives a relief of about that depth on a texture of that size.
constexpr float LOOK_BUMP_DEPTH = 1.0f / 8.0f;

static GLuint look_layers_sampler(int32_t pixel_blending, int32_t wrap_width, int32_t wrap_height) {
    static const GLint modes[4] = {GL_CLAMP_TO_EDGE, GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE};
    int32_t w = wrap_width >= 0 && wrap_width < 4 ? wrap_width : WRAP_REPEAT;
    int32_t h = wrap_height >= 0 && wrap_height < 4 ? wrap_height : WRAP_REPEAT;
    int32_t key = (pixel_blending ? 16 : 0) + 4 * w + h;
    GLuint* sampler = &look_layers_state.samplers[key];
    if (*sampler != 0) return *sampler;
    glGenSamplers(1, sampler);
    glSamplerParameteri(*sampler, GL_TEXTURE_WRAP_S, modes[w]);
    glSamplerParameteri(*sampler, GL_TEXTURE_WRAP_T, modes[h]);
    // Pixel blending off shows the image's pixels as squares close up; from afar both average.
    glSamplerParameteri(*sampler, GL_TEXTURE_MAG_FILTER, pixel_blending ? GL_LINEAR : GL_NEAREST);
    // One level of the pyramid, as the classic drawing takes: blending two levels costs a tenth
    // of the frame rate on a software rasteriser for a difference seen only at the levels'
    // borders.
    glSamplerParameteri(*sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    return *sampler;
}

int look_layers_program(uint32_t program) {
    GLuint index = glGetUniformBlockIndex(program, "LookLayers");
    if (index == GL_INVALID_INDEX) return -1;
    glUniformBlockBinding(program, index, LOOK_LAYERS_BLOCK_BINDING);
    if (look_layers_state.buffer == 0) {
        glGenBuffers(1, &look_layers_state.buffer);
        glBindBuffer(GL_UNIFORM_BUFFER, look_layers_state.buffer);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(LookLayerBlock), nullptr, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
    }
    return 0;
}

// Texture space: the inverse of the layer's rotation, heading about y, then pitch about x, then
// bank about z as LightWave turns an item; in file axes (z not negated) heading and pitch keep
// their sign and bank turns the other way of the drawing axes' R_z(bank).
static void look_layers_rotation(const TextureLayer* layer, LookLayerPacked* out) {
    const float degrees = 180.0f / 3.14159265358979f;
    Matrix4 m = matrix_rotate(matrix_identity(), layer->rotation[0] * degrees, 0.0f, 1.0f, 0.0f);
    m = matrix_rotate(m, layer->rotation[1] * degrees, 1.0f, 0.0f, 0.0f);
    m = matrix_rotate(m, -layer->rotation[2] * degrees, 0.0f, 0.0f, 1.0f);
    // Rows of the inverse are the columns of the rotation.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out->rotation[r][c] = m.m[4 * r + c];
}

static void look_layers_placement(const TextureLayer* layer, LookLayerPacked* out) {
    float mean = 0.0f;
    for (int k = 0; k < 3; ++k) {
        out->center[k] = layer->center[k];
        // A size of 0 would put the whole object at infinity: a tiny size stands in.
        float size = std::fabs(layer->size[k]) > 1e-6f ? layer->size[k] : 1e-6f;
        out->inv_size[k] = 1.0f / size;
        mean += std::fabs(size) / 3.0f;
    }
    out->value[3] = layer->channel == CHANNEL_BUMP ? LOOK_BUMP_DEPTH * mean : 0.0f;
    look_layers_rotation(layer, out);
}

// Whether an item goes by a name (length characters of name) as LightWave names items in OREF:
// an object by its file's name without folder and extension, a null object, a light and a camera
// by their own names.
static int look_layers_item_is(const SceneItem* item, const char* name, size_t length) {
    const char* own = "";
    size_t own_length = 0;
    if (item->object != nullptr && item->object->is_null_object && !item->object->left_out) {
        own = item->object->path;
        own_length = std::strlen(own);
    } else if (item->object != nullptr) {
        own = path_base(item->object->path);
        own_length = static_cast<size_t>(path_extension(own) - own);
    } else if (item->light != nullptr || item->camera != nullptr) {
        own = item->light != nullptr ? item->light->name : item->camera->name;
        own_length = std::strlen(own);
    }
    return own_length == length && std::strncmp(own, name, length) == 0;
}

// The entry of item_table of the count-th item (from 1) going by the name; -1 when none.
static int32_t look_layers_nth_item(const Scene* scene, const char* name, size_t length, long count) {
    for (int32_t k = 0; k < scene->item_count; ++k)
        if (scene->item_table[k] != nullptr && look_layers_item_is(scene->item_table[k], name, length) &&
            --count == 0)
            return k;
    return -1;
}

// The item a reference names: the first of that name, else, for "Name (n)", the n-th item named
// Name (LightWave tells items of one name apart so). -1 when none.
static int32_t look_layers_item_named(const Scene* scene, const char* name) {
    size_t length = std::strlen(name);
    int32_t found = look_layers_nth_item(scene, name, length, 1);
    const char* open = std::strrchr(name, '(');
    if (found >= 0 || open == nullptr || open - name < 2 || open[-1] != ' ' || name[length - 1] != ')')
        return found;
    char* end = nullptr;
    long count = std::strtol(open + 1, &end, 10);
    if (end != name + length - 1 || count < 1) return -1;
    return look_layers_nth_item(scene, name, static_cast<size_t>(open - 1 - name), count);
}

enum LookReference : int32_t {
    LOOK_REFERENCE_NONE = 0, // no reference, or one that cannot place (a scale of 0)
    LOOK_REFERENCE_PLACED = 1,
    LOOK_REFERENCE_MISSING = 2, // a name that no item of the frame has
};

// A reference item (OREF) holds the layer's centre, size and rotation in its own space, so that
// moving, turning or scaling it (a null, usually) moves the texture over the surface. The shader
// turns positions in file axes (the object's, or the world's for world coordinates) by
// rotation x (p - centre); with B taking those positions into the item's space, the layer's
// rows become rotation x B and its centre B^-1 x centre. The frame's matrices are in drawing
// axes (z negated): B = F x item^-1 x model x F with F the mirror of z. The item's world matrix
// leaves out the unit scale that objects and positions take, so it is put back on its scale.
static int32_t look_layers_reference(const TextureLayer* layer, const LookLayerContext* ctx,
                                     LookLayerPacked* out) {
    const char* name = layer->reference_object;
    const Frame* frame = ctx->scene_frame;
    if (name[0] == '\0' || std::strcmp(name, "(none)") == 0 || frame == nullptr || frame->scene == nullptr)
        return LOOK_REFERENCE_NONE;
    int32_t item = look_layers_item_named(frame->scene, name);
    if (item < 0 || item >= frame->item_count) return LOOK_REFERENCE_MISSING;
    float unit = frame->scene->unit_scale > 0.0f ? frame->scene->unit_scale : 1.0f;
    Matrix4 to_item, b_inverse;
    if (matrix_affine_inverse(matrix_scale(frame->items[item].world, unit, unit, unit), &to_item) != 0)
        return LOOK_REFERENCE_NONE;
    Matrix4 mirror = matrix_scale(matrix_identity(), 1.0f, 1.0f, -1.0f);
    Matrix4 from = layer->world_coordinates || ctx->model == nullptr ? matrix_identity() : *ctx->model;
    Matrix4 b = matrix_multiply(matrix_multiply(mirror, to_item), matrix_multiply(from, mirror));
    if (matrix_affine_inverse(b, &b_inverse) != 0) return LOOK_REFERENCE_NONE;
    float rows[3][4];
    std::memcpy(rows, out->rotation, sizeof(rows));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out->rotation[r][c] =
                rows[r][0] * b.m[4 * c] + rows[r][1] * b.m[4 * c + 1] + rows[r][2] * b.m[4 * c + 2];
    matrix_transform_point(b_inverse, layer->center, out->center);
    return LOOK_REFERENCE_PLACED;
}

// World positions are drawn times the scene's unit scale, a layer's placement is in the file's
// metres: R (p / unit - c) = (R / unit) (p - unit c).
static void look_layers_world_units(const LookLayerContext* ctx, LookLayerPacked* out) {
    const Scene* scene = ctx->scene_frame != nullptr ? ctx->scene_frame->scene : nullptr;
    float unit = scene != nullptr && scene->unit_scale > 0.0f ? scene->unit_scale : 1.0f;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out->rotation[r][c] /= unit;
    for (int c = 0; c < 3; ++c) out->center[c] *= unit;
}

static void look_layers_kind_data(const TextureLayer* layer, LookLayerPacked* out) {
    if (layer->kind == LAYER_PROCEDURAL) {
        int32_t kind = layer->procedural_kind;
        out->mapping[3] = kind;
        for (int k = 0; k < 4; ++k) out->params[k] = LOOK_PROCEDURAL_DEFAULTS[kind][k];
        int32_t count = layer->param_count < SHADING_PARAM_CAPACITY ? layer->param_count : SHADING_PARAM_CAPACITY;
        for (int32_t k = 0; k < count; ++k) out->params[k] = layer->params[k];
    } else if (layer->kind == LAYER_GRADIENT) {
        out->mapping[3] = layer->gradient_input;
        int32_t count = layer->key_count < GRADIENT_KEY_CAPACITY ? layer->key_count : GRADIENT_KEY_CAPACITY;
        out->amount[3] = static_cast<float>(count > 0 ? count : 0);
        for (int32_t k = 0; k < count; ++k) {
            out->keys[2 * k][0] = layer->keys[k].input;
            out->keys[2 * k][1] = static_cast<float>(layer->keys[k].interpolation);
            for (int c = 0; c < 4; ++c) out->keys[2 * k + 1][c] = layer->keys[k].output[c];
        }
    }
}

static void look_layers_pack(const TextureLayer* layer, int32_t uv_slot, LookLayerPacked* out) {
    std::memset(out, 0, sizeof(*out));
    int32_t flags = (layer->negative ? LOOK_FLAG_NEGATIVE : 0) | (layer->world_coordinates ? LOOK_FLAG_WORLD : 0) |
                    (layer->normal_map ? LOOK_FLAG_NORMAL_MAP : 0) |
                    (layer->wrap_width == WRAP_RESET ? LOOK_FLAG_RESET_U : 0) |
                    (layer->wrap_height == WRAP_RESET ? LOOK_FLAG_RESET_V : 0);
    out->kind[0] = layer->kind;
    out->kind[1] = layer->channel;
    out->kind[2] = layer->blend;
    out->kind[3] = flags;
    out->mapping[0] = layer->projection;
    out->mapping[1] = layer->axis >= 0 && layer->axis <= 2 ? layer->axis : 1;
    out->mapping[2] = uv_slot;
    out->amount[0] = layer->opacity;
    out->amount[1] = layer->wrap_width_count;
    out->amount[2] = layer->wrap_height_count;
    for (int k = 0; k < 3; ++k) out->value[k] = layer->value[k];
    look_layers_placement(layer, out);
    look_layers_kind_data(layer, out);
}

// Whether a layer is drawn, and why not when it is not.
enum LookLeftOut : int32_t {
    LOOK_DRAWN = 0,
    LOOK_LEFT_SILENT = 1, // disabled, or displacement (which moves geometry: not drawn per frame)
    LOOK_LEFT_CHANNEL = 2,
    LOOK_LEFT_PROCEDURAL = 3,
    LOOK_LEFT_GRADIENT = 4,
    LOOK_LEFT_KIND = 5,
    LOOK_LEFT_PROJECTION = 6,
    LOOK_LEFT_IMAGE = 7,
    LOOK_LEFT_UV_MAP = 8,
};

static int32_t look_layers_image_drawn(const TextureLayer* layer, const LookLayerContext* ctx, int32_t* uv_slot,
                                       uint32_t* texture_name) {
    if (layer->projection < PROJECTION_PLANAR || layer->projection > PROJECTION_UV) return LOOK_LEFT_PROJECTION;
    TextureRecord* texture = shading_layer_texture(layer, ctx->frame);
    if (texture == nullptr || texture->picture <= 0 || ctx->texture_name == nullptr) return LOOK_LEFT_IMAGE;
    *texture_name = ctx->texture_name(texture->picture);
    if (*texture_name == 0) return LOOK_LEFT_IMAGE;
    if (layer->projection != PROJECTION_UV) return LOOK_DRAWN;
    *uv_slot = ctx->uv_slot != nullptr ? ctx->uv_slot(layer->uv_map_name, ctx->user) : -1;
    return *uv_slot >= 0 && *uv_slot < LOOK_UV_SLOTS ? LOOK_DRAWN : LOOK_LEFT_UV_MAP;
}

static int32_t look_layers_drawn(const TextureLayer* layer, const LookLayerContext* ctx, int32_t* uv_slot,
                                 uint32_t* texture_name) {
    *uv_slot = 0;
    *texture_name = 0;
    if (!layer->enabled || layer->blend == BLEND_DISPLACEMENT) return LOOK_LEFT_SILENT;
    if (layer->channel < 0 || layer->channel >= CHANNEL_COUNT) return LOOK_LEFT_CHANNEL;
    if (layer->kind == LAYER_PROCEDURAL)
        return layer->procedural_kind > PROCEDURAL_UNKNOWN && layer->procedural_kind <= PROCEDURAL_VEINS
                   ? LOOK_DRAWN
                   : LOOK_LEFT_PROCEDURAL;
    if (layer->kind == LAYER_GRADIENT)
        return layer->gradient_input > GRADIENT_UNKNOWN && layer->gradient_input <= GRADIENT_SLOPE
                   ? LOOK_DRAWN
                   : LOOK_LEFT_GRADIENT;
    if (layer->kind != LAYER_IMAGE) return LOOK_LEFT_KIND;
    return look_layers_image_drawn(layer, ctx, uv_slot, texture_name);
}

// 1 the first time a surface is seen with layers left out: its reasons are said once. Past
// LOOK_WARNED_CAPACITY surfaces nothing more is said rather than a line every frame.
// The surface is keyed by its object's record, not by the shading drawn: a surface with
// envelopes is drawn from a copy made afresh each frame.
static int look_layers_first_warning(const SurfaceShading* shading, const LookLayerContext* ctx) {
    LookLayersState* st = &look_layers_state;
    LookWarned key = {ctx->object != nullptr ? static_cast<const void*>(ctx->object) : shading,
                      ctx->object != nullptr ? ctx->surface : -1};
    for (int32_t k = 0; k < st->warned_count; ++k)
        if (st->warned[k].owner == key.owner && st->warned[k].surface == key.surface) return 0;
    if (st->warned_count == LOOK_WARNED_CAPACITY) return 0;
    st->warned[st->warned_count++] = key;
    return 1;
}

void look_layers_forget(const ObjectRecord* object) {
    LookLayersState* st = &look_layers_state;
    for (int32_t k = 0; k < st->warned_count;) {
        if (st->warned[k].owner == object && st->warned[k].surface >= 0)
            st->warned[k] = st->warned[--st->warned_count];
        else
            ++k;
    }
}

// said: 0 not asked yet for this bind, 1 saying, -1 said before.
static int look_layers_saying(const SurfaceShading* shading, const LookLayerContext* ctx, int* said) {
    if (*said == 0) *said = look_layers_first_warning(shading, ctx) ? 1 : -1;
    return *said > 0;
}

// "look: Objects/ship.lwo, surface "Hull": " for the lines of a named object's surface, else
// "look: ".
static void look_layers_where(const LookLayerContext* ctx, char* out, size_t size) {
    const ObjectRecord* object = ctx->object;
    if (object == nullptr) {
        std::snprintf(out, size, "look: ");
        return;
    }
    int known = ctx->surface >= 0 && ctx->surface < object->surface_count && object->surfaces != nullptr;
    std::snprintf(out, size, "look: %s, surface \"%s\": ", object->path, known ? object->surfaces[ctx->surface].name : "");
}

// The image of a layer left out for want of one it can show: the layer names none, or the one it
// names did not load (or has no texture on the card).
static void look_layers_warn_image(const char* where, const TextureLayer* layer, const LookLayerContext* ctx) {
    const TextureRecord* texture = shading_layer_texture(layer, ctx->frame);
    const char* kind = shading_layer_kind_name(layer->kind);
    const char* channel = shading_channel_name(layer->channel);
    if (texture == nullptr || texture->path[0] == '\0')
        log_message("%sa texture layer (%s, on %s) is not drawn: the layer names no image", where, kind, channel);
    else
        log_message("%sa texture layer (%s, on %s) is not drawn: its image %s cannot be shown", where, kind, channel,
                    texture->path);
}

static void look_layers_warn(const TextureLayer* layer, int32_t why, const LookLayerContext* ctx) {
    static const char* const missing[] = {"", "", "channel", "", "", "layer kind", "projection", "image", ""};
    char where[2 * TEXT_SIZE + 32];
    look_layers_where(ctx, where, sizeof where);
    if (why == LOOK_LEFT_PROCEDURAL)
        log_message("%sprocedural texture \"%s\" is not drawn (the look does not know it)", where, layer->procedural);
    else if (why == LOOK_LEFT_GRADIENT)
        log_message("%sa gradient on \"%s\" is not drawn (an input the look does not know)", where, layer->gradient_name);
    else if (why == LOOK_LEFT_UV_MAP)
        log_message("%sUV map \"%s\" of a layer is not among the object's maps: the layer is not drawn", where,
                    layer->uv_map_name);
    else if (why == LOOK_LEFT_IMAGE)
        look_layers_warn_image(where, layer, ctx);
    else
        log_message("%sa texture layer (%s, on %s) is not drawn: no %s it can show", where,
                    shading_layer_kind_name(layer->kind), shading_channel_name(layer->channel), missing[why]);
}

static void look_layers_bind_image(int32_t slot, const TextureLayer* layer, uint32_t name, const LookLayerContext* ctx) {
    GLuint unit = static_cast<GLuint>(ctx->first_unit + slot);
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, name);
    glBindSampler(unit, name != 0 ? look_layers_sampler(layer->pixel_blending, layer->wrap_width, layer->wrap_height) : 0);
}

static void look_layers_set_units(uint32_t program, const LookLayerContext* ctx) {
    char uniform[32];
    for (int32_t slot = 0; slot < LOOK_LAYER_CAPACITY; ++slot) {
        std::snprintf(uniform, sizeof(uniform), "look_layer_image%d", static_cast<int>(slot));
        GLint location = glGetUniformLocation(program, uniform);
        if (location >= 0) glUniform1i(location, ctx->first_unit + slot);
    }
}

int32_t look_layers_bind(uint32_t program, const SurfaceShading* shading, const LookLayerContext* ctx) {
    LookLayerBlock* block = &look_layers_state.block;
    std::memset(block->count, 0, sizeof(block->count));
    block->clock[0] = ctx->time;
    block->clock[1] = ctx->frame;
    int32_t count = 0;
    int said = 0;
    for (int32_t k = 0; shading != nullptr && k < shading->layer_count; ++k) {
        const TextureLayer* layer = &shading->layers[k];
        int32_t uv_slot = 0;
        uint32_t name = 0;
        int32_t why = look_layers_drawn(layer, ctx, &uv_slot, &name);
        if (why == LOOK_LEFT_SILENT) continue;
        if (why != LOOK_DRAWN) {
            if (look_layers_saying(shading, ctx, &said)) look_layers_warn(layer, why, ctx);
            continue;
        }
        if (count == LOOK_LAYER_CAPACITY) {
            if (look_layers_saying(shading, ctx, &said))
                log_message("look: a surface has more than %d texture layers to draw: the rest are left out",
                            LOOK_LAYER_CAPACITY);
            break;
        }
        look_layers_pack(layer, uv_slot, &block->layers[count]);
        int32_t placed = look_layers_reference(layer, ctx, &block->layers[count]);
        if (placed != LOOK_REFERENCE_PLACED && layer->world_coordinates) look_layers_world_units(ctx, &block->layers[count]);
        if (placed == LOOK_REFERENCE_MISSING && look_layers_saying(shading, ctx, &said))
            log_message("look: the reference object \"%s\" of a texture layer is no item of the scene: "
                        "the layer keeps its own placement",
                        layer->reference_object);
        look_layers_bind_image(count, layer, name, ctx);
        ++count;
    }
    // Every slot's unit holds a 2D texture (or none) so that no unit is asked for two kinds.
    for (int32_t slot = count; slot < LOOK_LAYER_CAPACITY; ++slot) look_layers_bind_image(slot, nullptr, 0, ctx);
    glActiveTexture(GL_TEXTURE0);
    block->count[0] = count;
    look_layers_set_units(program, ctx);
    size_t size = offsetof(LookLayerBlock, layers) + static_cast<size_t>(count > 0 ? count : 1) * sizeof(LookLayerPacked);
    if (look_layers_state.buffer == 0) return LOOK_LAYER_CAPACITY; // look_layers_program found no block
    glBindBufferBase(GL_UNIFORM_BUFFER, LOOK_LAYERS_BLOCK_BINDING, look_layers_state.buffer);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(size), block);
    return LOOK_LAYER_CAPACITY;
}

void look_layers_close(void) {
    LookLayersState* st = &look_layers_state;
    if (st->buffer != 0) glDeleteBuffers(1, &st->buffer);
    for (GLuint& sampler : st->samplers)
        if (sampler != 0) glDeleteSamplers(1, &sampler);
    std::memset(st, 0, sizeof(*st));
}
