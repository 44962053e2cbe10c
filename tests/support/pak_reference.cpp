#include "tests/support/pak_reference.h"

#include <cstring>
#include <string>

namespace {

struct Bits {
    const uint8_t* data;
    uint64_t size_bits;
    uint64_t position = 0;
    bool cut = false;

    uint64_t read(int n) {
        uint64_t value = 0;
        for (int i = 0; i < n; i++) {
            if (position >= size_bits) {
                cut = true;
                return 0;
            }
            value = (value << 1) | ((data[position / 8] >> (7 - position % 8)) & 1);
            position++;
        }
        return value;
    }
};

struct Node {
    int child[2] = {-1, -1};
    int leaf = 0;
    int symbol = 0;
};

} // namespace

int pak_reference_unpack(const uint8_t* stream, uint32_t available, std::vector<uint8_t>* out) {
    out->clear();
    uint32_t head = available < 4 ? available : 4;
    if (head > 0 && memcmp(stream, "PAK1", head) != 0) return 0;
    if (available < 45) return -1;
    Bits bits{stream, static_cast<uint64_t>(available) * 8};
    bits.read(32);
    uint32_t checksum = static_cast<uint32_t>(bits.read(32));
    uint32_t length = static_cast<uint32_t>(bits.read(32));
    if (length > static_cast<uint64_t>(available - 45) * 8) return -1;
    int present[256];
    for (int v = 0; v < 256; v++) present[v] = static_cast<int>(bits.read(1));
    int width = static_cast<int>(bits.read(8));
    uint64_t lengths[256] = {};
    uint64_t codes[256] = {};
    for (int v = 0; v < 256; v++) {
        if (!present[v]) continue;
        for (int i = 0; i < width; i++) {
            lengths[v] = (lengths[v] << 1) | bits.read(1);
            if (lengths[v] > 32) return -1;
        }
        codes[v] = bits.read(static_cast<int>(lengths[v]));
        if (bits.cut) return -1;
    }
    if (length == 0) return 0;
    std::vector<Node> tree(1);
    for (int v = 0; v < 256; v++) {
        int node = 0;
        for (int bit = static_cast<int>(lengths[v]) - 1; bit >= 0; bit--) {
            int b = static_cast<int>((codes[v] >> bit) & 1);
            if (tree[node].child[b] < 0) {
                tree[node].child[b] = static_cast<int>(tree.size());
                tree.emplace_back();
            }
            node = tree[node].child[b];
        }
        if (lengths[v] > 0) {
            tree[node].leaf = 1;
            tree[node].symbol = v;
        }
    }
    out->resize(length);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; i++) {
        int node = 0;
        while (!tree[node].leaf) {
            node = tree[node].child[bits.read(1)];
            if (bits.cut || node < 0) {
                out->assign(length, 0);
                return -1;
            }
        }
        (*out)[i] = static_cast<uint8_t>(tree[node].symbol);
        sum += (*out)[i];
    }
    if (sum != checksum) out->assign(length, 0);
    return 0;
}

void PakStreamBuilder::put(uint64_t value, int bits) {
    for (int i = bits - 1; i >= 0; i--) {
        if (used_ == 8) {
            bytes_.push_back(0);
            used_ = 0;
        }
        if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> used_);
        used_++;
    }
}

void PakStreamBuilder::header(uint32_t checksum, uint32_t length, const std::vector<int>& present,
                              int width) {
    for (char c : std::string("PAK1")) put(static_cast<uint8_t>(c), 8);
    put(checksum, 32);
    put(length, 32);
    for (int v = 0; v < 256; v++) {
        bool on = false;
        for (int p : present) on = on || p == v;
        put(on ? 1 : 0, 1);
    }
    put(static_cast<uint64_t>(width), 8);
}

std::vector<uint8_t> PakStreamBuilder::bytes() const {
    return bytes_;
}
