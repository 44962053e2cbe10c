// Look text: overlay texts of the LightWave look drawn from one glyph texture, since a core
// context has no glBitmap and no display lists. The glyphs are the window's overlay font
// (platform/window.h window_font_atlas): the same shapes, advances and lines as the classic
// backend's texts, in its colour (1, 1, 0.9).
#pragma once

// Once the context is current: the glyph texture and its program (es: OpenGL ES 3). Without a
// font the look draws no texts.
void look_text_open(int es);
void look_text_close(void);
// The state texts are drawn in over a frame of width x height pixels.
void look_text_begin(int width, int height);
// One text at x pixels from the left on text line `line` counted from the top.
void look_text_draw(int x, int line, const char* text);
// A rectangle of window pixels (its top left corner x from the left, y from the top) blended
// over the frame in rgba; blending and the depth test are left as they were.
void look_text_fill(int x, int y, int width, int height, const float rgba[4]);
