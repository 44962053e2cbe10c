// tavrix-music: composes the show's music "night-cruise" and writes it as an XM tracker module,
// or renders it through the player's audio layer to a 16-bit stereo WAV file for the MP3 encoder.
// Every run writes the same bytes.
#include "content/show/night_cruise.h"
#include "platform/audio.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Upper limit for --seconds. At 44100 stereo 16-bit frames a second it allows 26,460,000 frames,
// or 105,840,000 bytes of samples, which fits both the int frame count and the 32-bit sizes in the
// WAV header.
constexpr double MUSIC_MAX_SECONDS = 600.0;

static void music_usage(FILE* out) {
    fprintf(out,
            "Usage: tavrix-music --module OUT.xm\n"
            "       tavrix-music --wav OUT.wav [--seconds N]\n"
            "       tavrix-music --sections\n"
            "\n"
            "Composes \"night-cruise\", the music of the bundled show (%.0f s, synthesised in code).\n"
            "  --module OUT.xm   write the song as a FastTracker 2 XM module\n"
            "  --wav OUT.wav     render it as the player plays it (44100 Hz, stereo, 16-bit)\n"
            "  --seconds N       length of the WAV in seconds (default: the song's, %.0f)\n"
            "  --sections        list the song's sections and their start times\n"
            "  --help            show this text\n",
            NIGHT_CRUISE_SECONDS, NIGHT_CRUISE_SECONDS);
}

// Written to a temporary file beside path and renamed over it only when complete, so that a
// failed run never leaves a cut file that a build would take for finished.
static int music_write(const char* path, const std::vector<uint8_t>& bytes) {
    // The suffix keeps the temporary file in the target's own directory, so the rename does not
    // have to cross file systems.
    std::string temporary = std::string(path) + ".part";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        fprintf(stderr, "tavrix-music: cannot create %s: %s\n", path, strerror(errno));
        return -4;
    }
    size_t written = fwrite(bytes.data(), 1, bytes.size(), file);
    // fclose flushes what stdio still buffers, so a full disk may show up only here; its result
    // counts as much as fwrite's.
    bool closed = fclose(file) == 0;
    // The tests run left to right: rename is reached only after a full write and a successful
    // close, so on failure an existing file at path keeps its old contents.
    if (written != bytes.size() || !closed || rename(temporary.c_str(), path) != 0) {
        fprintf(stderr, "tavrix-music: cannot write %s: %s\n", path, strerror(errno));
        // Comes after the message because remove may change errno.
        remove(temporary.c_str());
        return -4;
    }
    return 0;
}

// Appends the low `bytes` bytes of value, least significant first: 0x1234 with 2 gives 34 12.
// `bytes` must not exceed 4, the width of value.
static void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A canonical RIFF WAVE file: one "fmt " chunk (PCM) and one "data" chunk.
static std::vector<uint8_t> music_wav(const std::vector<int16_t>& pcm) {
    uint32_t data_bytes = static_cast<uint32_t>(pcm.size() * sizeof(int16_t));
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 8 + 16 for the "fmt " chunk
    // and 8 for the "data" header make 36.
    put_le(out, 36 + data_bytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // Length of the "fmt " body, the six fields that follow: 2 + 2 + 4 + 4 + 2 + 2.
    put_le(out, 16, 4);
    put_le(out, 1, 2); // PCM
    put_le(out, AUDIO_CHANNELS, 2);
    put_le(out, AUDIO_RATE, 4);
    put_le(out, AUDIO_RATE * AUDIO_CHANNELS * 2, 4); // bytes a second
    put_le(out, AUDIO_CHANNELS * 2, 2);              // bytes a frame
    // Bits a sample; must agree with the int16_t samples and the factors of 2 above.
    put_le(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put_le(out, data_bytes, 4);
    // The cast keeps the two's complement bits, so -2 is stored as FE FF.
    for (int16_t sample : pcm) put_le(out, static_cast<uint16_t>(sample), 2);
    return out;
}

static int music_module(const char* path) {
    std::vector<uint8_t> module = module_write_xm(night_cruise_song());
    if (module.empty()) {
        fprintf(stderr, "tavrix-music: the song breaks a limit of the XM format\n");
        return -1;
    }
    return music_write(path, module);
}

// Renders from the encoded XM bytes, not from the song structure, so the WAV carries whatever the
// module format does to the music.
static int music_render(const char* path, double seconds) {
    std::vector<uint8_t> module = module_write_xm(night_cruise_song());
    std::vector<int16_t> pcm;
    // Rounded to the nearest frame: 1.5 s at 44100 Hz gives 66150.
    int frames = static_cast<int>(std::lround(seconds * AUDIO_RATE));
    // An empty module means encoding failed, and the renderer is then not called.
    if (module.empty() || night_cruise_render(module, frames, &pcm) != 0) {
        fprintf(stderr, "tavrix-music: the song cannot be rendered\n");
        return -1;
    }
    return music_write(path, music_wav(pcm));
}

static void music_sections(void) {
    const NightCruiseSection* sections = night_cruise_sections();
    for (int i = 0; i < NIGHT_CRUISE_SECTIONS; i++) {
        printf("%5.1f s  %5.1f s  %s\n", sections[i].start_seconds, sections[i].seconds, sections[i].name);
    }
    printf("%5.1f s           peak of the moonrise swell\n", NIGHT_CRUISE_PEAK_SECONDS);
    printf("%5.1f s           end\n", NIGHT_CRUISE_SECONDS);
}

// A number of seconds in (0, MUSIC_MAX_SECONDS], or -1 for anything else.
static double music_seconds(const char* text) {
    char* end = nullptr;
    errno = 0;
    double value = strtod(text, &end);
    // Rejects overflow ("1e999"), text without a number, and trailing characters ("12s"). The
    // negated comparison also catches NaN, which compares false with everything.
    if (errno != 0 || end == text || *end != '\0' || !(value > 0.0) || value > MUSIC_MAX_SECONDS) return -1.0;
    return value;
}

// The paths point into argv and are not owned; null means that output was not asked for.
struct MusicOptions {
    const char* module;
    const char* wav;
    double seconds;
    bool sections;
    bool help;
};

// 0, or 2 after a message for a command line that does not parse.
static int music_parse(int argc, char** argv, MusicOptions* options) {
    *options = {nullptr, nullptr, NIGHT_CRUISE_SECONDS, false, false};
    // A repeated option overwrites the earlier value.
    for (int i = 1; i < argc; i++) {
        std::string option = argv[i];
        bool has_value = option == "--module" || option == "--wav" || option == "--seconds";
        // Checked before any ++i below, so those never step past the last argument.
        if (has_value && i + 1 >= argc) {
            fprintf(stderr, "tavrix-music: %s needs a value\n", argv[i]);
            return 2;
        }
        if (option == "--module")
            options->module = argv[++i];
        else if (option == "--wav")
            options->wav = argv[++i];
        else if (option == "--seconds") {
            options->seconds = music_seconds(argv[++i]);
            if (options->seconds < 0.0) {
                fprintf(stderr, "tavrix-music: --seconds wants a number of seconds up to %.0f, not \"%s\"\n",
                        MUSIC_MAX_SECONDS, argv[i]);
                return 2;
            }
        } else if (option == "--sections")
            options->sections = true;
        else if (option == "--help" || option == "-h")
            options->help = true;
        else {
            fprintf(stderr, "tavrix-music: unknown option \"%s\" (see --help)\n", argv[i]);
            return 2;
        }
    }
    return 0;
}

// Exits with 0 when done, 1 when an output fails and 2 for a bad command line. Help overrides the
// other options, but only once the whole line has parsed.
int main(int argc, char** argv) {
    MusicOptions options;
    if (music_parse(argc, argv, &options) != 0) return 2;
    if (options.help) {
        music_usage(stdout);
        return 0;
    }
    if (options.module == nullptr && options.wav == nullptr && !options.sections) {
        fprintf(stderr, "tavrix-music: nothing to do: give --module, --wav or --sections (see --help)\n");
        return 2;
    }
    if (options.sections) music_sections();
    // The outputs can be combined in one run; a failed module stops it before the WAV is rendered.
    if (options.module != nullptr && music_module(options.module) != 0) return 1;
    if (options.wav != nullptr && music_render(options.wav, options.seconds) != 0) return 1;
    return 0;
}
