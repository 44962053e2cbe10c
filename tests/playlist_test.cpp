#include "app/playlist.h"

#include <gtest/gtest.h>

#include <string>

class PlaylistTest : public ::testing::Test {
protected:
    void SetUp() override {
        playlist_clear();
        playlist_set_current(0);
    }
};

TEST_F(PlaylistTest, AddCountsUpToCapacityAndRefusesMisuse) {
    EXPECT_EQ(playlist_add(nullptr), -2);
    for (int i = 0; i < PLAYLIST_CAPACITY; i++) ASSERT_EQ(playlist_add(("scene" + std::to_string(i)).c_str()), 0);
    EXPECT_EQ(playlist_add("one too many"), -11);
    EXPECT_EQ(playlist_count(), 64);
    EXPECT_STREQ(playlist_slot(63)->path, "scene63");
    EXPECT_EQ(playlist_slot(64), nullptr);
}

TEST_F(PlaylistTest, PathsLongerThanTheSlotAreRefusedNotCut) {
    struct Case {
        size_t length;
        int status;
    } cases[] = {{767, 0}, {768, -12}, {5000, -12}};
    for (const Case& c : cases) {
        playlist_clear();
        std::string path(c.length, 'a');
        EXPECT_EQ(playlist_add(path.c_str()), c.status) << c.length;
        EXPECT_EQ(playlist_count(), c.status == 0 ? 1 : 0) << c.length;
    }
}

TEST_F(PlaylistTest, ClearEmptiesSlotsButKeepsCurrent) {
    EXPECT_EQ(playlist_clear(), -10);
    playlist_add("a");
    playlist_add("b");
    playlist_add("c");
    playlist_slot(2)->loaded = 1;
    ASSERT_EQ(playlist_set_current(2), 0);
    EXPECT_EQ(playlist_clear(), 0);
    EXPECT_EQ(playlist_count(), 0);
    EXPECT_EQ(playlist_current_index(), 2);
    playlist_add("x");
    playlist_add("y");
    playlist_add("z");
    EXPECT_EQ(playlist_slot(2)->loaded, 0);
    EXPECT_EQ(playlist_slot(2)->scene, nullptr);
}

TEST_F(PlaylistTest, SetCurrentAndNextWrapAround) {
    for (int i = 0; i < 8; i++) playlist_add("s");
    EXPECT_EQ(playlist_set_current(8), -1);
    EXPECT_EQ(playlist_set_current(-1), -1);
    EXPECT_EQ(playlist_set_current(7), 0);
    EXPECT_EQ(playlist_next(nullptr), -2);
    int index = -1;
    EXPECT_EQ(playlist_next(&index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(playlist_next(&index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(playlist_current_slot(), playlist_slot(1));
}

TEST_F(PlaylistTest, DefaultPlaylistHoldsTheEightBuiltInScenesFromSlotOne) {
    playlist_add("left over");
    playlist_fill_default();
    ASSERT_EQ(playlist_count(), 8);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(std::string(playlist_slot(i)->path), "c:\\Demo\\scns\\" + std::to_string(i) + ".lws");
    }
    EXPECT_EQ(playlist_current_index(), 1);
    playlist_fill_default();
    EXPECT_EQ(playlist_count(), 8);
}
