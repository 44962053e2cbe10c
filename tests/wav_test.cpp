// The WAV writer: a file that grows share by share and whose sizes are right when it is closed.
#include "platform/wav.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t le16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::string tag(const std::vector<uint8_t>& bytes, size_t at) {
    return std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4);
}

} // namespace

TEST(Wav, SharesAddUpAndTheHeaderCountsThem) {
    TempDir dir;
    std::string path = dir.at("music.wav");
    // Shares of different sizes, one larger than the writer's conversion chunk.
    std::vector<int16_t> first = {1, -1, 32767, -32768, 0x1234, -2};
    std::vector<int16_t> second(2 * 3000);
    for (size_t i = 0; i < second.size(); i++) second[i] = static_cast<int16_t>(i * 7 - 20000);
    WavWriter writer;
    ASSERT_EQ(wav_open(&writer, path.c_str(), 44100, 2), 0);
    ASSERT_EQ(wav_write(&writer, first.data(), 3), 0);
    ASSERT_EQ(wav_write(&writer, second.data(), 3000), 0);
    ASSERT_EQ(wav_write(&writer, first.data(), 0), 0);
    ASSERT_EQ(wav_close(&writer), 0);
    EXPECT_EQ(writer.file, nullptr);

    std::vector<uint8_t> bytes = read_file_bytes(path);
    uint32_t data_bytes = 3003 * 4;
    ASSERT_EQ(bytes.size(), 44 + data_bytes);
    EXPECT_EQ(tag(bytes, 0), "RIFF");
    EXPECT_EQ(le32(bytes, 4), 36 + data_bytes);
    EXPECT_EQ(tag(bytes, 8), "WAVE");
    EXPECT_EQ(tag(bytes, 12), "fmt ");
    EXPECT_EQ(le32(bytes, 16), 16u);
    EXPECT_EQ(le16(bytes, 20), 1);          // PCM
    EXPECT_EQ(le16(bytes, 22), 2);          // channels
    EXPECT_EQ(le32(bytes, 24), 44100u);     // rate
    EXPECT_EQ(le32(bytes, 28), 44100u * 4); // bytes a second
    EXPECT_EQ(le16(bytes, 32), 4);          // bytes a frame
    EXPECT_EQ(le16(bytes, 34), 16);         // bits a sample
    EXPECT_EQ(tag(bytes, 36), "data");
    EXPECT_EQ(le32(bytes, 40), data_bytes);
    // Little-endian samples in the order written.
    for (size_t i = 0; i < first.size(); i++)
        EXPECT_EQ(static_cast<int16_t>(le16(bytes, 44 + 2 * i)), first[i]);
    for (size_t i = 0; i < second.size(); i++)
        ASSERT_EQ(static_cast<int16_t>(le16(bytes, 44 + 12 + 2 * i)), second[i]) << i;
}

TEST(Wav, AFileWithoutSamplesIsStillComplete) {
    TempDir dir;
    std::string path = dir.at("silence.wav");
    WavWriter writer;
    ASSERT_EQ(wav_open(&writer, path.c_str(), 22050, 1), 0);
    ASSERT_EQ(wav_close(&writer), 0);
    std::vector<uint8_t> bytes = read_file_bytes(path);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(le32(bytes, 4), 36u);
    EXPECT_EQ(le16(bytes, 22), 1);
    EXPECT_EQ(le32(bytes, 24), 22050u);
    EXPECT_EQ(le32(bytes, 40), 0u);
}

TEST(Wav, FailuresAreReportedWithTheFile) {
    TempDir dir;
    LogCapture log;
    WavWriter writer;
    std::string missing = dir.at("no-such-folder/music.wav");
    EXPECT_EQ(wav_open(&writer, missing.c_str(), 44100, 2), -4);
    EXPECT_EQ(writer.file, nullptr);
    EXPECT_TRUE(log.contains("Cannot write file " + missing)) << (log.lines.empty() ? "" : log.lines.back());

    int16_t samples[4] = {};
    EXPECT_EQ(wav_open(nullptr, dir.at("a.wav").c_str(), 44100, 2), -2);
    EXPECT_EQ(wav_open(&writer, dir.at("a.wav").c_str(), 0, 2), -2);
    EXPECT_EQ(wav_open(&writer, dir.at("a.wav").c_str(), 44100, 0), -2);
    EXPECT_EQ(wav_write(&writer, samples, 1), -2); // nothing open
    EXPECT_EQ(wav_close(&writer), -2);
}

// The format counts bytes in 32 bits: a writer that would pass 4 GiB refuses the share, says so
// once, takes nothing more, and its close reports the file as incomplete.
TEST(Wav, DataBeyondWhatTheSizesCanCountIsRefused) {
    TempDir dir;
    LogCapture log;
    WavWriter writer;
    ASSERT_EQ(wav_open(&writer, dir.at("long.wav").c_str(), 44100, 2), 0);
    writer.frames = (0xFFFFFFFFu - 36) / 4 - 1; // as if nearly 4 GiB had been written
    int16_t samples[8] = {};
    EXPECT_EQ(wav_write(&writer, samples, 1), 0);
    EXPECT_EQ(wav_write(&writer, samples, 1), -4);
    EXPECT_TRUE(log.contains("too long for a WAV file"));
    size_t lines = log.lines.size();
    EXPECT_EQ(wav_write(&writer, samples, 1), -4);
    EXPECT_EQ(log.lines.size(), lines);
    EXPECT_EQ(wav_close(&writer), -4);
}
