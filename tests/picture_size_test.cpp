// The picture size limit and its use by every picture reader: a header that claims more pixels
// than a picture may decode to is refused from the header, with one message, before anything of
// the size it claims is asked for.
#include "image/picture_size.h"

#include "content/writer/ilbm_writer.h"
#include "content/writer/jpeg_writer.h"
#include "content/writer/png_writer.h"
#include "content/writer/tga_writer.h"
#include "core/block.h"
#include "image/ilbm.h"
#include "image/jpeg.h"
#include "image/stb_picture.h"
#include "image/texture.h"
#include "image/tga.h"
#include "tests/support/picture_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

namespace {

// The heap under block_alloc for these tests: it notes the largest request and refuses any of
// more than a few megabytes, so that a reader that asks for what the header claims fails the
// test instead of taking gigabytes.
constexpr size_t LARGEST_GRANTED = 4u << 20;
size_t largest_request = 0;

void* noting_heap(size_t size) {
    if (size > largest_request) largest_request = size;
    return size <= LARGEST_GRANTED ? malloc(size) : nullptr;
}

void put_be(Bytes* bytes, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; i++) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

void put_le(Bytes* bytes, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; i++) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The offset of a JPEG's baseline frame header (SOF0): its height at + 5, its width at + 7.
size_t jpeg_frame(const Bytes& bytes) {
    for (size_t i = 0; i + 9 < bytes.size(); i++) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) return i;
    }
    return 0;
}

IlbmPicture one_pixel_ilbm(bool pbm) {
    IlbmPicture picture;
    picture.width = 1;
    picture.height = 1;
    picture.planes = pbm ? 8 : 1;
    picture.pbm = pbm;
    picture.values = {1};
    picture.compress = true;
    return picture;
}

} // namespace

class PictureSizeTest : public ::testing::Test {
  protected:
    LogCapture log;
    TextureRecord record = {};

    void SetUp() override {
        block_free_all();
        largest_request = 0;
        block_set_heap(noting_heap);
    }
    void TearDown() override {
        block_set_heap(nullptr);
        block_free_all();
    }
};

TEST_F(PictureSizeTest, TheLimitIs256MegabytesOfRgbaPixels) {
    struct Case {
        uint32_t width, height;
        int status;
    } cases[] = {
        {8192, 8192, 0},
        {65536, 1024, 0},
        {1, 67108864, 0},
        {8193, 8192, STATUS_NO_MEMORY},
        {1, 67108865, STATUS_NO_MEMORY},
        {0, 4000000000u, 0},
        {65535, 65535, STATUS_NO_MEMORY},
        {UINT32_MAX, UINT32_MAX, STATUS_NO_MEMORY}, // no product that wraps around
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        log.clear();
        EXPECT_EQ(picture_size_check("p.tga", c.width, c.height), c.status);
        EXPECT_EQ(log.lines.size(), c.status == 0 ? 0u : 1u);
    }
    EXPECT_EQ(PICTURE_MAX_BYTES, 8192ull * 8192 * 4);
    EXPECT_EQ(
        log.lines.back(),
        "Error : p.tga is too large (4294967295 x 4294967295 pixels; the limit is 256 MB of RGBA pixels) !");
}

// Each reader gets a file of a few hundred bytes at most whose header claims 32767 x 32767
// pixels, 4 GB of RGBA: one message, -5, nothing held, and no block of more than a few kilobytes
// asked for (the libraries' own memory is not seen here; the refusal comes before they decode).
// stb_image refuses PNGs of more than 1 GB of samples itself, so the PNG claims 16384 x 16384
// RGB pixels, within its bound and beyond the player's.
TEST_F(PictureSizeTest, EveryReaderRefusesAHugeHeaderBeforeDecoding) {
    constexpr uint32_t SIDE = 32767;
    constexpr uint32_t PNG_SIDE = 16384;
    typedef std::function<int(TextureRecord*, const Bytes&)> Reader;
    Reader tga = [](TextureRecord* r, const Bytes& b) {
        return tga_decode(r, b.data(), static_cast<uint32_t>(b.size()));
    };
    Reader jpeg = [](TextureRecord* r, const Bytes& b) {
        return jpeg_decode_bytes(r, b.data(), static_cast<uint32_t>(b.size()));
    };
    Reader stb = [](TextureRecord* r, const Bytes& b) {
        return stb_picture_decode(r, b.data(), static_cast<uint32_t>(b.size()));
    };
    Reader ilbm = [](TextureRecord* r, const Bytes& b) {
        return ilbm_decode(r, b.data(), static_cast<uint32_t>(b.size()));
    };
    TgaWriterOptions packed;
    packed.run_length = true;
    Bytes tga_file = tga_writer_encode(tga_picture_filled(1, 1, 10, 20, 30, 255), packed);
    put_le(&tga_file, 12, SIDE, 2);
    put_le(&tga_file, 14, SIDE, 2);
    Bytes jpeg_file = jpeg_writer_encode(1, 1, 3, {200, 100, 50});
    size_t frame = jpeg_frame(jpeg_file);
    ASSERT_GT(frame, 0u);
    put_be(&jpeg_file, frame + 5, SIDE, 2);
    put_be(&jpeg_file, frame + 7, SIDE, 2);
    PngImage png;
    png.width = png.height = 1;
    png.samples = {1, 2, 3};
    Bytes png_file = png_writer_encode(png);
    put_be(&png_file, 16, PNG_SIDE, 4); // IHDR width, height; stb_image does not check the CRC
    put_be(&png_file, 20, PNG_SIDE, 4);
    Bytes bmp_file = picture_fixture_bmp(1, 1);
    put_le(&bmp_file, 18, SIDE, 4);
    put_le(&bmp_file, 22, SIDE, 4);
    Bytes gif_file = picture_fixture_gif(1, 1);
    put_le(&gif_file, 6, SIDE, 2); // the logical screen
    put_le(&gif_file, 8, SIDE, 2);
    Bytes psd_file = picture_fixture_psd(1, 1);
    put_be(&psd_file, 14, SIDE, 4); // height, then width
    put_be(&psd_file, 18, SIDE, 4);
    Bytes ilbm_file = ilbm_writer_encode(one_pixel_ilbm(false));
    Bytes pbm_file = ilbm_writer_encode(one_pixel_ilbm(true));
    for (Bytes* file : {&ilbm_file, &pbm_file}) {
        put_be(file, 20, SIDE, 2); // BMHD width, height
        put_be(file, 22, SIDE, 2);
    }
    struct Case {
        const char* name;
        const Bytes& bytes;
        Reader read;
        uint32_t side;
    } cases[] = {
        {"huge.tga", tga_file, tga, SIDE},     {"huge.jpg", jpeg_file, jpeg, SIDE},
        {"huge.png", png_file, stb, PNG_SIDE}, {"huge.bmp", bmp_file, stb, SIDE},
        {"huge.gif", gif_file, stb, SIDE},     {"huge.psd", psd_file, stb, SIDE},
        {"huge.iff", ilbm_file, ilbm, SIDE},   {"huge.lbm", pbm_file, ilbm, SIDE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        largest_request = 0;
        record = {};
        strcpy(record.path, c.name);
        EXPECT_LT(c.bytes.size(), 1000u);
        EXPECT_EQ(c.read(&record, c.bytes), STATUS_NO_MEMORY);
        ASSERT_EQ(log.lines.size(), 1u);
        std::string side = std::to_string(c.side);
        EXPECT_EQ(log.lines[0], std::string("Error : ") + c.name + " is too large (" + side + " x " + side +
                                    " pixels; the limit is 256 MB of RGBA pixels) !");
        EXPECT_EQ(record.pixels, nullptr);
        EXPECT_EQ(record.width, 0);
        EXPECT_EQ(record.height, 0);
        EXPECT_EQ(block_held_count(), 0);
        EXPECT_LT(largest_request, 64u * 1024) << largest_request << " bytes asked for";
    }
}
