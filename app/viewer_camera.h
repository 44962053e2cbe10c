// Viewer camera: which camera looks at the playing scene, and the free camera the user moves.
//
// A scene starts with its own camera (the one CurrentCamera names, else its first). C goes to
// the next of its cameras, after the last one to the free camera, and from there to the first
// again; a notice says which camera looks ("Camera 2 of 3: Camera (2)", "Free camera"). The free
// camera, the first time it is chosen, starts where the camera that looked before it stood
// (framing the scene when the scene has no camera), and is where the user left it the next
// times; while it looks, a left drag turns it about its target, a middle drag (or Shift
// and a left drag) moves target and eye in the view plane so that the picture follows the
// pointer, the wheel brings it nearer or farther by VIEWER_DOLLY_PER_NOTCH a notch, and Home
// frames what is drawn (with a scene camera Home stays the transport's: the start of the show).
// A scene made for an object alone (Scene.object_alone) starts on the free camera, framed,
// turning about the vertical axis once in its play (OBJECT_ALONE_SECONDS, on the show's clock:
// a pause stops it) until the mouse moves it; it then stays where the user put it.
//
// Another scene (the next slot) starts afresh with its own camera; the same scene loaded again
// (R, or a change of its files) keeps the camera that looked, and the free camera where it was. The choice reaches
// the frame through the SceneView (scene/frame.h), so every backend and the capture show it.
//
// This module draws nothing but notices, and moves no show time.
#pragma once

#include "scene/free_camera.h"

#include <cstdint>

struct WindowPointer;

constexpr float VIEWER_ORBIT_DEGREES_PER_PIXEL = 0.4f; // a drag across 900 pixels turns it once round
constexpr float VIEWER_DOLLY_PER_NOTCH = 0.85f;        // a notch away from the user: 15 % nearer
constexpr float VIEWER_START_HEADING = 30.0f;          // a framed start looks from the front, a little from
constexpr float VIEWER_START_PITCH = 20.0f;            // the right and a little down on the scene

// What a mouse event asks of the free camera.
enum ViewerMoveKind : int32_t {
    VIEWER_MOVE_NONE = 0,
    VIEWER_MOVE_ORBIT, // a: degrees of heading, b: degrees of pitch (free_camera_orbit)
    VIEWER_MOVE_PAN,   // a: right, b: up, in shares of the distance (free_camera_pan)
    VIEWER_MOVE_DOLLY, // a: the factor of the distance (free_camera_dolly)
};
struct ViewerMove {
    int32_t kind;
    float a;
    float b;
};

// The move pointer asks for, in a frame view_height pixels high whose near rectangle is
// half_height high at distance 1 (FrameCamera's): a pan of one pixel moves the picture at the
// target by one pixel. A button press, a release and a move without buttons ask for none.
ViewerMove viewer_camera_move(const WindowPointer* pointer, float half_height, int32_t view_height);

// A new show: the scene's own camera, no free camera yet.
void viewer_camera_reset(void);

// Sets the view's camera for a frame (the view's scene and time fraction already set): starts
// afresh when the scene is another than the last frame's, places the free camera where it is
// asked to start, and turns the object alone's by the share of its play that has passed.
void viewer_camera_view(SceneView* view);

// C: the next camera of the playing scene (the last frame's), said in a notice from tick.
void viewer_camera_next(int32_t tick);

// Home: 1 when the free camera looks (it frames what is drawn from the next frame on); 0 when a
// scene camera does (Home is then the transport's).
int viewer_camera_home(void);

// A mouse event over the show's window: 1 when the free camera took it.
int viewer_camera_pointer(const WindowPointer* pointer);

// The free camera while it looks (null while a scene camera does); which camera of the scene
// looks (from 0), or -1 for the free camera.
const FreeCamera* viewer_camera_free(void);
int32_t viewer_camera_looking(void);
