#include "core/log.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(LogTest, MessagesReachTheLauncherAndRepaintIt) {
    LogCapture log;
    EXPECT_EQ(log_message("Loading scene %d of %d (%s)", 3, 8, "c:\\Demo\\scns\\2.lws"), 0);
    EXPECT_EQ(log_message(""), 0);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "Loading scene 3 of 8 (c:\\Demo\\scns\\2.lws)");
    EXPECT_EQ(log.lines[1], "");
    EXPECT_EQ(log.repaints, 2);
}

// Load times are sent as any message unless a tool switched them off; other messages still go.
TEST(LogTest, TimingLinesFollowTheirSwitch) {
    LogCapture log;
    struct Case {
        int timings;
        std::vector<std::string> lines;
    } cases[] = {{1, {"0.250000 seconds", "Error : a.lws !"}}, {0, {"Error : a.lws !"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timings);
        log.clear();
        log_set_timings(c.timings);
        int32_t before = log_count();
        EXPECT_EQ(log_timing("%f seconds", 0.25), 0);
        EXPECT_EQ(log_message("Error : %s !", "a.lws"), 0);
        EXPECT_EQ(log.lines, c.lines);
        EXPECT_EQ(log_count() - before, static_cast<int32_t>(c.lines.size()));
    }
    log_set_timings(1);
    const char* none = nullptr;
    EXPECT_EQ(log_timing(none), -2);
}

TEST(LogTest, NullFormatIsRefused) {
    LogCapture log;
    const char* none = nullptr;
    EXPECT_EQ(log_message(none), -2);
    EXPECT_TRUE(log.lines.empty());
}

TEST(LogTest, LongMessagesAreCutTo191Characters) {
    LogCapture log;
    std::string name(500, 'x');
    log_message("Error while opening %s !", name.c_str());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].size(), 191u);
    EXPECT_EQ(log.lines[0].substr(0, 20), "Error while opening ");
}

TEST(LogTest, ProgressIsClampedAndWaitIsShown) {
    LogCapture log;
    struct Case {
        int value;
        const char* text;
    } cases[] = {{-5, "0 %"}, {0, "0 %"}, {42, "42 %"}, {100, "100 %"}, {250, "100 %"}, {666, "wait.."}};
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(log_progress(c.value), 0);
        ASSERT_EQ(log.progress.size(), 1u) << c.value;
        EXPECT_EQ(log.progress[0], c.text) << c.value;
        EXPECT_EQ(log.repaints, 1) << c.value;
    }
}

TEST(LogTest, ProgressWithoutALauncherDoesNothing) {
    log_set_launcher_window(nullptr);
    EXPECT_EQ(log_progress(50), 0);
    EXPECT_EQ(log_progress(666), 0);
    EXPECT_EQ(log_launcher_window(), nullptr);
}

static std::string overlay_seen;
static int overlay_x, overlay_line;

static void overlay_record(int x, int line, const char* text) {
    overlay_x = x;
    overlay_line = line;
    overlay_seen = text;
}

TEST(LogTest, OverlayTextGoesToTheDrawerOnlyWhenOneIsSet) {
    overlay_seen.clear();
    log_overlay_text(8, 0, "%d fps", 60);
    EXPECT_EQ(overlay_seen, "");
    log_set_overlay_drawer(overlay_record);
    log_overlay_text(8, 1, "%d fps", 60);
    EXPECT_EQ(overlay_seen, "60 fps");
    EXPECT_EQ(overlay_x, 8);
    EXPECT_EQ(overlay_line, 1);
    // A name with a percent sign is shown as given when passed through "%s".
    log_overlay_text(64, 0, "%s", "c:\\100%done.lws");
    EXPECT_EQ(overlay_seen, "c:\\100%done.lws");
    log_set_overlay_drawer(nullptr);
}

// The echo filter keeps lines off the terminal only: the launcher and the recent lines get them.
TEST(LogTest, TheEchoFilterLeavesTheLauncherEveryLine) {
    LogCapture log;
    log_set_echo_filter([](const char*, int) { return 0; });
    int32_t before = log_count();
    log_message("Drawing..");
    log_timing("%f seconds", 0.5);
    log_set_echo_filter(nullptr);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Drawing..", "0.500000 seconds"}));
    ASSERT_EQ(log_count() - before, 2);
    EXPECT_STREQ(log_recent(before), "Drawing..");
}
