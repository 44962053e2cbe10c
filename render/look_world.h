// Look world: LightWave's gradient backdrop and fog for the LightWave look, the formulas on the
// CPU (for the tests and for what the shaders are given) and their GLSL twins. It draws nothing
// itself and knows nothing of surfaces.
//
// The gradient is LightWave's sphere around the camera: above the horizon the sky colour at the
// horizon blends into the zenith colour straight up, below it the ground colour into the nadir
// colour straight down, with no blend across the horizon. LightWave's documentation describes
// the squeeze only by its effect (a larger squeeze keeps the horizon colour in a thinner band);
// the blend used is 1 - (1 - sin e)^squeeze of the elevation e, linear in sin e at a squeeze of 1
// and reaching the zenith (nadir) colour at 90 degrees whatever the squeeze.
//
// Fog: the amount goes from the min amount at the min distance to the max amount at the max
// distance from the camera. Linear (FogType 1) in the distance; LightWave's two non-linear kinds
// thicken faster near the camera: 1 - (1 - t)^2 (type 2) and 1 - (1 - t)^3 (type 3) of the linear
// t, the same ends as the linear fog.
#pragma once

#include "scene/frame.h"

// The backdrop's colour seen along dir (drawing axes, +y up; any length above 0) into out.
void look_world_gradient(const FrameWorld* world, const float dir[3], float out[3]);

// The fog's amount (0..1) at distance from the camera (drawing units); 0 with the fog off.
float look_world_fog_amount(const FrameWorld* world, float distance);

// GLSL of both (after look_glsl's prelude): vec3 look_world_gradient(vec3 dir),
// float look_world_fog(float distance) and vec3 look_world_fog_color(vec3 dir), from the
// uniforms it declares (look_world_uniforms sets them).
extern const char* const LOOK_WORLD_GLSL;

// Sets the uniforms of LOOK_WORLD_GLSL in the program in use (program: its GL name) from the
// frame's world and backdrop colour.
void look_world_uniforms(uint32_t program, const Frame* frame);

// The backdrop pass's program, built with the look's context (es as look_glsl_prelude's);
// without it (a message said why) frames keep the solid backdrop. Release with look_world_close.
void look_world_open(int es);
void look_world_close(void);

// Draws the gradient over the frame area (the viewport and scissor set), before the surfaces:
// no depth written. Nothing for a frame with the solid backdrop.
void look_world_backdrop(const Frame* frame);
