#include "image/ilbm.h"

#include "core/block.h"
#include "core/cursor.h"
#include "core/iff.h"
#include "core/log.h"
#include "image/picture_size.h"

#include <algorithm>
#include <cstring>

constexpr uint32_t ID_FORM = iff_id("FORM");
constexpr uint32_t ID_ILBM = iff_id("ILBM");
constexpr uint32_t ID_PBM = iff_id("PBM ");
constexpr uint32_t ID_BMHD = iff_id("BMHD");
constexpr uint32_t ID_CMAP = iff_id("CMAP");
constexpr uint32_t ID_CAMG = iff_id("CAMG");
constexpr uint32_t ID_BODY = iff_id("BODY");

constexpr uint32_t ILBM_FORM_HEADER = 12; // "FORM", its size, the form type
// The picture reader's words for the faults of its chunk headers.
// Picture writers always pad an odd chunk, so the byte after one is stepped over whatever it holds.
constexpr IffLevel ILBM_CHUNKS = {IFF_SIZE_U4, "it ends inside a chunk header",
                                  "its %s chunk runs past the end of the file", 1};
constexpr uint32_t ILBM_BMHD_SIZE = 20;
constexpr uint32_t CAMG_HAM = 0x800;
constexpr uint32_t CAMG_EHB = 0x80;
constexpr uint32_t ILBM_REGISTERS = 256;
// A ByteRun1 packet of two bytes gives at most 128 bytes; a BODY shorter than that ratio allows
// cannot hold the picture, whatever its header says.
constexpr uint32_t ILBM_PACKET_BYTES = 128;

enum : uint8_t {
    MASK_NONE = 0,
    MASK_PLANE = 1,
    MASK_TRANSPARENT_COLOUR = 2,
    MASK_LASSO = 3,
};

enum : uint8_t {
    COMPRESSION_NONE = 0,
    COMPRESSION_BYTE_RUN_1 = 1,
};

enum IlbmMode : int32_t {
    ILBM_INDEXED = 0, // a colour register per pixel (PBM pictures too)
    ILBM_EHB = 1,
    ILBM_HAM = 2,
    ILBM_DEEP = 3, // 24 or 32 planes of true colour
};

struct IlbmHeader {
    uint16_t width;
    uint16_t height;
    uint8_t planes;
    uint8_t masking;
    uint8_t compression;
    uint16_t transparent; // the transparent colour register, for masking 2
};

// What the chunks before the BODY said.
struct IlbmForm {
    const TextureRecord* record;
    uint32_t type; // ID_ILBM or ID_PBM
    int has_header;
    IlbmHeader header;
    int has_camg;
    uint32_t camg;
    uint32_t colours; // CMAP entries read, 0 without CMAP
    uint8_t cmap[ILBM_REGISTERS * 3];
    int has_body;
    Cursor body;
};

// ByteRun1 as a stream: a packet may run on across the end of a row.
struct IlbmUnpack {
    Cursor* body;
    int packed;
    uint32_t repeat; // bytes of value still to give
    uint8_t value;
    uint32_t literal; // bytes still to copy from the body
};

struct IlbmDecode {
    const IlbmForm* form;
    int32_t mode;
    uint32_t value_planes; // planes that make a pixel's value
    uint32_t plane_bytes;  // bytes of one plane of one row (one row of a PBM)
    uint32_t row_bytes;    // bytes of one stored row: every plane and the mask plane
    uint8_t palette[ILBM_REGISTERS * 3];
    uint8_t* row;    // one stored row, unpacked
    uint32_t* value; // one row of pixel values gathered from the planes
    uint8_t* out;
    IlbmUnpack unpack;
};

int32_t ilbm_kind(const uint8_t* data, uint32_t size) {
    if (data == nullptr || size < ILBM_FORM_HEADER) return IMAGE_NONE;
    Cursor cursor;
    cursor_init(&cursor, data, size);
    if (cursor_u32_be(&cursor) != ID_FORM) return IMAGE_NONE;
    cursor_skip(&cursor, 4);
    uint32_t type = cursor_u32_be(&cursor);
    if (type == ID_ILBM) return IMAGE_ILBM;
    if (type == ID_PBM) return IMAGE_PBM;
    return IMAGE_NONE;
}

static int ilbm_damaged(const IlbmForm* form, const char* damage) {
    return iff_damaged(form->record->path, damage, 0);
}

static int ilbm_read_header(IlbmForm* form, Cursor* chunk) {
    if (chunk->size < ILBM_BMHD_SIZE) return ilbm_damaged(form, "its BMHD chunk is shorter than 20 bytes");
    IlbmHeader* header = &form->header;
    header->width = cursor_u16_be(chunk);
    header->height = cursor_u16_be(chunk);
    cursor_skip(chunk, 4); // position on the page
    header->planes = cursor_u8(chunk);
    header->masking = cursor_u8(chunk);
    header->compression = cursor_u8(chunk);
    cursor_skip(chunk, 1);
    header->transparent = cursor_u16_be(chunk);
    form->has_header = 1;
    return 0;
}

// Registers past 256 are more than any mode here can index.
static int ilbm_read_cmap(IlbmForm* form, Cursor* chunk) {
    form->colours = std::min(chunk->size / 3, ILBM_REGISTERS);
    // An empty CMAP at the very end of the file has no data address at all.
    if (form->colours > 0) cursor_bytes(chunk, form->cmap, form->colours * 3);
    return 0;
}

static int ilbm_read_camg(IlbmForm* form, Cursor* chunk) {
    if (chunk->size < 4) return ilbm_damaged(form, "its CAMG chunk is shorter than 4 bytes");
    form->camg = cursor_u32_be(chunk);
    form->has_camg = 1;
    return 0;
}

static int ilbm_read_chunk(IlbmForm* form, uint32_t id, Cursor* chunk) {
    switch (id) {
    case ID_BMHD:
        return ilbm_read_header(form, chunk);
    case ID_CMAP:
        return ilbm_read_cmap(form, chunk);
    case ID_CAMG:
        return ilbm_read_camg(form, chunk);
    case ID_BODY:
        form->body = *chunk;
        form->has_body = 1;
        return 0;
    default:
        return 0;
    }
}

// Walks the chunks of the form up to the BODY: the properties the BODY needs come before it,
// and nothing after it is read.
static int ilbm_walk(IlbmForm* form, Cursor* walk) {
    while (cursor_left(walk) > 0 && !form->has_body) {
        IffChunk chunk;
        if (iff_begin(walk, &ILBM_CHUNKS, form->record->path, 0, &chunk) != 0) return STATUS_FAILED;
        int status = ilbm_read_chunk(form, chunk.id, &chunk.data);
        if (status != 0) return status;
        iff_end(walk, &chunk);
    }
    if (!form->has_header) return ilbm_damaged(form, "it has no BMHD chunk");
    if (!form->has_body) return ilbm_damaged(form, "it has no BODY chunk");
    return 0;
}

// The form's size is trusted only as far as the file goes: a file that ends early is found
// damaged by the chunk that runs past its end, and one whose size counts a final pad byte the
// writer left out loses nothing.
static int ilbm_open(IlbmForm* form, const uint8_t* data, uint32_t size, Cursor* walk) {
    int32_t kind = ilbm_kind(data, size);
    if (kind == IMAGE_NONE) {
        log_message("Error : %s is not an IFF ILBM or PBM picture !", form->record->path);
        return STATUS_FAILED;
    }
    form->type = kind == IMAGE_PBM ? ID_PBM : ID_ILBM;
    Cursor header;
    cursor_init(&header, data + 4, 4);
    uint32_t form_size = cursor_u32_be(&header);
    if (form_size < 4) return ilbm_damaged(form, "its FORM size is smaller than its type");
    cursor_init(walk, data + ILBM_FORM_HEADER, std::min(form_size - 4, size - ILBM_FORM_HEADER));
    return 0;
}

static int ilbm_unsupported(const IlbmForm* form, const char* what, uint32_t value) {
    log_message("Error : %s has %s %u, which the player does not read !", form->record->path, what, value);
    return STATUS_UNSUPPORTED_IMAGE;
}

static int ilbm_check_header(const IlbmForm* form) {
    const IlbmHeader* header = &form->header;
    if (header->width == 0 || header->height == 0) return ilbm_damaged(form, "it has no pixels");
    // Before the BODY is looked at: a packed BODY of a few megabytes can claim 65535 x 65535 pixels.
    int status = picture_size_check(form->record->path, header->width, header->height);
    if (status != 0) return status;
    if (header->compression > COMPRESSION_BYTE_RUN_1)
        return ilbm_unsupported(form, "compression", header->compression);
    uint32_t planes = header->planes;
    if (form->type == ID_PBM) {
        if (planes != 8) return ilbm_unsupported(form, "a PBM bitplane count of", planes);
        if (header->masking == MASK_PLANE)
            return ilbm_damaged(form, "a PBM picture cannot have a mask plane");
        return 0;
    }
    if (planes == 0 || (planes > 8 && planes != 24 && planes != 32))
        return ilbm_unsupported(form, "a bitplane count of", planes);
    return 0;
}

// Without CAMG the register count tells the modes apart where it can: HAM6 has 16 registers,
// EHB 32 (a plain 6-plane picture has 64), HAM8 64 (a plain 8-plane picture has 256).
static int32_t ilbm_mode(const IlbmForm* form) {
    uint32_t planes = form->header.planes;
    if (form->type == ID_PBM) return ILBM_INDEXED;
    if (planes > 8) return ILBM_DEEP;
    if (form->has_camg) {
        if ((form->camg & CAMG_HAM) && (planes == 6 || planes == 8)) return ILBM_HAM;
        if ((form->camg & CAMG_EHB) && planes == 6) return ILBM_EHB;
        return ILBM_INDEXED;
    }
    if (planes == 6 && form->colours == 16) return ILBM_HAM;
    if (planes == 6 && form->colours == 32) return ILBM_EHB;
    if (planes == 8 && form->colours == 64) return ILBM_HAM;
    return ILBM_INDEXED;
}

// The colour registers the mode has (base registers for EHB and HAM).
static uint32_t ilbm_register_count(const IlbmDecode* decode) {
    uint32_t planes = decode->value_planes;
    if (decode->mode == ILBM_EHB) return 32;
    if (decode->mode == ILBM_HAM) return 1u << (planes - 2);
    return 1u << std::min(planes, 8u);
}

// A picture without CMAP is taken as grey levels: register 0 black, the last one white.
static void ilbm_resolve_palette(IlbmDecode* decode) {
    const IlbmForm* form = decode->form;
    uint32_t count = ilbm_register_count(decode);
    if (form->colours > 0) {
        memcpy(decode->palette, form->cmap, form->colours * 3);
    } else {
        uint32_t last = std::max(count - 1, 1u);
        for (uint32_t i = 0; i < count; i++) {
            uint8_t grey = static_cast<uint8_t>((i * 255 + last / 2) / last);
            memset(decode->palette + i * 3, grey, 3);
        }
    }
    if (decode->mode != ILBM_EHB) return;
    for (uint32_t i = 0; i < 32 * 3; i++) decode->palette[32 * 3 + i] = decode->palette[i] >> 1;
}

// Gives count unpacked BODY bytes to out. 0, or -1 when the BODY ends first.
static int ilbm_unpack(IlbmUnpack* unpack, uint8_t* out, uint32_t count) {
    if (!unpack->packed) {
        if (!cursor_has(unpack->body, count)) return STATUS_FAILED;
        cursor_bytes(unpack->body, out, count);
        return 0;
    }
    while (count > 0) {
        if (unpack->repeat > 0 || unpack->literal > 0) {
            uint32_t n = std::min(count, unpack->repeat > 0 ? unpack->repeat : unpack->literal);
            if (unpack->repeat > 0) {
                memset(out, unpack->value, n);
                unpack->repeat -= n;
            } else {
                if (!cursor_has(unpack->body, n)) return STATUS_FAILED;
                cursor_bytes(unpack->body, out, n);
                unpack->literal -= n;
            }
            out += n;
            count -= n;
            continue;
        }
        if (!cursor_has(unpack->body, 1)) return STATUS_FAILED;
        uint8_t packet = cursor_u8(unpack->body);
        // 0 to 127: that many plus one bytes follow as they are; 129 to 255 (-127 to -1): the
        // next byte 257 - packet times; 128 (-128) is no packet at all.
        if (packet < 128) {
            unpack->literal = packet + 1u;
        } else if (packet > 128) {
            if (!cursor_has(unpack->body, 1)) return STATUS_FAILED;
            unpack->repeat = 257u - packet;
            unpack->value = cursor_u8(unpack->body);
        }
    }
    return 0;
}

// Pixel x's value: bit x of plane p (most significant bit first) is bit p of the value.
static void ilbm_gather(IlbmDecode* decode, uint32_t width) {
    memset(decode->value, 0, width * sizeof *decode->value);
    for (uint32_t p = 0; p < decode->value_planes; p++) {
        const uint8_t* plane = decode->row + p * decode->plane_bytes;
        for (uint32_t x = 0; x < width; x++) {
            if (plane[x >> 3] & (0x80u >> (x & 7))) decode->value[x] |= 1u << p;
        }
    }
}

static void ilbm_convert_indexed(const IlbmDecode* decode, uint32_t width, uint8_t* out) {
    const IlbmHeader* header = &decode->form->header;
    int keyed = header->masking == MASK_TRANSPARENT_COLOUR;
    for (uint32_t x = 0; x < width; x++, out += 4) {
        uint32_t index = decode->value[x] & 0xFF;
        memcpy(out, decode->palette + index * 3, 3);
        out[3] = keyed && index == header->transparent ? 0 : 255;
    }
}

// The top two planes say what the rest holds: 0 a register, 1 new blue, 2 new red, 3 new green,
// each replacing the component's top bits and holding the other two components.
static void ilbm_convert_ham(const IlbmDecode* decode, uint32_t width, uint8_t* out) {
    uint32_t data_bits = decode->value_planes - 2;
    uint32_t data_mask = (1u << data_bits) - 1;
    uint32_t shift = 8 - data_bits;
    uint8_t keep = static_cast<uint8_t>((1u << shift) - 1);
    static const int COMPONENT[4] = {-1, 2, 0, 1};
    uint8_t held[3];
    memcpy(held, decode->palette, 3);
    for (uint32_t x = 0; x < width; x++, out += 4) {
        uint32_t data = decode->value[x] & data_mask;
        uint32_t control = (decode->value[x] >> data_bits) & 3;
        if (control == 0) {
            memcpy(held, decode->palette + data * 3, 3);
        } else {
            uint8_t* component = held + COMPONENT[control];
            *component = static_cast<uint8_t>((*component & keep) | (data << shift));
        }
        memcpy(out, held, 3);
        out[3] = 255;
    }
}

// Planes 0 to 7 are red (plane 0 its least significant bit), 8 to 15 green, 16 to 23 blue and,
// in a 32-plane picture, 24 to 31 alpha.
static void ilbm_convert_deep(const IlbmDecode* decode, uint32_t width, uint8_t* out) {
    int alpha = decode->value_planes == 32;
    for (uint32_t x = 0; x < width; x++, out += 4) {
        uint32_t v = decode->value[x];
        out[0] = static_cast<uint8_t>(v);
        out[1] = static_cast<uint8_t>(v >> 8);
        out[2] = static_cast<uint8_t>(v >> 16);
        out[3] = alpha ? static_cast<uint8_t>(v >> 24) : 255;
    }
}

static void ilbm_convert_row(IlbmDecode* decode, uint32_t width, uint8_t* out) {
    if (decode->form->type == ID_PBM) {
        for (uint32_t x = 0; x < width; x++) decode->value[x] = decode->row[x];
    } else {
        ilbm_gather(decode, width);
    }
    if (decode->mode == ILBM_HAM) {
        ilbm_convert_ham(decode, width, out);
    } else if (decode->mode == ILBM_DEEP) {
        ilbm_convert_deep(decode, width, out);
    } else {
        ilbm_convert_indexed(decode, width, out);
    }
}

// ILBM plane rows are padded to a whole number of 16-bit words, PBM rows to an even length.
static void ilbm_layout(IlbmDecode* decode) {
    const IlbmHeader* header = &decode->form->header;
    if (decode->form->type == ID_PBM) {
        decode->value_planes = 8;
        decode->plane_bytes = (header->width + 1u) & ~1u;
        decode->row_bytes = decode->plane_bytes;
        return;
    }
    decode->value_planes = header->planes;
    decode->plane_bytes = ((header->width + 15u) / 16u) * 2u;
    uint32_t stored_planes = header->planes + (header->masking == MASK_PLANE ? 1u : 0u);
    decode->row_bytes = decode->plane_bytes * stored_planes;
}

// Refuses, before the pixel block is taken, a BODY too short for the rows its header promises,
// so that a damaged header cannot ask for a huge block.
static int ilbm_check_body(const IlbmDecode* decode) {
    const IlbmForm* form = decode->form;
    uint64_t needed = static_cast<uint64_t>(decode->row_bytes) * form->header.height;
    if (form->header.compression == COMPRESSION_BYTE_RUN_1) {
        needed = (needed + ILBM_PACKET_BYTES - 1) / ILBM_PACKET_BYTES * 2;
    }
    if (form->body.size < needed) return ilbm_damaged(form, "its BODY chunk is too short for its rows");
    return 0;
}

static void* ilbm_alloc(uint64_t bytes) {
    return bytes <= UINT32_MAX ? block_alloc(static_cast<uint32_t>(bytes)) : nullptr;
}

// The pixels, or one of the row buffers of the decoding, could not be had (their sizes are within
// the picture size limit, which the header was checked against).
static int ilbm_no_memory(const IlbmForm* form) {
    const IlbmHeader* header = &form->header;
    log_message("Not enough memory for the pixels of %s (%d x %d)", form->record->path, header->width,
                header->height);
    return STATUS_NO_MEMORY;
}

static int ilbm_decode_rows(IlbmDecode* decode) {
    const IlbmHeader* header = &decode->form->header;
    uint32_t width = header->width;
    uint32_t height = header->height;
    Cursor body = decode->form->body;
    decode->unpack = {&body, header->compression == COMPRESSION_BYTE_RUN_1, 0, 0, 0};
    size_t out_row = static_cast<size_t>(width) * 4;
    for (uint32_t y = 0; y < height; y++) {
        if (ilbm_unpack(&decode->unpack, decode->row, decode->row_bytes) != 0) {
            return ilbm_damaged(decode->form, "its BODY chunk ends before its last row");
        }
        // Rows are stored top first; the registry wants the bottom row first.
        ilbm_convert_row(decode, width, decode->out + (height - 1 - y) * out_row);
    }
    return 0;
}

static int ilbm_decode_body(IlbmDecode* decode, TextureRecord* record) {
    const IlbmHeader* header = &decode->form->header;
    int status = ilbm_check_body(decode);
    if (status != 0) return status;
    decode->out =
        static_cast<uint8_t*>(ilbm_alloc(static_cast<uint64_t>(header->width) * header->height * 4));
    decode->row = static_cast<uint8_t*>(ilbm_alloc(decode->row_bytes));
    decode->value = static_cast<uint32_t*>(ilbm_alloc(static_cast<uint64_t>(header->width) * 4));
    status = decode->out == nullptr || decode->row == nullptr || decode->value == nullptr
                 ? ilbm_no_memory(decode->form)
                 : ilbm_decode_rows(decode);
    block_free(decode->row);
    block_free(decode->value);
    if (status != 0) {
        block_free(decode->out);
        return status;
    }
    record->width = header->width;
    record->height = header->height;
    record->pixels = decode->out;
    return 0;
}

int ilbm_decode(TextureRecord* record, const uint8_t* data, uint32_t size) {
    if (record == nullptr || (data == nullptr && size > 0)) return STATUS_MISSING_ARGUMENT;
    record->width = 0;
    record->height = 0;
    record->pixels = nullptr;
    IlbmForm form = {};
    form.record = record;
    Cursor walk;
    int status = ilbm_open(&form, data, size, &walk);
    if (status == 0) status = ilbm_walk(&form, &walk);
    if (status == 0) status = ilbm_check_header(&form);
    if (status != 0) return status;
    IlbmDecode decode = {};
    decode.form = &form;
    decode.mode = ilbm_mode(&form);
    ilbm_layout(&decode);
    ilbm_resolve_palette(&decode);
    return ilbm_decode_body(&decode, record);
}
