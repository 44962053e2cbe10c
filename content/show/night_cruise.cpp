#include "content/show/night_cruise.h"

#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Timing: speed 6 at tempo 80 gives 6 x 2.5 / 80 = 0.1875 s a row, a sixteenth note at 80 bpm.
constexpr int SPEED = 6;
constexpr int TEMPO = 80;
constexpr int BAR = 16;
constexpr int INTRO_ROWS = 2 * BAR;
constexpr int PHRASE_ROWS = 4 * BAR;
constexpr int PHRASES = 7;
constexpr int SONG_ROWS = INTRO_ROWS + PHRASES * PHRASE_ROWS; // 480 rows: 90 s
constexpr double OUTPUT_RATE = 44100.0;
constexpr int NOTE_C4 = 49; // drums and noises play at the rate they were made at on C-4
// Every volume of the score is multiplied by this (and kept to 64): the one knob for the whole
// mix, set so that the moonrise peak stays 2 to 3 dB under full scale.
constexpr double MIX_GAIN = 1.25;

static const NightCruiseSection night_cruise_table[NIGHT_CRUISE_SECTIONS] = {
    {"Intro", 0.0, 6.0},        {"Horizon", 6.0, 12.0},   {"Harbour lights", 18.0, 12.0},
    {"Lighthouse", 30.0, 12.0}, {"Old town", 42.0, 12.0}, {"Metamorphosis", 54.0, 12.0},
    {"Clouds", 66.0, 12.0},     {"Moonrise", 78.0, 12.0},
};

const NightCruiseSection* night_cruise_sections(void) {
    return night_cruise_table;
}

static int phrase_row(int phrase) {
    return INTRO_ROWS + (phrase - 1) * PHRASE_ROWS;
}

enum Channel {
    CH_PAD = 0, // two groups of four: a new chord sounds on one group while the other releases
    CH_BASS = 8,
    CH_BELL = 9,   // three, taken in turn so that rings overlap
    CH_ECHO = 12,  // four, for the two echo taps of the bell
    CH_PLUCK = 16, // two
    CH_KICK = 18,
    CH_HAT,
    CH_SNARE,
    CH_SEA,
    CH_SWELL,
    CHANNELS
};

enum Instrument { PAD = 1, BASS, BELL, PLUCK, KICK, HAT, SNARE, SEA, SWELL };

static double note_hz(int note) {
    return MODULE_C4_HZ * std::exp2((note - NOTE_C4) / 12.0);
}

// The sample's own rate (near `rate`) at which its base note plays, for a c4_rate that the file
// stores exactly: tones synthesised at it are in tune, not up to 3 cents off.
static double tuned_rate(int base_note, double rate, double* c4_rate) {
    double shift = std::exp2((base_note - NOTE_C4) / 12.0);
    *c4_rate = module_stored_c4_rate(rate / shift);
    return *c4_rate * shift;
}

// xorshift32: the same phases and noise on every machine.
static double random_unit(uint32_t* state) {
    *state ^= *state << 13;
    *state ^= *state >> 17;
    *state ^= *state << 5;
    return *state / 4294967296.0;
}

// Magnitude of a second-order Butterworth low-pass: the soft top end of the pad.
static double lowpass_gain(double hz, double cutoff) {
    return 1.0 / std::sqrt(1.0 + std::pow(hz / cutoff, 4.0));
}

static void lowpass(std::vector<double>& wave, double cutoff, double rate) {
    double a = 1.0 - std::exp(-2.0 * M_PI * cutoff / rate);
    double y = 0.0;
    for (double& x : wave) x = y += a * (x - y);
}

static void highpass(std::vector<double>& wave, double cutoff, double rate) {
    std::vector<double> low = wave;
    lowpass(low, cutoff, rate);
    for (size_t i = 0; i < wave.size(); i++) wave[i] -= low[i];
}

// Raised-cosine fades at the ends of a one-shot, so that it starts and stops without a step.
static void fade_ends(std::vector<double>& wave, double in_seconds, double out_seconds, double rate) {
    size_t in = static_cast<size_t>(in_seconds * rate), out = static_cast<size_t>(out_seconds * rate);
    for (size_t i = 0; i < in && i < wave.size(); i++) wave[i] *= 0.5 - 0.5 * std::cos(M_PI * i / in);
    for (size_t i = 0; i < out && i < wave.size(); i++)
        wave[wave.size() - 1 - i] *= 0.5 - 0.5 * std::cos(M_PI * i / out);
}

// Scaled to `peak` of full scale; every sample is normalised alike and mixed by note volumes.
static std::vector<int16_t> to_pcm(const std::vector<double>& wave, double peak) {
    double largest = 1e-9;
    for (double x : wave) largest = std::fmax(largest, std::fabs(x));
    std::vector<int16_t> pcm(wave.size());
    for (size_t i = 0; i < wave.size(); i++)
        pcm[i] = static_cast<int16_t>(std::lround(wave[i] / largest * peak * 32767.0));
    return pcm;
}

struct Partial {
    int cycles; // whole periods in the loop, so that the loop closes without a step
    double amplitude;
    double phase;
};

static std::vector<double> sum_partials(int frames, const std::vector<Partial>& partials) {
    std::vector<double> wave(static_cast<size_t>(frames), 0.0);
    for (const Partial& p : partials) {
        double step = 2.0 * M_PI * p.cycles / frames;
        for (int i = 0; i < frames; i++)
            wave[static_cast<size_t>(i)] += p.amplitude * std::sin(step * i + p.phase);
    }
    return wave;
}

// A looped tone of `cycles` periods of base_note. The loop's length is rounded to whole frames,
// which moves the pitch by less than 0.5 / frames (under 0.02 cents for a second's loop).
static ModuleSample loop_sample(int base_note, int cycles, std::vector<Partial> (*partials)(int, double)) {
    ModuleSample sample;
    double rate = tuned_rate(base_note, OUTPUT_RATE, &sample.c4_rate);
    int frames = static_cast<int>(std::lround(cycles * rate / note_hz(base_note)));
    sample.data = to_pcm(sum_partials(frames, partials(cycles, note_hz(base_note))), 0.95);
    sample.loop_length = frames;
    return sample;
}

// Three saw-like voices a cycle apart per loop (about 0.5 Hz at A-3, slow chorus beats), with a
// soft top and a sine an octave below for body.
static std::vector<Partial> pad_partials(int cycles, double hz) {
    std::vector<Partial> partials;
    uint32_t seed = 0x9AD5u;
    const int detune[3] = {-1, 0, 1};
    const double weight[3] = {0.8, 1.0, 0.8};
    for (int voice = 0; voice < 3; voice++) {
        for (int h = 1; h * hz < 5000.0; h++) {
            double amplitude = weight[voice] / h * lowpass_gain(h * hz, 1400.0);
            partials.push_back({h * (cycles + detune[voice]), amplitude, 2.0 * M_PI * random_unit(&seed)});
        }
    }
    partials.push_back({cycles / 2, 0.35, 0.0});
    return partials;
}

// A sine with a little second and third harmonic, so that it is heard on small speakers too.
static std::vector<Partial> bass_partials(int cycles, double) {
    return {{cycles, 1.0, 0.0}, {2 * cycles, 0.4, 0.0}, {3 * cycles, 0.15, 0.0}, {4 * cycles, 0.06, 0.0}};
}

static ModuleInstrument pad_instrument(void) {
    ModuleInstrument pad;
    pad.name = "night pad";
    pad.sample = loop_sample(module_note("A-3"), 440, pad_partials); // a 2 s loop
    // Attack 0.44 s (31.25 ms a tick at tempo 80); the release after key-off takes about 3 s.
    pad.volume_envelope = {{0, 0}, {14, 64}, {34, 44}, {64, 18}, {100, 0}};
    pad.sustain_point = 1;
    return pad;
}

static ModuleInstrument bass_instrument(void) {
    ModuleInstrument bass;
    bass.name = "soft bass";
    bass.sample = loop_sample(module_note("D-2"), 147, bass_partials); // a 2 s loop
    bass.volume_envelope = {{0, 0}, {3, 64}, {40, 46}, {52, 0}};
    bass.sustain_point = 2;
    return bass;
}

// A one-shot synthesised at the rate its base note plays, so that it needs no loop.
static ModuleSample one_shot(int base_note, double rate_wanted, std::vector<double> (*make)(double, double)) {
    ModuleSample sample;
    double rate = tuned_rate(base_note, rate_wanted, &sample.c4_rate);
    sample.data = to_pcm(make(rate, note_hz(base_note)), 0.95);
    return sample;
}

// An electric-piano tine: FM at ratio 1 whose brightness dies away quickly, plus a short
// inharmonic strike at 4.16 times the pitch that makes it a bell.
static std::vector<double> bell_wave(double rate, double hz) {
    std::vector<double> wave(static_cast<size_t>(3.2 * rate));
    for (size_t i = 0; i < wave.size(); i++) {
        double t = i / rate, w = 2.0 * M_PI * hz * t;
        double index = 1.4 * std::exp(-t / 0.18) + 0.2;
        wave[i] = std::sin(w + index * std::sin(w)) * std::exp(-t / 0.9) +
                  0.2 * std::sin(4.16 * w) * std::exp(-t / 0.08) +
                  0.15 * std::sin(2.0 * w) * std::exp(-t / 0.4);
    }
    fade_ends(wave, 0.002, 0.4, rate);
    return wave;
}

// Harmonics that die away the faster the higher they are, like a plucked string.
static std::vector<double> pluck_wave(double rate, double hz) {
    std::vector<double> wave(static_cast<size_t>(1.5 * rate), 0.0);
    uint32_t seed = 0x91C4u;
    for (int h = 1; h * hz < 5500.0; h++) {
        double amplitude = std::pow(h, -1.2), decay = 2.0 + 1.5 * h, phase = 2.0 * M_PI * random_unit(&seed);
        for (size_t i = 0; i < wave.size(); i++) {
            double t = i / rate;
            wave[i] += amplitude * std::exp(-decay * t) * std::sin(2.0 * M_PI * h * hz * t + phase);
        }
    }
    fade_ends(wave, 0.0015, 0.2, rate);
    return wave;
}

// A sine that falls from 120 to 48 Hz: a round, soft kick.
static std::vector<double> kick_wave(double rate, double) {
    std::vector<double> wave(static_cast<size_t>(0.7 * rate));
    double phase = 0.0;
    for (size_t i = 0; i < wave.size(); i++) {
        double t = i / rate;
        phase += 2.0 * M_PI * (48.0 + 72.0 * std::exp(-t / 0.035)) / rate;
        wave[i] = std::sin(phase) * std::exp(-t / 0.2);
    }
    fade_ends(wave, 0.001, 0.1, rate);
    return wave;
}

static std::vector<double> noise_wave(double seconds, double rate, uint32_t seed) {
    std::vector<int16_t> noise = module_noise(static_cast<int>(seconds * rate), 1.0, 0, seed);
    std::vector<double> wave(noise.size());
    for (size_t i = 0; i < noise.size(); i++) wave[i] = noise[i] / 32767.0;
    return wave;
}

static std::vector<double> hat_wave(double rate, double) {
    std::vector<double> wave = noise_wave(0.25, rate, 0x4A7u);
    highpass(wave, 5000.0, rate);
    highpass(wave, 5000.0, rate);
    lowpass(wave, 12000.0, rate);
    for (size_t i = 0; i < wave.size(); i++) wave[i] *= std::exp(-(i / rate) / 0.03);
    fade_ends(wave, 0.002, 0.05, rate);
    return wave;
}

// A brushed rim: a short 185 Hz body under band-passed noise.
static std::vector<double> snare_wave(double rate, double) {
    std::vector<double> wave = noise_wave(0.5, rate, 0x5AAu);
    highpass(wave, 1000.0, rate);
    lowpass(wave, 5000.0, rate);
    for (size_t i = 0; i < wave.size(); i++) {
        double t = i / rate;
        wave[i] = 0.8 * wave[i] * std::exp(-t / 0.11) +
                  0.25 * std::sin(2.0 * M_PI * 185.0 * t) * std::exp(-t / 0.05);
    }
    fade_ends(wave, 0.001, 0.1, rate);
    return wave;
}

// Rising noise whose low-pass opens from 1 to 8 kHz over one bar: the swell into the moonrise.
static std::vector<double> swell_wave(double rate, double) {
    std::vector<double> wave = noise_wave(3.0, rate, 0x5E11u);
    highpass(wave, 600.0, rate);
    double y = 0.0;
    for (size_t i = 0; i < wave.size(); i++) {
        double position = static_cast<double>(i) / wave.size();
        double a = 1.0 - std::exp(-2.0 * M_PI * (1000.0 + 7000.0 * position * position) / rate);
        y += a * (wave[i] - y);
        wave[i] = y * std::pow(position, 2.5);
    }
    fade_ends(wave, 0.0, 0.02, rate);
    return wave;
}

// Surf: low-passed noise looped over 8 s. The loop's first half second is cross-faded with the
// noise that follows its end, so that the seam continues the noise, and the level rises and
// falls with two waves a loop (whole periods, so they close the loop too).
static ModuleSample sea_sample(void) {
    ModuleSample sample;
    double rate = tuned_rate(NOTE_C4, 22050.0, &sample.c4_rate);
    int frames = static_cast<int>(8.0 * rate), fade = static_cast<int>(0.5 * rate), settle = 2000;
    std::vector<double> noise = noise_wave((frames + fade + settle) / rate + 0.01, rate, 0x5EA5u);
    lowpass(noise, 700.0, rate);
    lowpass(noise, 700.0, rate);
    highpass(noise, 120.0, rate);
    std::vector<double> wave(static_cast<size_t>(frames));
    for (int i = 0; i < frames; i++) {
        double x = noise[static_cast<size_t>(settle + i)];
        if (i < fade) {
            double w = 0.5 * M_PI * i / fade; // equal power: the two noises are unrelated
            x = x * std::sin(w) + noise[static_cast<size_t>(settle + frames + i)] * std::cos(w);
        }
        double phase = 2.0 * M_PI * i / frames;
        wave[static_cast<size_t>(i)] =
            x * (0.55 + 0.3 * std::sin(phase) + 0.15 * std::sin(2.0 * phase + 1.3));
    }
    sample.data = to_pcm(wave, 0.95);
    sample.loop_length = frames;
    return sample;
}

static ModuleInstrument named(const char* name, ModuleSample sample) {
    ModuleInstrument instrument;
    instrument.name = name;
    instrument.sample = sample;
    return instrument;
}

static std::vector<ModuleInstrument> instruments(void) {
    ModuleInstrument sea = named("sea breeze", sea_sample());
    sea.volume_envelope = {{0, 0}, {48, 64}, {176, 0}}; // 1.5 s in, 4 s out
    sea.sustain_point = 1;
    return {pad_instrument(),
            bass_instrument(),
            named("moon bell", one_shot(module_note("A-4"), OUTPUT_RATE, bell_wave)),
            named("harbour pluck", one_shot(module_note("A-4"), OUTPUT_RATE, pluck_wave)),
            named("soft kick", one_shot(NOTE_C4, OUTPUT_RATE, kick_wave)),
            named("shaker", one_shot(NOTE_C4, OUTPUT_RATE, hat_wave)),
            named("brushed rim", one_shot(NOTE_C4, OUTPUT_RATE, snare_wave)),
            sea,
            named("moon swell", one_shot(NOTE_C4, 22050.0, swell_wave))};
}

struct Chord {
    const char* bass;
    const char* pad[4]; // voiced so that each change moves one or two voices by a step
};

static const Chord DM9 = {"D-2", {"F-3", "A-3", "C-4", "E-4"}};
static const Chord BBMAJ9 = {"A#1", {"F-3", "A-3", "C-4", "D-4"}};
static const Chord FMAJ9 = {"F-2", {"G-3", "A-3", "C-4", "E-4"}};
static const Chord C69 = {"C-2", {"G-3", "A-3", "D-4", "E-4"}};
static const Chord GM9 = {"G-1", {"F-3", "A-3", "A#3", "D-4"}};
static const Chord A7SUS4 = {"A-1", {"G-3", "A-3", "D-4", "E-4"}};
static const Chord AM7 = {"A-1", {"G-3", "A-3", "C-4", "E-4"}};
static const Chord DSUS2 = {"D-2", {"A-3", "D-4", "E-4", "A-4"}};

struct ChordChange {
    int row;
    const Chord* chord; // null: the pads are released
};

// Phrases 1, 2, 4 and 6 play i - VI - III - VII (the sea), phrases 3 and 5 iv - VI - i - v with a
// suspended v (the lighthouse); the ending climbs VI - VII - I without its third, neither minor
// nor major, as the moon comes up, and lets go.
static std::vector<ChordChange> chord_changes(void) {
    static const std::vector<ChordChange> sea = {{0, &DM9}, {16, &BBMAJ9}, {32, &FMAJ9}, {48, &C69}};
    static const std::vector<ChordChange> lighthouse = {
        {0, &GM9}, {16, &BBMAJ9}, {32, &DM9}, {48, &A7SUS4}, {56, &AM7}};
    static const std::vector<ChordChange> moonrise = {{0, &BBMAJ9}, {16, &C69}, {32, &DSUS2}, {48, nullptr}};
    std::vector<ChordChange> changes = {{0, &DM9}};
    for (int phrase = 1; phrase <= PHRASES; phrase++) {
        const std::vector<ChordChange>& chords = phrase == 7                  ? moonrise
                                                 : phrase == 3 || phrase == 5 ? lighthouse
                                                                              : sea;
        for (const ChordChange& change : chords)
            changes.push_back({phrase_row(phrase) + change.row, change.chord});
    }
    return changes;
}

struct Score {
    ModulePattern rows;
    std::vector<ChordChange> changes; // by row
    int next_voice[CHANNELS];         // per group of channels taken in turn: which one comes next
};

// The chord playing at row; null once the pads are released.
static const Chord* chord_at(const Score* score, int row) {
    const Chord* chord = nullptr;
    for (const ChordChange& change : score->changes) {
        if (change.row <= row) chord = change.chord;
    }
    return chord;
}

static int mixed(int volume) {
    return volume < 0 ? -1 : std::min(64, static_cast<int>(std::lround(volume * MIX_GAIN)));
}

static void put(Score* score, int row, int channel, int note, int instrument, int volume, int pan = -1) {
    ModuleNote* cell = module_cell(&score->rows, row, channel);
    if (cell == nullptr) return;
    cell->note = note;
    cell->instrument = instrument;
    cell->volume = mixed(volume);
    if (pan >= 0) {
        cell->effect = 0x08; // set panning
        cell->parameter = pan;
    }
}

// The next of `count` channels from `first` that is free at row, so that a ringing note is cut
// only when all of them are busy.
static int take_voice(Score* score, int first, int count, int row) {
    for (int tries = 0; tries < count; tries++) {
        int channel = first + score->next_voice[first];
        score->next_voice[first] = (score->next_voice[first] + 1) % count;
        ModuleNote* cell = module_cell(&score->rows, row, channel);
        if (cell != nullptr && cell->note == 0) return channel;
    }
    return first;
}

// The bell with a dotted-eighth echo (3 rows, 0.5625 s) that bounces right, then left.
static void put_bell(Score* score, int row, int note, int volume) {
    put(score, row, take_voice(score, CH_BELL, 3, row), note, BELL, volume, 128);
    const struct {
        int delay;
        double level;
        int pan;
    } taps[2] = {{3, 0.45, 208}, {6, 0.22, 48}};
    for (const auto& tap : taps) {
        int at = row + tap.delay;
        if (at >= SONG_ROWS) continue;
        int level = static_cast<int>(std::lround(volume * tap.level));
        put(score, at, take_voice(score, CH_ECHO, 4, at), note, BELL, level, tap.pan);
    }
}

// A line in tracker notation, one token a row: a note name ("A-4"), "." for nothing; "|" marks
// the bars for the reader and takes no row.
static void put_melody(Score* score, int row, const char* text, int volume) {
    char token[8];
    for (const char* p = text; *p != '\0';) {
        while (*p == ' ') p++;
        size_t length = strcspn(p, " ");
        if (length == 0) break;
        snprintf(token, sizeof token, "%.*s", static_cast<int>(length), p);
        p += length;
        if (strcmp(token, "|") == 0) continue;
        int note = module_note(token);
        if (note > 0) put_bell(score, row, note, volume);
        row++;
    }
}

// One character a row: a digit is a hit at that loudness (9: volume 63), "." is nothing.
static void put_hits(Score* score, int row, int channel, int instrument, const char* text,
                     int note = NOTE_C4) {
    for (const char* p = text; *p != '\0'; p++) {
        if (*p == ' ' || *p == '|') continue;
        if (*p >= '1' && *p <= '9') put(score, row, channel, note, instrument, (*p - '0') * 7);
        row++;
    }
}

// One character a row over the chord then playing: r root, f fifth, o octave, x key-off.
static void put_bass(Score* score, int row, const char* text, int volume) {
    for (const char* p = text; *p != '\0'; p++) {
        if (*p == ' ' || *p == '|') continue;
        const Chord* chord = chord_at(score, row);
        int step = *p == 'f' ? 7 : *p == 'o' ? 12 : 0;
        if (chord != nullptr && (*p == 'r' || *p == 'f' || *p == 'o'))
            put(score, row, CH_BASS, module_note(chord->bass) + step, BASS, volume);
        if (*p == 'x') put(score, row, CH_BASS, MODULE_NOTE_OFF, 0, -1);
        row++;
    }
}

struct LevelPoint {
    int row;
    int level; // 0 .. 64
};

static int level_at(const LevelPoint* points, int count, int row) {
    for (int i = 1; i < count; i++) {
        if (row > points[i].row) continue;
        double f = static_cast<double>(row - points[i - 1].row) / (points[i].row - points[i - 1].row);
        return static_cast<int>(
            std::lround(points[i - 1].level + f * (points[i].level - points[i - 1].level)));
    }
    return points[count - 1].level;
}

// Follows a level curve with the volume column on every row where the level changes.
static void follow_level(Score* score, int channel, const LevelPoint* points, int count) {
    int previous = -1;
    for (int row = 0; row < SONG_ROWS; row++) {
        int level = level_at(points, count, row);
        ModuleNote* cell = module_cell(&score->rows, row, channel);
        if (cell->note != 0 && cell->note != MODULE_NOTE_OFF)
            cell->volume = mixed(level);
        else if (level != previous)
            cell->volume = mixed(level);
        previous = level;
    }
}

static const LevelPoint PAD_LEVEL[] = {
    {0, 0},    {30, 26},  {96, 28},  {224, 30}, {288, 28}, {352, 30},
    {416, 30}, {432, 40}, {448, 48}, {464, 38}, {479, 0},
};
static const LevelPoint SEA_LEVEL[] = {
    {0, 44}, {32, 40}, {96, 28}, {160, 18}, {416, 18}, {440, 34}, {456, 30}, {476, 0},
};

// Each new chord on the group of four that is silent, while the other group is released: the
// pads cross-fade through their attack and release instead of cutting.
static void put_pads(Score* score) {
    const Chord* sounding = nullptr;
    int group = 1;
    for (int row = 0; row < SONG_ROWS; row++) {
        const Chord* chord = chord_at(score, row);
        if (chord == sounding) continue;
        for (int v = 0; v < 4 && sounding != nullptr; v++)
            put(score, row, CH_PAD + group * 4 + v, MODULE_NOTE_OFF, 0, -1);
        sounding = chord;
        if (chord == nullptr) continue;
        group = 1 - group;
        static const int pans[4] = {72, 104, 152, 184};
        for (int v = 0; v < 4; v++)
            put(score, row, CH_PAD + group * 4 + v, module_note(chord->pad[v]), PAD, 0, pans[v]);
    }
    for (int channel = CH_PAD; channel < CH_PAD + 8; channel++)
        follow_level(score, channel, PAD_LEVEL, sizeof PAD_LEVEL / sizeof PAD_LEVEL[0]);
}

// A note of the pad's chord an octave (index 0 .. 3) or two (4 .. 7) up.
static void put_pluck(Score* score, int row, int index, int volume, int pan) {
    const Chord* chord = chord_at(score, row);
    if (chord == nullptr) return;
    int note = module_note(chord->pad[index % 4]) + 12 * (1 + index / 4);
    put(score, row, take_voice(score, CH_PLUCK, 2, row), note, PLUCK, volume, pan);
}

// Harbour lights: one more lamp a bar, on the off-beats.
static void put_lamps(Score* score, int start) {
    static const int rows[4][4] = {{6, -1, -1, -1}, {2, 10, -1, -1}, {2, 6, 12, -1}, {2, 6, 10, 14}};
    for (int bar = 0; bar < 4; bar++) {
        for (int k = 0; k < 4 && rows[bar][k] >= 0; k++)
            put_pluck(score, start + bar * BAR + rows[bar][k], k + bar, 28, k % 2 ? 176 : 80);
    }
}

// Metamorphosis: sixteenths that climb, fall and turn, drifting from left to right.
static void put_arpeggios(Score* score, int start) {
    static const int steps[4][16] = {{0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6},
                                     {7, 6, 5, 4, 6, 5, 4, 3, 5, 4, 3, 2, 4, 3, 2, 1},
                                     {0, 2, 1, 3, 2, 4, 3, 5, 4, 6, 5, 7, 6, 4, 5, 3},
                                     {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0}};
    for (int i = 0; i < PHRASE_ROWS; i++)
        put_pluck(score, start + i, steps[i / BAR][i % BAR], i % 4 == 0 ? 26 : 18, 64 + i * 2);
}

// Clouds: high drops on the off-beats.
static void put_drops(Score* score, int start) {
    for (int i = 2; i < PHRASE_ROWS; i += 4)
        put_pluck(score, start + i, 4 + (i / 4) % 4, 16, (i / 4) % 2 ? 200 : 56);
}

// The last climb into the moonrise, louder with every step.
static void put_climb(Score* score, int start) {
    static const int steps[16] = {0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7};
    for (int i = 0; i < BAR; i++) put_pluck(score, start + i, steps[i], 14 + i * 2, i % 2 ? 168 : 88);
}

static const char* const SKELETON = "A-4 . . . . . . . . . . . . . . . | D-5 . . . . . . . . . . . . . . . |"
                                    "C-5 . . . . . . . . . . . . . . . | D-5 . . . . . . . E-5 . . . . . . .";
static const char* const THEME =
    "A-4 . . . . . E-5 . D-5 . . . C-5 . . . | D-5 . . . . . . . . . A-4 . C-5 . . . |"
    "C-5 . . . . . G-5 . F-5 . . . E-5 . . . | D-5 . . . . . . . E-5 . . . . . . .";
static const char* const THEME_RISING =
    "A-4 . . . . . E-5 . D-5 . . . C-5 . . . | D-5 . . . . . . . . . A-4 . C-5 . . . |"
    "C-5 . . . . . G-5 . F-5 . . . E-5 . . . | D-5 . . . . . . . A-5 . . . G-5 . . .";
static const char* const LIGHTHOUSE =
    "D-5 . . . . . . . F-5 . . . E-5 . D-5 . | C-5 . . . . . . . . . A-4 . . . . . |"
    "A-4 . . . . . C-5 . D-5 . . . E-5 . F-5 . | E-5 . . . . . D-5 . C-5 . . . . . . .";

static void put_melodies(Score* score) {
    put_melody(score, 24, "A-5", 32);
    put_melody(score, phrase_row(1), SKELETON, 48);
    put_melody(score, phrase_row(2) + 3 * BAR + 8, "A-5 . . . E-5", 40);
    put_melody(score, phrase_row(3), LIGHTHOUSE, 53);
    put_melody(score, phrase_row(4), THEME, 56);
    put_melody(score, phrase_row(5), "F-5", 40);
    put_melody(score, phrase_row(5) + 2 * BAR, "E-5", 40);
    put_melody(score, phrase_row(5) + 3 * BAR + 8, "C-5", 40);
    put_melody(score, phrase_row(6), THEME_RISING, 51);
    put_melody(score, phrase_row(7), "D-5 . . . . . . . F-5 . . . . . . . | E-5 . . . . . G-5 . A-5", 56);
    put_melody(score, phrase_row(7) + 2 * BAR, "D-6 . . . . . . . E-5", 59);
    put_melody(score, phrase_row(7) + 2 * BAR, "A-5", 45);
    put_melody(score, phrase_row(7) + 3 * BAR, "D-5", 24);
}

static void put_plucks(Score* score) {
    put_lamps(score, phrase_row(2));
    put_arpeggios(score, phrase_row(5));
    put_drops(score, phrase_row(6));
    put_climb(score, phrase_row(7) + BAR);
}

static void put_bass_lines(Score* score) {
    put_bass(score, BAR, "r...............", 30);
    for (int bar = 0; bar < 4; bar++) {
        put_bass(score, phrase_row(1) + bar * BAR, "r...............", 40);
        put_bass(score, phrase_row(2) + bar * BAR, "r.........r...f.", 42);
        put_bass(score, phrase_row(3) + bar * BAR, bar == 3 ? "r.......r.....f." : "r.........f.....", 44);
        put_bass(score, phrase_row(4) + bar * BAR, "r.....r...f.o...", 44);
        put_bass(score, phrase_row(5) + bar * BAR, bar == 3 ? "r.......r......." : "r...............", 40);
        put_bass(score, phrase_row(6) + bar * BAR, "r.........r...f.", 42);
    }
    put_bass(score, phrase_row(7), "r............... r............... r...........x...", 46);
}

struct DrumBar {
    const char* kick;
    const char* rim;
    const char* hat;
};

static void put_drum_bar(Score* score, int row, const DrumBar& bar) {
    put_hits(score, row, CH_KICK, KICK, bar.kick);
    put_hits(score, row, CH_SNARE, SNARE, bar.rim);
    put_hits(score, row, CH_HAT, HAT, bar.hat);
}

static void put_drums(Score* score) {
    const DrumBar none = {"", "", ""}, shaker = {"", "", "..5...5...5...5."};
    const DrumBar half_time = {"7.........4.....", "........6.......", "..6...6...6...6."};
    const DrumBar full = {"8.....4...6.....", "........7.....3.", "5.3.6.3.5.3.6.3."};
    const DrumBar clouds = {"7.........5.....", "........6.......", "..5.3.5...5.3.5."};
    const DrumBar pulse = {"6...............", "", "..5...5...5...5."};
    const DrumBar phrases[6][4] = {
        {none, none, none, none},
        {none, shaker, shaker, shaker},
        {half_time, half_time, half_time, {"7.........4.....", "........6.....4.", "..6...6...6...6."}},
        {full, full, full, {"8.....4...6.....", "........7...5.4.", "5.3.6.3.5.3.6.5."}},
        {pulse, shaker, pulse, shaker},
        {clouds, clouds, clouds, {"7...............", "........5.......", "..5...5........."}},
    };
    for (int phrase = 1; phrase <= 6; phrase++) {
        for (int bar = 0; bar < 4; bar++)
            put_drum_bar(score, phrase_row(phrase) + bar * BAR, phrases[phrase - 1][bar]);
    }
    put(score, phrase_row(7) + BAR, CH_SWELL, NOTE_C4, SWELL, 40);
    put(score, phrase_row(7) + 2 * BAR, CH_KICK, module_note("G-3"), KICK, 56); // the moon is up
}

static void put_sea(Score* score) {
    put(score, 0, CH_SEA, NOTE_C4, SEA, 44);
    put(score, phrase_row(7) + 44, CH_SEA, MODULE_NOTE_OFF, 0, -1);
    follow_level(score, CH_SEA, SEA_LEVEL, sizeof SEA_LEVEL / sizeof SEA_LEVEL[0]);
}

// The whole score cut into the intro and one pattern a phrase.
static void cut_patterns(const Score& score, ModuleSong* song) {
    int start = 0;
    for (int section = 0; section < NIGHT_CRUISE_SECTIONS; section++) {
        int rows = section == 0 ? INTRO_ROWS : PHRASE_ROWS;
        ModulePattern pattern = module_pattern(rows, CHANNELS);
        size_t from = static_cast<size_t>(start * CHANNELS);
        std::copy(score.rows.cells.begin() + static_cast<long>(from),
                  score.rows.cells.begin() + static_cast<long>(from + pattern.cells.size()),
                  pattern.cells.begin());
        song->patterns.push_back(pattern);
        song->order.push_back(section);
        start += rows;
    }
}

ModuleSong night_cruise_song(void) {
    Score score{module_pattern(SONG_ROWS, CHANNELS), chord_changes(), {}};
    put_pads(&score);
    put_bass_lines(&score);
    put_melodies(&score);
    put_plucks(&score);
    put_drums(&score);
    put_sea(&score);
    ModuleSong song;
    song.name = "night-cruise";
    song.channels = CHANNELS;
    song.speed = SPEED;
    song.tempo = TEMPO;
    song.instruments = instruments();
    cut_patterns(score, &song);
    return song;
}

int night_cruise_render(const std::vector<uint8_t>& data, int frames, std::vector<int16_t>* pcm) {
    pcm->clear();
    audio_set_device(0);
    audio_init();
    int result = audio_module_load(data.data(), static_cast<uint32_t>(data.size())) == 0 ? 0 : -1;
    if (result == 0) {
        audio_module_play();
        pcm->resize(static_cast<size_t>(frames) * AUDIO_CHANNELS);
        // In pieces of a second: the mixer's own chunking does not change the samples.
        for (int done = 0; done < frames; done += AUDIO_RATE) {
            int count = frames - done < AUDIO_RATE ? frames - done : AUDIO_RATE;
            audio_render(pcm->data() + static_cast<size_t>(done) * AUDIO_CHANNELS, count);
        }
    }
    audio_close();
    audio_set_device(1);
    return result;
}
