#include "storage/pak.h"

#include "core/block.h"
#include "tests/support/pak_reference.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

class PakTest : public ::testing::Test {
  protected:
    void TearDown() override { block_free_all(); }

    // pak_pack into a vector; the status is kept in last_status.
    Bytes pack(const Bytes& input) {
        uint8_t* stream = nullptr;
        uint32_t length = 0;
        last_status = pak_pack(input.data(), static_cast<uint32_t>(input.size()), &stream, &length);
        Bytes result(stream, stream + length);
        block_free(stream);
        return result;
    }

    // pak_unpack of a stream held in a block of exactly its size, so that the sanitizers see any
    // read past it; out is sized by pak_unpacked_size.
    int unpack(const Bytes& stream, Bytes* out, const char** problem = nullptr) {
        uint32_t size = static_cast<uint32_t>(stream.size());
        std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
        std::copy(stream.begin(), stream.end(), exact.get());
        out->assign(pak_unpacked_size(exact.get(), size), 0xEE);
        return pak_unpack(exact.get(), size, out->data(), static_cast<uint32_t>(out->size()), problem);
    }

    int last_status = 0;
};

Bytes random_bytes(size_t size, uint32_t seed, int spread) {
    std::mt19937 random(seed);
    std::geometric_distribution<int> skewed(1.0 / spread);
    Bytes bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(skewed(random));
    return bytes;
}

// n byte values with Fibonacci counts: the most lopsided tree, whose longest code is n - 1 bits.
Bytes fibonacci_input(int n) {
    Bytes bytes;
    uint64_t a = 1, b = 1;
    for (int v = 0; v < n; v++) {
        bytes.insert(bytes.end(), a, static_cast<uint8_t>(v));
        uint64_t c = a + b;
        a = b;
        b = c;
    }
    return bytes;
}

TEST_F(PakTest, PacksTheWorkedExamplesByteForByte) {
    Bytes abc = {0x50, 0x41, 0x4B, 0x31, 0x00, 0x00, 0x01, 0x26, 0x00, 0x00, 0x00, 0x03};
    Bytes map(32, 0);
    map[12] = 0x70; // 0x61, 0x62, 0x63
    abc.insert(abc.end(), map.begin(), map.end());
    // W = 2; table 01 1, 10 00, 10 01; data 1, 00, 01: sixteen bits, so a whole zero byte closes.
    abc.insert(abc.end(), {0x02, 0x71, 0x31, 0x00});
    EXPECT_EQ(pack(bytes_of("abc")), abc);

    // One A among five B: the more frequent B sorts first and gets 0, A gets 1, W = 1.
    Bytes two = {0x50, 0x41, 0x4B, 0x31, 0x00, 0x00, 0x01, 0x8B, 0x00, 0x00, 0x00, 0x06};
    map.assign(32, 0);
    map[8] = 0x60; // 0x41, 0x42
    two.insert(two.end(), map.begin(), map.end());
    // Table 1 1, 1 0; data 0 0 1 0 0 0: ten bits, padded with zeros to the byte's end.
    two.insert(two.end(), {0x01, 0xE2, 0x00});
    EXPECT_EQ(pack(bytes_of("BBABBB")), two);
    EXPECT_EQ(last_status, 0);
}

TEST_F(PakTest, RoundTripsOrRefusesWhatTheFormatCannotCarry) {
    Bytes all(256);
    for (int v = 0; v < 256; v++) all[v] = static_cast<uint8_t>(v);
    std::string text;
    for (int i = 0; i < 300; i++) text += "LoadObjectLayer 1 " + std::to_string(i) + " Objects\\ship.lwo\n";
    struct Case {
        const char* what;
        Bytes input;
        int status;
        int width; // W, the longest code, where it matters
    } cases[] = {
        {"empty", {}, -1, 0},
        {"one byte", {7}, -1, 0},
        {"one value repeated", Bytes(1000, 0x42), -1, 0},
        {"two values", bytes_of("ab"), 0, 1},
        {"all 256 values once", all, 0, 8},
        {"random, skewed", random_bytes(50000, 1, 20), 0, 0},
        {"random, flat", random_bytes(70000, 2, 100000), 0, 0},
        {"scene text", bytes_of(text), 0, 0},
        {"codes of 32 bits", fibonacci_input(33), 0, 32},
        {"codes of 33 bits", fibonacci_input(34), -1, 0},
    };
    for (const Case& c : cases) {
        Bytes stream = pack(c.input);
        ASSERT_EQ(last_status, c.status) << c.what;
        if (c.status != 0) {
            EXPECT_TRUE(stream.empty()) << c.what;
            continue;
        }
        if (c.width > 0) {
            EXPECT_EQ(stream[44], c.width) << c.what;
        }
        EXPECT_EQ(pak_unpacked_size(stream.data(), static_cast<uint32_t>(stream.size())), c.input.size())
            << c.what;
        Bytes out;
        ASSERT_EQ(unpack(stream, &out), 0) << c.what;
        EXPECT_TRUE(out == c.input) << c.what;
    }
    EXPECT_EQ(block_held_count(), 0);
}

TEST_F(PakTest, AnAlteredChecksumGivesZerosOfTheRightLength) {
    Bytes input = bytes_of("a checksum guards the unpacked bytes");
    Bytes stream = pack(input);
    stream[7] ^= 1;
    Bytes out;
    EXPECT_EQ(unpack(stream, &out), 0);
    EXPECT_EQ(out, Bytes(input.size(), 0));
}

TEST_F(PakTest, AStreamWithoutTheSignatureUnpacksToNothing) {
    Bytes stream = pack(bytes_of("signed"));
    stream[3] = '2';
    EXPECT_EQ(pak_unpacked_size(stream.data(), static_cast<uint32_t>(stream.size())), 0u);
    Bytes out(4, 0xEE);
    EXPECT_EQ(pak_unpack(stream.data(), static_cast<uint32_t>(stream.size()), out.data(), 4, nullptr), 0);
    EXPECT_EQ(out, Bytes(4, 0xEE));
    EXPECT_EQ(pak_check_header(stream.data(), static_cast<uint32_t>(stream.size()), nullptr), 0);
}

TEST_F(PakTest, EveryCutOfAStreamIsRefusedWithoutReadingPastIt) {
    Bytes input = random_bytes(3000, 3, 40);
    Bytes stream = pack(input);
    const char* problem = nullptr;
    Bytes out;
    for (size_t cut = 0; cut < stream.size(); cut++) {
        Bytes part(stream.begin(), stream.begin() + static_cast<long>(cut));
        Bytes expected;
        int reference = pak_reference_unpack(part.data(), static_cast<uint32_t>(cut), &expected);
        int status = unpack(part, &out, &problem);
        ASSERT_EQ(status, reference) << cut;
        // Only the closing zero bits may go: the last byte, when the data ended on a whole byte.
        if (cut + 1 < stream.size()) {
            ASSERT_EQ(status, -1) << cut;
        }
        if (status == 0) {
            EXPECT_EQ(out, input);
        } else {
            EXPECT_EQ(out, Bytes(out.size(), 0)) << cut;
            EXPECT_NE(problem, nullptr);
        }
    }
}

// Streams that no packer writes. Each case gives the table and data bits after the header.
TEST_F(PakTest, DamagedStreamsAreRefusedAndOddOnesReadAsTheFirstUnpackerDid) {
    struct Code {
        int symbol;
        int length;
        uint32_t code;
    };
    struct Case {
        const char* what;
        uint32_t length;
        int width;
        std::vector<Code> codes;
        std::vector<int> data; // bits
        int status;
        std::string problem;
    } cases[] = {
        {"plain", 3, 1, {{'x', 1, 0}, {'y', 1, 1}}, {0, 1, 1}, 0, ""},
        {"a walk into a branch no code made",
         2,
         2,
         {{'x', 1, 0}, {'y', 2, 2}},
         {0, 1, 1},
         -1,
         "no code made"},
        {"data but no codes", 1, 0, {}, {0, 0, 0}, -1, "no code made"},
        {"a code length over 32", 1, 6, {{'x', 33, 0}}, {}, -1, "longer than 32"},
        {"a wide W field holding a short length", 2, 40, {{'x', 1, 0}, {'y', 1, 1}}, {1, 0}, 0, ""},
        // Duplicate codes: the later byte value takes the leaf.
        {"two values with one code", 2, 1, {{'x', 1, 0}, {'y', 1, 0}}, {0, 0}, 0, ""},
        // A code that is a prefix of another ends the walk there.
        {"a code that is a prefix of another",
         2,
         2,
         {{'x', 2, 1}, {'y', 1, 0}, {'z', 2, 3}},
         {0, 1, 1},
         0,
         ""},
        {"a length claimed beyond the data", 500, 1, {{'x', 1, 0}, {'y', 1, 1}}, {1}, -1, "claims more"},
    };
    for (const Case& c : cases) {
        PakStreamBuilder builder;
        std::vector<int> present;
        for (const Code& code : c.codes) present.push_back(code.symbol);
        builder.header(0, c.length, present, c.width);
        for (const Code& code : c.codes) {
            builder.put(static_cast<uint64_t>(code.length), c.width);
            if (code.length <= 32) builder.put(code.code, code.length);
        }
        for (int bit : c.data) builder.put(static_cast<uint64_t>(bit), 1);
        Bytes stream = builder.bytes();
        Bytes expected;
        int reference = pak_reference_unpack(stream.data(), static_cast<uint32_t>(stream.size()), &expected);
        // Set the checksum to the sum of what the reference read, so that the bytes show.
        uint32_t sum = 0;
        for (uint8_t b : expected) sum += b;
        for (int i = 0; i < 4; i++) stream[4 + i] = static_cast<uint8_t>(sum >> (24 - 8 * i));
        reference = pak_reference_unpack(stream.data(), static_cast<uint32_t>(stream.size()), &expected);
        const char* problem = nullptr;
        Bytes out;
        EXPECT_EQ(unpack(stream, &out, &problem), c.status) << c.what;
        EXPECT_EQ(reference, c.status) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(out, expected) << c.what;
        } else {
            ASSERT_NE(problem, nullptr) << c.what;
            EXPECT_NE(std::string(problem).find(c.problem), std::string::npos) << c.what << ": " << problem;
        }
    }
}

} // namespace

// Long streams over code trees that no packer makes, with random data: the fast decoder (its
// guessing lanes included) must read exactly what the bit-by-bit reference reads.
TEST_F(PakTest, LongStreamsOverOddTreesReadAsTheReferenceDoes) {
    struct Code {
        int length;
        uint32_t code;
    };
    // Every value its own 8-bit code, but 1 takes "0", a prefix of half of them, and 200 and 201
    // share one 7-bit code: the tree walk never gets past "0" and never yields 200.
    std::vector<Code> prefixed(256);
    for (int v = 0; v < 256; v++) prefixed[v] = {8, static_cast<uint32_t>(v)};
    prefixed[1] = {1, 0};
    prefixed[200] = {7, 200 >> 1};
    prefixed[201] = prefixed[200];
    // Unary codes up to 20 bits: with mostly 1 bits, many codes are longer than a table lookup.
    std::vector<Code> unary(21);
    for (int v = 0; v < 20; v++) unary[v] = {v + 1, (1u << (v + 1)) - 2};
    unary[19] = {20, (1u << 20) - 2};
    unary[20] = {20, (1u << 20) - 1};
    struct Case {
        const char* what;
        std::vector<Code> codes;
        int width;
        double ones; // how likely a data bit is 1
        uint32_t length;
        size_t data_bytes;
    } cases[] = {
        {"prefixes and a duplicate", prefixed, 4, 0.5, 6000, 6000},
        {"long codes", unary, 5, 0.9, 8000, 20000},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        PakStreamBuilder builder;
        std::vector<int> present;
        for (size_t v = 0; v < c.codes.size(); v++) present.push_back(static_cast<int>(v));
        builder.header(0, c.length, present, c.width);
        for (const Code& code : c.codes) {
            builder.put(static_cast<uint64_t>(code.length), c.width);
            builder.put(code.code, code.length);
        }
        std::bernoulli_distribution bit(c.ones);
        for (size_t i = 0; i < c.data_bytes * 8; i++) builder.put(bit(random) ? 1 : 0, 1);
        Bytes stream = builder.bytes();
        Bytes expected;
        ASSERT_EQ(pak_reference_unpack(stream.data(), static_cast<uint32_t>(stream.size()), &expected), 0)
            << c.what;
        uint32_t sum = 0;
        for (uint8_t b : expected) sum += b;
        for (int i = 0; i < 4; i++) stream[4 + i] = static_cast<uint8_t>(sum >> (24 - 8 * i));
        Bytes out;
        ASSERT_EQ(unpack(stream, &out), 0) << c.what;
        EXPECT_TRUE(out == expected) << c.what;
    }
}
