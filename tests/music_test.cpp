#include "app/music.h"

#include "content/writer/module_writer.h"
#include "core/block.h"
#include "platform/audio.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// The audio layer's calls since `before`, as text that names each count.
static std::string calls_since(const AudioCalls& before) {
    const AudioCalls* now = audio_calls();
    return "init " + std::to_string(now->init - before.init) + ", module load " +
           std::to_string(now->module_load - before.module_load) + ", module play " +
           std::to_string(now->module_play - before.module_play) + ", stream open " +
           std::to_string(now->stream_open - before.stream_open) + ", stream play " +
           std::to_string(now->stream_play - before.stream_play) + ", stop " +
           std::to_string(now->stop - before.stop) + ", close " + std::to_string(now->close - before.close);
}

static std::string mp3_path() {
    return std::string(TAVRIX_SOURCE_DIR) + "/tests/data/tone_440hz_44100_stereo.mp3";
}

class MusicTest : public ::testing::Test {
  protected:
    void SetUp() override { before = *audio_calls(); }
    void TearDown() override {
        music_stop();
        music_set_path("");
        block_free_all();
    }
    std::string write_module() {
        return dir.write("music/song.xm", module_write_xm(module_tone_song(module_note("A-4"), 64)));
    }
    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    TempDir dir;
    AudioCalls before{};
};

TEST_F(MusicTest, AnEmptyPathGivesMinusOneAndLogsNothing) {
    LogCapture log;
    music_set_path("");
    EXPECT_EQ(music_start(), -1);
    EXPECT_EQ(music_stop(), -1);
    // A null path is ignored and leaves the empty one.
    music_set_path(nullptr);
    EXPECT_EQ(music_start(), -1);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(calls_since(before),
              "init 0, module load 0, module play 0, stream open 0, stream play 0, stop 0, close 0");
}

TEST_F(MusicTest, AModulePlaysAsAModuleAndTheStreamIsNeverTried) {
    music_set_path(write_module().c_str());
    LogCapture log;
    ASSERT_EQ(music_start(), 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"", "Loading audio file.."}));
    EXPECT_EQ(calls_since(before),
              "init 1, module load 1, module play 1, stream open 0, stream play 0, stop 0, close 0");
    // The file stays in memory while the music plays and goes after the library is closed.
    EXPECT_EQ(block_held_count(), 1);
    EXPECT_EQ(music_stop(), 0);
    EXPECT_EQ(calls_since(before),
              "init 1, module load 1, module play 1, stream open 0, stream play 0, stop 1, close 1");
    EXPECT_EQ(block_held_count(), 0);
}

TEST_F(MusicTest, AnMp3IsRefusedAsAModuleAndPlaysAsAStream) {
    music_set_path(mp3_path().c_str());
    ASSERT_EQ(music_start(), 0);
    EXPECT_EQ(calls_since(before),
              "init 1, module load 1, module play 0, stream open 1, stream play 1, stop 0, close 0");
    EXPECT_EQ(music_stop(), 0);
    EXPECT_EQ(calls_since(before),
              "init 1, module load 1, module play 0, stream open 1, stream play 1, stop 1, close 1");
    EXPECT_EQ(block_held_count(), 0);
}

TEST_F(MusicTest, AMissingFileGivesTheLoadersMessageAndMinusThree) {
    std::string path = dir.at("music/none.mp3");
    music_set_path(path.c_str());
    LogCapture log;
    EXPECT_EQ(music_start(), -3);
    // The loader's line says it, once.
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], "");
    EXPECT_EQ(log.lines[1], "Loading audio file..");
    EXPECT_EQ(log.lines[2], "Error while opening " + path + " !");
    // The library is not started for a file that did not load, but music_stop still closes it.
    EXPECT_EQ(calls_since(before),
              "init 0, module load 0, module play 0, stream open 0, stream play 0, stop 0, close 0");
    EXPECT_EQ(music_stop(), 0);
    EXPECT_EQ(calls_since(before),
              "init 0, module load 0, module play 0, stream open 0, stream play 0, stop 0, close 1");
}

TEST_F(MusicTest, DataThatIsNeitherGivesMinusThreeAndStaysLoadedUntilStop) {
    std::string path = dir.write("music/notes.txt", "la la la, a text and not a song\n");
    music_set_path(path.c_str());
    LogCapture log;
    EXPECT_EQ(music_start(), -3);
    // The file and what is wrong with it.
    EXPECT_EQ(log.lines.back(), "Error : " + path +
                                    " cannot be played: it is neither a tracker module nor an MP3 stream the "
                                    "player decodes !");
    EXPECT_EQ(calls_since(before),
              "init 1, module load 1, module play 0, stream open 1, stream play 0, stop 0, close 0");
    EXPECT_EQ(block_held_count(), 1);
    // Nothing played, so there is nothing to stop; the library is closed all the same.
    EXPECT_EQ(music_stop(), 0);
    EXPECT_EQ(calls_since(before),
              "init 1, module load 1, module play 0, stream open 1, stream play 0, stop 0, close 1");
    EXPECT_EQ(block_held_count(), 0);
}

TEST_F(MusicTest, APathLongerThan191CharactersIsRefused) {
    std::string path = "c:\\Demo\\" + std::string(184, 'm'); // 192 characters
    LogCapture log;
    music_set_path(path.c_str());
    EXPECT_TRUE(log.contains("Music path too long"));
    EXPECT_EQ(music_start(), -1);
    // 191 characters still fit.
    path.pop_back();
    music_set_path(path.c_str());
    EXPECT_EQ(music_start(), -3);
}

// Bytes of the disk driver's output file that are not silence.
static size_t loud_bytes(const std::string& path) {
    size_t loud = 0;
    for (uint8_t byte : read_file_bytes(path)) loud += byte != 0 ? 1 : 0;
    return loud;
}

TEST_F(MusicTest, TheDecodedMusicReachesTheDevice) {
    struct Case {
        const char* kind;
        std::string path;
    } cases[] = {{"module", write_module()}, {"stream", mp3_path()}};
    for (const Case& c : cases) {
        std::string output = dir.at(std::string("device-") + c.kind + ".raw");
        ScopedEnv disk("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", output.c_str());
        music_set_path(c.path.c_str());
        ASSERT_EQ(music_start(), 0) << c.kind;
        // The disk driver writes in real time: wait for a few buffers, but never forever.
        for (int waited = 0; waited < 100 && loud_bytes(output) < 20000; waited++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(music_stop(), 0);
        EXPECT_GE(loud_bytes(output), 20000u) << c.kind;
    }
}
