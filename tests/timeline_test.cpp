// The timeline's geometry and its mapping between the bar's pixels, frames and the time into a
// scene's play; the strip drawn, scrubbed and stepped in a show is run_gl_test's.
#include "app/timeline.h"

#include "app/play_range.h"
#include "scene/view.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(TimelineTest, TheStripLiesAlongTheBottomUnderItsTextLine) {
    struct Case {
        int width, height, line;
        TimelineLayout layout;
    } cases[] = {
        // top, text line, bar left, right, top, height
        {160, 120, 19, {76, 4, 8, 152, 108, 6}},
        {800, 600, 19, {551, 29, 8, 792, 588, 6}},
        {10, 10, 19, {0, 0, 8, 9, -2, 6}},        // too small for a line: the top line, a bar of a pixel
        {640, 480, 0, {448, 28, 8, 632, 468, 6}}, // no font: lines of 16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TimelineLayout got = timeline_layout(c.width, c.height, c.line);
        EXPECT_EQ(got.top, c.layout.top);
        EXPECT_EQ(got.text_line, c.layout.text_line);
        EXPECT_EQ(got.bar_left, c.layout.bar_left);
        EXPECT_EQ(got.bar_right, c.layout.bar_right);
        EXPECT_EQ(got.bar_top, c.layout.bar_top);
        EXPECT_EQ(got.bar_height, c.layout.bar_height);
        // The text line ends above the mark, which stands 3 pixels out of the bar.
        if (c.height > 40) {
            EXPECT_LE((got.text_line + 1) * (c.line > 0 ? c.line : 16), got.bar_top - 3);
        }
    }
}

TEST(TimelineTest, ScrubbingMapsTheBarToWholeFramesOfTheSpan) {
    const TimelineLayout layout = timeline_layout(160, 120, 19); // the bar from x 8 to 152
    const TimelineSpan span = {0, 1000, 33333};
    struct Case {
        int x;
        float frame;
    } cases[] = {
        {8, 0},   {152, 1000}, {80, 500},   {9, 7}, {151, 993}, // 1000 / 144 frames a pixel, nearest
        {-50, 0}, {0, 0},      {400, 1000},                     // beyond the bar: its ends
    };
    for (const Case& c : cases) EXPECT_EQ(timeline_frame_at(&layout, &span, c.x), c.frame) << c.x;
    const TimelineSpan negative = {-240, 240, 16000};
    EXPECT_EQ(timeline_frame_at(&layout, &negative, 8), -240);
    EXPECT_EQ(timeline_frame_at(&layout, &negative, 80), 0);
    const TimelineSpan single = {10, 10, 0};
    EXPECT_EQ(timeline_frame_at(&layout, &single, 100), 10);
}

// Every frame of a span, moved to by its time, is the frame a held view shows there, and the last
// one stays a millisecond short of the end (where the play would move on).
TEST(TimelineTest, AFrameMovedToIsTheFrameShown) {
    struct Case {
        const char* name;
        SceneRange range;
        float fps;
    } cases[] = {
        {"Layout's new scene", {1, 60, 1}, 30},
        {"UFO.lws", {0, 1000, 1}, 30},
        {"NTSC, a step", {-10, 50, 3}, 29.97f},
        {"24 a second", {100, 340, 1}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = {};
        scene.render_range = c.range;
        scene.range_fps = c.fps;
        const PlayRange render = {PLAY_RANGE_RENDER, 0, 0};
        play_range_apply(&render, &scene);
        TimelineSpan span = timeline_span(&scene);
        ASSERT_EQ(span.length_ms, scene_clock_length(&scene));
        int32_t before = -1;
        for (float frame = c.range.first; frame <= c.range.last; frame += 1.0f) {
            int32_t ms = timeline_played_ms(&span, frame);
            SceneView view = {};
            view.scene = &scene;
            view.time_fraction = scene_time_fraction(ms, span.length_ms);
            view.held = 1;
            ASSERT_EQ(scene_view_frame(&view), frame) << ms << " ms";
            ASSERT_GT(ms, before);
            before = ms;
        }
        EXPECT_EQ(timeline_played_ms(&span, c.range.last), span.length_ms - 1);
        EXPECT_EQ(timeline_played_ms(&span, c.range.first - 5), 0);
        EXPECT_EQ(timeline_played_ms(&span, c.range.last + 5), span.length_ms - 1);
    }
    // The bundled show's timing spans 0 to its last frame.
    Scene show = {};
    show.first_frame = 0, show.last_frame = 300, show.frame_step = 1, show.frames_per_second = 30;
    TimelineSpan span = timeline_span(&show);
    EXPECT_EQ(span.first, 0.0f);
    EXPECT_EQ(span.last, 300.0f);
    EXPECT_EQ(span.length_ms, 10000);
    EXPECT_EQ(timeline_played_ms(&span, 150), 5000);
}
