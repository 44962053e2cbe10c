#include "app/show_clock.h"

#include "platform/clock.h"

// A tick the clock may store: 0 means "not started", so a computed 0 becomes -1.
static int32_t show_clock_mark(int32_t tick) {
    return tick != 0 ? tick : -1;
}

static int32_t show_clock_clamp(int64_t ms) {
    return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

static int show_clock_has_slot(int slot) {
    return slot >= 0 && slot < PLAYLIST_CAPACITY;
}

static int show_clock_loaded(const Playlist* playlist, int slot) {
    if (slot < 0 || slot >= playlist->count) return 0;
    const PlaylistSlot* s = &playlist->slots[slot];
    return s->loaded && s->scene != nullptr;
}

void show_clock_reset(ShowClock* clock, int overlay) {
    *clock = ShowClock{};
    clock->overlay = overlay ? 1 : 0;
}

void show_clock_start(ShowClock* clock, int32_t tick, int32_t seek_ms) {
    clock->frame_tick = 0;
    clock->invalid_deadline = 0;
    clock->scroll_origin = show_clock_now(clock, tick);
    clock->seek_pending = seek_ms > 0 ? seek_ms : 0;
}

int32_t show_clock_take_seek(ShowClock* clock) {
    int32_t show_ms = clock->seek_pending;
    clock->seek_pending = 0;
    return show_ms;
}

int32_t show_clock_now(const ShowClock* clock, int32_t tick) {
    return clock_tick_add(clock->paused ? clock->pause_tick : tick, -clock->paused_ms);
}

int show_clock_pause(ShowClock* clock, int paused, int32_t tick) {
    paused = paused ? 1 : 0;
    if (paused == clock->paused) return 0;
    if (paused)
        clock->pause_tick = tick;
    else
        clock->paused_ms = clock_tick_add(clock->paused_ms, clock_tick_diff(tick, clock->pause_tick));
    clock->paused = paused;
    return 1;
}

int32_t show_clock_show_time(const ShowClock* clock, int32_t tick) {
    if (clock->first_frame_tick == 0) return 0;
    return clock_tick_diff(show_clock_now(clock, tick), clock->first_frame_tick);
}

int show_clock_first_slot(const ShowClock* clock) {
    return clock->overlay ? 1 : 0;
}

int32_t show_clock_slot_length(const Playlist* playlist, int slot) {
    if (!show_clock_loaded(playlist, slot)) return SHOW_CLOCK_INVALID_MS;
    return scene_clock_length(playlist->slots[slot].scene);
}

// 64-bit sums cut to the largest show time: 64 slots of up to 2^30 ms each pass 2^31.
int32_t show_clock_slot_start(const ShowClock* clock, const Playlist* playlist, int slot) {
    if (slot < show_clock_first_slot(clock) || slot >= playlist->count) return -1;
    int64_t start = 0;
    for (int i = show_clock_first_slot(clock); i < slot; i++) start += show_clock_slot_length(playlist, i);
    return show_clock_clamp(start);
}

int32_t show_clock_show_length(const ShowClock* clock, const Playlist* playlist) {
    int last = playlist->count - 1;
    if (last < show_clock_first_slot(clock)) return 0;
    return show_clock_clamp(static_cast<int64_t>(show_clock_slot_start(clock, playlist, last)) +
                            show_clock_slot_length(playlist, last));
}

int32_t show_clock_step_target(const ShowClock* clock, const Playlist* playlist, int slot, int step) {
    int64_t target = static_cast<int64_t>(slot) + step;
    if (target < show_clock_first_slot(clock)) target = show_clock_first_slot(clock);
    if (target >= playlist->count) return show_clock_show_length(clock, playlist);
    return show_clock_slot_start(clock, playlist, static_cast<int>(target));
}

// The title overlay as it stands at show time show_ms: started 17 s in, not yet before that.
static void show_clock_seek_overlay(ShowClock* clock, const Playlist* playlist, int32_t show_ms,
                                    int32_t now) {
    clock->overlay_start_tick = 0;
    if (!clock->overlay || show_ms <= SHOW_CLOCK_OVERLAY_FROM_MS || !show_clock_loaded(playlist, 0)) return;
    clock->overlay_start_tick = show_clock_mark(clock_tick_add(now, SHOW_CLOCK_OVERLAY_FROM_MS - show_ms));
}

// The playing slot as it stands into_ms after its start.
static void show_clock_seek_slot(ShowClock* clock, const Playlist* playlist, int slot, int32_t into_ms,
                                 int32_t now) {
    if (!show_clock_loaded(playlist, slot)) {
        clock->invalid_deadline = show_clock_mark(clock_tick_add(now, SHOW_CLOCK_INVALID_MS - into_ms));
        return;
    }
    ShowSlotTimes* times = &clock->slots[slot];
    times->start_tick = show_clock_mark(clock_tick_add(now, -into_ms));
    times->end_tick = clock_tick_add(times->start_tick, show_clock_slot_length(playlist, slot));
}

ShowSeek show_clock_seek(ShowClock* clock, const Playlist* playlist, int32_t show_ms, int32_t tick) {
    int first_slot = show_clock_first_slot(clock);
    if (playlist->count <= first_slot) return ShowSeek{-1, 0};
    int32_t end = show_clock_show_length(clock, playlist);
    show_ms = show_ms < 0 ? 0 : (show_ms > end ? end : show_ms);
    int slot = first_slot;
    while (slot + 1 < playlist->count && show_clock_slot_start(clock, playlist, slot + 1) <= show_ms) slot++;
    int32_t now = show_clock_now(clock, tick);
    show_clock_seek_slot(clock, playlist, slot, show_ms - show_clock_slot_start(clock, playlist, slot), now);
    // The scrolling textures' sawtooth counts from the window's creation: it moves with the show,
    // so that it stands where an unbroken play has it at show_ms (before the first frame, that
    // play's first frame would have come now).
    int32_t first = clock->first_frame_tick != 0 ? clock->first_frame_tick : now;
    clock->first_frame_tick = show_clock_mark(clock_tick_add(now, -show_ms));
    clock->scroll_origin =
        clock_tick_add(clock->scroll_origin, clock_tick_diff(clock->first_frame_tick, first));
    clock->frame_tick = now;
    show_clock_seek_overlay(clock, playlist, show_ms, now);
    return ShowSeek{slot, show_ms};
}

void show_clock_restart(ShowClock* clock) {
    clock->first_frame_tick = 0;
    clock->overlay_start_tick = 0;
}

void show_clock_next_slot(ShowClock* clock, int slot) {
    if (show_clock_has_slot(slot)) clock->slots[slot].start_tick = 0;
    clock->frame_tick = 0;
    clock->invalid_deadline = 0;
}

void show_clock_slot_replaced(ShowClock* clock, const Playlist* playlist, int slot) {
    if (!show_clock_has_slot(slot) || !show_clock_loaded(playlist, slot)) return;
    ShowSlotTimes* times = &clock->slots[slot];
    if (times->start_tick == 0) return;
    times->end_tick = clock_tick_add(times->start_tick, show_clock_slot_length(playlist, slot));
}

void show_clock_frame(ShowClock* clock, int32_t tick) {
    int32_t now = show_clock_mark(show_clock_now(clock, tick));
    if (clock->frame_tick == 0 && clock->first_frame_tick == 0) clock->first_frame_tick = now;
    clock->frame_tick = now;
}

int show_clock_slot_over(const ShowClock* clock, int slot, int32_t tick) {
    if (!show_clock_has_slot(slot)) return 0;
    const ShowSlotTimes* times = &clock->slots[slot];
    return times->start_tick != 0 && clock_tick_diff(show_clock_now(clock, tick), times->end_tick) >= 0;
}

SceneClock show_clock_scene(ShowClock* clock, int slot, int32_t length_ms, int32_t tick) {
    int32_t now = show_clock_now(clock, tick);
    // A slot beyond the record (none that a playlist holds) starts afresh on every frame.
    ShowSlotTimes spare = {};
    ShowSlotTimes* times = show_clock_has_slot(slot) ? &clock->slots[slot] : &spare;
    if (times->start_tick == 0) {
        times->start_tick = show_clock_mark(now);
        times->end_tick = clock_tick_add(times->start_tick, length_ms);
    }
    return SceneClock{clock_tick_diff(now, times->start_tick),
                      clock_tick_diff(times->end_tick, times->start_tick),
                      clock_tick_diff(now, clock->scroll_origin), 0, 0, clock->paused};
}

int show_clock_invalid_over(ShowClock* clock, int32_t tick) {
    int32_t now = show_clock_now(clock, tick);
    if (clock->invalid_deadline != 0) return clock_tick_diff(clock->invalid_deadline, now) < 0;
    clock->invalid_deadline = show_clock_mark(clock_tick_add(now, SHOW_CLOCK_INVALID_MS));
    return 0;
}

int show_clock_overlay_due(const ShowClock* clock, int32_t tick) {
    if (!clock->overlay) return 0;
    int32_t since_first = show_clock_show_time(clock, tick);
    return since_first > SHOW_CLOCK_OVERLAY_FROM_MS && since_first < SHOW_CLOCK_OVERLAY_UNTIL_MS;
}

SceneClock show_clock_overlay(ShowClock* clock, int32_t length_ms, int32_t tick) {
    int32_t now = show_clock_now(clock, tick);
    if (clock->overlay_start_tick == 0) clock->overlay_start_tick = show_clock_mark(now);
    return SceneClock{clock_tick_diff(now, clock->overlay_start_tick), length_ms, 0, 0, 1, clock->paused};
}
