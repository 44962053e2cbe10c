// The show clock on its own, without a window: a playlist record whose scenes have nothing but a
// timing, and ticks handed in as the run driver hands them.
#include "app/show_clock.h"

#include "scene/scene.h"
#include "scene/view.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t UNLOADED = -1; // a slot whose scene did not load
constexpr int32_t T = 1000000;   // a tick far from the wrap

class ShowClockTest : public ::testing::Test {
  protected:
    std::unique_ptr<Playlist> playlist = std::make_unique<Playlist>();
    std::vector<std::unique_ptr<Scene>> scenes;
    ShowClock clock{};

    // A slot whose scene plays for ms (whole or half seconds, exact in the scene's floats), or one
    // whose scene did not load. Its record stays, as the driver's loading leaves it.
    void add(int32_t ms) {
        scenes.push_back(std::make_unique<Scene>());
        Scene* scene = scenes.back().get();
        scene->first_frame = 0.0f;
        scene->last_frame = ms > 0 ? static_cast<float>(ms) / 1000.0f : 0.0f;
        scene->frames_per_second = 1.0f;
        scene->frame_step = 1.0f;
        PlaylistSlot* slot = &playlist->slots[playlist->count++];
        slot->scene = scene;
        slot->loaded = ms != UNLOADED;
        if (ms != UNLOADED) {
            ASSERT_EQ(scene_play_length(scene), ms);
        }
    }
    void add_all(std::initializer_list<int32_t> lengths) {
        for (int32_t ms : lengths) add(ms);
    }
    // The show's first frame at tick, drawing slot.
    SceneClock first_frame(int slot, int32_t tick) {
        show_clock_frame(&clock, tick);
        return show_clock_scene(&clock, slot, show_clock_slot_length(playlist.get(), slot), tick);
    }
};

} // namespace

TEST_F(ShowClockTest, SlotsStartWhereThePlayedOnesBeforeThemEnd) {
    struct Case {
        const char* name;
        int overlay;
        std::vector<int32_t> lengths;
        std::vector<int32_t> starts; // of slot 0, 1, ... and one past the last
        int32_t show_length;
    } cases[] = {
        {"the overlay's slot is not played", 1, {10000, 12000, 5000}, {-1, 0, 12000, -1}, 17000},
        {"without an overlay slot 0 plays first", 0, {10000, 12000, 5000}, {0, 10000, 22000, -1}, 27000},
        {"an unloaded scene counts its red screen", 1, {10000, UNLOADED, 5000}, {-1, 0, 2000, -1}, 7000},
        {"a scene without length takes no time", 0, {0, 5000}, {0, 0, -1}, 5000},
        {"nothing but the overlay", 1, {10000}, {-1, -1}, 0},
        {"an empty playlist", 0, {}, {-1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        playlist = std::make_unique<Playlist>();
        for (int32_t ms : c.lengths) add(ms);
        show_clock_reset(&clock, c.overlay);
        EXPECT_EQ(show_clock_first_slot(&clock), c.overlay);
        for (size_t slot = 0; slot < c.starts.size(); slot++)
            EXPECT_EQ(show_clock_slot_start(&clock, playlist.get(), static_cast<int>(slot)), c.starts[slot])
                << slot;
        EXPECT_EQ(show_clock_show_length(&clock, playlist.get()), c.show_length);
    }
}

// 64 scenes of the longest play length (2^30 ms) last far beyond what a 32-bit show time holds.
TEST_F(ShowClockTest, AShowLongerThanAShowTimeHoldsEndsAtTheLargestOne) {
    for (int i = 0; i < PLAYLIST_CAPACITY; i++) {
        add(1000);
        scenes.back()->last_frame = 3.0e9f;
    }
    ASSERT_EQ(show_clock_slot_length(playlist.get(), 0), 1 << 30);
    show_clock_reset(&clock, 0);
    EXPECT_EQ(show_clock_slot_start(&clock, playlist.get(), 1), 1 << 30);
    EXPECT_EQ(show_clock_slot_start(&clock, playlist.get(), 3), INT32_MAX);
    EXPECT_EQ(show_clock_show_length(&clock, playlist.get()), INT32_MAX);
}

TEST_F(ShowClockTest, SceneStepsGoToAStartAndStopAtTheShowsEnds) {
    add_all({10000, 10000, 12000, 5000});
    show_clock_reset(&clock, 1);
    struct Case {
        int slot, step;
        int32_t target;
    } cases[] = {
        {1, 1, 10000},  {2, 1, 22000}, {3, 1, 27000}, // past the last: the end
        {3, -1, 10000}, {1, -1, 0},    {2, -5, 0},    // before the first played slot: its start
        {2, 0, 10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show_clock_step_target(&clock, playlist.get(), c.slot, c.step), c.target)
            << c.slot << " " << c.step;
}

// After a seek the slot playing at that show time stands at its place in its play, and show time
// goes on from there; a time beyond the show is taken to its ends.
TEST_F(ShowClockTest, ASeekPutsTheSlotOfThatShowTimeAtItsPlace) {
    add_all({10000, 10000, 10000, UNLOADED, 10000});
    struct Case {
        int32_t show_ms;
        int slot;
        int32_t moved_to;
        int32_t played; // into the slot's play (an unloaded one: into its red screen)
    } cases[] = {
        {-500, 1, 0, 0},          {0, 1, 0, 0},           {9999, 1, 9999, 9999},
        {10000, 2, 10000, 0},     {20500, 3, 20500, 500}, {25000, 4, 25000, 3000},
        {99999, 4, 32000, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.show_ms);
        show_clock_reset(&clock, 1);
        show_clock_start(&clock, T, 0);
        first_frame(1, T + 100);
        ShowSeek seek = show_clock_seek(&clock, playlist.get(), c.show_ms, T + 3000);
        EXPECT_EQ(seek.slot, c.slot);
        EXPECT_EQ(seek.show_ms, c.moved_to);
        EXPECT_EQ(show_clock_show_time(&clock, T + 3000), c.moved_to);
        EXPECT_EQ(show_clock_show_time(&clock, T + 3400), c.moved_to + 400);
        if (c.slot == 3) {
            // The red screen has what is left of its two seconds.
            int32_t left = SHOW_CLOCK_INVALID_MS - c.played;
            EXPECT_FALSE(show_clock_invalid_over(&clock, T + 3000 + left));
            EXPECT_TRUE(show_clock_invalid_over(&clock, T + 3000 + left + 1));
            continue;
        }
        SceneClock scene = show_clock_scene(&clock, c.slot, 10000, T + 3000);
        EXPECT_EQ(scene.played_ms, c.played);
        EXPECT_EQ(scene.length_ms, 10000);
        EXPECT_EQ(show_clock_slot_over(&clock, c.slot, T + 3000), c.played == 10000);
        // The scroll sawtooth stands where an unbroken play has it: the show's first frame came
        // 100 ms after the window.
        EXPECT_EQ(scene.scroll_ms, c.moved_to + 100);
    }
}

// --scene and --start: the first frame moves the show, and before it nothing has a show time.
TEST_F(ShowClockTest, APendingSeekIsHandedOutOnce) {
    add_all({10000, 10000});
    show_clock_reset(&clock, 0);
    show_clock_start(&clock, T, 12500);
    EXPECT_EQ(show_clock_show_time(&clock, T + 100), 0);
    EXPECT_EQ(show_clock_take_seek(&clock), 12500);
    EXPECT_EQ(show_clock_take_seek(&clock), 0);
    EXPECT_EQ(show_clock_seek(&clock, playlist.get(), 12500, T + 100).slot, 1);
    SceneClock scene = show_clock_scene(&clock, 1, 10000, T + 100);
    EXPECT_EQ(scene.played_ms, 2500);
    EXPECT_EQ(scene.scroll_ms, 12600); // an unbroken play's first frame would have come now
}

TEST_F(ShowClockTest, APauseHoldsShowTimeAndThePlayingScene) {
    add_all({10000, 10000});
    show_clock_reset(&clock, 0);
    show_clock_start(&clock, T, 0);
    first_frame(0, T);
    EXPECT_EQ(show_clock_pause(&clock, 1, T + 1000), 1);
    EXPECT_EQ(show_clock_pause(&clock, 1, T + 2000), 0); // paused already: the pause began at 1 s
    EXPECT_EQ(show_clock_show_time(&clock, T + 5000), 1000);
    EXPECT_EQ(show_clock_scene(&clock, 0, 10000, T + 5000).played_ms, 1000);
    EXPECT_EQ(show_clock_pause(&clock, 0, T + 6000), 1);
    EXPECT_EQ(show_clock_pause(&clock, 0, T + 6100), 0);
    EXPECT_EQ(show_clock_show_time(&clock, T + 6500), 1500);
    EXPECT_FALSE(show_clock_slot_over(&clock, 0, T + 14999));
    EXPECT_TRUE(show_clock_slot_over(&clock, 0, T + 15000)); // 10 s of play after 5 s of pause

    // A seek while paused moves the show, which stays where it was put until the pause ends.
    show_clock_pause(&clock, 1, T + 20000);
    EXPECT_EQ(show_clock_seek(&clock, playlist.get(), 12000, T + 21000).slot, 1);
    EXPECT_EQ(show_clock_show_time(&clock, T + 25000), 12000);
    EXPECT_EQ(show_clock_scene(&clock, 1, 10000, T + 25000).played_ms, 2000);
    show_clock_pause(&clock, 0, T + 30000);
    EXPECT_EQ(show_clock_show_time(&clock, T + 30700), 12700);
}

// A slot plays from its first frame to the frame at its end, that one included; moving on
// starts the next with its own first frame, and a reload moves the end with the new length.
TEST_F(ShowClockTest, ASlotPlaysToItsEndAndAReloadMovesTheEnd) {
    add_all({10000, 4000});
    show_clock_reset(&clock, 0);
    show_clock_start(&clock, T, 0);
    EXPECT_EQ(first_frame(0, T + 100).played_ms, 0);
    EXPECT_FALSE(show_clock_slot_over(&clock, 0, T + 10099));
    EXPECT_TRUE(show_clock_slot_over(&clock, 0, T + 10100));

    scenes[0]->last_frame = 12.0f; // loaded again, two seconds longer
    show_clock_slot_replaced(&clock, playlist.get(), 0);
    EXPECT_FALSE(show_clock_slot_over(&clock, 0, T + 12099));
    EXPECT_TRUE(show_clock_slot_over(&clock, 0, T + 12100));
    // A slot that has not started is left to start with its first frame.
    show_clock_slot_replaced(&clock, playlist.get(), 1);
    EXPECT_FALSE(show_clock_slot_over(&clock, 1, T + 99999));

    show_clock_next_slot(&clock, 1);
    SceneClock next = show_clock_scene(&clock, 1, 4000, T + 12200);
    EXPECT_EQ(next.played_ms, 0);
    EXPECT_EQ(next.length_ms, 4000);
    EXPECT_EQ(show_clock_show_time(&clock, T + 12200), 12100); // show time runs on
    // The show starts again (a loop): its next first frame is show time 0.
    show_clock_restart(&clock);
    show_clock_next_slot(&clock, 0);
    EXPECT_EQ(show_clock_show_time(&clock, T + 20000), 0);
    first_frame(0, T + 20000);
    EXPECT_EQ(show_clock_show_time(&clock, T + 20300), 300);
}

// The red screen of an unloaded scene shows for two seconds from its first frame; its deadline
// starts afresh with every slot.
TEST_F(ShowClockTest, AnUnloadedScenesRedScreenEndsTwoSecondsAfterItsFirstFrame) {
    add_all({UNLOADED, UNLOADED});
    show_clock_reset(&clock, 0);
    show_clock_start(&clock, T, 0);
    EXPECT_FALSE(show_clock_invalid_over(&clock, T + 100));
    EXPECT_FALSE(show_clock_invalid_over(&clock, T + 2100));
    EXPECT_TRUE(show_clock_invalid_over(&clock, T + 2101));
    show_clock_next_slot(&clock, 1);
    EXPECT_FALSE(show_clock_invalid_over(&clock, T + 2200));
    EXPECT_FALSE(show_clock_invalid_over(&clock, T + 4200));
    EXPECT_TRUE(show_clock_invalid_over(&clock, T + 4300));
    EXPECT_EQ(show_clock_show_time(&clock, T + 4300), 0); // no loaded scene: no show time
}

TEST_F(ShowClockTest, TheTitleOverlayIsDrawnStrictlyBetween17And80SecondsOfTheShow) {
    add_all({10000, 90000});
    struct Case {
        int overlay;
        int32_t show_ms;
        int due;
    } cases[] = {
        {1, 0, 0},     {1, 17000, 0}, {1, 17001, 1}, {1, 50000, 1},
        {1, 79999, 1}, {1, 80000, 0}, {1, 85000, 0}, {0, 50000, 0}, // no overlay in the plan
    };
    for (const Case& c : cases) {
        show_clock_reset(&clock, c.overlay);
        show_clock_start(&clock, T, 0);
        first_frame(c.overlay, T);
        EXPECT_EQ(show_clock_overlay_due(&clock, T + c.show_ms), c.due) << c.overlay << " " << c.show_ms;
    }
    // Its play counts from its first frame and goes on past its length; it neither scrolls nor
    // takes the lines mode.
    show_clock_reset(&clock, 1);
    show_clock_start(&clock, T, 0);
    first_frame(1, T);
    SceneClock first = show_clock_overlay(&clock, 10000, T + 17100);
    EXPECT_EQ(first.played_ms, 0);
    EXPECT_EQ(first.over, 1);
    SceneClock later = show_clock_overlay(&clock, 10000, T + 29100);
    EXPECT_EQ(later.played_ms, 12000);
    EXPECT_EQ(later.length_ms, 10000);
    EXPECT_EQ(later.scroll_ms, 0);
    // A seek puts it where an unbroken play has it, or back to not started before 17 s.
    show_clock_seek(&clock, playlist.get(), 30000, T + 40000);
    EXPECT_EQ(show_clock_overlay(&clock, 10000, T + 40000).played_ms, 13000);
    show_clock_seek(&clock, playlist.get(), 17000, T + 41000);
    EXPECT_EQ(clock.overlay_start_tick, 0);
    EXPECT_EQ(show_clock_overlay(&clock, 10000, T + 41100).played_ms, 0);
}

// The same show, step for step, from ticks that pass the counter's signed limit (and -1 to 0)
// while it plays: every answer is the one far from the wrap.
TEST_F(ShowClockTest, EveryAnswerIsTheSameWhileTheTickCounterWraps) {
    add_all({10000, 10000, UNLOADED, 10000});
    auto play = [&](int32_t start) {
        auto at = [start](int32_t ms) {
            return static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(ms));
        };
        std::vector<int64_t> seen;
        show_clock_reset(&clock, 1);
        show_clock_start(&clock, at(0), 0);
        SceneClock scene = first_frame(1, at(50));
        seen.insert(seen.end(), {scene.played_ms, scene.scroll_ms});
        for (int32_t ms : {1000, 9000, 10049, 10050}) seen.push_back(show_clock_slot_over(&clock, 1, at(ms)));
        show_clock_pause(&clock, 1, at(3000));
        seen.push_back(show_clock_show_time(&clock, at(6000)));
        show_clock_pause(&clock, 0, at(7000));
        seen.push_back(show_clock_show_time(&clock, at(7500)));
        for (int32_t ms : {14049, 14050}) seen.push_back(show_clock_slot_over(&clock, 1, at(ms)));
        ShowSeek seek = show_clock_seek(&clock, playlist.get(), 19500, at(8000));
        seen.insert(seen.end(), {seek.slot, seek.show_ms, show_clock_show_time(&clock, at(8000))});
        scene = show_clock_scene(&clock, seek.slot, 10000, at(8200));
        seen.insert(seen.end(), {scene.played_ms, scene.scroll_ms});
        for (int32_t ms : {17000, 20000, 70000, 75000})
            seen.push_back(show_clock_overlay_due(&clock, at(ms)));
        seen.push_back(show_clock_overlay(&clock, 10000, at(20000)).played_ms);
        seek = show_clock_seek(&clock, playlist.get(), 11000, at(21000));
        seen.push_back(seek.slot);
        for (int32_t ms : {21999, 22000, 22001}) seen.push_back(show_clock_invalid_over(&clock, at(ms)));
        return seen;
    };
    const std::vector<int64_t> far = play(T);
    for (int32_t start : {INT32_MAX - 2950, INT32_MAX - 17999, INT32_MAX - 19990, INT32_MIN + 3, -5003}) {
        SCOPED_TRACE(start);
        EXPECT_EQ(play(start), far);
    }
}

// A tick of exactly 0 means "not started": a slot or an overlay that starts on it is stored a
// millisecond early instead, and is not started again on the next frame.
TEST_F(ShowClockTest, AStartOnTickZeroIsNotTakenForNotStarted) {
    add_all({10000, 10000});
    show_clock_reset(&clock, 1);
    show_clock_start(&clock, -100, 0);
    first_frame(1, 0);
    EXPECT_EQ(clock.first_frame_tick, -1);
    EXPECT_EQ(show_clock_scene(&clock, 1, 10000, 100).played_ms, 101);
    EXPECT_EQ(show_clock_show_time(&clock, 100), 101);
    show_clock_overlay(&clock, 10000, 0);
    EXPECT_EQ(show_clock_overlay(&clock, 10000, 100).played_ms, 101);
}
