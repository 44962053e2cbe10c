/*
 * Lays out a picture as one FORM in memory, building from the inside out because each length field
 * precedes the data it counts. The encoder checks the pixel count, then appends header, optional
 * chunks and body to one buffer, and wraps that buffer last. Body rows come either from the
 * bitplane or from the chunky row builder, and both go through the same step that packs or copies
 * them. No state is kept between calls.
 */
#include "content/writer/ilbm_writer.h"

#include <algorithm>

typedef std::vector<uint8_t> Bytes;

// High byte first, so 0x0102 is stored as 01 02; bits above the low 16 are dropped.
static void ilbm_put_u16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

static void ilbm_put_u32(Bytes& out, uint32_t value) {
    ilbm_put_u16(out, value >> 16);
    ilbm_put_u16(out, value & 0xFFFF);
}

// The size field counts the data without its pad byte: 3 bytes of data store size 3 but take 12
// bytes in all.
static void ilbm_chunk(Bytes& out, const std::string& id, const Bytes& data) {
    out.insert(out.end(), id.begin(), id.end());
    ilbm_put_u32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) out.push_back(0);
}

Bytes ilbm_writer_pack(const Bytes& bytes) {
    Bytes out;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t run = 1;
        while (i + run < bytes.size() && run < 128 && bytes[i + run] == bytes[i]) run++;
        if (run >= 3) {
            // As a signed byte this is 1 - run: a run of 3 gives 254 (-2), a run of 128 gives 129
            // (-127). Capping runs at 128 keeps the header out of 0 to 127, which mark literals.
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(bytes[i]);
            i += run;
            continue;
        }
        // A literal runs until the next run of three or 128 bytes.
        size_t end = i;
        while (end < bytes.size() && end - i < 128) {
            // Cannot break on the first pass, since a run of three at i was taken above, so a
            // literal holds at least one byte and the header below never underflows. Pairs stay
            // inside the literal: A A B becomes 2 A A B.
            if (end + 2 < bytes.size() && bytes[end] == bytes[end + 1] && bytes[end] == bytes[end + 2]) break;
            end++;
        }
        out.push_back(static_cast<uint8_t>(end - i - 1));
        out.insert(out.end(), bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(end));
        i = end;
    }
    return out;
}

static Bytes ilbm_header(const IlbmPicture& picture) {
    Bytes header;
    ilbm_put_u16(header, static_cast<uint32_t>(picture.width));
    ilbm_put_u16(header, static_cast<uint32_t>(picture.height));
    ilbm_put_u32(header, 0); // position on the page
    header.insert(header.end(), {static_cast<uint8_t>(picture.planes), static_cast<uint8_t>(picture.masking),
                                 static_cast<uint8_t>(picture.compress ? 1 : 0), 0});
    ilbm_put_u16(header, picture.transparent);
    header.insert(header.end(), {1, 1}); // square pixels
    ilbm_put_u16(header, static_cast<uint32_t>(picture.width));
    ilbm_put_u16(header, static_cast<uint32_t>(picture.height));
    return header;
}

// One plane of one row: bit x (most significant first) is bit `bit` of pixel x's value, the row
// padded to whole 16-bit words.
static Bytes ilbm_plane_row(const IlbmPicture& picture, int y, int bit, bool mask) {
    // Width 17 gives 32 / 16 * 2 = 4 bytes; the unused bits stay zero.
    Bytes row(static_cast<size_t>((picture.width + 15) / 16 * 2), 0);
    for (int x = 0; x < picture.width; x++) {
        size_t at = static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x);
        bool set = mask ? (picture.mask_values.empty() || picture.mask_values[at] != 0)
                        : ((picture.values[at] >> bit) & 1) != 0;
        // Pixel 10 sets 0x20 in byte 1.
        if (set) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    return row;
}

static Bytes ilbm_chunky_row(const IlbmPicture& picture, int y) {
    Bytes row(static_cast<size_t>((picture.width + 1) & ~1), 0);
    for (int x = 0; x < picture.width; x++) {
        row[static_cast<size_t>(x)] =
            static_cast<uint8_t>(picture.values[static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                                                static_cast<size_t>(x)]);
    }
    return row;
}

// Packing one row per call keeps packets from crossing a row boundary.
static void ilbm_put_row(Bytes& body, const Bytes& row, bool compress) {
    Bytes stored = compress ? ilbm_writer_pack(row) : row;
    body.insert(body.end(), stored.begin(), stored.end());
}

static Bytes ilbm_body(const IlbmPicture& picture) {
    Bytes body;
    for (int y = 0; y < picture.height; y++) {
        if (picture.pbm) {
            ilbm_put_row(body, ilbm_chunky_row(picture, y), picture.compress);
            continue;
        }
        // Planes are interleaved by row, plane 0 first, not stored as whole planes one after
        // another.
        for (int p = 0; p < picture.planes; p++)
            ilbm_put_row(body, ilbm_plane_row(picture, y, p, false), picture.compress);
        if (picture.masking == 1) ilbm_put_row(body, ilbm_plane_row(picture, y, 0, true), picture.compress);
    }
    return body;
}

Bytes ilbm_writer_encode(const IlbmPicture& picture) {
    // Negative sizes are refused before the casts, which would turn them into huge counts.
    if (picture.width < 0 || picture.height < 0 ||
        picture.values.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) {
        return {};
    }
    Bytes chunks;
    ilbm_chunk(chunks, "BMHD", ilbm_header(picture));
    if (!picture.cmap.empty()) ilbm_chunk(chunks, "CMAP", picture.cmap);
    if (picture.has_camg) {
        Bytes camg;
        ilbm_put_u32(camg, picture.camg);
        ilbm_chunk(chunks, "CAMG", camg);
    }
    for (const IlbmExtraChunk& extra : picture.extra) ilbm_chunk(chunks, extra.id, extra.data);
    ilbm_chunk(chunks, "BODY", ilbm_body(picture));
    Bytes file = {'F', 'O', 'R', 'M'};
    // The 4 is for the form type, which the FORM size includes, unlike its own id and size field.
    ilbm_put_u32(file, static_cast<uint32_t>(chunks.size() + 4));
    std::string type = picture.pbm ? "PBM " : "ILBM";
    file.insert(file.end(), type.begin(), type.end());
    file.insert(file.end(), chunks.begin(), chunks.end());
    return file;
}
