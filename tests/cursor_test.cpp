#include "core/cursor.h"

#include "core/text.h"

#include <gtest/gtest.h>

TEST(CursorTest, ReadsBigAndLittleEndianValues) {
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x3F, 0x80, 0x00, 0x00, 0xAB};
    Cursor c;
    cursor_init(&c, bytes, sizeof bytes);
    EXPECT_EQ(cursor_u16_be(&c), 0x1234);
    EXPECT_EQ(cursor_u16_le(&c), 0x7856);
    EXPECT_FLOAT_EQ(cursor_f32_be(&c), 1.0f);
    EXPECT_EQ(cursor_left(&c), 1u);
    EXPECT_EQ(cursor_u8(&c), 0xAB);
    EXPECT_EQ(c.failed, 0);
    cursor_seek(&c, 0);
    EXPECT_EQ(cursor_u32_le(&c), 0x78563412u);
    cursor_seek(&c, 0);
    EXPECT_EQ(cursor_u32_be(&c), 0x12345678u);
}

TEST(CursorTest, ReadsPastTheEndGiveZeroAndStickAsFailed) {
    const uint8_t bytes[] = {1, 2, 3};
    Cursor c;
    cursor_init(&c, bytes, sizeof bytes);
    cursor_skip(&c, 2);
    EXPECT_EQ(cursor_u32_be(&c), 0u);
    EXPECT_EQ(c.failed, 1);
    EXPECT_EQ(c.position, 3u);
    EXPECT_EQ(cursor_here(&c), nullptr);
    cursor_seek(&c, 0);
    EXPECT_EQ(c.failed, 1);
    cursor_init(&c, bytes, sizeof bytes);
    cursor_seek(&c, 4);
    EXPECT_EQ(c.failed, 1);
    cursor_init(&c, bytes, sizeof bytes);
    cursor_skip(&c, UINT32_MAX);
    EXPECT_EQ(c.failed, 1);
    EXPECT_EQ(c.position, 3u);
}

TEST(TextTest, CopiesAreCutAndTerminated) {
    char small[4];
    EXPECT_EQ(text_copy(small, sizeof small, "abc"), 1);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(text_copy(small, sizeof small, "abcd"), 0);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(text_copy(small, sizeof small, nullptr), 1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(text_copy_n(small, sizeof small, "abcdef", 2), 1);
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(text_append(small, sizeof small, "cd"), 0);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(text_equal_nocase("Demo.LWS", "demo.lws"), 1);
    EXPECT_EQ(text_equal_nocase("demo", "demos"), 0);
}
