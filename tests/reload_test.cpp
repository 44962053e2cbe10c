// Reloading without a window: a reload that fails says why for five seconds of the clock, also
// while the tick counter passes its signed limit. Reloads that succeed, and the watching of
// files, are played through the run driver in run_gl_test.
#include "app/reload.h"

#include "app/playlist.h"
#include "core/block.h"
#include "platform/clock.h"
#include "storage/file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

class ReloadTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;

    void SetUp() override {
        file_set_root("");
        playlist_clear();
        ASSERT_EQ(playlist_add(dir.at("gone.lws").c_str()), 0);
        playlist_set_current(0);
        reload_start();
    }
    void TearDown() override {
        reload_stop();
        clock_set_real();
        playlist_clear();
        block_free_all();
    }
};

TEST_F(ReloadTest, AFailedReloadSaysWhyForFiveSecondsAlsoAcrossTheWrap) {
    struct Case {
        const char* name;
        int32_t failed_at;
        int32_t shown_for; // ms after the failure during which the message is up
    } cases[] = {
        {"far from the wrap", 1000000, 5000},
        {"the counter wraps meanwhile", INT32_MAX - 2000, 5000},
        {"the deadline falls on the wrap", INT32_MAX - 4999, 5000},
        // A deadline of exactly 0 would mean "no message": it is taken a millisecond later.
        {"the deadline falls on tick 0", -5000, 5001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reload_start();
        clock_set_virtual(c.failed_at);
        EXPECT_STREQ(reload_message(0), "");
        ASSERT_EQ(reload_scene(), -1);
        EXPECT_STREQ(reload_message(0), "The scene could not be loaded again; it plays as it was:");
        EXPECT_NE(std::string(reload_message(1)).find("gone.lws"), std::string::npos) << reload_message(1);
        clock_advance(c.shown_for - 1);
        EXPECT_STRNE(reload_message(0), "");
        clock_advance(1);
        EXPECT_STREQ(reload_message(0), "");
        EXPECT_STREQ(reload_message(1), "");
        // More than 24.8 days on, the wrapped counter puts the old deadline ahead again: the
        // message stays gone.
        clock_advance(INT32_MAX);
        clock_advance(1000);
        EXPECT_STREQ(reload_message(0), "");
    }
    EXPECT_EQ(reload_count(), 0);
}
