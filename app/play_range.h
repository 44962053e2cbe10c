// Play range: which frames of the user's own content play, as the command line's --range chose
// (render, preview or FIRST-LAST), set on each scene once it has loaded.
//
// LightWave keeps two ranges: the render range (FirstFrame, LastFrame, FrameStep), which a
// render of the scene makes, and the preview range that Layout's own play shows. Own content
// plays its render range by default: a scene's author sets it to the frames the scene is made
// of, while the preview range often keeps Layout's 0 to 60 or a part being worked on. A range of
// frames given on the command line (--range 120-240) takes the render range's step.
//
// The bundled show keeps its own timing (PLAY_RANGE_SHOW): the scene's first_frame, last_frame
// and frame_step by scene_play_length and frame_scene_time (scene/view.h), as it was made for.
//
// This module keeps no state and plays nothing; scene/view.h turns the range into times.
#pragma once

#include "scene/scene.h"

#include <cstdint>

enum PlayRangeKind : int32_t {
    PLAY_RANGE_SHOW = 0,    // the bundled show's timing
    PLAY_RANGE_RENDER = 1,  // each scene's render range (own content's default)
    PLAY_RANGE_PREVIEW = 2, // each scene's preview range
    PLAY_RANGE_FRAMES = 3,  // the frames first to last of every scene, its render range's step
};

struct PlayRange {
    int32_t kind; // PlayRangeKind
    float first;  // PLAY_RANGE_FRAMES: the frames
    float last;
};

// Frames a range given on the command line may name, either side of 0: about 46 hours at 60
// frames a second, well inside the whole numbers a float holds exactly (2^24).
constexpr int32_t PLAY_RANGE_FRAME_LIMIT = 10000000;

// --range's value: "render", "preview", or "FIRST-LAST" in whole frames (either may be negative,
// as "-240-240"; LAST not before FIRST; both within PLAY_RANGE_FRAME_LIMIT). 0; -1 for anything
// else (*range is then the render range); -2 when an argument is null.
int play_range_parse(const char* text, PlayRange* range);

// The scene plays as range says: plays_range 0 for PLAY_RANGE_SHOW, else 1 with its play_range
// (FrameStep below 1 taken as 1, every frame). A scene without a rate (range_fps 0: no reader
// filled it, as a scene made for an object alone) takes Layout's new scene's ranges and rate
// first. Nothing for a null argument.
void play_range_apply(const PlayRange* range, Scene* scene);
