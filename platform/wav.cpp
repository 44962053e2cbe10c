#include "platform/wav.h"

#include "core/log.h"
#include "core/status.h"
#include "core/text.h"

#include <cerrno>
#include <cstring>

constexpr uint32_t WAV_HEADER_BYTES = 44;
constexpr uint32_t WAV_SIZE_MAX = 0xFFFFFFFFu; // the RIFF size field counts in 32 bits
constexpr int WAV_RATE_MAX = 384000;
constexpr int WAV_CHANNELS_MAX = 8;
constexpr int WAV_CHUNK_SAMPLES = 2048; // samples converted per fwrite

static void wav_put(uint8_t* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A canonical header: "RIFF", "WAVE", a 16-byte "fmt " chunk (PCM) and the "data" chunk's
// header; the two sizes are those of data_bytes of samples.
static void wav_header(uint8_t* out, int rate, int channels, uint32_t data_bytes) {
    uint32_t frame_bytes = static_cast<uint32_t>(channels) * 2;
    memcpy(out, "RIFF", 4);
    wav_put(out + 4, WAV_HEADER_BYTES - 8 + data_bytes, 4);
    memcpy(out + 8, "WAVEfmt ", 8);
    wav_put(out + 16, 16, 4);
    wav_put(out + 20, 1, 2); // PCM
    wav_put(out + 22, static_cast<uint32_t>(channels), 2);
    wav_put(out + 24, static_cast<uint32_t>(rate), 4);
    wav_put(out + 28, static_cast<uint32_t>(rate) * frame_bytes, 4); // bytes a second
    wav_put(out + 32, frame_bytes, 2);
    wav_put(out + 34, 16, 2); // bits a sample
    memcpy(out + 36, "data", 4);
    wav_put(out + 40, data_bytes, 4);
}

int wav_open(WavWriter* writer, const char* path, int rate, int channels) {
    if (writer == nullptr) return STATUS_MISSING_ARGUMENT;
    *writer = WavWriter{};
    if (path == nullptr || rate < 1 || rate > WAV_RATE_MAX || channels < 1 || channels > WAV_CHANNELS_MAX)
        return STATUS_MISSING_ARGUMENT;
    text_copy(writer->path, sizeof writer->path, path);
    writer->channels = channels;
    writer->file = fopen(path, "wb");
    uint8_t header[WAV_HEADER_BYTES];
    wav_header(header, rate, channels, 0);
    if (writer->file != nullptr && fwrite(header, 1, sizeof header, writer->file) == sizeof header) return 0;
    log_message("Cannot write file %s (%s)", path, strerror(errno));
    if (writer->file != nullptr) fclose(writer->file);
    *writer = WavWriter{};
    return STATUS_CANNOT_CREATE;
}

static uint32_t wav_data_bytes(const WavWriter* writer) {
    return writer->frames * static_cast<uint32_t>(writer->channels) * 2;
}

// 1 when frame_count more frames still fit the format's 32-bit sizes.
static int wav_fits(const WavWriter* writer, int frame_count) {
    uint64_t bytes = (static_cast<uint64_t>(writer->frames) + static_cast<uint64_t>(frame_count)) *
                     static_cast<uint64_t>(writer->channels) * 2;
    return bytes <= WAV_SIZE_MAX - (WAV_HEADER_BYTES - 8);
}

static int wav_put_samples(FILE* file, const int16_t* samples, size_t count) {
    uint8_t bytes[WAV_CHUNK_SAMPLES * 2];
    while (count > 0) {
        size_t chunk = count < WAV_CHUNK_SAMPLES ? count : WAV_CHUNK_SAMPLES;
        for (size_t i = 0; i < chunk; i++) wav_put(bytes + 2 * i, static_cast<uint16_t>(samples[i]), 2);
        if (fwrite(bytes, 2, chunk, file) != chunk) return -1;
        samples += chunk;
        count -= chunk;
    }
    return 0;
}

int wav_write(WavWriter* writer, const int16_t* samples, int frame_count) {
    if (writer == nullptr || writer->file == nullptr || samples == nullptr) return STATUS_MISSING_ARGUMENT;
    if (writer->failed) return STATUS_CANNOT_CREATE;
    if (frame_count <= 0) return 0;
    if (!wav_fits(writer, frame_count)) {
        log_message("%s: the music is too long for a WAV file (more than 4 GiB of samples)", writer->path);
        writer->failed = 1;
        return STATUS_CANNOT_CREATE;
    }
    size_t count = static_cast<size_t>(frame_count) * static_cast<size_t>(writer->channels);
    if (wav_put_samples(writer->file, samples, count) != 0) {
        log_message("Cannot write file %s (%s)", writer->path, strerror(errno));
        writer->failed = 1;
        return STATUS_CANNOT_CREATE;
    }
    writer->frames += static_cast<uint32_t>(frame_count);
    return 0;
}

// The two sizes, now that the data's length is known; the rest of the header stays as written.
static int wav_patch_sizes(WavWriter* writer) {
    uint8_t size[4];
    wav_put(size, WAV_HEADER_BYTES - 8 + wav_data_bytes(writer), 4);
    if (fseek(writer->file, 4, SEEK_SET) != 0 || fwrite(size, 1, 4, writer->file) != 4) return -1;
    wav_put(size, wav_data_bytes(writer), 4);
    if (fseek(writer->file, 40, SEEK_SET) != 0 || fwrite(size, 1, 4, writer->file) != 4) return -1;
    return 0;
}

int wav_close(WavWriter* writer) {
    if (writer == nullptr || writer->file == nullptr) return STATUS_MISSING_ARGUMENT;
    int good = !writer->failed && wav_patch_sizes(writer) == 0;
    if (fclose(writer->file) != 0) good = 0;
    if (!good && !writer->failed) log_message("Cannot write file %s (%s)", writer->path, strerror(errno));
    *writer = WavWriter{};
    return good ? 0 : STATUS_CANNOT_CREATE;
}
