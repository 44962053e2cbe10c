// Renderer: draws frame records (scene/frame.h) through one backend, chosen before the window's
// context exists and opened once it does. A backend is a small table of functions, as a video
// driver is: make and let go textures from decoded pictures, upload and release meshes, draw a
// frame record (its outlines included), draw text over it, clear, read pixels back.
//
// Backends:
// - RENDER_CLASSIC (render/classic.h): OpenGL 1.1 fixed function, the drawing the bundled show
//   was made for and its golden images record, quirks and all;
// - RENDER_DUMMY (render/dummy.h): draws nothing and reads back black, for running the show's
//   logic with no OpenGL context at all;
// - RENDER_LIGHTWAVE (render/look.h): the LightWave look, surfaces and lights as LightWave's
//   renderer shades them, on an OpenGL 3.3 core context (the window asks for one when this
//   backend is chosen, render_wants_core_profile).
// The table takes frames whose matrices are worked out on the CPU, so a backend that has no
// matrix stack, no texture coordinate generation, no display lists and no polygon modes (OpenGL
// 3.3 core, OpenGL ES 3.0) fits it as well: meshes can be uploaded once and drawn from buffers,
// and lights come as a list of any length.
//
// Pictures reach the backend from the texture registry (image/texture.h) by their numbers;
// render_open makes the registry tell the backend when a picture goes. Everything runs on the
// thread that holds the context. This module keeps the chosen backend and nothing of a frame.
#pragma once

#include "scene/frame.h"

#include <cstdint>

enum RenderKind : int32_t {
    RENDER_CLASSIC = 0,
    RENDER_DUMMY = 1,
    RENDER_LIGHTWAVE = 2,
};

enum RenderPixelFormat : int32_t {
    RENDER_PIXELS_RGB = 0, // red, green, blue
    RENDER_PIXELS_BGR = 1, // blue, green, red: a TGA file's order
};

struct RenderBackend {
    const char* name;
    // The context is current: the backend's own set-up. 0, or -1 (the backend cannot draw).
    int (*open)(void);
    // The context is still current: everything the backend made goes.
    void (*close)(void);
    // A picture's texture from width x height x 4 bytes RGBA, bottom row first. 0; -1.
    int (*texture_create)(int32_t picture, int32_t width, int32_t height, const uint8_t* pixels);
    void (*texture_destroy)(int32_t picture);
    // An object's arrays as the backend keeps them (a backend that draws from the object's own
    // arrays does nothing). 0; -1.
    int (*mesh_upload)(const ObjectRecord* object);
    void (*mesh_release)(const ObjectRecord* object);
    // The frame: a picture of its own (cleared to the backdrop) or one over the last (its depth
    // cleared), as frame->over says. 0; -2 for null.
    int (*draw_frame)(const Frame* frame);
    // Clears colour and depth to colour (red, green, blue).
    void (*clear)(const float color[3]);
    // The state text is drawn in over the picture, then one text at x pixels from the left on
    // text line `line` counted from the top.
    void (*text_begin)(void);
    void (*draw_text)(int x, int line, const char* text);
    void (*viewport)(int width, int height);
    // Hands the frame's commands to the driver (flush), or waits until they are drawn (finish).
    void (*flush)(void);
    void (*finish)(void);
    // width x height pixels of the drawn frame from the bottom row up, 3 bytes each, rows without
    // gaps. 0; -1.
    int (*read_pixels)(int width, int height, int32_t format, uint8_t* out);
    // The viewport x, y (from the bottom left) width x height; clip 1: clears and drawing keep
    // inside it too (a scissor box), 0: the scissor is off again.
    void (*frame_area)(int x, int y, int width, int height, int clip);
    // A rectangle of width x height window pixels, its top left corner x pixels from the left and
    // y from the top, filled with rgba (red, green, blue, alpha 0..1) blended over the picture:
    // what texts are laid on. The state texts are drawn in stays as it was.
    void (*fill_rect)(int x, int y, int width, int height, const float rgba[4]);
};

// Chooses the backend render_open opens (RENDER_CLASSIC until changed). 0; -1 for an unknown
// kind, or while a backend is open.
int render_select(int32_t kind);
// The backend chosen.
const RenderBackend* render_backend(void);
// The kind chosen, and its name as the command line writes it ("classic", "lightwave", "dummy").
int32_t render_kind(void);
const char* render_kind_name(int32_t kind);
// The kind a name of the command line's --look stands for ("classic", "lightwave"), or -1.
int32_t render_kind_of_name(const char* name);
// 1 when the chosen backend draws on an OpenGL 3.3 core context (the window and the offscreen
// context must ask for one before it is made), 0 for a compatibility context.
int render_wants_core_profile(void);

// Opens the chosen backend (the context must be current) and makes the texture registry tell it
// of pictures that go. 0; -1 when it cannot draw (logged). Close with render_close, while the
// context is still current.
int render_open(void);
void render_close(void);
// 1 between render_open and render_close.
int render_is_open(void);

// The scene's objects are about to go (scene_release): the backend lets their meshes go. Call it
// while the context is current; a backend that keeps nothing of objects does nothing. Null: nothing.
void render_scene_release(const Scene* scene);

// Hands every picture the registry decoded since the last call to the backend and releases its
// pixels. 0; -1 when a texture could not be made (logged by the backend).
int render_upload_textures(void);

// The scene of view at its time fraction, evaluated into frame and drawn. 0; -2 when view, its
// scene or frame is null; scene_evaluate's failure (the frame is drawn still).
int render_view(const SceneView* view, Frame* frame);
int render_draw_frame(const Frame* frame);

void render_clear(const float color[3]);
void render_text_begin(void);
void render_draw_text(int x, int line, const char* text);
// 1: overlay texts (core/log.h, log_overlay_text) are drawn with render_draw_text; 0: discarded.
void render_set_overlay(int on);

// Texts over a frame are laid on a translucent dark backing, so that they can be read over bright
// pictures: render_draw_text fills, under each text, its band of one text line from
// RENDER_BACKING_MARGIN pixels left of it to as far right of its end, joined to the backing of
// the text before it on the same line (two columns read as one line). Frames without texts are
// untouched.
constexpr float RENDER_BACKING_COLOR[4] = {0.0f, 0.0f, 0.0f, 0.6f};
constexpr int RENDER_BACKING_MARGIN = 4;
// 1 (the start): texts get their backing; 0: they are drawn alone (a caller that laid a backing
// of its own, as the timeline's strip).
void render_set_text_backing(int on);
// The backend's fill_rect (window pixels from the top left). Nothing for a side below 1 or a
// null colour.
void render_fill_rect(int x, int y, int width, int height, const float rgba[4]);
void render_viewport(int width, int height);
// The frame's part of a window of another shape (scene/frame_fit.h): the viewport is x, y (window
// pixels from the bottom left) width x height, and clearing and drawing keep inside it, until
// render_frame_area_end gives the whole window_width x window_height back (the texts use it all).
void render_frame_area(int x, int y, int width, int height);
void render_frame_area_end(int window_width, int window_height);
void render_flush(void);
void render_finish(void);
int render_read_pixels(int width, int height, int32_t format, uint8_t* out);
// The same, top row first, as picture files and video frames hold it (OpenGL's row 0 is the
// bottom one): the rows are turned over in out itself. 0; what render_read_pixels gives.
int render_read_pixels_top_first(int width, int height, int32_t format, uint8_t* out);

// Reads the frame (width x height from the bottom row) and writes it to path as an uncompressed
// 24-bit TGA file (image/screenshot.h). 0 or the writer's status; -2 for a null path or a side
// outside 1..65535; -5 without a block for the frame.
int render_save_screenshot(const char* path, int width, int height);
