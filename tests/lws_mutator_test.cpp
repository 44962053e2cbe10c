// The fuzz mutator for scene text: lines must come apart and back together byte for byte, a
// mutated scene keeps the line ends of its lines (LightWave 5 scenes end theirs with CR LF), and
// nothing it writes goes past the size libFuzzer allows.
#include "fuzz/lws_mutator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes test_text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The test's byte mutator: one more letter at the end, never a line end of its own.
size_t test_bytes(uint8_t* data, size_t size, size_t max_size) {
    if (size < max_size) data[size++] = 'q';
    return size;
}

// The last line's numbers are the edges of 64 bits, which have no neighbour on one side.
const char TEST_SCENE[] =
    "LWSC\r\n1\r\n\r\nFirstFrame 1\r\nLoadObject a.lwo\r\nObjectMotion (unnamed)\r\n  9\r\n  1\r\n"
    "  0 0 5 45 0 0 1 1 1\r\n  0 0 0 0 0\r\nEndBehavior 2\r\nGridSize 9223372036854775807 -9223372036854775808\r\n";

} // namespace

TEST(LwsMutatorTest, LinesSplitAndJoinBackToTheSameText) {
    const char* texts[] = {"", "LWSC\n3\n", "LWSC\r\n1\r\nx", "a\r\n\nb\r\r\n", "\n\n", "no end at all"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Bytes bytes = test_text(text);
        std::vector<LwsLine> lines = lws_mutator_split(bytes.data(), bytes.size());
        EXPECT_EQ(lws_mutator_join(lines), text);
    }
}

TEST(LwsMutatorTest, AMovedLastLineWithoutAnEndGetsOne) {
    std::vector<LwsLine> lines = {{"b", ""}, {"a", "\n"}};
    EXPECT_EQ(lws_mutator_join(lines), "b\na\n");
}

TEST(LwsMutatorTest, MutationsKeepTheCrLfEndsAndTheSizeAsked) {
    Bytes scene = test_text(TEST_SCENE);
    int changed = 0;
    for (uint32_t seed = 0; seed < 500; seed++) {
        SCOPED_TRACE(seed);
        size_t max_size = scene.size() + 16 * (seed % 4);
        Bytes data = scene;
        data.resize(max_size);
        size_t size = lws_mutator_mutate(data.data(), scene.size(), max_size, seed, 0, test_bytes);
        ASSERT_LE(size, max_size);
        data.resize(size);
        changed += data != scene;
        std::string text(data.begin(), data.end());
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
            ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << text;
        }
    }
    EXPECT_GT(changed, 400);
}

TEST(LwsMutatorTest, CrossOverPutsWholeLinesOfTheSecondTextIntoTheFirst) {
    Bytes first = test_text("LWSC\n3\nA 1\nB 2\n");
    Bytes second = test_text("X 7\nY 8\n");
    const std::set<std::string> known = {"LWSC", "3", "A 1", "B 2", "X 7", "Y 8"};
    for (uint32_t seed = 0; seed < 50; seed++) {
        Bytes out(64);
        size_t size = lws_mutator_cross_over(first.data(), first.size(), second.data(), second.size(), out.data(),
                                             out.size(), seed, 0);
        ASSERT_GT(size, 0u);
        std::string text(out.begin(), out.begin() + static_cast<long>(size));
        SCOPED_TRACE(text);
        EXPECT_TRUE(text.find("X 7\n") != std::string::npos || text.find("Y 8\n") != std::string::npos);
        std::vector<LwsLine> lines = lws_mutator_split(out.data(), size);
        for (const LwsLine& line : lines) {
            EXPECT_EQ(known.count(line.text), 1u) << line.text;
            EXPECT_EQ(line.end, "\n");
        }
    }
    Bytes small(first.size() / 2);
    EXPECT_EQ(lws_mutator_cross_over(first.data(), first.size(), second.data(), second.size(), small.data(),
                                     small.size(), 1, 0),
              0u);
}
