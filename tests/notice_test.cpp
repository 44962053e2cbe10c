#include "app/notice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// What is up at a tick: a notice stays NOTICE_MS after it was said, the newest NOTICE_CAPACITY
// are kept, and the count of lines drawn follows.
TEST(Notice, StaysUpForItsTimeAndKeepsTheNewest) {
    notice_reset();
    notice_say(1000, "first %d", 1);
    notice_say(2000, "second");
    EXPECT_STREQ(notice_text(1500, 0), "first 1");
    EXPECT_EQ(notice_text(1500, 1), nullptr) << "a notice is not up before it is said";
    EXPECT_STREQ(notice_text(2500, 1), "second");
    EXPECT_STREQ(notice_text(1000 + NOTICE_MS, 0), "second") << "the first has gone";
    EXPECT_EQ(notice_text(2000 + NOTICE_MS, 0), nullptr);

    notice_reset();
    for (int i = 0; i < NOTICE_CAPACITY + 2; i++) notice_say(100, "n%d", i);
    EXPECT_STREQ(notice_text(100, 0), "n2") << "the oldest make room";
    EXPECT_STREQ(notice_text(100, NOTICE_CAPACITY - 1), ("n" + std::to_string(NOTICE_CAPACITY + 1)).c_str());
    EXPECT_EQ(notice_draw(100, 0), NOTICE_CAPACITY);
}

// Ticks wrap past 2^31: a notice said just before keeps its time, and a long text is cut.
TEST(Notice, WrappingTicksAndLongTexts) {
    notice_reset();
    notice_say(INT32_MAX - 10, "%s", std::string(NOTICE_TEXT_SIZE * 2, 'x').c_str());
    const char* text = notice_text(INT32_MIN + 10, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(strlen(text), static_cast<size_t>(NOTICE_TEXT_SIZE - 1));
}
