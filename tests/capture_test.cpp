// The capture's arithmetic: the texts of a frame rate and a duration, the ticks and music
// samples that belong to each frame, and the settings a capture refuses.
#include "app/capture.h"
#include "core/block.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Exact products for the checks; the code under test works in 64 bits.
__extension__ typedef __int128 WideInt;

TEST(CaptureParse, FrameRates) {
    struct Case {
        const char* text;
        int result;
        int64_t num;
        int64_t den;
    } cases[] = {
        {"60", 0, 60, 1},
        {"25", 0, 25, 1},
        {"29.97", 0, 2997, 100},
        {"23.976", 0, 2997, 125},
        {"60000/1001", 0, 60000, 1001},
        {"120/2", 0, 60, 1}, // kept in lowest terms
        {"60.000", 0, 60, 1},
        {"1", 0, 1, 1},
        {"1000", 0, 1000, 1},
        {"2000000/1000000", 0, 2, 1}, // large parts that reduce are fine
        {"0", -1, 0, 0},
        {"0.5", -1, 0, 0},             // below one frame a second
        {"1001", -1, 0, 0},            // frames would share their millisecond
        {"1000001/1000000", -1, 0, 0}, // parts too large for the sample arithmetic
        {"-60", -1, 0, 0},
        {"+60", -1, 0, 0},
        {"60fps", -1, 0, 0},
        {"60 ", -1, 0, 0},
        {"", -1, 0, 0},
        {"29.9701", -1, 0, 0}, // more than three decimals
        {"60.", -1, 0, 0},
        {"60/0", -1, 0, 0},
        {"60/", -1, 0, 0},
        {"29.97/1", -1, 0, 0},
        {"99999999", -1, 0, 0},
    };
    for (const Case& c : cases) {
        CaptureRate rate = {7, 7};
        EXPECT_EQ(capture_parse_rate(c.text, &rate), c.result) << '"' << c.text << '"';
        EXPECT_EQ(rate.num, c.num) << '"' << c.text << '"';
        EXPECT_EQ(rate.den, c.den) << '"' << c.text << '"';
    }
    CaptureRate rate;
    EXPECT_EQ(capture_parse_rate(nullptr, &rate), -2);
    EXPECT_EQ(capture_parse_rate("60", nullptr), -2);
}

TEST(CaptureParse, Durations) {
    struct Case {
        const char* text;
        int result;
        int32_t ms;
    } cases[] = {
        {"3", 0, 3000}, {"2.5", 0, 2500},  {"0.001", 0, 1},      {"86400", 0, 86400000}, {"90.25", 0, 90250},
        {"0", -1, 0},   {"0.0001", -1, 0}, {"86400.001", -1, 0}, {"-1", -1, 0},          {"1e3", -1, 0},
        {"3s", -1, 0},  {".5", -1, 0},     {"", -1, 0},
    };
    for (const Case& c : cases) {
        int32_t ms = 77;
        EXPECT_EQ(capture_parse_seconds(c.text, &ms), c.result) << '"' << c.text << '"';
        EXPECT_EQ(ms, c.ms) << '"' << c.text << '"';
    }
}

TEST(CaptureClock, WholeRatesStepEvenly) {
    CaptureRate ten = {10, 1};
    for (int64_t frame = 0; frame < 100; frame++) {
        EXPECT_EQ(capture_frame_ms(ten, frame), 100 * frame);
        EXPECT_EQ(capture_frame_sample(ten, frame), 4410 * frame);
    }
    // 60 fps: 16.67 ms a frame, held in whole milliseconds without losing the remainder.
    CaptureRate sixty = {60, 1};
    EXPECT_EQ(capture_frame_ms(sixty, 1), 16);
    EXPECT_EQ(capture_frame_ms(sixty, 2), 33);
    EXPECT_EQ(capture_frame_ms(sixty, 3), 50);
    EXPECT_EQ(capture_frame_ms(sixty, 60 * 90), 90000);
    EXPECT_EQ(capture_frame_sample(sixty, 60 * 90), 90 * 44100);
}

// A rate such as 60000/1001 has no whole number of milliseconds or samples per frame; each
// frame's tick and first sample are computed from its number, so after an hour the picture and
// the music are where the rate puts them, never a rounding error per frame further on.
TEST(CaptureClock, FractionalRatesDoNotDrift) {
    for (const char* text : {"60000/1001", "30000/1001", "24000/1001", "29.97", "23.976", "7"}) {
        CaptureRate rate;
        ASSERT_EQ(capture_parse_rate(text, &rate), 0) << text;
        int64_t frames_an_hour = 3600 * rate.num / rate.den;
        int64_t shortest = 1000 * rate.den / rate.num; // whole ms of one frame, and one more
        int64_t fewest = 44100 * rate.den / rate.num;  // whole samples of one frame, and one more
        for (int64_t frame = 0; frame < frames_an_hour; frame++) {
            int64_t step = capture_frame_ms(rate, frame + 1) - capture_frame_ms(rate, frame);
            int64_t samples = capture_frame_sample(rate, frame + 1) - capture_frame_sample(rate, frame);
            if (step != shortest && step != shortest + 1)
                FAIL() << text << " frame " << frame << ": " << step << " ms";
            if (samples != fewest && samples != fewest + 1)
                FAIL() << text << " frame " << frame << ": " << samples << " samples";
        }
        WideInt exact_ms = static_cast<WideInt>(frames_an_hour) * 1000 * rate.den / rate.num;
        EXPECT_EQ(capture_frame_ms(rate, frames_an_hour), static_cast<int64_t>(exact_ms)) << text;
    }
    // 1001 seconds of 60000/1001 are exactly 60000 frames, and a far frame keeps exact too.
    CaptureRate ntsc = {60000, 1001};
    EXPECT_EQ(capture_frame_ms(ntsc, 60000), 1001000);
    EXPECT_EQ(capture_frame_sample(ntsc, 60000), 1001 * 44100);
    int64_t far = 1000000007;
    WideInt exact = static_cast<WideInt>(far) * 44100 * 1001 / 60000;
    EXPECT_EQ(capture_frame_sample(ntsc, far), static_cast<int64_t>(exact));
}

TEST(CaptureClock, FramesOfADuration) {
    struct Case {
        CaptureRate rate;
        int64_t ms;
        int64_t frames;
    } cases[] = {
        {{10, 1}, 3000, 30},     {{60, 1}, 1000, 60}, {{60000, 1001}, 1000, 60}, // 59.94 frames start in 1 s
        {{2997, 100}, 1000, 30}, {{3, 1}, 1001, 4},   {{3, 1}, 1000, 3},
        {{60, 1}, 1, 1},         {{60, 1}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capture_frame_limit(c.rate, c.ms), c.frames)
            << c.rate.num << "/" << c.rate.den << ", " << c.ms;
        // The last frame starts before the end, the next one not.
        if (c.frames > 0) {
            EXPECT_LT(capture_frame_ms(c.rate, c.frames - 1), c.ms);
        }
        EXPECT_GE(capture_frame_ms(c.rate, c.frames), c.ms);
    }
}

TEST(CaptureSettingsCheck, SizesOfEachMode) {
    struct Case {
        int32_t mode;
        int32_t width, height;
        int result;
    } cases[] = {
        {CAPTURE_VIDEO, 800, 600, 0},  {CAPTURE_VIDEO, 16, 16, 0},    {CAPTURE_VIDEO, 8192, 8192, 0},
        {CAPTURE_VIDEO, 14, 16, -1},   {CAPTURE_VIDEO, 16, 8194, -1}, {CAPTURE_VIDEO, 0, 600, -1},
        {CAPTURE_VIDEO, 801, 600, -1}, {CAPTURE_VIDEO, 800, 601, -1}, // the encoder keeps colour per 2 x 2
        {CAPTURE_FRAMES, 801, 601, 0}, {CAPTURE_FRAMES, 15, 600, -1}, {CAPTURE_FRAMES, 800, 8193, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capture_size_check(c.mode, c.width, c.height), c.result)
            << c.mode << ": " << c.width << " x " << c.height;
    }
}

static int capture_test_plays = 0;
static int capture_test_play(void) {
    capture_test_plays++;
    return 0;
}

// Settings out of range are refused with one line that says which, before any output is opened or
// any block taken; the rate follows the rule of --fps.
TEST(CaptureSettingsCheck, SettingsOutOfRangeAreRefusedBeforeAnythingOpens) {
    const std::string size = std::string("Cannot capture: the size is not from ") + CAPTURE_SIZE_RULE;
    const std::string rate = "Cannot capture: the frame rate is outside 1 to 1000 frames a second";
    const std::string duration = "Cannot capture: the duration is outside 0 to a day";
    const char* const out = "/nonexistent/never-written.mp4";
    struct Case {
        int32_t mode;
        const char* path;
        int32_t width, height;
        CaptureRate rate;
        int32_t duration_ms;
        std::string line;
        int32_t joinable = 0;
    } cases[] = {
        {0, out, 800, 600, {60, 1}, 0, "Cannot capture: no capture mode"},
        {CAPTURE_VIDEO, "", 800, 600, {60, 1}, 0, "Cannot capture: no output path"},
        {CAPTURE_VIDEO, out, 801, 600, {60, 1}, 0, size},
        {CAPTURE_FRAMES, out, 800, 8, {60, 1}, 0, size},
        {CAPTURE_VIDEO, out, 800, 600, {0, 1}, 0, rate},
        {CAPTURE_VIDEO, out, 800, 600, {1, 2}, 0, rate},             // below one frame a second
        {CAPTURE_VIDEO, out, 800, 600, {1001, 1}, 0, rate},          // frames would share their millisecond
        {CAPTURE_VIDEO, out, 800, 600, {1000001, 1000000}, 0, rate}, // parts too large
        {CAPTURE_VIDEO, out, 800, 600, {-60, -1}, 0, rate},
        {CAPTURE_VIDEO, out, 800, 600, {60, 1}, -1, duration},
        {CAPTURE_VIDEO, out, 800, 600, {60, 1}, CAPTURE_DURATION_MAX_MS + 1, duration},
        {CAPTURE_VIDEO,
         "/nonexistent/x.avi",
         800,
         600,
         {60, 1},
         0,
         "Cannot capture to /nonexistent/x.avi: a video file's name ends in .mp4, .mkv, .mov or .webm"},
        {CAPTURE_VIDEO,
         "/nonexistent/x.webm",
         800,
         600,
         {60, 1},
         0,
         "Cannot capture to /nonexistent/x.webm: a joinable video is H.264: .mp4, .mkv or .mov, not .webm",
         1},
    };
    for (const Case& c : cases) {
        CaptureSettings settings = {};
        settings.mode = c.mode;
        snprintf(settings.path, sizeof settings.path, "%s", c.path);
        settings.width = c.width;
        settings.height = c.height;
        settings.rate = c.rate;
        settings.duration_ms = c.duration_ms;
        settings.joinable = c.joinable;
        LogCapture log;
        capture_test_plays = 0;
        EXPECT_EQ(capture_show(&settings, capture_test_play), -2) << c.line;
        EXPECT_EQ(capture_test_plays, 0) << c.line;
        EXPECT_EQ(block_held_count(), 0) << c.line;
        EXPECT_EQ(log.lines, std::vector<std::string>({c.line}));
    }
}
