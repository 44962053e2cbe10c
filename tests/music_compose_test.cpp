#include "app/music.h"
#include "content/show/night_cruise.h"
#include "core/block.h"
#include "platform/audio.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

// Level of the largest sample, in dB below full scale.
static double peak_db(const int16_t* samples, size_t count) {
    int largest = 0;
    for (size_t i = 0; i < count; i++) largest = std::max(largest, std::abs(static_cast<int>(samples[i])));
    return 20.0 * std::log10(std::max(largest, 1) / 32768.0);
}

static double rms_db(const int16_t* samples, size_t count) {
    double sum = 0.0;
    for (size_t i = 0; i < count; i++) sum += static_cast<double>(samples[i]) * samples[i];
    return 10.0 * std::log10(sum / static_cast<double>(count) / (32768.0 * 32768.0) + 1e-12);
}

class NightCruiseTest : public ::testing::Test {
  protected:
    // The whole song rendered once for the suite, as the show would play it.
    static void SetUpTestSuite() {
        module = new std::vector<uint8_t>(module_write_xm(night_cruise_song()));
        pcm = new std::vector<int16_t>();
        night_cruise_render(*module, static_cast<int>(NIGHT_CRUISE_SECONDS * AUDIO_RATE), pcm);
    }
    static void TearDownTestSuite() {
        delete module;
        delete pcm;
    }
    void TearDown() override { block_free_all(); }

    // The rendered song from `seconds` on, and the sample count between two times.
    static const int16_t* at(double seconds) {
        return pcm->data() + static_cast<size_t>(seconds * AUDIO_RATE) * AUDIO_CHANNELS;
    }
    static size_t span(double from, double to) {
        return static_cast<size_t>((to - from) * AUDIO_RATE) * AUDIO_CHANNELS;
    }

    static std::vector<uint8_t>* module;
    static std::vector<int16_t>* pcm;
};

std::vector<uint8_t>* NightCruiseTest::module = nullptr;
std::vector<int16_t>* NightCruiseTest::pcm = nullptr;

TEST_F(NightCruiseTest, EveryCompositionGivesTheSameBytes) {
    ASSERT_FALSE(module->empty()) << "the writer refused the song";
    EXPECT_TRUE(module_write_xm(night_cruise_song()) == *module);
}

TEST_F(NightCruiseTest, TheModuleLastsNinetySecondsAndItsPatternsAreTheSections) {
    audio_set_device(0);
    audio_init();
    ASSERT_EQ(audio_module_load(module->data(), static_cast<uint32_t>(module->size())), 0);
    EXPECT_NEAR(audio_module_seconds(), NIGHT_CRUISE_SECONDS, 0.5);
    audio_close();
    audio_set_device(1);

    // The scenes are timed by the section table: it must say where the song's patterns start.
    ModuleSong song = night_cruise_song();
    double row_seconds = song.speed * 2.5 / song.tempo;
    const NightCruiseSection* sections = night_cruise_sections();
    ASSERT_EQ(song.order.size(), static_cast<size_t>(NIGHT_CRUISE_SECTIONS));
    double start = 0.0;
    for (int i = 0; i < NIGHT_CRUISE_SECTIONS; i++) {
        double seconds =
            song.patterns[static_cast<size_t>(song.order[static_cast<size_t>(i)])].rows * row_seconds;
        EXPECT_NEAR(sections[i].start_seconds, start, 1e-9) << sections[i].name;
        EXPECT_NEAR(sections[i].seconds, seconds, 1e-9) << sections[i].name;
        start += seconds;
    }
    EXPECT_NEAR(start, NIGHT_CRUISE_SECONDS, 1e-9);
}

TEST_F(NightCruiseTest, TheMixNeverClipsAndPeaksJustUnderFullScale) {
    ASSERT_EQ(pcm->size(), span(0.0, NIGHT_CRUISE_SECONDS));
    size_t clipped = 0;
    for (int16_t sample : *pcm) clipped += sample >= 32767 || sample <= -32768 ? 1 : 0;
    EXPECT_EQ(clipped, 0u);
    double peak = peak_db(pcm->data(), pcm->size());
    EXPECT_LT(peak, -1.0);
    EXPECT_GT(peak, -3.5);
}

TEST_F(NightCruiseTest, EverySectionIsHeardAndTheEndFadesToSilence) {
    const NightCruiseSection* sections = night_cruise_sections();
    for (int i = 0; i < NIGHT_CRUISE_SECTIONS; i++) {
        // The first three seconds of each section: no part of the show starts in silence.
        double from = sections[i].start_seconds;
        EXPECT_GT(rms_db(at(from), span(from, from + 3.0)), -36.0) << sections[i].name;
    }
    // The loudest second is the moonrise swell, and the song ends soft instead of being cut.
    double loudest = -200.0, loudest_at = 0.0;
    for (double second = 0.0; second + 1.0 <= NIGHT_CRUISE_SECONDS; second += 0.5) {
        double level = rms_db(at(second), span(second, second + 1.0));
        if (level > loudest) loudest = level, loudest_at = second;
    }
    EXPECT_NEAR(loudest_at, NIGHT_CRUISE_PEAK_SECONDS, 1.0);
    double end = NIGHT_CRUISE_SECONDS - 0.5;
    EXPECT_LT(peak_db(at(end), span(end, NIGHT_CRUISE_SECONDS)), -40.0);
}

TEST_F(NightCruiseTest, LoopsCloseWithoutAStepAndOneShotsStartAndEndAtRest) {
    for (const ModuleInstrument& instrument : night_cruise_song().instruments) {
        const std::vector<int16_t>& data = instrument.sample.data;
        ASSERT_GT(data.size(), 3u) << instrument.name;
        if (instrument.sample.loop_length == 0) {
            EXPECT_LT(std::abs(data.front()), 100) << instrument.name;
            EXPECT_LT(std::abs(data.back()), 100) << instrument.name;
            continue;
        }
        // Across the seam the wave must look like anywhere else inside it: no larger step and no
        // sharper bend than its own largest.
        int start = instrument.sample.loop_start, end = start + instrument.sample.loop_length;
        auto value = [&](int i) { return static_cast<int>(data[static_cast<size_t>(i)]); };
        int step = 0, bend = 0;
        for (int i = start + 2; i < end; i++) {
            step = std::max(step, std::abs(value(i) - value(i - 1)));
            bend = std::max(bend, std::abs(value(i) - 2 * value(i - 1) + value(i - 2)));
        }
        EXPECT_LE(std::abs(value(start) - value(end - 1)), step) << instrument.name;
        EXPECT_LE(std::abs(value(start) - 2 * value(end - 1) + value(end - 2)), bend) << instrument.name;
    }
}

// The frequency of the strongest partial between low and high Hz, from a Hann-windowed DFT
// searched in two passes (0.25 Hz, then 0.005 Hz).
static double strongest_hz(const std::vector<double>& wave, double low, double high) {
    auto magnitude = [&](double hz) {
        std::complex<double> sum = 0.0, turn = std::polar(1.0, -2.0 * M_PI * hz / AUDIO_RATE), phasor = 1.0;
        for (double x : wave) {
            sum += x * phasor;
            phasor *= turn;
        }
        return std::abs(sum);
    };
    double best = low, best_magnitude = -1.0;
    for (double hz = low; hz <= high; hz += 0.25) {
        double m = magnitude(hz);
        if (m > best_magnitude) best = hz, best_magnitude = m;
    }
    double coarse = best;
    for (double hz = coarse - 0.25; hz <= coarse + 0.25; hz += 0.005) {
        double m = magnitude(hz);
        if (m > best_magnitude) best = hz, best_magnitude = m;
    }
    return best;
}

TEST_F(NightCruiseTest, TonalInstrumentsSoundAtTheirNotesPitch) {
    // Held tones are measured over 2 s, which the slow chorus of the pad's three voices needs to
    // average out; one-shots over the time they still sound (a pluck at E-6 has died after 1 s).
    struct Case {
        const char* instrument;
        const char* note;
        double seconds;
    } cases[] = {{"night pad", "F-3", 2.0},     {"night pad", "A-4", 2.0},    {"soft bass", "G-1", 2.0},
                 {"soft bass", "F-2", 2.0},     {"moon bell", "A-4", 1.0},    {"moon bell", "D-6", 1.0},
                 {"harbour pluck", "D-5", 0.8}, {"harbour pluck", "E-6", 0.8}};
    ModuleSong song = night_cruise_song();
    for (const Case& c : cases) {
        // The instrument alone, holding the note.
        ModuleSong solo = module_tone_song(module_note(c.note), 64);
        for (const ModuleInstrument& instrument : song.instruments) {
            if (instrument.name == c.instrument) solo.instruments[0] = instrument;
        }
        ASSERT_EQ(solo.instruments[0].name, c.instrument);
        std::vector<int16_t> out;
        ASSERT_EQ(night_cruise_render(module_write_xm(solo), AUDIO_RATE * 3, &out), 0);
        // From just after the attack, windowed; left channel only.
        std::vector<double> wave;
        int first = AUDIO_RATE / 20, count = static_cast<int>(c.seconds * AUDIO_RATE);
        for (int i = 0; i < count; i++) {
            double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / count);
            wave.push_back(hann * out[static_cast<size_t>((first + i) * AUDIO_CHANNELS)]);
        }
        double hz = MODULE_C4_HZ * std::exp2((module_note(c.note) - 49) / 12.0);
        double cents = 1200.0 * std::log2(strongest_hz(wave, hz * 0.97, hz * 1.03) / hz);
        EXPECT_NEAR(cents, 0.0, 2.0) << c.instrument << " " << c.note;
    }
}

TEST_F(NightCruiseTest, TheBuiltMp3PlaysAsAStreamAsLongAsTheModule) {
#ifdef TAVRIX_MUSIC_MP3
    const char* path = TAVRIX_MUSIC_MP3;
#else
    const char* path = "";
#endif
    if (!file_exists(path)) GTEST_SKIP() << "no night-cruise.mp3 in the build tree";
    AudioCalls before = *audio_calls();
    audio_set_device(0);
    music_set_path(path);
    ASSERT_EQ(music_start(), 0);
    EXPECT_EQ(audio_calls()->stream_play - before.stream_play, 1);
    EXPECT_EQ(audio_calls()->module_play - before.module_play, 0);
    // Played to its end: the stream gives music frames until it is over.
    std::vector<int16_t> chunk(static_cast<size_t>(AUDIO_RATE) * AUDIO_CHANNELS);
    int frames = 0, got = 0;
    double loudest = -200.0;
    do {
        got = audio_render(chunk.data(), AUDIO_RATE);
        frames += got;
        loudest = std::max(loudest, peak_db(chunk.data(), chunk.size()));
    } while (got == AUDIO_RATE && frames < AUDIO_RATE * 200);
    EXPECT_NEAR(static_cast<double>(frames) / AUDIO_RATE, NIGHT_CRUISE_SECONDS, 1.0);
    EXPECT_GT(loudest, -6.0);
    EXPECT_EQ(music_stop(), 0);
    music_set_path("");
    audio_set_device(1);
}
