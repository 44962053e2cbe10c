// The audio layer over arbitrary music data: offered as a module and as a stream, as music_start
// does, and a little of whatever opens is rendered and sought. What is at stake is our side: the
// stream loops must end on damaged frames and nothing may be read past the caller's data.
#include "platform/audio.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20) return 0;
    // A copy of exactly size bytes, so that any read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<int16_t> out(4096 * AUDIO_CHANNELS);
    audio_set_device(0);
    audio_init();
    if (audio_module_load(bytes.data(), static_cast<uint32_t>(size)) == 0) {
        audio_module_play();
        audio_render(out.data(), 4096);
    }
    if (audio_stream_open(bytes.data(), static_cast<uint32_t>(size)) == 0) {
        audio_stream_play();
        for (int i = 0; i < 16 && audio_render(out.data(), 4096) > 0; i++) {
        }
        // A seek decodes the data again from its start, up to a point inside or past the end.
        audio_seek(0.05);
        audio_render(out.data(), 4096);
    }
    audio_stop();
    audio_close();
    return 0;
}
