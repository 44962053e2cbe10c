// LightWave 5 scene reader: the text of an LWSC scene of version 1 (LightWave 5) or 2 (an interim
// release between 5 and 6) into the same Scene records as later scenes, so that rendering and
// envelope evaluation need no second path.
//
// What is read: the preview range (or FirstFrame, LastFrame and FrameStep in a scene without
// one, since the preview range is what later scenes play), FramesPerSecond, LoadObject (no layer
// number), AddNullObject, AddLight, the camera (AddCamera in version 2; in version 1 it has no
// line of its own and starts with ShowCamera or CameraMotion), LightName, CameraName, the motions
// (ObjectMotion, LightMotion, CameraMotion) and their EndBehavior, ParentObject, PivotPoint,
// ZoomFactor, ObjDissolve, LgtIntensity and Metamorph as values or "(envelope)" blocks,
// MorphTarget, AmbientColor, AmbIntensity, BackdropColor, LightColor and LightType, and the frame's
// shape: CustomSize as the frame size, PixelAspectRatio (a preset, or -1 with CustomPixelRatio)
// as the pixel aspect. Plug-in blocks
// (a keyword ending in "Plugin" up to EndPlugin) and every other line are stepped over.
//
// How the old fields become the player's:
// - version 1 keys come as a line of channel values and a line "frame linear tension continuity
//   bias"; a key is at frame / frames per second seconds, its span (the one ending at it) is
//   linear when the flag is set and TCB with its own tension, continuity and bias otherwise;
// - version 2 keys come per channel as "value seconds span tension continuity bias" (span 1 is
//   linear, any other TCB), with a Pre/PostBehavior line of pairs after the channels;
// - rotations are degrees in both versions: they are stored as degrees / 57.2957763671875 so
//   that the renderer's radian factor gives the file's degrees back;
// - EndBehavior 0 (reset), 1 (stop) and 2 (repeat) are the behaviours 0, 1 and 2 after the last
//   key, and before the first key the value holds (constant), as LightWave 5 held it;
// - colours are 0..255 and become 0..1; positions and pivots are scaled by the unit scale, which
//   comes from ViewZoomFactor and GridSize as for later scenes;
// - ParentObject and MorphTarget count objects from 1 (null objects included); a parent may be
//   named before it is loaded and is looked up after the read.
//
// The records it makes (items, lights, the camera, object records, envelopes and keys) are memory
// blocks owned by the scene, which scene_release gives back; the objects are loaded by the loader
// the read is handed (scene/lws_read.h), and everything the reader keeps while it reads is in the
// read's record.
//
// It does not read Resolution (it scales the frame's sides alike, not its shape), spot light
// cones, lens flares, fog, bones or any plug-in's data.
#pragma once

#include "scene/lws_read.h"

#include <cstdint>

// The versions this reader reads, on the line after "LWSC": LightWave 5's and the interim one.
constexpr int32_t LWS5_FIRST_VERSION = 1;
constexpr int32_t LWS5_LAST_VERSION = 2;

// Reads read->file (a scene of version 1 or 2, its first two lines "LWSC" and the version; see
// LwsRead for what the caller sets) into read->scene. The progress (may be null) gets 0 after the
// pre-pass and the share of objects loaded after each object. 0 when the data has been read;
// STATUS_FAILED when an object fails to load (said where it failed; the items read so far stay in
// the scene) or memory runs out; STATUS_MISSING_ARGUMENT when the scene, the file or the loader's
// load is missing.
int lws5_read(LwsRead* read);

// The keyword of entry index (from 0) of the table the main pass acts on, or null past the last,
// as lws_keyword_name for later scenes.
const char* lws5_keyword_name(int32_t index);
