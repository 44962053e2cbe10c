// Fuzzes the PAK1 codec. The first byte picks what the rest is:
//   even: a stream, unpacked with the bounded unpacker and with the bit-by-bit reference kept
//         beside the tests; both must give the same verdict and the same bytes.
//   odd:  an input, packed and unpacked again; it must come back unchanged.
// A difference aborts, so libFuzzer keeps the input.
#include "core/block.h"
#include "core/log.h"
#include "storage/pak.h"
#include "tests/support/pak_reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

static void fuzz_unpack(const uint8_t* stream, uint32_t size) {
    std::vector<uint8_t> expected;
    int reference = pak_reference_unpack(stream, size, &expected);
    // A header the stream cannot hold is refused before any output is sized for it.
    if (pak_check_header(stream, size, nullptr) != 0) {
        if (reference != -1) abort();
        return;
    }
    std::vector<uint8_t> out(pak_unpacked_size(stream, size));
    int status = pak_unpack(stream, size, out.data(), static_cast<uint32_t>(out.size()), nullptr);
    if (status != reference) abort();
    if (status == 0 && out != expected) abort();
}

static void fuzz_round_trip(const uint8_t* input, uint32_t size) {
    uint8_t* stream = nullptr;
    uint32_t length = 0;
    if (pak_pack(input, size, &stream, &length) != 0) return;
    std::vector<uint8_t> out(pak_unpacked_size(stream, length));
    if (out.size() != size) abort();
    if (pak_unpack(stream, length, out.data(), size, nullptr) != 0) abort();
    if (size > 0 && memcmp(out.data(), input, size) != 0) abort();
    block_free(stream);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_set_echo(0);
    if (size == 0 || size > UINT32_MAX) return 0;
    std::vector<uint8_t> rest(data + 1, data + size); // exactly as long as it is
    if (rest.empty()) return 0;
    if (data[0] % 2 == 0) {
        fuzz_unpack(rest.data(), static_cast<uint32_t>(rest.size()));
    } else {
        fuzz_round_trip(rest.data(), static_cast<uint32_t>(rest.size()));
    }
    block_free_all();
    return 0;
}
