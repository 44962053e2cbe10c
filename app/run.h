// Run driver: the show itself.
//
// run_show loads the scene of every playlist slot (progress in the launcher), then hands control
// to the window module with four callbacks: on_window_created uploads the textures and starts the
// music, on_frame draws slot 1, 2, ... in turn, each for the real-time length of its frame range,
// with slot 0 drawn on top from 17 to 80 seconds after the first frame, on_key toggles lines mode
// (L) and saves a screenshot (S) and applies the transport's commands (app/transport.h), and
// on_shutdown releases everything in a fixed order. Each loaded scene plays as the plan's range
// says (app/play_range.h, set on the scene after every load and reload): own content its frames
// at real speed, the bundled show by its own timing. The timeline (app/timeline.h) is drawn over
// the frame and takes the mouse's drags first.
//
// Where the show stands in time is one show clock record (app/show_clock.h) that the driver owns:
// the keys' commands and the frames move it, the driver moves the playlist, the music and the
// watched files (app/reload.h) with it. Times are millisecond ticks of clock_ticks (32-bit signed),
// added and compared with wrap-around (platform/clock.h), so a show that plays while the counter
// passes 2^31 runs on unchanged.
//
// This module does not draw scenes (the renderer does), does not decide what is played (the
// playlist does) and keeps no frame rate of its own: frames come as fast as the window loop runs.
#pragma once

#include "app/play_range.h"

#include <cstdint>

struct ShowClock;

// The driver's working state for one run; run_show starts it from zero. Where the show stands in
// time is the show clock's (run_show_clock).
struct RunState {
    int32_t lines_mode;         // 0 or 1, toggled by L
    int32_t key_list;           // 1: the list of keys is drawn over the frame (F1)
    int32_t scene_count;        // playlist count taken when loading starts
    float fps_frames;           // frames since the last frame-rate report
    float fps_last_second;      // seconds value of the last report
    float fps_seconds;          // the current tick in seconds
    int32_t loading_index;      // slot being loaded
    int32_t shown_fps;          // last measured frames per second
    int32_t screenshot_pending; // S was pressed: the next finished frame is saved
};

constexpr int32_t RUN_VIRTUAL_START = 1000000; // where a virtual clock set up here starts

// The one instance (tests read and arrange it).
RunState* run_state(void);
// The show's clock of the current run, to read (tests, the capture).
const ShowClock* run_show_clock(void);
// Back to all zero, the show clock too.
void run_reset(void);

// 1: the overlay texts (frame rate, scene name, lines mode) are drawn over the picture; 0 (the
// default): only the invalid-scene screen shows its text.
void run_set_stats(int on);

// ms > 0: the clock is virtual (set to RUN_VIRTUAL_START unless it is virtual already) and every
// frame moves it on by ms before it is drawn, so a show plays the same way on every machine and
// at any speed. 0 (the default): the clock is left as it is.
void run_set_frame_ms(int32_t ms);

// How the playlist is played.
struct RunPlan {
    int32_t overlay;     // 1: slot 0 is drawn over the others from 17 to 80 s of the show and play
                         // starts at slot 1 (the bundled show); 0: play starts at slot 0
    int32_t loop;        // 1: after the last scene the show starts again; 0: it ends
    int32_t first_slot;  // the slot play begins with (0: the first played slot), at the show
                         // time where it starts: the music, the title overlay and the show's
                         // clock stand where they would have come to
    int32_t start_ms;    // time to begin at after the start of first_slot (0: at its start)
    PlayRange range;     // the frames each scene plays (app/play_range.h); PLAY_RANGE_SHOW (0):
                         // the bundled show's timing
    int32_t timeline;    // 1: the timeline is shown from the start (app/timeline.h)
};

// What the show needs from whoever starts it.
struct RunHooks {
    const char* title;      // the show window's title
    void (*shutdown)(void); // called first at the show's shutdown, while its window is up (the
                            // launcher hides itself then); null: nothing
    RunPlan plan;
    int32_t forgiving; // the rules scenes load by (scene/scene_load.h): 0 strict, 1 forgiving
};

// The bundled show's plan: slot 0 over the others, played once from slot 1.
constexpr RunPlan RUN_PLAN_SHOW = {1, 0, 0, 0, {PLAY_RANGE_SHOW, 0.0f, 0.0f}, 0};

// run_show's loading: empties the texture registry and loads the scene of every slot into a
// Scene block of its own (the slot's until block_free_all), by the rules of forgiving (0 strict,
// 1 forgiving; kept for reloads while the show plays), with progress in the launcher. A slot
// whose scene did not load keeps loaded = 0; run_scenes_failed counts them. The window, the
// textures' upload and the music come after it, in run_show.
void run_load(int32_t forgiving);


// Loads every slot, opens the window and plays the show; returns when it is over.
// 0; -1 when the window cannot be set up (then nothing is released: the program ends); -2 when
// hooks or its title is null.
int run_show(const RunHooks* hooks);

// Another playlist in the same window (a drop, app/drop.h), in two halves. run_stop_playlist: the
// show that plays stops (its music, its watched files) and the scenes of old's slots (the
// playlist as it was before it was filled anew) go, with their meshes and every texture.
// run_start_playlist: the playlist now in place loads and plays from its start as run_show's
// window would start it, by hooks' plan and loading rules, under hooks' title; run_show's
// shutdown stays. The window's context must be current (the window's callbacks). The counts of
// run_scenes_loaded and run_scenes_failed are the new playlist's then. 0; -2 when hooks or its
// title is null.
struct Playlist;
void run_stop_playlist(const Playlist* old);
int run_start_playlist(const RunHooks* hooks);

// scene_load's progress: the share of the current scene in the whole loading, to log_progress.
void run_load_progress(int percent);

// Of the last run_show's slots: how many scenes loaded and how many did not, and line (0 to 2) of
// what was said when the scene of slot failed ("" when it loaded or nothing more was said).
int run_scenes_loaded(void);
int run_scenes_failed(void);
const char* run_scene_error(int slot, int line);

// Frames counted in the second that just ended, or 0. The first call of a run reports 1.
int run_count_frame(int32_t tick);

// Show time (milliseconds from the start of the first played slot, on the show's clock, which
// stands still while paused) of the current frame; 0 before the first frame.
int32_t run_show_time(void);
// The show time at which the plan begins: the start of its first slot and start_ms after it.
int32_t run_plan_start(void);
// The show time at which the show ends.
int32_t run_show_length(void);
// The first played slot of the plan.
int run_first_slot(void);
// 0: frames are timed but not drawn (a capture passing over the part it does not write); 1 (the
// default): drawn.
void run_set_drawing(int on);

// Pauses (1) or resumes (0) the show, the music with it, as Space does.
void run_set_paused(int paused);
// Moves the show to show_ms (clamped to the show) at once: the slot playing then, at its place in
// its play, with the music where it would be; the next frame shows it.
void run_seek_to(int32_t show_ms);

// The view slot's scene was last drawn with (its time fraction, scroll offset and lines mode), all
// zero before it is drawn; what tests read of the frames the driver drew.
struct SceneView;
const SceneView* run_slot_view(int slot);
