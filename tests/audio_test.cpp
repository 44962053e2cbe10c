#include "platform/audio.h"

#include "content/writer/module_writer.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

static std::vector<uint8_t> data_file(const char* name) {
    return read_file_bytes(std::string(TAVRIX_SOURCE_DIR) + "/tests/data/" + name);
}

static std::vector<int16_t> render(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames * AUDIO_CHANNELS), 12345);
    EXPECT_GE(audio_render(out.data(), frames), 0);
    return out;
}

// One channel (0 left, 1 right) of interleaved frames first .. first + count.
static std::vector<double> channel(const std::vector<int16_t>& frames, int which, int first, int count) {
    std::vector<double> values;
    for (int i = first; i < first + count; i++) values.push_back(frames[static_cast<size_t>(i * 2 + which)]);
    return values;
}

// Frequency from the first and last rising zero crossing, placed between samples by linear
// interpolation: far finer than counting cycles.
static double frequency_of(const std::vector<double>& values) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < values.size(); i++) {
        if (values[i - 1] < 0.0 && values[i] >= 0.0) {
            double at = static_cast<double>(i - 1) + values[i - 1] / (values[i - 1] - values[i]);
            if (crossings == 0) first = at;
            last = at;
            crossings++;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * AUDIO_RATE / (last - first);
}

static double peak_of(const std::vector<double>& values) {
    double peak = 0.0;
    for (double value : values) peak = std::max(peak, std::fabs(value));
    return peak;
}

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        audio_set_device(0);
        ASSERT_EQ(audio_init(), 0);
    }
    void TearDown() override {
        audio_close();
        audio_set_device(1);
    }
};

TEST_F(AudioTest, ModuleNotesSoundAtTheirPitch) {
    struct Case {
        const char* note;
        double hz;
    } cases[] = {{"A-4", 440.0}, {"C-4", MODULE_C4_HZ}, {"C-5", 2.0 * MODULE_C4_HZ}, {"F#2", 92.4986}};
    for (const Case& c : cases) {
        std::vector<uint8_t> song = module_write_xm(module_tone_song(module_note(c.note), 64));
        ASSERT_FALSE(song.empty());
        ASSERT_EQ(audio_module_load(song.data(), static_cast<uint32_t>(song.size())), 0) << c.note;
        ASSERT_EQ(audio_module_play(), 0);
        std::vector<int16_t> out = render(AUDIO_RATE);
        // Skip the first 0.1 s, where the mixer ramps the note in.
        std::vector<double> left = channel(out, 0, AUDIO_RATE / 10, AUDIO_RATE * 9 / 10);
        EXPECT_NEAR(frequency_of(left), c.hz, c.hz * 0.001) << c.note;
        EXPECT_GT(peak_of(left), 2000.0) << c.note;
    }
}

TEST_F(AudioTest, StreamsPlayAt44100HzStereoWhateverTheirRate) {
    for (const char* name : {"tone_440hz_44100_stereo.mp3", "tone_440hz_22050_mono.mp3"}) {
        std::vector<uint8_t> mp3 = data_file(name);
        ASSERT_FALSE(mp3.empty()) << name;
        ASSERT_EQ(audio_stream_open(mp3.data(), static_cast<uint32_t>(mp3.size())), 0) << name;
        ASSERT_EQ(audio_stream_play(), 0);
        std::vector<int16_t> out = render(AUDIO_RATE);
        int first = AUDIO_RATE / 10, count = AUDIO_RATE * 3 / 10;
        for (int side = 0; side < 2; side++) {
            std::vector<double> values = channel(out, side, first, count);
            EXPECT_NEAR(frequency_of(values), 440.0, 1.0) << name << " channel " << side;
            EXPECT_GT(peak_of(values), 2000.0) << name << " channel " << side;
        }
        audio_stop();
    }
}

TEST_F(AudioTest, AStreamPlaysOnceAndIsThenSilent) {
    std::vector<uint8_t> mp3 = data_file("tone_440hz_44100_stereo.mp3");
    ASSERT_EQ(audio_stream_open(mp3.data(), static_cast<uint32_t>(mp3.size())), 0);
    ASSERT_EQ(audio_stream_play(), 0);
    std::vector<int16_t> out(static_cast<size_t>(AUDIO_RATE * AUDIO_CHANNELS), 777);
    int music = audio_render(out.data(), AUDIO_RATE);
    // Half a second of tone, plus the encoder's padding.
    EXPECT_GT(music, AUDIO_RATE / 2 - 100);
    EXPECT_LT(music, AUDIO_RATE * 6 / 10);
    EXPECT_TRUE(
        std::all_of(out.begin() + music * AUDIO_CHANNELS, out.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(audio_render(out.data(), 1000), 0);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 2000, [](int16_t v) { return v == 0; }));
}

TEST_F(AudioTest, AModuleLoopsUntilStopped) {
    // 16 rows at speed 6, tempo 125: 1.92 s, then it starts again from its first row.
    std::vector<uint8_t> song = module_write_xm(module_tone_song(module_note("A-4"), 16));
    ASSERT_EQ(audio_module_load(song.data(), static_cast<uint32_t>(song.size())), 0);
    ASSERT_NEAR(audio_module_seconds(), 1.92, 0.001);
    ASSERT_EQ(audio_module_play(), 0);
    std::vector<int16_t> out(static_cast<size_t>(AUDIO_RATE * 3 * AUDIO_CHANNELS));
    EXPECT_EQ(audio_render(out.data(), AUDIO_RATE * 3), AUDIO_RATE * 3);
    EXPECT_NEAR(frequency_of(channel(out, 0, AUDIO_RATE * 2, AUDIO_RATE)), 440.0, 0.5);
}

TEST_F(AudioTest, TheSameInputRendersTheSameSamplesTwice) {
    std::vector<uint8_t> song = module_write_xm(module_tone_song(module_note("C-5"), 64));
    std::vector<uint8_t> mp3 = data_file("tone_440hz_44100_stereo.mp3");
    for (int kind = 0; kind < 2; kind++) {
        std::vector<int16_t> runs[2];
        for (std::vector<int16_t>& run : runs) {
            audio_close();
            ASSERT_EQ(audio_init(), 0);
            if (kind == 0) {
                ASSERT_EQ(audio_module_load(song.data(), static_cast<uint32_t>(song.size())), 0);
                ASSERT_EQ(audio_module_play(), 0);
            } else {
                ASSERT_EQ(audio_stream_open(mp3.data(), static_cast<uint32_t>(mp3.size())), 0);
                ASSERT_EQ(audio_stream_play(), 0);
            }
            // Odd-sized pieces, so that chunk boundaries fall in different places.
            for (int piece : {1, 999, 4096, 10000}) {
                std::vector<int16_t> out = render(piece);
                run.insert(run.end(), out.begin(), out.end());
            }
        }
        EXPECT_EQ(runs[0], runs[1]) << (kind == 0 ? "module" : "stream");
        EXPECT_GT(peak_of(channel(runs[0], 0, 0, 15096)), 1000.0);
    }
}

TEST_F(AudioTest, AModuleAndAStreamAreMixed) {
    std::vector<uint8_t> song = module_write_xm(module_tone_song(module_note("A-4"), 64));
    std::vector<uint8_t> mp3 = data_file("tone_440hz_44100_stereo.mp3");
    auto play = [&](bool module, bool stream) {
        audio_close();
        audio_init();
        if (module) audio_module_load(song.data(), static_cast<uint32_t>(song.size()));
        if (module) audio_module_play();
        if (stream) audio_stream_open(mp3.data(), static_cast<uint32_t>(mp3.size()));
        if (stream) audio_stream_play();
        return render(8192);
    };
    std::vector<int16_t> module = play(true, false), stream = play(false, true), both = play(true, true);
    for (size_t i = 0; i < both.size(); i++) {
        int sum = std::clamp(module[i] + stream[i], -32768, 32767);
        ASSERT_EQ(both[i], sum) << i;
    }
}

TEST_F(AudioTest, EachDecoderRefusesTheOthersData) {
    std::vector<uint8_t> song = module_write_xm(module_tone_song(module_note("A-4"), 16));
    std::vector<uint8_t> mp3 = data_file("tone_440hz_44100_stereo.mp3");
    std::string text = "This is a text file, neither a tracker module nor an MP3 stream.\n";
    EXPECT_EQ(audio_module_load(mp3.data(), static_cast<uint32_t>(mp3.size())), -1);
    EXPECT_EQ(audio_module_load(text.data(), static_cast<uint32_t>(text.size())), -1);
    EXPECT_EQ(audio_module_load(nullptr, 10), -2);
    EXPECT_EQ(audio_stream_open(text.data(), static_cast<uint32_t>(text.size())), -1);
    EXPECT_EQ(audio_stream_open(song.data(), 0), -1);
    EXPECT_EQ(audio_stream_open(nullptr, 10), -2);
    // Nothing was loaded, so nothing plays.
    EXPECT_EQ(audio_module_play(), -1);
    EXPECT_EQ(audio_stream_play(), -1);
    std::vector<int16_t> out(200, 5);
    EXPECT_EQ(audio_render(out.data(), 100), 0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(audio_render(nullptr, 100), -2);
}

TEST_F(AudioTest, StopEndsTheMusicAndKeepsTheModuleUntilClose) {
    std::vector<uint8_t> song = module_write_xm(module_tone_song(module_note("A-4"), 16));
    ASSERT_EQ(audio_module_load(song.data(), static_cast<uint32_t>(song.size())), 0);
    ASSERT_EQ(audio_module_play(), 0);
    std::vector<int16_t> out(20);
    EXPECT_EQ(audio_render(out.data(), 10), 10);
    audio_stop();
    out = render(1000);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
    // The module itself is still there: playing it again starts it from its beginning.
    EXPECT_EQ(audio_module_play(), 0);
    audio_close();
    EXPECT_EQ(audio_module_play(), -1);
}

TEST(ModuleWriterTest, SongLengthFollowsOrderRowsSpeedAndTempo) {
    struct Case {
        int rows, orders, speed, tempo;
        double seconds;
    } cases[] = {
        {64, 1, 6, 125, 7.68}, // 64 rows x 6 ticks x 2.5 / 125 s
        {64, 2, 6, 125, 15.36},
        {32, 3, 3, 150, 4.8},
        {16, 1, 12, 60, 8.0},
    };
    audio_set_device(0);
    audio_init();
    for (const Case& c : cases) {
        ModuleSong song = module_tone_song(module_note("C-4"), c.rows);
        song.order.assign(static_cast<size_t>(c.orders), 0);
        song.speed = c.speed;
        song.tempo = c.tempo;
        std::vector<uint8_t> file = module_write_xm(song);
        ASSERT_EQ(audio_module_load(file.data(), static_cast<uint32_t>(file.size())), 0);
        EXPECT_NEAR(audio_module_seconds(), c.seconds, 0.001) << c.rows << " rows";
    }
    audio_close();
    audio_set_device(1);
}

TEST(ModuleWriterTest, EnvelopesShapeTheNoteAndKeyOffReleasesIt) {
    // A note at full level for a sustain point, released by a key-off on row 8 and faded to 0.
    ModuleSong song = module_tone_song(module_note("A-4"), 32);
    ModuleInstrument& instrument = song.instruments[0];
    instrument.volume_envelope = {{0, 64}, {10, 64}, {20, 0}};
    instrument.sustain_point = 1;
    module_cell(&song.patterns[0], 8, 0)->note = MODULE_NOTE_OFF;
    std::vector<uint8_t> file = module_write_xm(song);
    audio_set_device(0);
    audio_init();
    ASSERT_EQ(audio_module_load(file.data(), static_cast<uint32_t>(file.size())), 0);
    ASSERT_EQ(audio_module_play(), 0);
    // One row is 6 ticks of 20 ms at tempo 125: the key-off comes at 0.96 s and the envelope
    // falls to 0 over the next 10 ticks (0.2 s).
    std::vector<int16_t> out = render(AUDIO_RATE * 3 / 2);
    EXPECT_GT(peak_of(channel(out, 0, AUDIO_RATE / 2, AUDIO_RATE / 10)), 2000.0);
    EXPECT_EQ(peak_of(channel(out, 0, AUDIO_RATE * 13 / 10, AUDIO_RATE / 10)), 0.0);
    audio_close();
    audio_set_device(1);
}

TEST(ModuleWriterTest, SongsBeyondTheFormatsLimitsAreRefused) {
    struct Case {
        const char* what;
        void (*spoil)(ModuleSong&);
    } cases[] = {
        {"no channels", [](ModuleSong& s) { s.channels = 0; }},
        {"an order entry without its pattern", [](ModuleSong& s) { s.order.push_back(1); }},
        {"an empty order", [](ModuleSong& s) { s.order.clear(); }},
        {"a pattern of another channel count",
         [](ModuleSong& s) { s.patterns.push_back(module_pattern(8, 3)); }},
        {"a pattern of 257 rows", [](ModuleSong& s) { s.patterns[0] = module_pattern(257, 2); }},
        {"a note above B-7", [](ModuleSong& s) { s.patterns[0].cells[0].note = 98; }},
        {"a missing instrument", [](ModuleSong& s) { s.patterns[0].cells[0].instrument = 2; }},
        {"a volume above 64", [](ModuleSong& s) { s.patterns[0].cells[1].volume = 65; }},
        {"a loop past the sample's end", [](ModuleSong& s) { s.instruments[0].sample.loop_start = 1; }},
        {"an envelope that goes back",
         [](ModuleSong& s) {
             s.instruments[0].volume_envelope = {{0, 64}, {0, 0}};
         }},
        {"a sustain point off the envelope", [](ModuleSong& s) { s.instruments[0].sustain_point = 0; }},
        {"speed 0", [](ModuleSong& s) { s.speed = 0; }},
        {"a restart past the order", [](ModuleSong& s) { s.restart = 1; }},
    };
    ASSERT_FALSE(module_write_xm(module_tone_song(49, 16)).empty());
    for (const Case& c : cases) {
        ModuleSong song = module_tone_song(49, 16);
        c.spoil(song);
        EXPECT_TRUE(module_write_xm(song).empty()) << c.what;
    }
}

TEST(ModuleWriterTest, NoteNames) {
    struct Case {
        const char* name;
        int note;
    } cases[] = {{"C-0", 1},  {"C-4", 49}, {"A-4", 58}, {"F#2", 31}, {"B-7", 96}, {"off", MODULE_NOTE_OFF},
                 {"===", 97}, {"H-4", -1}, {"C-8", -1}, {"C4", -1},  {"", -1},    {"c-4", -1}};
    for (const Case& c : cases) EXPECT_EQ(module_note(c.name), c.note) << c.name;
    EXPECT_EQ(module_note(nullptr), -1);
}

// What plays from its start, rendered in one piece.
static std::vector<int16_t> render_from_start(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames * AUDIO_CHANNELS));
    EXPECT_GE(audio_render(out.data(), frames), 0);
    return out;
}

static std::vector<int16_t> slice(const std::vector<int16_t>& frames, int first, int count) {
    std::vector<int16_t> part(static_cast<size_t>(count * AUDIO_CHANNELS), 0);
    for (int i = 0; i < count * AUDIO_CHANNELS; i++) {
        size_t at = static_cast<size_t>(first * AUDIO_CHANNELS + i);
        if (at < frames.size()) part[static_cast<size_t>(i)] = frames[at];
    }
    return part;
}

TEST_F(AudioTest, ASoughtStreamGivesExactlyTheSamplesOfAPlayFromItsStart) {
    // The mono file is resampled from 22050 Hz, where the decoder's own seeking drifts.
    for (const char* name : {"tone_440hz_44100_stereo.mp3", "tone_440hz_22050_mono.mp3"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> mp3 = data_file(name);
        ASSERT_EQ(audio_stream_open(mp3.data(), static_cast<uint32_t>(mp3.size())), 0);
        ASSERT_EQ(audio_stream_play(), 0);
        // Beyond the end the reference is silence.
        std::vector<int16_t> whole = render_from_start(AUDIO_RATE);
        struct Case {
            int played;     // frames rendered before the seek
            double seconds; // where to
        } cases[] = {{0, 0.0},        {5000, 0.0},   {0, 0.1},      {20000, 0.1},  {0, 7.0 / 60.0},
                     {1000, 0.26123}, {0, 0.54},     {300, 0.75},   {100, 5.0},    {AUDIO_RATE / 2, 0.3}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.seconds);
            ASSERT_EQ(audio_stream_open(mp3.data(), static_cast<uint32_t>(mp3.size())), 0);
            ASSERT_EQ(audio_stream_play(), 0);
            if (c.played > 0) render(c.played);
            ASSERT_EQ(audio_seek(c.seconds), 0);
            int first = static_cast<int>(std::lround(c.seconds * AUDIO_RATE));
            std::vector<int16_t> after = render(4000);
            EXPECT_EQ(after, slice(whole, first, 4000));
        }
        audio_stop();
    }
}

TEST_F(AudioTest, ASoughtModulePlaysFromAboutThatTime) {
    // Alternating notes row by row, so that a position off by a row is heard.
    ModuleSong song = module_tone_song(module_note("A-4"), 32);
    for (int row = 1; row < 32; row += 2) module_cell(&song.patterns[0], row, 0)->note = module_note("C-5");
    std::vector<uint8_t> file = module_write_xm(song);
    ASSERT_EQ(audio_module_load(file.data(), static_cast<uint32_t>(file.size())), 0);
    ASSERT_EQ(audio_module_play(), 0);
    double length = audio_module_seconds();
    ASSERT_NEAR(length, 3.84, 0.001); // 32 rows of 0.12 s
    std::vector<int16_t> whole = render_from_start(static_cast<int>(length * AUDIO_RATE));
    // Positions on row starts and inside rows, and beyond the end, where the looping song is
    // where it was a length earlier.
    for (double seconds : {0.0, 0.24, 0.36, 1.5, 3.0, 3.84 + 0.36, 2 * 3.84 + 1.5}) {
        SCOPED_TRACE(seconds);
        render(1234);
        ASSERT_EQ(audio_seek(seconds), 0);
        double in_pass = std::fmod(seconds, length);
        int first = static_cast<int>(std::lround(in_pass * AUDIO_RATE));
        std::vector<int16_t> after = render(AUDIO_RATE / 20);
        std::vector<int16_t> expected = slice(whole, first, AUDIO_RATE / 20);
        // openmpt places a position to about a tick (20 ms at tempo 125): the pitch of the row
        // playing at that time is what must match.
        EXPECT_NEAR(frequency_of(channel(after, 0, 0, AUDIO_RATE / 20)),
                    frequency_of(channel(expected, 0, 0, AUDIO_RATE / 20)), 5.0);
    }
}

TEST_F(AudioTest, SeekingNeedsMusicAndATimeOnItsScale) {
    EXPECT_EQ(audio_seek(0.0), -1);
    std::vector<uint8_t> mp3 = data_file("tone_440hz_44100_stereo.mp3");
    ASSERT_EQ(audio_stream_open(mp3.data(), static_cast<uint32_t>(mp3.size())), 0);
    EXPECT_EQ(audio_seek(0.0), -1); // opened, not playing
    ASSERT_EQ(audio_stream_play(), 0);
    LogCapture log;
    EXPECT_EQ(audio_seek(-0.5), -1);
    EXPECT_EQ(audio_seek(std::nan("")), -1);
    EXPECT_EQ(log.lines.size(), 2u);
    // Far beyond the end: silence, and nothing comes from the music.
    EXPECT_EQ(audio_seek(1.0e300), 0);
    std::vector<int16_t> out(200, 5);
    EXPECT_EQ(audio_render(out.data(), 100), 0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
    // And back.
    EXPECT_EQ(audio_seek(0.1), 0);
    EXPECT_EQ(audio_render(out.data(), 100), 100);
}

TEST_F(AudioTest, APauseHoldsThePositionOnTheRenderPath) {
    std::vector<uint8_t> song = module_write_xm(module_tone_song(module_note("A-4"), 16));
    std::vector<uint8_t> mp3 = data_file("tone_440hz_44100_stereo.mp3");
    for (int kind = 0; kind < 2; kind++) {
        SCOPED_TRACE(kind == 0 ? "module" : "stream");
        auto start = [&] {
            audio_close();
            ASSERT_EQ(audio_init(), 0);
            if (kind == 0) {
                ASSERT_EQ(audio_module_load(song.data(), static_cast<uint32_t>(song.size())), 0);
                ASSERT_EQ(audio_module_play(), 0);
            } else {
                ASSERT_EQ(audio_stream_open(mp3.data(), static_cast<uint32_t>(mp3.size())), 0);
                ASSERT_EQ(audio_stream_play(), 0);
            }
        };
        start();
        std::vector<int16_t> whole = render_from_start(12000);
        start();
        render(3000);
        EXPECT_EQ(audio_paused(), 0);
        audio_pause(1);
        EXPECT_EQ(audio_paused(), 1);
        std::vector<int16_t> held(5000 * AUDIO_CHANNELS, 9);
        EXPECT_EQ(audio_render(held.data(), 5000), 0);
        EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](int16_t v) { return v == 0; }));
        audio_pause(0);
        EXPECT_EQ(audio_paused(), 0);
        // It goes on where it stopped, as if it had never been held.
        EXPECT_EQ(render(2000), slice(whole, 3000, 2000));
        // A seek while held moves the position and keeps the pause.
        audio_pause(1);
        ASSERT_EQ(audio_seek(8000.0 / AUDIO_RATE), 0);
        EXPECT_EQ(audio_paused(), 1);
        EXPECT_EQ(audio_render(held.data(), 100), 0);
        audio_pause(0);
        std::vector<int16_t> resumed = render(4000);
        if (kind == 1)
            EXPECT_EQ(resumed, slice(whole, 8000, 4000));
        else
            EXPECT_NEAR(frequency_of(channel(resumed, 0, 0, 4000)), 440.0, 2.0);
        // Starting and stopping music end a pause.
        audio_pause(1);
        audio_stop();
        EXPECT_EQ(audio_paused(), 0);
    }
    // Nothing plays: a pause has no effect.
    audio_pause(1);
    EXPECT_EQ(audio_paused(), 0);
}
