/*
 * Composes tracker songs in memory and turns them into XM bytes. The first half makes the parts:
 * patterns and their cells, note numbers, synthesised samples and their tuning. module_write_xm
 * then checks the whole song before it writes the header, the patterns and the instruments, each
 * instrument directly followed by its sample. The put functions cut values to their field width
 * without checking, so they depend on the limits tested in the module_..._valid functions; change
 * a limit and a field together.
 */
#include "content/writer/module_writer.h"

#include <cmath>
#include <cstring>

// The rate at which an XM sample with relative note 0 and finetune 0 plays C-4.
constexpr double MODULE_NEUTRAL_RATE = 8363.0;
// Four bytes for the size itself, eight 16-bit fields and 256 order bytes: 4 + 16 + 256 = 276.
constexpr int MODULE_HEADER_SIZE = 276;     // from the header-size field to the end of the order table
constexpr int MODULE_INSTRUMENT_SIZE = 263; // FastTracker 2's instrument header, reserved bytes included
constexpr int MODULE_SAMPLE_HEADER_SIZE = 40;

ModulePattern module_pattern(int rows, int channels) {
    ModulePattern pattern;
    pattern.rows = rows;
    pattern.channels = channels;
    // Sizes of zero or less leave cells empty, as a negative product would turn into a huge
    // size_t. module_cell then returns null and module_write_xm refuses the song.
    if (rows > 0 && channels > 0) pattern.cells.resize(static_cast<size_t>(rows * channels));
    return pattern;
}

ModuleNote* module_cell(ModulePattern* pattern, int row, int channel) {
    if (pattern == nullptr || row < 0 || row >= pattern->rows || channel < 0 ||
        channel >= pattern->channels) {
        return nullptr;
    }
    size_t index = static_cast<size_t>(row * pattern->channels + channel);
    // rows and channels can be changed without resizing cells, so the index is also checked
    // against the real size. The pointer stays valid only until cells is resized.
    return index < pattern->cells.size() ? &pattern->cells[index] : nullptr;
}

int module_note(const char* name) {
    if (name == nullptr) return -1;
    if (strcmp(name, "off") == 0 || strcmp(name, "===") == 0) return MODULE_NOTE_OFF;
    static const char letters[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
    if (strlen(name) != 3 || name[2] < '0' || name[2] > '7') return -1;
    // Each semitone takes two characters of letters, so only naturals and sharps in capitals
    // match. "F#2" matches at semitone 6 and gives 2 * 12 + 6 + 1 = 31; the added 1 keeps 0 free
    // for "no note".
    for (int semitone = 0; semitone < 12; semitone++) {
        if (name[0] == letters[semitone * 2] && name[1] == letters[semitone * 2 + 1]) {
            return (name[2] - '0') * 12 + semitone + 1;
        }
    }
    return -1;
}

double module_c4_rate(double sample_rate, double tone_hz) {
    // A 441 Hz tone recorded at 44100 Hz has 100 frames per cycle. Its result, about 26162.6 Hz,
    // plays those 100 frames 261.6 times a second, which is middle C. tone_hz must not be 0.
    return sample_rate * MODULE_C4_HZ / tone_hz;
}

std::vector<int16_t> module_wave(ModuleWave wave, int cycle_frames, int cycles, double amplitude) {
    std::vector<int16_t> data;
    if (cycle_frames <= 0 || cycles <= 0) return data;
    data.resize(static_cast<size_t>(cycle_frames) * static_cast<size_t>(cycles));
    for (size_t i = 0; i < data.size(); i++) {
        // The remainder restarts the phase at exactly 0 for each cycle, so all cycles are
        // identical and no rounding error builds up over a long sample.
        double phase = static_cast<double>(i % static_cast<size_t>(cycle_frames)) / cycle_frames; // 0 .. 1
        double value = 0.0;
        switch (wave) {
        case MODULE_SINE:
            value = std::sin(2.0 * M_PI * phase);
            break;
        case MODULE_SQUARE:
            value = phase < 0.5 ? 1.0 : -1.0;
            break;
        case MODULE_SAW:
            value = 2.0 * phase - 1.0;
            break;
        case MODULE_TRIANGLE:
            // Rises from -1 to 1 in the first half and falls back in the second: four frames per
            // cycle give -1, 0, 1, 0.
            value = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
            break;
        }
        // amplitude must stay within 0 to 1 for the result to fit in 16 bits.
        data[i] = static_cast<int16_t>(std::lround(value * amplitude * 32767.0));
    }
    return data;
}

std::vector<int16_t> module_noise(int frames, double amplitude, int half_life_frames, uint32_t seed) {
    std::vector<int16_t> data;
    if (frames <= 0) return data;
    data.resize(static_cast<size_t>(frames));
    // Xorshift never leaves a state of 0, which would make every value the same, so seed 0 is
    // replaced by 1 and sounds the same as seed 1.
    uint32_t state = seed != 0 ? seed : 1u;
    for (int i = 0; i < frames; i++) {
        // xorshift32: a fixed sequence for a fixed seed on every machine.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state onto -1 to 1: the largest, 4294967295, divided by 2147483647.5 is
        // 2, less 1 is 1.
        double value = static_cast<double>(state) / 2147483647.5 - 1.0;
        // With a half-life of 100 frames the level is 1 at frame 0, 0.5 at frame 100 and 0.25 at
        // frame 200.
        double level = half_life_frames > 0 ? std::exp2(-static_cast<double>(i) / half_life_frames) : 1.0;
        data[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(value * level * amplitude * 32767.0));
    }
    return data;
}

ModuleSong module_tone_song(int note, int rows) {
    ModuleSong song;
    song.name = "tone";
    song.channels = 2;
    song.order = {0};
    song.patterns.push_back(module_pattern(rows, song.channels));
    ModuleNote* cell = module_cell(&song.patterns[0], 0, 0);
    // Null when rows is 0 or less; the song then has no note, and module_write_xm rejects it for
    // its row count.
    if (cell != nullptr) {
        cell->note = note;
        cell->instrument = 1;
    }
    ModuleInstrument sine;
    sine.name = "sine";
    // 100-frame cycles: a 441 Hz tone at 44100 Hz, looped over ten whole cycles.
    sine.sample.data = module_wave(MODULE_SINE, 100, 10, 0.5);
    sine.sample.c4_rate = module_c4_rate(44100.0, 441.0);
    // The whole sample, 10 cycles of 100 frames, so the end meets the start at the same phase.
    // Change it together with the wave above.
    sine.sample.loop_length = 1000;
    song.instruments.push_back(sine);
    return song;
}

static void put_u8(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value));
}

// Low byte first, as XM stores its numbers. Negative values keep their two's complement bits.
static void put_u16(std::vector<uint8_t>& out, int value) {
    put_u8(out, value & 0xFF);
    put_u8(out, (value >> 8) & 0xFF);
}

static void put_u32(std::vector<uint8_t>& out, uint32_t value) {
    put_u16(out, static_cast<int>(value & 0xFFFF));
    put_u16(out, static_cast<int>(value >> 16));
}

// A fixed-length text field, padded with zeros (cut when longer).
static void put_text(std::vector<uint8_t>& out, const std::string& text, size_t length) {
    for (size_t i = 0; i < length; i++) put_u8(out, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

static bool module_note_valid(const ModuleNote& cell, int instruments) {
    // The note and volume ranges include their "none" values, 0 and -1. A cell may name only an
    // instrument the song has, so in a song without instruments it must be 0.
    return cell.note >= 0 && cell.note <= MODULE_NOTE_OFF && cell.instrument >= 0 &&
           cell.instrument <= instruments && cell.volume >= -1 && cell.volume <= 64 && cell.effect >= 0 &&
           cell.effect <= 35 && cell.parameter >= 0 && cell.parameter <= 255;
}

static bool module_pattern_valid(const ModulePattern& pattern, const ModuleSong& song) {
    if (pattern.rows < 1 || pattern.rows > 256 || pattern.channels != song.channels) return false;
    // module_put_pattern walks cells and never looks at the row grid, so a wrong cell count would
    // give a file whose data disagrees with its row count. The range test above comes first and
    // keeps this product small.
    if (pattern.cells.size() != static_cast<size_t>(pattern.rows * pattern.channels)) return false;
    for (const ModuleNote& cell : pattern.cells) {
        if (!module_note_valid(cell, static_cast<int>(song.instruments.size()))) return false;
    }
    return true;
}

static bool module_instrument_valid(const ModuleInstrument& instrument) {
    const ModuleSample& sample = instrument.sample;
    int frames = static_cast<int>(sample.data.size());
    // This limit keeps the byte length, twice the frame count, within a signed 32-bit value.
    if (sample.data.size() > 0x3FFFFFFF || sample.c4_rate <= 0.0) return false;
    if (sample.volume < 0 || sample.volume > 64 || sample.panning < 0 || sample.panning > 255) return false;
    if (sample.loop_length < 0 || sample.loop_start < 0 || sample.loop_start + sample.loop_length > frames)
        return false;
    const std::vector<ModuleEnvelopePoint>& envelope = instrument.volume_envelope;
    if (envelope.size() > static_cast<size_t>(MODULE_ENVELOPE_POINTS)) return false;
    for (size_t i = 0; i < envelope.size(); i++) {
        if (envelope[i].volume < 0 || envelope[i].volume > 64 || envelope[i].tick > 65535) return false;
        // The first point must be at tick 0 and each later one strictly after the one before, so
        // ticks 0, 10, 10 are refused. This also rules out negative ticks.
        if (i == 0 ? envelope[i].tick != 0 : envelope[i].tick <= envelope[i - 1].tick) return false;
    }
    // The size is cast to int because -1 compared with an unsigned size would count as a huge
    // number and be refused. With an empty envelope only -1 passes.
    if (instrument.sustain_point >= static_cast<int>(envelope.size()) || instrument.sustain_point < -1)
        return false;
    return instrument.fadeout >= 0 && instrument.fadeout <= 4095;
}

static bool module_song_valid(const ModuleSong& song) {
    if (song.channels < 1 || song.channels > 32 || song.speed < 1 || song.speed > 31) return false;
    if (song.tempo < 32 || song.tempo > 255) return false;
    if (song.order.empty() || song.order.size() > 256 || song.patterns.empty() || song.patterns.size() > 256)
        return false;
    if (song.instruments.size() > 128 || song.restart < 0 ||
        song.restart >= static_cast<int>(song.order.size())) {
        return false;
    }
    for (int entry : song.order) {
        // Entries are pattern numbers from 0. With at most 256 patterns they fit the single byte
        // that the header gives them.
        if (entry < 0 || entry >= static_cast<int>(song.patterns.size())) return false;
    }
    for (const ModulePattern& pattern : song.patterns) {
        if (!module_pattern_valid(pattern, song)) return false;
    }
    for (const ModuleInstrument& instrument : song.instruments) {
        if (!module_instrument_valid(instrument)) return false;
    }
    return true;
}

static void module_put_header(std::vector<uint8_t>& out, const ModuleSong& song) {
    put_text(out, "Extended Module: ", 17);
    put_text(out, song.name, 20);
    put_u8(out, 0x1A);
    put_text(out, "Tavrix module writer", 20);
    put_u16(out, 0x0104);
    put_u32(out, MODULE_HEADER_SIZE);
    put_u16(out, static_cast<int>(song.order.size()));
    put_u16(out, song.restart);
    put_u16(out, song.channels);
    put_u16(out, static_cast<int>(song.patterns.size()));
    put_u16(out, static_cast<int>(song.instruments.size()));
    put_u16(out, 1); // linear frequency table
    put_u16(out, song.speed);
    put_u16(out, song.tempo);
    // The table has a fixed length; unused places are 0, and the order count written earlier tells
    // where the real entries end.
    for (size_t i = 0; i < 256; i++) put_u8(out, i < song.order.size() ? song.order[i] : 0);
}

// Packed cells: a flag byte (bit 7 set) says which of note, instrument, volume, effect and
// parameter follow, so empty cells take one byte.
static void module_put_pattern(std::vector<uint8_t>& out, const ModulePattern& pattern) {
    // Packed separately because its size goes in front of it. A cell takes at most 6 bytes, so the
    // largest pattern, 256 rows of 32 channels, needs 49152 bytes and fits the 16-bit size field.
    std::vector<uint8_t> packed;
    for (const ModuleNote& cell : pattern.cells) {
        int flags = 0x80;
        if (cell.note != 0) flags |= 0x01;
        if (cell.instrument != 0) flags |= 0x02;
        if (cell.volume >= 0) flags |= 0x04;
        if (cell.effect != 0) flags |= 0x08;
        if (cell.parameter != 0) flags |= 0x10;
        put_u8(packed, flags);
        if (flags & 0x01) put_u8(packed, cell.note);
        if (flags & 0x02) put_u8(packed, cell.instrument);
        // Volumes 0 to 64 are stored as 0x10 to 0x50. A set volume of 0 therefore differs from no
        // volume, which is -1 and leaves the byte out.
        if (flags & 0x04) put_u8(packed, 0x10 + cell.volume);
        if (flags & 0x08) put_u8(packed, cell.effect);
        if (flags & 0x10) put_u8(packed, cell.parameter);
    }
    // Counts the length field itself: 4 + 1 + 2 + 2 bytes.
    put_u32(out, 9); // pattern header length
    put_u8(out, 0);  // packing type
    put_u16(out, pattern.rows);
    put_u16(out, static_cast<int>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
}

static void module_put_envelope(std::vector<uint8_t>& out, const std::vector<ModuleEnvelopePoint>& points) {
    // All twelve places are written whatever the number of points, since the fields behind them
    // have fixed positions. An empty list gives 48 zero bytes.
    for (int i = 0; i < MODULE_ENVELOPE_POINTS; i++) {
        bool used = i < static_cast<int>(points.size());
        put_u16(out, used ? points[static_cast<size_t>(i)].tick : 0);
        put_u16(out, used ? points[static_cast<size_t>(i)].volume : 0);
    }
}

// The sample's pitch as whole semitones and a finetune in 1/128 semitones from the neutral
// rate. Players follow FastTracker 2 and use only the finetune's top five bits, so it is
// rounded to the nearest 1/16 semitone here rather than cut to it by the player.
static void module_pitch(double c4_rate, int* relative_note, int* finetune) {
    double semitones = 12.0 * std::log2(c4_rate / MODULE_NEUTRAL_RATE);
    // Rounding down keeps the remainder at 0 or above for rates below the neutral one too: -0.25
    // semitones becomes -1 and 12 sixteenths. A rate of 26162.6 Hz is 19.745 semitones up, stored
    // as relative note 19 and finetune 96.
    int whole = static_cast<int>(std::floor(semitones));
    int sixteenths = static_cast<int>(std::lround((semitones - whole) * 16.0));
    // A remainder that rounds up to a full semitone moves into the whole part; as a finetune it
    // would be 128, too large for a signed byte.
    if (sixteenths >= 16) {
        whole++;
        sixteenths -= 16;
    }
    *relative_note = whole;
    *finetune = sixteenths * 8;
}

double module_stored_c4_rate(double c4_rate) {
    // The logarithm in module_pitch needs a rate above zero.
    if (c4_rate <= 0.0) return 0.0;
    int relative_note = 0;
    int finetune = 0;
    module_pitch(c4_rate, &relative_note, &finetune);
    // Reverses module_pitch with the rounded values, so it must use the same neutral rate and the
    // same 1/128 steps as the sample header.
    return MODULE_NEUTRAL_RATE * std::exp2((relative_note + finetune / 128.0) / 12.0);
}

static void module_put_sample_header(std::vector<uint8_t>& out, const ModuleSample& sample) {
    int relative_note = 0;
    int finetune = 0;
    module_pitch(sample.c4_rate, &relative_note, &finetune);
    put_u32(out, static_cast<uint32_t>(sample.data.size() * 2)); // lengths are in bytes
    put_u32(out, static_cast<uint32_t>(sample.loop_start * 2));
    put_u32(out, static_cast<uint32_t>(sample.loop_length * 2));
    put_u8(out, sample.volume);
    put_u8(out, finetune & 0xFF);
    put_u8(out, (sample.loop_length > 0 ? 0x01 : 0x00) | 0x10); // forward loop; 16-bit data
    put_u8(out, sample.panning);
    // The mask keeps the two's complement byte of a negative note: -1 is written as 0xFF.
    put_u8(out, relative_note & 0xFF);
    put_u8(out, 0); // delta packing, the only kind
    put_text(out, "", 22);
}

static void module_put_instrument(std::vector<uint8_t>& out, const ModuleInstrument& instrument) {
    // Remembered so that the padding below can fill the header up to the size announced in its
    // first field, wherever the instrument begins in the file.
    size_t start = out.size();
    put_u32(out, MODULE_INSTRUMENT_SIZE);
    put_text(out, instrument.name, 22);
    put_u8(out, 0);
    put_u16(out, 1); // one sample
    put_u32(out, MODULE_SAMPLE_HEADER_SIZE);
    for (int i = 0; i < 96; i++) put_u8(out, 0); // every note plays sample 0
    module_put_envelope(out, instrument.volume_envelope);
    module_put_envelope(out, {});
    put_u8(out, static_cast<int>(instrument.volume_envelope.size()));
    put_u8(out, 0);
    // 0 stands here for both "no sustain" and point 0; bit 0x02 of volume_type tells them apart.
    put_u8(out, instrument.sustain_point < 0 ? 0 : instrument.sustain_point);
    put_u8(out, 0); // volume loop start and end
    put_u8(out, 0);
    put_u8(out, 0); // panning sustain, loop start and end
    put_u8(out, 0);
    put_u8(out, 0);
    int volume_type = 0;
    if (!instrument.volume_envelope.empty()) volume_type |= 0x01;
    if (!instrument.volume_envelope.empty() && instrument.sustain_point >= 0) volume_type |= 0x02;
    put_u8(out, volume_type);
    put_u8(out, 0);                             // panning envelope off
    for (int i = 0; i < 4; i++) put_u8(out, 0); // no auto-vibrato
    put_u16(out, instrument.fadeout);
    while (out.size() - start < static_cast<size_t>(MODULE_INSTRUMENT_SIZE)) put_u8(out, 0);
    module_put_sample_header(out, instrument.sample);
    // The first value is stored as its difference from 0, so 100, 300, 250 become 100, 200, -50. A
    // step from 30000 to -30000 is stored as 5536, and adding that in 16 bits wraps back to
    // -30000.
    int16_t previous = 0;
    for (int16_t value : instrument.sample.data) {
        // Samples are stored as differences between neighbours, wrapping in 16 bits.
        put_u16(out, static_cast<uint16_t>(value - previous));
        previous = value;
    }
}

std::vector<uint8_t> module_write_xm(const ModuleSong& song) {
    std::vector<uint8_t> out;
    // Checked before the first byte is written, so a caller gets a complete file or an empty
    // vector, never a partial one.
    if (!module_song_valid(song)) return out;
    module_put_header(out, song);
    for (const ModulePattern& pattern : song.patterns) module_put_pattern(out, pattern);
    for (const ModuleInstrument& instrument : song.instruments) module_put_instrument(out, instrument);
    return out;
}
