#include "core/block.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

class BlockTest : public ::testing::Test {
  protected:
    void SetUp() override { block_free_all(); }
    void TearDown() override {
        block_set_heap(nullptr);
        block_free_all();
    }
};

// A heap that fails at one chosen call (1-based) and counts the calls; the blocks it hands out
// come from malloc, so the leak checker sees any that are lost.
static struct {
    int calls;
    int fail_at;
} failing_heap;

static void* failing_heap_alloc(size_t size) {
    failing_heap.calls++;
    return failing_heap.calls == failing_heap.fail_at ? nullptr : malloc(size);
}

TEST_F(BlockTest, AllocationsAreZeroFilledAndListedInOrder) {
    uint8_t* a = static_cast<uint8_t*>(block_alloc(64));
    uint8_t* b = static_cast<uint8_t*>(block_alloc(16));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 64; i++) EXPECT_EQ(a[i], 0);
    EXPECT_EQ(block_held_count(), 2);
    EXPECT_EQ(block_at(0), a);
    EXPECT_EQ(block_at(1), b);
    EXPECT_EQ(block_size_of(a), 64u);
    EXPECT_EQ(block_state(), BLOCK_AFTER_ALLOCATION);
}

TEST_F(BlockTest, ReleaseThenAllocateWalksToTheTailThenUsesTheShortcut) {
    void* one = block_alloc(1);
    void* two = block_alloc(2);
    void* three = block_alloc(3);
    block_free(three);
    EXPECT_EQ(block_state(), BLOCK_AFTER_RELEASE);
    void* four = block_alloc(4);
    void* five = block_alloc(5);
    ASSERT_EQ(block_held_count(), 4);
    EXPECT_EQ(block_at(0), one);
    EXPECT_EQ(block_at(1), two);
    EXPECT_EQ(block_at(2), four);
    EXPECT_EQ(block_at(3), five);
}

TEST_F(BlockTest, ReleasingTheFirstAndAMiddleBlockRelinksTheList) {
    void* a = block_alloc(8);
    void* b = block_alloc(8);
    void* c = block_alloc(8);
    block_free(a);
    EXPECT_EQ(block_at(0), b);
    block_free(c);
    EXPECT_EQ(block_held_count(), 1);
    void* d = block_alloc(8);
    EXPECT_EQ(block_at(1), d);
}

TEST_F(BlockTest, ReleasingWhatIsNotHeldOnlyChangesTheState) {
    void* a = block_alloc(8);
    block_free(a);
    block_free(a);
    block_free(nullptr);
    int local = 0;
    block_free(&local);
    EXPECT_EQ(block_held_count(), 0);
    EXPECT_EQ(block_state(), BLOCK_AFTER_RELEASE);
}

TEST_F(BlockTest, ZeroSizeBlocksAreRegisteredAndReleasable) {
    void* empty = block_alloc(0);
    ASSERT_NE(empty, nullptr); // glibc hands out a unique address for 0 bytes
    EXPECT_EQ(block_held_count(), 1);
    EXPECT_EQ(block_size_of(empty), 0u);
    block_free(empty);
    EXPECT_EQ(block_held_count(), 0);
}

TEST_F(BlockTest, FreeAllResetsAndInitLeavesHeldBlocksAlone) {
    block_free_all();
    EXPECT_EQ(block_state(), BLOCK_RESET);
    block_alloc(10);
    block_alloc(20);
    block_init();
    EXPECT_EQ(block_held_count(), 2);
    EXPECT_EQ(block_state(), BLOCK_AFTER_ALLOCATION);
    block_free_all();
    EXPECT_EQ(block_held_count(), 0);
    EXPECT_EQ(block_state(), BLOCK_RESET);
    void* fresh = block_alloc(4);
    EXPECT_EQ(block_at(0), fresh);
    block_init();
    EXPECT_EQ(block_held_count(), 1);
}

TEST_F(BlockTest, AHeapWithoutRoomForTheBlockOrItsEntryGivesNullAndKeepsTheList) {
    // Call 1 is the block, call 2 its list entry; a block without an entry is given back.
    for (int fail_at : {1, 2}) {
        block_free_all();
        void* kept = block_alloc(8);
        failing_heap = {0, fail_at};
        block_set_heap(failing_heap_alloc);
        EXPECT_EQ(block_alloc(32), nullptr) << fail_at;
        EXPECT_EQ(failing_heap.calls, fail_at) << fail_at;
        EXPECT_EQ(block_held_count(), 1) << fail_at;
        void* next = block_alloc(16);
        EXPECT_NE(next, nullptr) << fail_at;
        EXPECT_EQ(block_at(0), kept) << fail_at;
        EXPECT_EQ(block_at(1), next) << fail_at;
        block_set_heap(nullptr);
    }
}
