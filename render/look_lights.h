// Look lights: the frame's lights (scene/frame.h FrameLight) in one std140 uniform block that the
// look's fragment shader lights every fragment with, and the GLSL that does it.
//
// LOOK_LIGHT_CAPACITY lights light a frame at once (64: a uniform block of 64 x 64 bytes is far
// under the 16 KB every OpenGL 3.3 and ES 3.0 driver offers, and no stored scene comes near it);
// lights beyond them are left out, said once per scene. Every kind is drawn: point, spot (its
// cone's half angle with the soft edge inside it, along world_direction), distant (along
// world_direction, at its intensity), and linear and area lights as point lights at their
// centre (said once per scene). The colour is colour x intensity; falloff by the light's
// falloff_type and range (FALLOFF_LINEAR reaches 0 at range, FALLOFF_INVERSE range / distance,
// FALLOFF_INVERSE_SQUARED (range / distance)^2, range the nominal distance where they are 1).
// The ambient light (Frame.ambient, colour x intensity) lights every diffuse surface evenly.
//
// The block is bound at LOOK_LIGHTS_BINDING; the layers' own block takes another binding.
#pragma once

#include "scene/frame.h"

#include <cstdint>
#include <string>

constexpr int LOOK_LIGHT_CAPACITY = 64;
constexpr int LOOK_LIGHTS_BINDING = 0;

// GLSL (after LOOK_GLSL_TYPES): the block, struct LookLit { vec3 diffuse; vec3 specular; },
//   uniform vec3 u_look_eye;                     // the camera, drawing axes
//   LookLit look_light_all(vec3 normal, vec3 position, float glossiness, float specular,
//                          float translucency);  // ambient included in diffuse; no highlight
//                                                // is worked out where specular is 0
//   vec3 look_first_light(vec3 position);       // towards the first light, or 0
extern const char* const LOOK_LIGHTS_GLSL;

// One light as the block holds it (std140: four vec4).
struct LookLightSlot {
    float position_type[4];     // world position (distant: towards the light), LightType
    float direction_falloff[4]; // where it shines (length 1), LightFalloff
    float color_range[4];       // colour x intensity, range
    float cone[4]; // cosines of the cone's half angle and of where its soft edge starts, unused,
                   // 1 for a spot light
};

struct LookLightBlock {
    float ambient[4];  // ambient colour x intensity
    // Lights by group: distant ones, point lights without falloff, the rest (spot lights and
    // falloff); and the slot of the light first in the scene's list (-1: none).
    int32_t counts[4];
    LookLightSlot lights[LOOK_LIGHT_CAPACITY];
    int32_t first_number; // that light's place in the frame's list (not part of the GLSL block)
};
// Fills the block from the frame: the lights group by group, in list order within a group, up
// to the capacity. The number of lights written.
int32_t look_lights_fill(const Frame* frame, LookLightBlock* block);

// The shape of a block's lights, which a program can be built for (render/look_program.h keeps
// it in the variant, LOOK_LIGHTS_SHAPE_BITS wide): its groups' counts as constants, so that the
// loops unroll, and no falloff or cone code where no light has one (llvmpipe runs every branch).
// Bit 0 says the shape is known; then each group's count in two bits (up to
// LOOK_LIGHTS_FIXED_MOST; 3: more, counted from the block); then falloff, then spot.
constexpr int32_t LOOK_LIGHTS_SHAPE_KNOWN = 1;
constexpr int32_t LOOK_LIGHTS_FIXED_MOST = 2;
constexpr int32_t LOOK_LIGHTS_SHAPE_FALLOFF = 1 << 7;
constexpr int32_t LOOK_LIGHTS_SHAPE_SPOT = 1 << 8;
constexpr int LOOK_LIGHTS_SHAPE_BITS = 9;
int32_t look_lights_shape(const LookLightBlock* block);
// The shape of the frame last uploaded (0 before any).
int32_t look_lights_frame_shape(void);
// The GLSL defines of a shape (before LOOK_LIGHTS_GLSL); none for 0, which lights by any block.
std::string look_lights_defines(int32_t shape);

// Once per context: the block's buffer. 0; -1.
int look_lights_open(void);
void look_lights_close(void);
// Once per program after linking: its block to LOOK_LIGHTS_BINDING.
void look_lights_program(uint32_t program);
// The frame's lights into the buffer (notes of lights drawn otherwise, once per scene).
void look_lights_upload(const Frame* frame);
