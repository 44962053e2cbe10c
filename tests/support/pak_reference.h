// A plain PAK1 unpacker that walks the code tree one bit per step, as the format was first read,
// kept beside the tests as the yardstick for the table-driven decoder: the tests and the pak fuzz
// harness check that both give the same bytes and the same verdict on any stream.
#pragma once

#include <cstdint>
#include <vector>

// Results of the reference, matching pak_unpack's: 0 (out set, also for a checksum mismatch,
// where out is all zeros; out empty for a stream without "PAK1"), -1 damaged (out cleared).
int pak_reference_unpack(const uint8_t* stream, uint32_t available, std::vector<uint8_t>* out);

// Writes fields most significant bit first, for crafting streams that no packer writes.
class PakStreamBuilder {
  public:
    void put(uint64_t value, int bits);
    // PAK1 header: signature, checksum, length, presence map, W.
    void header(uint32_t checksum, uint32_t length, const std::vector<int>& present, int width);
    // The bytes so far, the last one padded with zero bits.
    std::vector<uint8_t> bytes() const;

  private:
    std::vector<uint8_t> bytes_;
    int used_ = 8; // bits used in the last byte
};
