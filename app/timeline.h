// Timeline: the strip along the bottom of the show's window that says where the playing scene
// stands (its frame number and scene time, and a mark over the bar of its frames), scrubs when
// dragged with the left button, and steps one frame back and on (the `,` and `.` keys).
//
// The bar spans the frames the playing scene plays: its range (app/play_range.h) for own content,
// 0 to its last_frame for the bundled show's timing. Pressing the left button on the strip pauses
// the play and takes the frame under the pointer; dragging follows it; letting go plays on if it
// was playing before. A step pauses the play on the frame it steps to. The strip is shown from the
// start of a run whose plan asks for it (own content in the player) and T shows and hides it; it
// is drawn over the finished frame, on a translucent backing, only where frames are drawn.
//
// This module keeps only whether the strip is shown and the drag; where the show stands is the
// run driver's (app/run.h), which it reads and moves through run_seek_to and run_set_paused.
#pragma once

#include <cstdint>

struct Scene;
struct WindowPointer;

// Where the strip lies in a frame of width x height pixels whose text lines are line_height apart:
// its top edge, the text line of its text (counted from the top, as overlay texts are), and the
// bar, from bar_left to bar_right, bar_height pixels high from bar_top.
struct TimelineLayout {
    int32_t top;
    int32_t text_line;
    int32_t bar_left;
    int32_t bar_right;
    int32_t bar_top;
    int32_t bar_height;
};
TimelineLayout timeline_layout(int width, int height, int line_height);

// The frames the bar spans for scene, and the length of its play (scene_clock_length).
struct TimelineSpan {
    float first;
    float last;
    int32_t length_ms;
};
TimelineSpan timeline_span(const Scene* scene);

// The whole frame under pixel column x of the bar (clamped to the span), the nearest one.
float timeline_frame_at(const TimelineLayout* layout, const TimelineSpan* span, int x);
// The time into the scene's play at which it shows frame (clamped to the span): the first
// millisecond on that frame, and for the span's last frame the millisecond before the play's end,
// where a held play would otherwise move on to the next scene.
int32_t timeline_played_ms(const TimelineSpan* span, float frame);

// The show time of the frame step frames on (back when negative) from the one the playing scene
// shows now, within its span; -1 when no loaded scene plays.
int32_t timeline_step_target(int step);

// The strip shown (1) or hidden (0) from now on, the drag forgotten: a run's start.
void timeline_reset(int shown);
void timeline_toggle(void);
int timeline_shown(void);

// Draws the strip over the finished frame when it is shown and a loaded scene plays.
void timeline_draw(void);

// A mouse event of the show's window: 1 when the timeline took it (a press on the strip with the
// left button, and everything until that button is let go), 0 when it is another's.
int timeline_pointer(const WindowPointer* pointer);
