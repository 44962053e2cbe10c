#include "app/run.h"

#include "app/letterbox.h"
#include "app/load_reason.h"
#include "app/music.h"
#include "app/notice.h"
#include "app/play_range.h"
#include "app/playlist.h"
#include "app/reload.h"
#include "app/screenshot.h"
#include "app/show_clock.h"
#include "app/timeline.h"
#include "app/transport.h"
#include "app/viewer_camera.h"
#include "core/block.h"
#include "core/log.h"
#include "core/status.h"
#include "core/text.h"
#include "image/texture.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/render.h"
#include "scene/scene_load.h"
#include "scene/view.h"
#include "storage/archive.h"
#include "storage/path.h"

#include <cstdio>
#include <cstring>

constexpr unsigned int RUN_KEY_LINES = 0x4C;      // virtual-key code of L
constexpr unsigned int RUN_KEY_SCREENSHOT = 0x53; // virtual-key code of S

constexpr float RUN_SECONDS_PER_MS = 0.001f;
static const float RUN_INVALID_COLOR[3] = {1.0f, 0.0f, 0.0f}; // the red screen of a scene that is not there
// The transport's texts (a failed reload's reason, the key list) start below the four lines that
// --stats may take.
constexpr int RUN_TRANSPORT_LINE = 4;

// The frame records the driver draws: the playing scene's and the title overlay's, each keeping
// its morphed shapes from frame to frame.
enum RunFrame : int { RUN_FRAME_SCENE = 0, RUN_FRAME_OVERLAY = 1, RUN_FRAME_COUNT = 2 };

// The lines that said why a slot's scene did not load, for its red screen and the summary after
// the show.
constexpr int RUN_ERROR_LINES = 3;

static struct {
    RunState state;
    char errors[PLAYLIST_CAPACITY][RUN_ERROR_LINES][TEXT_SIZE];
    int32_t loaded; // slots whose scene loaded
    int32_t failed; // slots whose scene did not
    int stats;              // 1: overlay texts over the picture
    int32_t frame_ms;       // > 0: virtual clock moved on by this much per frame
    void (*shutdown)(void); // the caller's first step of the shutdown, or null
    RunPlan plan;
    int skip_drawing;       // 1: frames are timed, not drawn
    int32_t forgiving;      // the rules the scenes load by
    ShowClock clock;        // where the show stands in time
    SceneView views[PLAYLIST_CAPACITY]; // the view each slot's scene was last drawn with
    Frame* frames[RUN_FRAME_COUNT]; // memory blocks, from the window's creation to the shutdown
} run = {};

RunState* run_state(void) {
    return &run.state;
}

const ShowClock* run_show_clock(void) {
    return &run.clock;
}

void run_reset(void) {
    run.state = RunState{};
    show_clock_reset(&run.clock, run.plan.overlay);
    memset(run.views, 0, sizeof run.views);
}

const SceneView* run_slot_view(int slot) {
    static const SceneView NONE = {};
    if (slot < 0 || slot >= PLAYLIST_CAPACITY) return &NONE;
    return &run.views[slot];
}

void run_set_drawing(int on) {
    run.skip_drawing = on ? 0 : 1;
}

void run_set_stats(int on) {
    run.stats = on ? 1 : 0;
}

void run_set_frame_ms(int32_t ms) {
    run.frame_ms = ms > 0 ? ms : 0;
    if (run.frame_ms > 0 && !clock_is_virtual()) clock_set_virtual(RUN_VIRTUAL_START);
}

// A scene whose timing gives no length would end at once; say why while the user reads the log.
static void run_check_timing(const Scene* scene) {
    if (scene->plays_range || scene_timing_usable(scene)) return;
    log_message(
        "Warning : %s: FramesPerSecond %g and PreviewFrameStep %g give no play length, it ends at once",
        scene->path, static_cast<double>(scene->frames_per_second), static_cast<double>(scene->frame_step));
}

static void on_window_created(void);
static void on_frame(void);
static void on_shutdown(void);
static void on_key(unsigned int virtual_key);
static void on_pointer(const WindowPointer* pointer);
static void advance_scene(void);

// Why the load failed, from the lines logged since message number first: its errors first.
static void run_keep_errors(int index, int32_t first) {
    load_reason_lines(first, run.errors[index], RUN_ERROR_LINES);
}

static void run_load_slot(PlaylistSlot* slot, int index) {
    log_message("");
    log_message("Loading scene %d of %d (%s)", index + 1, run.state.scene_count, slot->path);
    int32_t first = log_count();
    slot->scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    slot->loaded = 0;
    run.state.loading_index = index;
    SceneLoadRequest request = {run_load_progress, run.forgiving};
    if (slot->scene == nullptr) {
        log_message("Not enough memory for scene %s", slot->path);
    } else if (scene_load(slot->scene, slot->path, &request) == 0) {
        slot->loaded = 1;
        run.loaded++;
        play_range_apply(&run.plan.range, slot->scene);
        run_check_timing(slot->scene);
        return;
    }
    run.failed++;
    run_keep_errors(index, first);
}

int run_scenes_loaded(void) {
    return run.loaded;
}

int run_scenes_failed(void) {
    return run.failed;
}

const char* run_scene_error(int slot, int line) {
    if (slot < 0 || slot >= PLAYLIST_CAPACITY || line < 0 || line >= RUN_ERROR_LINES) return "";
    return run.errors[slot][line];
}

// Gives every slot a zero-filled Scene block (the slot owns it until on_shutdown's block_free_all)
// and loads it; a slot whose scene failed keeps loaded = 0 and is shown as the red screen.
static void load_all_scenes(void) {
    run.state.lines_mode = 0;
    run.state.scene_count = playlist_count();
    playlist_set_current(0);
    for (int i = 0; i < run.state.scene_count; i++) {
        run_load_slot(playlist_current_slot(), i);
        int next = 0;
        playlist_next(&next);
    }
    log_progress(100);
}

void run_load_progress(int percent) {
    int count = run.state.scene_count;
    // Without scenes there is no whole to take a share of (and nothing calls this then).
    if (count <= 0) return;
    double done = 100.0 * static_cast<double>(run.state.loading_index) / static_cast<double>(count);
    log_progress(percent / count + static_cast<int>(done));
}

void run_load(int32_t forgiving) {
    run.forgiving = forgiving;
    memset(run.errors, 0, sizeof run.errors);
    run.loaded = 0;
    run.failed = 0;
    texture_init();
    load_all_scenes();
}

int run_show(const RunHooks* hooks) {
    if (hooks == nullptr || hooks->title == nullptr) return STATUS_MISSING_ARGUMENT;
    run.shutdown = hooks->shutdown;
    run.plan = hooks->plan;
    run_reset();
    run_load(hooks->forgiving);
    log_message("");
    log_message("Initializing window..");
    DisplaySettings* display = window_display_settings();
    text_copy(display->title, sizeof display->title, hooks->title);
    window_set_created_callback(on_window_created);
    window_set_frame_callback(on_frame);
    window_set_shutdown_callback(on_shutdown);
    window_set_key_callback(on_key);
    window_set_pointer_callback(on_pointer);
    window_set_core_profile(render_wants_core_profile());
    return window_run();
}

int run_first_slot(void) {
    return show_clock_first_slot(&run.clock);
}

// The slot the plan starts at: its first slot, unless it names a later one that exists.
static int run_start_slot(void) {
    int slot = run.plan.first_slot > run_first_slot() ? run.plan.first_slot : run_first_slot();
    return slot < playlist_count() ? slot : run_first_slot();
}

static void run_check_start_slot(void) {
    int played = playlist_count() - run_first_slot();
    if (run.plan.first_slot >= playlist_count())
        log_message("Warning : the show has %d scene%s, not %d: it begins with the first", played,
                    played == 1 ? "" : "s", run.plan.first_slot - run_first_slot() + 1);
}

int32_t run_plan_start(void) {
    int32_t scene = show_clock_slot_start(&run.clock, playlist_get(), run_start_slot());
    int64_t start = static_cast<int64_t>(scene > 0 ? scene : 0) + run.plan.start_ms;
    return start > INT32_MAX ? INT32_MAX : static_cast<int32_t>(start);
}

// The renderer and the frame records; a show that has neither still runs (its frames stay black),
// as it did without textures.
static void run_open_renderer(void) {
    if (render_open() != 0) return;
    for (Frame*& frame : run.frames) frame = frame_create();
}

static void run_close_renderer(void) {
    for (Frame*& frame : run.frames) {
        frame_destroy(frame);
        frame = nullptr;
    }
    render_close();
}

// The loaded playlist starts to play: textures, the first slot, the clock, music, watching.
static void run_begin_playlist(void) {
    log_message("Managing textures..");
    render_upload_textures();
    run_check_start_slot();
    playlist_set_current(run_start_slot());
    show_clock_start(&run.clock, clock_ticks(), run_plan_start());
    run.state.shown_fps = 0;
    run.state.key_list = 0;
    timeline_reset(run.plan.timeline);
    viewer_camera_reset();
    music_start();
    reload_start();
    log_message("");
    log_message("Drawing..");
}

static void on_window_created(void) {
    log_progress(LOG_PROGRESS_WAIT);
    run_open_renderer();
    notice_reset();
    run_begin_playlist();
}

// The scenes of a playlist's slots go, each with its meshes, and then every texture.
static void run_release_slots(const Playlist* old) {
    for (int i = 0; i < old->count && i < PLAYLIST_CAPACITY; i++) {
        Scene* scene = old->slots[i].scene;
        render_scene_release(scene);
        if (scene != nullptr) scene_release(scene);
        block_free(scene);
    }
    texture_delete_all();
}

void run_stop_playlist(const Playlist* old) {
    if (old == nullptr) return;
    reload_stop();
    music_stop();
    log_message("");
    log_message("Removing the scenes that played from memory..");
    run_release_slots(old);
}

int run_start_playlist(const RunHooks* hooks) {
    if (hooks == nullptr || hooks->title == nullptr) return STATUS_MISSING_ARGUMENT;
    run.plan = hooks->plan;
    run_reset();
    run_load(hooks->forgiving);
    window_set_title(hooks->title);
    run_begin_playlist();
    return STATUS_OK;
}

int run_count_frame(int32_t tick) {
    RunState* state = &run.state;
    state->fps_seconds = static_cast<float>(tick) * RUN_SECONDS_PER_MS;
    state->fps_frames += 1.0f;
    // A clock that went back (the tick counter passed 2^31, or a run started on a negative tick)
    // starts a new second; otherwise the rate would not be reported again for weeks.
    if (state->fps_seconds - state->fps_last_second <= 1.0f && state->fps_seconds >= state->fps_last_second)
        return 0;
    state->fps_last_second = state->fps_seconds;
    int frames = static_cast<int>(state->fps_frames);
    state->fps_frames = 0.0f;
    return frames;
}

int32_t run_show_time(void) {
    return show_clock_show_time(&run.clock, clock_ticks());
}

int32_t run_show_length(void) {
    return show_clock_show_length(&run.clock, playlist_get());
}

// Moves the show to show_ms (clamped to the show): the slot playing then, with the music where
// it would be and that slot's files watched.
static void run_seek(int32_t show_ms) {
    ShowSeek seek = show_clock_seek(&run.clock, playlist_get(), show_ms, clock_ticks());
    if (seek.slot < 0) return;
    playlist_set_current(seek.slot);
    music_seek(static_cast<double>(seek.show_ms) / 1000.0);
    reload_scene_changed();
}

static void run_pause(int paused) {
    if (show_clock_pause(&run.clock, paused, clock_ticks())) music_pause(run.clock.paused);
}

void run_set_paused(int paused) {
    run_pause(paused);
}

void run_seek_to(int32_t show_ms) {
    run_seek(show_ms);
}

// The playing scene loaded again: the same moment of its play stands, its end moves with it.
static void run_reload(void) {
    if (reload_scene(run.forgiving) != 0) return;
    play_range_apply(&run.plan.range, playlist_current_slot()->scene);
    show_clock_slot_replaced(&run.clock, playlist_get(), playlist_current_index());
}

// The show starts again from its first slot (--loop), with the title overlay and the music.
static void run_restart(void) {
    playlist_set_current(run_first_slot());
    show_clock_restart(&run.clock);
    music_seek(0.0);
}

// Moves to the next slot; past the last one the show ends (window_request_quit), or starts again.
static void advance_scene(void) {
    if (playlist_count() == 0) return;
    int index = 0;
    playlist_next(&index);
    if (index == 0) {
        if (run.plan.loop)
            run_restart();
        else
            window_request_quit();
    }
    show_clock_next_slot(&run.clock, playlist_current_index());
    reload_scene_changed();
}

// The red screen of an empty playlist or an unloaded scene; its text shows with or without
// statistics: the scene and the first lines that said why, where the user looks.
static void run_invalid_screen(const PlaylistSlot* slot, int index) {
    if (run.skip_drawing) return;
    render_clear(RUN_INVALID_COLOR);
    render_text_begin();
    render_set_overlay(1);
    if (slot == nullptr) {
        log_overlay_text(8, 0, "invalid scene: the playlist is empty");
        return;
    }
    log_overlay_text(8, 0, "invalid scene %s", slot->path);
    for (int line = 0; line < RUN_ERROR_LINES; line++) log_overlay_text(8, line + 1, "%s", run.errors[index][line]);
}

static void run_skip_invalid(void) {
    if (show_clock_invalid_over(&run.clock, clock_ticks())) advance_scene();
}

// A view of the frame's size: the window's drawable, as its projection set-up stored it.
static SceneView run_view(void) {
    SceneView view = {};
    view.width = window_display_settings()->width;
    view.height = window_display_settings()->height;
    return view;
}

// The scene keeps its shape: its frame lies between black bars where the window's differs.
static void run_draw_view(SceneView* view, int frame, int slot) {
    letterbox_begin(view, frame == RUN_FRAME_SCENE);
    if (slot >= 0 && slot < PLAYLIST_CAPACITY) run.views[slot] = *view;
    if (run.frames[frame] != nullptr) render_view(view, run.frames[frame]);
    letterbox_end();
}

// Slot 0 over the picture of the playing scene; null when slot 0 holds no loaded scene. Its
// play started with the overlay's first frame, and it keeps playing past its end.
static Scene* run_draw_overlay(int32_t tick) {
    PlaylistSlot* slot = playlist_slot(0);
    if (slot == nullptr || !slot->loaded || slot->scene == nullptr) return nullptr;
    Scene* overlay = slot->scene;
    int playing = playlist_current_index();
    playlist_set_current(0);
    SceneClock clock = show_clock_overlay(&run.clock, scene_clock_length(overlay), tick);
    SceneView view = run_view();
    scene_view_compute(&view, overlay, &clock);
    if (!run.skip_drawing) run_draw_view(&view, RUN_FRAME_OVERLAY, 0);
    playlist_set_current(playing);
    return overlay;
}

// Timing of the playing scene for the frame at tick; the scene change this may cause takes
// effect with the next frame, this one still draws the scene.
static void run_time_scene(Scene* scene, int index, int32_t tick, SceneView* view) {
    show_clock_frame(&run.clock, tick);
    int frames = run_count_frame(tick);
    if (frames > 0) run.state.shown_fps = frames;
    if (show_clock_slot_over(&run.clock, index, tick)) advance_scene();
    SceneClock clock = show_clock_scene(&run.clock, index, scene_clock_length(scene), tick);
    clock.lines_mode = run.state.lines_mode;
    scene_view_compute(view, scene, &clock);
}

// The overlay texts of --stats, each on a line of its own so that none covers another: the
// frame rate with the playing scene's file beside it (placed after the measured rate), the show
// time and the display mode, and the title overlay's scene while it is drawn.
static void run_draw_stats(const Scene* scene, const Scene* overlay) {
    char rate[32];
    snprintf(rate, sizeof rate, "%d fps", run.state.shown_fps);
    log_overlay_text(8, 0, "%s", rate);
    int gap = window_text_line_height() > 0 ? window_text_line_height() : 16;
    log_overlay_text(8 + window_text_width(rate) + gap, 0, "%s", path_base(scene->path));
    const DisplaySettings* display = window_display_settings();
    log_overlay_text(8, 1, "%.1f s of the show, %s %d x %d%s", static_cast<double>(run_show_time()) / 1000.0,
                 display->fullscreen ? "full screen" : "window", display->width, display->height,
                 run.clock.paused ? ", paused" : "");
    int line = 2;
    if (overlay != nullptr) log_overlay_text(8, line++, "over it: %s", path_base(overlay->path));
    if (run.state.lines_mode) log_overlay_text(8, line, "Lines mode");
}

// One clock tick for the whole frame: the playing scene and the overlay stand at the same moment.
static void run_draw_scene(Scene* scene, int index) {
    int32_t tick = clock_ticks();
    SceneView view = run_view();
    run_time_scene(scene, index, tick, &view);
    viewer_camera_view(&view);
    if (!run.skip_drawing) run_draw_view(&view, RUN_FRAME_SCENE, index);
    const Scene* overlay = show_clock_overlay_due(&run.clock, tick) ? run_draw_overlay(tick) : nullptr;
    if (run.skip_drawing) return;
    render_text_begin();
    render_set_overlay(run.stats);
    if (run.stats) run_draw_stats(scene, overlay);
}

// Read back before the buffer swap: afterwards the back buffer's contents are undefined.
static void run_finish_frame(void) {
    render_flush();
    if (!run.state.screenshot_pending) return;
    run.state.screenshot_pending = 0;
    const DisplaySettings* display = window_display_settings();
    screenshot_take(display->width, display->height, clock_ticks());
}

// Over the finished frame: the timeline along the bottom, and the texts, a failed reload's
// reason, the notices, and the key list below them.
static void run_draw_transport(void) {
    timeline_draw();
    int32_t tick = clock_ticks();
    if (!run.state.key_list && reload_message(0)[0] == '\0' && notice_text(tick, 0) == nullptr) return;
    render_set_overlay(1);
    int line = RUN_TRANSPORT_LINE + reload_draw(RUN_TRANSPORT_LINE);
    line += notice_draw(tick, line);
    if (run.state.key_list) transport_draw_keys(line);
}

static void on_frame(void) {
    if (run.frame_ms > 0) clock_advance(run.frame_ms);
    if (reload_poll()) run_reload();
    int32_t seek_ms = show_clock_take_seek(&run.clock);
    if (seek_ms > 0) run_seek(seek_ms);
    PlaylistSlot* slot = playlist_count() > 0 ? playlist_current_slot() : nullptr;
    if (slot == nullptr) {
        run_invalid_screen(nullptr, 0);
    } else if (!slot->loaded || slot->scene == nullptr) {
        run_invalid_screen(slot, playlist_current_index());
        run_skip_invalid();
    } else {
        run_draw_scene(slot->scene, playlist_current_index());
    }
    // A frame passed over (a capture before its start) leaves OpenGL as a drawn one does: the
    // next frame's objects take the colour-material mode that the text state sets, so the first
    // frame written is the one a whole capture has at that point.
    if (run.skip_drawing)
        render_text_begin();
    else
        run_draw_transport();
    run_finish_frame();
}

// Show times are durations, not ticks: past the longest show they stop rather than wrap.
static int32_t run_clamp_ms(int64_t ms) {
    return ms > INT32_MAX ? INT32_MAX : (ms < INT32_MIN ? INT32_MIN : static_cast<int32_t>(ms));
}

// Frames counted from the one on screen (taken before the pause, which would round it).
static void run_step_frame(int frames) {
    int32_t target = timeline_step_target(frames);
    run_pause(1);
    if (target >= 0) run_seek(target);
}

// A transport command, at the moment its key was pressed: the next frame shows its effect.
static void run_apply(TransportCommand command) {
    int32_t tick = clock_ticks();
    switch (command.action) {
    case TRANSPORT_PAUSE:
        run_pause(!run.clock.paused);
        break;
    case TRANSPORT_SEEK_BY:
        run_seek(run_clamp_ms(static_cast<int64_t>(show_clock_show_time(&run.clock, tick)) + command.amount));
        break;
    case TRANSPORT_STEP_SCENE:
        run_seek(
            show_clock_step_target(&run.clock, playlist_get(), playlist_current_index(), command.amount));
        break;
    case TRANSPORT_HOME:
        if (!viewer_camera_home()) run_seek(0);
        break;
    case TRANSPORT_RELOAD:
        run_reload();
        break;
    case TRANSPORT_FULL_SCREEN:
        window_set_fullscreen(!window_display_settings()->fullscreen);
        break;
    case TRANSPORT_KEY_LIST:
        run.state.key_list = run.state.key_list ? 0 : 1;
        break;
    case TRANSPORT_STEP_FRAME:
        run_step_frame(command.amount);
        break;
    case TRANSPORT_TIMELINE:
        timeline_toggle();
        break;
    case TRANSPORT_NEXT_CAMERA:
        viewer_camera_next(tick);
        break;
    case TRANSPORT_NONE:
        break;
    }
}

static void on_key(unsigned int virtual_key) {
    if (virtual_key == RUN_KEY_LINES)
        run.state.lines_mode = run.state.lines_mode ? 0 : 1;
    else if (virtual_key == RUN_KEY_SCREENSHOT)
        run.state.screenshot_pending = 1;
    else
        run_apply(transport_command(virtual_key));
}

// The mouse over the show's window: the viewer's timeline takes its drags first, the camera
// the others.
static void on_pointer(const WindowPointer* pointer) {
    if (timeline_pointer(pointer)) return;
    viewer_camera_pointer(pointer);
}

static void run_release_scenes(void) {
    playlist_set_current(0);
    log_message("");
    log_message("Removing from memory..");
    for (int i = 1; i <= run.state.scene_count; i++) {
        PlaylistSlot* slot = playlist_current_slot();
        log_message("scene %d of %d (%s)", i, run.state.scene_count, slot->path);
        render_scene_release(slot->scene);
        if (slot->scene != nullptr) scene_release(slot->scene);
        int next = 0;
        playlist_next(&next);
    }
}

// The scene records went back with every other block: the slots must not keep their addresses.
static void run_forget_scenes(void) {
    for (int i = 0; i < playlist_count(); i++) {
        PlaylistSlot* slot = playlist_slot(i);
        slot->scene = nullptr;
        slot->loaded = 0;
    }
}

// After the show, where it is read last (the terminal, or the launcher that comes back): which
// scenes did not load, and the line that said why (its error before the warnings of the load).
static void run_report_failures(void) {
    if (run.failed == 0) return;
    log_message("%d of %d scenes did not load:", run.failed, run.state.scene_count);
    for (int i = 0; i < run.state.scene_count && i < PLAYLIST_CAPACITY; i++) {
        const PlaylistSlot* slot = playlist_slot(i);
        if (slot != nullptr && run.errors[i][0][0] != '\0') log_message("  %s: %s", slot->path, run.errors[i][0]);
    }
}

// Stops the music, releases every scene's objects, the textures, the archive and all memory
// blocks, and clears the slots' scene references, which would name released blocks otherwise.
static void on_shutdown(void) {
    if (run.shutdown != nullptr) run.shutdown();
    render_set_overlay(0);
    reload_stop();
    music_stop();
    run_release_scenes();
    log_message("textures..");
    texture_delete_all();
    run_close_renderer();
    log_message("misc..");
    archive_close();
    block_free_all();
    run_forget_scenes();
    log_message("");
    log_message("Done.");
    log_message("");
    run_report_failures();
}
