// Show clock: where the show stands in time, in one record that the run driver owns.
//
// Two kinds of time are kept apart. Ticks are milliseconds of clock_ticks (32-bit signed,
// wrapping after 24.8 days); the show's clock is that counter less the time spent paused, so it
// stands still while the show is paused, and every tick stored here is one of the show's clock
// except the pause's own. Show time is milliseconds on the show's clock since show time 0, the
// start of the first played slot: each played slot starts where the play lengths of the ones
// before it end (a slot whose scene did not load counts the length of its red screen), and the
// title overlay (slot 0 of a plan that has one) is drawn strictly between 17 and 80 s of show
// time, playing from its first frame on.
//
// Every function takes the clock tick it works at (the caller reads clock_ticks once for a frame
// or a key) and, where the slots' lengths matter, the playlist record; ticks are added and
// compared with clock_tick_add and clock_tick_diff, so a show runs on unchanged while the counter
// passes 2^31. A stored tick of 0 means "not started"; a tick that comes out as exactly 0 is
// stored as -1, a millisecond early, rather than be taken for that.
//
// This module reads no clock, does not move the playlist's current slot (it says which slot
// plays; the driver moves there), plays no music, loads and draws nothing.
#pragma once

#include "app/playlist.h"
#include "scene/view.h"

#include <cstdint>

constexpr int32_t SHOW_CLOCK_OVERLAY_FROM_MS = 17000; // the overlay is drawn strictly between these
constexpr int32_t SHOW_CLOCK_OVERLAY_UNTIL_MS = 80000;
constexpr int32_t SHOW_CLOCK_INVALID_MS = 2000; // an unloaded scene's red screen

// Where a slot's play stands on the show's clock.
struct ShowSlotTimes {
    int32_t start_tick; // its play started; 0: it starts with its next frame
    int32_t end_tick;   // its play ends (the frame at this tick is its last)
};

struct ShowClock {
    int32_t overlay;            // 1: slot 0 is the title overlay, and play starts at slot 1
    int32_t frame_tick;         // the current frame; 0: timing restarts with the next frame
    int32_t first_frame_tick;   // show time 0; 0 until a frame draws a loaded scene
    int32_t scroll_origin;      // where the scroll sawtooth counts from: the window's creation,
                                // moved with every seek so that it stands where an unbroken play has it
    int32_t paused;             // 1: the show's clock stands still
    int32_t pause_tick;         // clock tick (not the show's clock) at which the pause began
    int32_t paused_ms;          // clock time spent paused, taken off the show's clock
    int32_t seek_pending;       // > 0: the show time the first frame moves to
    int32_t invalid_deadline;   // after it an unloaded scene is passed over; 0: not armed
    int32_t overlay_start_tick; // the title overlay's first frame; 0 until then
    ShowSlotTimes slots[PLAYLIST_CAPACITY];
};

// All zero, slot 0 being the title overlay (overlay 1) or a played slot (0).
void show_clock_reset(ShowClock* clock, int overlay);
// The window was made at tick: the scroll sawtooth starts, and the first frame is to move the
// show to seek_ms (0: it starts at its beginning).
void show_clock_start(ShowClock* clock, int32_t tick, int32_t seek_ms);
// The pending seek's show time, handed out once; 0 when none is pending.
int32_t show_clock_take_seek(ShowClock* clock);

// The show's clock at tick.
int32_t show_clock_now(const ShowClock* clock, int32_t tick);
// Pauses (paused 1) or resumes (0) the show at tick. 1 when that changed anything.
int show_clock_pause(ShowClock* clock, int paused, int32_t tick);
// Show time at tick; 0 before the show's first frame.
int32_t show_clock_show_time(const ShowClock* clock, int32_t tick);

// The first played slot: 1 under a title overlay, 0 otherwise.
int show_clock_first_slot(const ShowClock* clock);
// How long slot plays: its scene's (scene_clock_length: its range, or the bundled show's play
// length), or the red screen of one that did not load.
int32_t show_clock_slot_length(const Playlist* playlist, int slot);
// The show time at which slot's play starts; -1 for a slot that is not played.
int32_t show_clock_slot_start(const ShowClock* clock, const Playlist* playlist, int slot);
// The show time at which the show ends; 0 when nothing is played.
int32_t show_clock_show_length(const ShowClock* clock, const Playlist* playlist);
// The show time step slots on from slot (back when step is negative): that slot's start, the
// first played slot's before it, the show's end past the last.
int32_t show_clock_step_target(const ShowClock* clock, const Playlist* playlist, int slot, int step);

// Where a seek took the show: the slot playing at show_ms, which was clamped to the show.
struct ShowSeek {
    int32_t slot; // -1: nothing is played, nothing moved
    int32_t show_ms;
};

// Moves the show at tick to show_ms (clamped to 0 .. its length): the slot playing then at its
// place in its play (an unloaded one's red screen with the time it has left), the title overlay
// and the scroll sawtooth where an unbroken play has them.
ShowSeek show_clock_seek(ShowClock* clock, const Playlist* playlist, int32_t show_ms, int32_t tick);
// The show starts again from its beginning (a plan that loops): show time 0 and the overlay's
// start come with the next frame.
void show_clock_restart(ShowClock* clock);
// Play moved on to slot: its play starts with its next frame, an unloaded one's red screen too.
void show_clock_next_slot(ShowClock* clock, int slot);
// Slot's scene was loaded again, at the same moment of its play: its end moves with the new
// play length. A slot that has not started is left to start with its next frame.
void show_clock_slot_replaced(ShowClock* clock, const Playlist* playlist, int slot);

// A frame that draws a loaded scene, at tick: the show's first such frame is show time 0.
void show_clock_frame(ShowClock* clock, int32_t tick);
// 1 when slot's play has started and its end has come at tick.
int show_clock_slot_over(const ShowClock* clock, int slot, int32_t tick);
// Slot's place in its play of length_ms at tick, for scene_view_compute (lines_mode 0, not an
// overlay); a slot that has not started starts at tick.
SceneClock show_clock_scene(ShowClock* clock, int slot, int32_t length_ms, int32_t tick);
// A frame of an unloaded scene's red screen at tick: its first frame arms the deadline, and 1
// once the deadline has passed.
int show_clock_invalid_over(ShowClock* clock, int32_t tick);
// 1 when the title overlay is drawn at tick: there is one and show time is strictly between
// SHOW_CLOCK_OVERLAY_FROM_MS and SHOW_CLOCK_OVERLAY_UNTIL_MS.
int show_clock_overlay_due(const ShowClock* clock, int32_t tick);
// The overlay's place in its play of length_ms at tick (it starts at tick when it has not, and
// plays on past its end), for scene_view_compute.
SceneClock show_clock_overlay(ShowClock* clock, int32_t length_ms, int32_t tick);
