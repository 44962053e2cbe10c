// The frame's part of the window, for every backend: the viewport, and a scissor box that keeps
// clears inside it too (glClear ignores the viewport). The same three calls exist in OpenGL 1.1
// and in 3.3 core, so the classic backend and the LightWave look share them.
#pragma once

// The viewport x, y (window pixels from the bottom left) width x height; clip 1: clearing and
// drawing keep inside it (the scissor test on), 0: the scissor test off again.
void frame_area_set(int x, int y, int width, int height, int clip);
