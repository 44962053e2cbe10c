// The archive's answers when no block can be had. The heap is made to refuse every request over
// one megabyte: AddressSanitizer's allocator does that for this program alone, so the test runs
// only in the sanitized build (the CI's).
#include "storage/archive.h"

#include "core/block.h"
#include "tests/support/pak_reference.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TAVRIX_HEAP_LIMITED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRIX_HEAP_LIMITED 1
#endif
#endif

#ifdef TAVRIX_HEAP_LIMITED
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1";
}
#endif

namespace {

class ArchiveMemoryTest : public ::testing::Test {
  protected:
    LogCapture log;

    void SetUp() override {
#ifndef TAVRIX_HEAP_LIMITED
        GTEST_SKIP() << "needs the sanitized build, whose allocator can be limited";
#endif
    }
    void TearDown() override {
        archive_close();
        block_free_all();
    }
};

// A PAK1 member of two megabytes ("ab" over and over, one bit a byte) in an archive of 260 KB.
std::vector<uint8_t> archive_with_big_member() {
    const uint32_t length = 2 * 1024 * 1024;
    PakStreamBuilder stream;
    stream.header(static_cast<uint32_t>(length / 2 * ('a' + 'b')), length, {'a', 'b'}, 1);
    stream.put(0b1011, 4); // a: length 1, code 0; b: length 1, code 1
    for (uint32_t i = 0; i < length / 8; i++) stream.put(0x55, 8);
    std::vector<uint8_t> data = stream.bytes();
    std::string name = "\\big";
    std::vector<uint8_t> image = {'D', 'A', 'T', '1', 1, 0, 0, 0};
    uint32_t offset = 8 + 20 + static_cast<uint32_t>(name.size()) + 1;
    uint32_t fields[5] = {offset - 8 + static_cast<uint32_t>(data.size()), 1,
                          static_cast<uint32_t>(data.size()), 0, offset};
    for (uint32_t field : fields) {
        for (int i = 0; i < 4; i++) image.push_back(static_cast<uint8_t>(field >> (8 * i)));
    }
    image.insert(image.end(), name.begin(), name.end());
    image.push_back(0);
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

TEST_F(ArchiveMemoryTest, AMemberWithoutABlockIsReportedAndTheArchiveStaysOpen) {
    std::vector<uint8_t> image = archive_with_big_member();
    ASSERT_EQ(archive_open_memory(image.data(), static_cast<uint32_t>(image.size())), 0);
    void* block = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(archive_extract(&block, "\\big", &length), -5);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(log.lines, std::vector<std::string>({"Not enough memory"}));
    EXPECT_EQ(archive_is_open(), 1);
    EXPECT_EQ(block_held_count(), 1);
}

TEST_F(ArchiveMemoryTest, AnArchiveTooBigForABlockStaysClosedWithoutAMessage) {
    TempDir dir;
    std::string path = dir.at("big.tvx");
    std::ofstream out(path, std::ios::binary);
    std::vector<char> chunk(64 * 1024, 'x');
    for (int i = 0; i < 24; i++) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    out.close();
    EXPECT_EQ(archive_open(path.c_str()), -5);
    EXPECT_EQ(archive_is_open(), 0);
    EXPECT_TRUE(log.lines.empty());
}

} // namespace
