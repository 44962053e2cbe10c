// Frame fit: the shape of the picture a scene was made for, and where that picture lies in a
// window of another shape, so that a scene keeps its proportions in any window and any capture
// (black bars fill the rest, as a player shows a film of another shape).
//
// A scene's picture is FrameSize pixels wide and high, each pixel PixelAspect as wide as it is
// high, so its shape is width x pixel aspect / height. A scene that says no frame size is made
// for LightWave's default frame, 640 x 480 square pixels (4:3), the shape of the bundled show.
//
// This module keeps no state and draws nothing: the run driver hands the rectangle to the
// renderer.
#pragma once

#include "scene/scene.h"

#include <cstdint>

constexpr int32_t FRAME_FIT_DEFAULT_WIDTH = 640; // LightWave's default frame
constexpr int32_t FRAME_FIT_DEFAULT_HEIGHT = 480;

// A rectangle of the window in pixels, from its bottom left corner (OpenGL's window axes).
struct FrameFitRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// Width / height of the scene's picture: FrameSize x pixel aspect (a pixel aspect that is not
// positive read as 1), or LightWave's default frame's 4:3 for a scene (or null) without a frame
// size of positive sides. 0 for an object shown alone (Scene.object_alone): no scene file gives it
// a frame, so it has no shape of its own and fills any window, as a modeller's view does
// (frame_fit_rect gives the whole window for 0).
double frame_fit_ratio(const Scene* scene);

// The largest rectangle of shape aspect inside a window of width x height, centred (a bar of an
// odd number of pixels leaves the extra one at the right or the top). Its sides are whole pixels,
// at least 1; the whole window for a window without area or an aspect that is not a positive
// number. A window whose shape is the aspect's to within half a pixel is filled.
FrameFitRect frame_fit_rect(double aspect, int32_t width, int32_t height);

// 1 when rect is the whole width x height window.
int frame_fit_fills(const FrameFitRect* rect, int32_t width, int32_t height);
