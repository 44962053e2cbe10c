// Objects alone: the scene the player makes for an object file given by itself (an LWO2, LWO3 or
// LWOB file named where a scene could be), so that it plays as scenes do.
//
// The scene is LightWave scene text made in memory and read by the scene loader like any other
// (scene/scene_load.h): one LoadObjectLayer line for every layer of the file, so that each layer
// takes its pivot and its parent layer as a scene of LightWave's loading it would give it; each
// layer item then stands at its own pivot, where LightWave's Layout puts a layer it loads, so
// that the layers are seen as they were modelled. A distant light from the upper left (placed
// about the eye: scene/frame.h turns it with the free camera) and some ambient light show the
// shapes; the scene has no camera (the viewer's free camera frames it) and is marked
// object_alone. It plays OBJECT_ALONE_SECONDS.
//
// This module reads no object itself (the loader does), keeps no state and draws nothing.
#pragma once

#include "scene/scene.h"
#include "storage/file.h"

#include <cstdint>

// Long enough to look at an object from every side while it turns (app/viewer_camera.h turns it
// once round in this time).
constexpr float OBJECT_ALONE_SECONDS = 24.0f;
constexpr int32_t OBJECT_ALONE_FRAMES_PER_SECOND = 30;

// 1 when the file holds an object (FORM LWO2, LWO3 or LWOB, whatever its name), else 0.
int object_alone_is(const FileBuffer* file);

// Replaces the object file in file with the scene text of that object alone (a memory block the
// buffer owns, as before: file_release); the path stays the object's. 0; STATUS_MISSING_ARGUMENT;
// STATUS_FAILED (the file's chunks run past its end, said as object loads say it);
// STATUS_NO_MEMORY (said; the buffer then holds the object as before).
int object_alone_scene_text(FileBuffer* file);

// After the read of such a text: marks the scene object_alone and stands every layer item at its
// own pivot (position channels, memory blocks the scene owns). 0; STATUS_MISSING_ARGUMENT;
// STATUS_NO_MEMORY (said).
int object_alone_place(Scene* scene);
