// Letterbox: every frame of a scene keeps the scene's shape (scene/frame_fit.h) in a window or a
// capture of any size. Where the window's shape differs, the frame lies in the middle between
// black bars (columns left and right of a frame narrower than the window, rows below and above
// one wider); the texts over it still use the whole window.
//
// A window of the frame's own shape (the bundled show's 4:3 sizes) is drawn exactly as without
// this module: no bar is cleared and the viewport stays the whole window.
//
// This module keeps only whether a frame area is set between begin and end, and the size it is
// set in; it draws nothing but the bars' black.
#pragma once

#include "scene/frame.h"

// The frame of view's scene in the window (the display settings' size): view's size becomes the
// frame's, and drawing keeps inside the frame until letterbox_end. clear_bars 1: the window is
// cleared black first (a frame of its own); 0: the bars are left as they are (an overlay).
void letterbox_begin(SceneView* view, int clear_bars);
// The same in a picture of width x height that is not the window (a tool's offscreen frame).
void letterbox_begin_in(SceneView* view, int clear_bars, int32_t width, int32_t height);
// The whole window (or picture) again, for the texts.
void letterbox_end(void);
