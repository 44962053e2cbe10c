#include "app/timeline.h"

#include "app/playlist.h"
#include "app/run.h"
#include "app/show_clock.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/render.h"
#include "scene/view.h"

#include <cmath>
#include <cstdio>

// The bar: 6 pixels high, 6 above the window's bottom edge, 8 in from its sides as the texts are.
constexpr int TIMELINE_BAR_HEIGHT = 6;
constexpr int TIMELINE_BAR_BELOW = 6;
constexpr int TIMELINE_SIDE = 8;
constexpr int TIMELINE_MARK_OVER = 3; // the mark stands out of the bar by this much above and below
constexpr int TIMELINE_MARK_WIDTH = 3;
constexpr int TIMELINE_LINE_FALLBACK = 16; // a line's height without a font
// A frame a hair below a whole one (single-precision fractions) is that frame.
constexpr double TIMELINE_FRAME_SLACK = 1e-3;
static const float TIMELINE_TRACK[4] = {1.0f, 1.0f, 1.0f, 0.25f};
static const float TIMELINE_PLAYED[4] = {1.0f, 1.0f, 0.9f, 0.6f};
static const float TIMELINE_MARK[4] = {1.0f, 1.0f, 0.9f, 1.0f};

static struct {
    int shown;
    int dragging;   // the left button went down on the strip and is still held
    int resume;     // 1: the play was going when the drag began, and goes on after it
    float scrubbed; // the frame the drag last moved to
} timeline = {};

TimelineLayout timeline_layout(int width, int height, int line_height) {
    TimelineLayout layout = {};
    if (line_height <= 0) line_height = TIMELINE_LINE_FALLBACK;
    layout.bar_height = TIMELINE_BAR_HEIGHT;
    layout.bar_top = height - TIMELINE_BAR_BELOW - TIMELINE_BAR_HEIGHT;
    // The text's line is the last whole one that ends above the mark.
    layout.text_line = (layout.bar_top - TIMELINE_MARK_OVER) / line_height - 1;
    if (layout.text_line < 0) layout.text_line = 0;
    layout.top = layout.text_line * line_height;
    layout.bar_left = TIMELINE_SIDE;
    layout.bar_right = width - TIMELINE_SIDE > layout.bar_left ? width - TIMELINE_SIDE : layout.bar_left + 1;
    return layout;
}

TimelineSpan timeline_span(const Scene* scene) {
    if (scene == nullptr) return TimelineSpan{0.0f, 0.0f, 0};
    if (scene->plays_range)
        return TimelineSpan{scene->play_range.first, scene->play_range.last, scene_clock_length(scene)};
    return TimelineSpan{0.0f, scene->last_frame, scene_clock_length(scene)};
}

static float timeline_clamp(const TimelineSpan* span, double frame) {
    if (!(frame > span->first)) return span->first;
    return frame < span->last ? static_cast<float>(frame) : span->last;
}

float timeline_frame_at(const TimelineLayout* layout, const TimelineSpan* span, int x) {
    double share = static_cast<double>(x - layout->bar_left) / (layout->bar_right - layout->bar_left);
    share = share < 0.0 ? 0.0 : (share > 1.0 ? 1.0 : share);
    return timeline_clamp(span, std::floor(span->first + share * (span->last - span->first) + 0.5));
}

int32_t timeline_played_ms(const TimelineSpan* span, float frame) {
    if (span->length_ms <= 0 || !(span->last > span->first)) return 0;
    double share =
        (timeline_clamp(span, frame) - static_cast<double>(span->first)) / (span->last - span->first);
    // The first millisecond at or past the frame: the slack keeps an exact product from rounding up.
    double ms = std::ceil(share * span->length_ms - 1e-6);
    if (ms > span->length_ms - 1) ms = span->length_ms - 1;
    return ms > 0.0 ? static_cast<int32_t>(ms) : 0;
}

// The loaded scene of the playing slot, or null.
static const Scene* timeline_scene(void) {
    if (playlist_count() == 0) return nullptr;
    const PlaylistSlot* slot = playlist_current_slot();
    return slot != nullptr && slot->loaded ? slot->scene : nullptr;
}

// The frame the playing scene shows now by the show's clock, which a seek moved already (the
// view of the last frame drawn may be a seek behind).
static float timeline_frame_now(const Scene* scene, const TimelineSpan* span) {
    const ShowClock* clock = run_show_clock();
    int index = playlist_current_index();
    const ShowSlotTimes* times = &clock->slots[index];
    int32_t played = 0;
    if (times->start_tick != 0)
        played = clock_tick_diff(show_clock_now(clock, clock_ticks()), times->start_tick);
    SceneView view = {};
    view.scene = const_cast<Scene*>(scene);
    view.time_fraction = scene_time_fraction(played, span->length_ms);
    view.held = clock->paused;
    return scene_view_frame(&view);
}

static int32_t timeline_show_ms(const TimelineSpan* span, float frame) {
    int32_t start = show_clock_slot_start(run_show_clock(), playlist_get(), playlist_current_index());
    return start < 0 ? -1 : start + timeline_played_ms(span, frame);
}

int32_t timeline_step_target(int step) {
    const Scene* scene = timeline_scene();
    if (scene == nullptr) return -1;
    TimelineSpan span = timeline_span(scene);
    double shown = std::floor(timeline_frame_now(scene, &span) + TIMELINE_FRAME_SLACK);
    return timeline_show_ms(&span, timeline_clamp(&span, shown + step));
}

void timeline_reset(int shown) {
    timeline = {};
    timeline.shown = shown ? 1 : 0;
}

void timeline_toggle(void) {
    timeline.shown = timeline.shown ? 0 : 1;
    timeline.dragging = 0;
}

int timeline_shown(void) {
    return timeline.shown;
}

static TimelineLayout timeline_window_layout(void) {
    const DisplaySettings* display = window_display_settings();
    return timeline_layout(display->width, display->height, window_text_line_height());
}

// The bar, the part of it played and the mark where the play stands.
static void timeline_draw_bar(const TimelineLayout* layout, const TimelineSpan* span, float frame) {
    int length = layout->bar_right - layout->bar_left;
    double share = span->last > span->first
                       ? (frame - static_cast<double>(span->first)) / (span->last - span->first)
                       : 0.0;
    share = share < 0.0 ? 0.0 : (share > 1.0 ? 1.0 : share);
    int mark = layout->bar_left + static_cast<int>(std::lround(share * length));
    render_fill_rect(layout->bar_left, layout->bar_top, length, layout->bar_height, TIMELINE_TRACK);
    render_fill_rect(layout->bar_left, layout->bar_top, mark - layout->bar_left, layout->bar_height,
                     TIMELINE_PLAYED);
    render_fill_rect(mark - TIMELINE_MARK_WIDTH / 2, layout->bar_top - TIMELINE_MARK_OVER,
                     TIMELINE_MARK_WIDTH, layout->bar_height + 2 * TIMELINE_MARK_OVER, TIMELINE_MARK);
}

void timeline_draw(void) {
    const Scene* scene = timeline_scene();
    const SceneView* view = run_slot_view(playlist_current_index());
    if (!timeline.shown || scene == nullptr || view->scene != scene) return;
    const DisplaySettings* display = window_display_settings();
    TimelineLayout layout = timeline_window_layout();
    TimelineSpan span = timeline_span(scene);
    float frame = scene_view_frame(view);
    render_fill_rect(0, layout.top, display->width, display->height - layout.top, RENDER_BACKING_COLOR);
    timeline_draw_bar(&layout, &span, frame);
    char text[96];
    snprintf(text, sizeof text, "frame %.0f of %.0f-%.0f   %.2f s%s",
             std::floor(frame + TIMELINE_FRAME_SLACK), static_cast<double>(span.first),
             static_cast<double>(span.last), static_cast<double>(scene_view_time(view)),
             run_show_clock()->paused ? "   paused" : "");
    // The strip is the text's backing.
    render_set_text_backing(0);
    render_draw_text(TIMELINE_SIDE, layout.text_line, text);
    render_set_text_backing(1);
}

static void timeline_scrub(int x) {
    const Scene* scene = timeline_scene();
    if (scene == nullptr) return;
    TimelineLayout layout = timeline_window_layout();
    TimelineSpan span = timeline_span(scene);
    float frame = timeline_frame_at(&layout, &span, x);
    if (frame == timeline.scrubbed) return;
    timeline.scrubbed = frame;
    int32_t show_ms = timeline_show_ms(&span, frame);
    if (show_ms >= 0) run_seek_to(show_ms);
}

static int timeline_press(const WindowPointer* pointer) {
    TimelineLayout layout = timeline_window_layout();
    if (!timeline.shown || pointer->button != WINDOW_BUTTON_LEFT || pointer->y < layout.top) return 0;
    if (timeline_scene() == nullptr) return 0;
    timeline.dragging = 1;
    timeline.resume = run_show_clock()->paused ? 0 : 1;
    timeline.scrubbed = NAN;
    run_set_paused(1);
    timeline_scrub(pointer->x);
    return 1;
}

int timeline_pointer(const WindowPointer* pointer) {
    if (pointer == nullptr) return 0;
    if (!timeline.dragging) return pointer->kind == WINDOW_POINTER_DOWN ? timeline_press(pointer) : 0;
    if (pointer->kind == WINDOW_POINTER_MOVE) timeline_scrub(pointer->x);
    if (pointer->kind == WINDOW_POINTER_UP && pointer->button == WINDOW_BUTTON_LEFT) {
        timeline.dragging = 0;
        if (timeline.resume) run_set_paused(0);
    }
    return 1;
}
