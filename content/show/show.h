// Moonrise, the bundled show: eight LightWave scenes, their objects and pictures, generated in
// code. show_build returns every file of the content tree below Demo/ except the music (built
// by tavrix-music), the same bytes on every call; content/showbuild.cpp writes them to disk and
// the tests load them.
//
// Slot 0 is the title overlay, drawn over the others from 17 to 80 s; slots 1 to 7 play in turn,
// 18 s for the first (the music's intro and first phrase) and 12 s for each of the others, so
// that every scene change falls on a phrase of "night-cruise". Scenes name their objects and
// objects their pictures by absolute paths on drive C ("C:/Demo/objs/moon.lwo"), like the
// player's built-in scene paths, so the show plays from the archive Moonrise.TVX, or from a
// folder that TAVRIX_DRIVE_C names.
#pragma once

#include "content/show/show_pictures.h"

#include <string>
#include <vector>

constexpr int SHOW_SLOTS = 8;
constexpr int SHOW_FRAMES_PER_SECOND = 30;
// The overlay's own time runs while it is drawn: from 17 to 80 s of the show.
constexpr float SHOW_OVERLAY_START = 17.0f;
constexpr float SHOW_OVERLAY_SECONDS = 63.0f;

struct ShowSceneInfo {
    int slot;
    const char* title;
    float seconds; // play length: (last frame - first frame) / frames per second
    // The moment of the scene's picture in docs/ (seconds into its play time). Slot 0's is a
    // moment of the overlay's own time, drawn over the scene that plays then.
    float still;
    const char* about;
};

// The eight scenes in slot order (a static table).
const ShowSceneInfo* show_scene_info(void);

// Every scene, object and picture: Demo/scns/0.lws .. 7.lws, Demo/objs/*.lwo, Demo/images/*.
// Aborts with a message when a scene names an object that does not exist (a fault of the
// generator, not of its input).
std::vector<ShowFile> show_build(void);

// Triangles the player draws for slot's scene (objects that serve only as morph targets left
// out), from the generator's own meshes.
int show_scene_triangles(int slot);
