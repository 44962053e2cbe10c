#include "storage/pak.h"

#include "storage/block.h"
#include "storage/cursor.h"

#include <cstring>

static const uint8_t PAK_SIGNATURE[4] = {'P', 'A', 'K', '1'};

// A code word is 32 bits wide, so no code may be longer.
constexpr int PAK_MAX_CODE = 32;
// Decoding looks this many bits up at once: 4096 entries of 4 bytes stay in the first-level
// cache, and the codes of text and image bytes are mostly shorter, often two to a lookup.
constexpr int PAK_TABLE_BITS = 12;
// Symbol records 0..255, then the nodes of a tree: an unpacking tree has a root and at most one
// node per code bit; a packing tree has at most 255 inner nodes.
constexpr int PAK_FIRST_NODE = 256;
constexpr int PAK_MAX_NODES = PAK_FIRST_NODE + 1 + 256 * PAK_MAX_CODE;
constexpr int32_t PAK_NONE = -1;

// The working record of both sides. Links are indexes into the working state's node list.
struct PakNode {
    int64_t count; // packing: occurrences, or the sum of the children; unpacking: nonzero for a leaf
    int32_t symbol;
    int32_t parent;
    int32_t child0;
    int32_t child1;
    int32_t code_length; // 0 for a byte value without a code
    uint32_t code;       // right-aligned: the code's last bit is bit 0
    int32_t has_code;    // unpacking: the byte value's presence bit
};

// Table entries: bits 0..5 the bits consumed, 6..11 the first symbol's length, 12..13 the kind,
// 14..15 the number of symbols, 16..23 and 24..31 the symbols (or 16..31 a node index).
enum : uint32_t {
    PAK_ENTRY_SYMBOLS = 0,
    PAK_ENTRY_LONG = 1,    // the code goes on past the table's bits: walk on from the node
    PAK_ENTRY_MISSING = 2, // the bits reach a branch that no code made
};

// The 64-bit window over a stream: unread bits left-aligned in `bits`, `count` of them valid.
struct PakBits {
    const uint8_t* data;
    uint32_t size;
    uint32_t next; // next byte to load
    uint64_t bits;
    int count;
};

// The codec's program-wide working state; every operation sets up what it uses from scratch.
static struct {
    PakNode nodes[PAK_MAX_NODES];
    int32_t node_count;
    int32_t order[256]; // packing: node indexes, largest count first
    uint32_t table[1 << PAK_TABLE_BITS];
    int table_bits;
    int width; // W: the width of the code-length fields
} pak;

static const char* const PAK_CUT_SHORT = "the packed stream is cut short";
static const char* const PAK_CLAIMS_TOO_MUCH = "the packed stream claims more bytes than it holds";
static const char* const PAK_CODE_TOO_LONG = "the packed stream has a code longer than 32 bits";
static const char* const PAK_MISSING_BRANCH = "the packed data reach a branch that no code made";

static int pak_has_signature(const uint8_t* stream, uint32_t available) {
    return stream != nullptr && available >= 4 && memcmp(stream, PAK_SIGNATURE, 4) == 0;
}

// A stream whose few bytes all agree with the signature is cut short rather than foreign.
static int pak_is_foreign(const uint8_t* stream, uint32_t available) {
    uint32_t n = available < 4 ? available : 4;
    return stream != nullptr && memcmp(stream, PAK_SIGNATURE, n) != 0;
}

static uint32_t pak_header_field(const uint8_t* stream, uint32_t available, uint32_t position) {
    if (!pak_has_signature(stream, available)) return 0;
    Cursor cursor;
    cursor_init(&cursor, stream, available);
    cursor_seek(&cursor, position);
    uint32_t value = cursor_u32_be(&cursor);
    return cursor.failed ? 0 : value;
}

uint32_t pak_unpacked_size(const uint8_t* stream, uint32_t available) {
    return pak_header_field(stream, available, 8);
}

uint32_t pak_checksum(const uint8_t* stream, uint32_t available) {
    return pak_header_field(stream, available, 4);
}

static int pak_fail(const char** problem, const char* text) {
    if (problem != nullptr) *problem = text;
    return -1;
}

int pak_check_header(const uint8_t* stream, uint32_t available, const char** problem) {
    if (problem != nullptr) *problem = nullptr;
    if (pak_is_foreign(stream, available)) return 0;
    if (stream == nullptr || available < PAK_HEADER_SIZE) return pak_fail(problem, PAK_CUT_SHORT);
    // Every code is at least one bit long, so the data after the header bound the length.
    uint64_t most = static_cast<uint64_t>(available - PAK_HEADER_SIZE) * 8;
    if (pak_unpacked_size(stream, available) > most) return pak_fail(problem, PAK_CLAIMS_TOO_MUCH);
    return 0;
}

static void bits_init(PakBits* b, const uint8_t* data, uint32_t size, uint32_t start) {
    b->data = data;
    b->size = size;
    b->next = start;
    b->bits = 0;
    b->count = 0;
}

static uint64_t pak_load_be64(const uint8_t* p) {
    uint64_t value = 0;
    for (int i = 0; i < 8; i++) value = (value << 8) | p[i];
    return value;
}

// Tops the window up to at least 56 bits while the stream has bytes. Away from the end it loads
// eight bytes at once and keeps only the whole bytes that fit; the part of a byte it also ORs in
// is ORed in again, unchanged, by the next load. Needs count <= 56.
static void bits_refill(PakBits* b) {
    if (b->size - b->next >= 8) {
        b->bits |= pak_load_be64(b->data + b->next) >> b->count;
        b->next += static_cast<uint32_t>(63 - b->count) >> 3;
        b->count |= 56;
        return;
    }
    while (b->count <= 56 && b->next < b->size) {
        b->bits |= static_cast<uint64_t>(b->data[b->next++]) << (56 - b->count);
        b->count += 8;
    }
}

static void bits_consume(PakBits* b, int n) {
    b->bits <<= n;
    b->count -= n;
}

// Reads n bits (0..32), most significant first; 0 when the stream ends first.
static int bits_read(PakBits* b, int n, uint32_t* value) {
    *value = 0;
    if (n == 0) return 1;
    if (b->count < n) bits_refill(b);
    if (b->count < n) return 0;
    *value = static_cast<uint32_t>(b->bits >> (64 - n));
    bits_consume(b, n);
    return 1;
}

// Reads a code length of W bits; W may exceed 32, but a value above 32 is refused.
static int pak_read_code_length(PakBits* b, int32_t* length, const char** problem) {
    int width = pak.width;
    uint32_t part = 0;
    while (width > PAK_MAX_CODE) {
        int n = width - PAK_MAX_CODE < PAK_MAX_CODE ? width - PAK_MAX_CODE : PAK_MAX_CODE;
        if (!bits_read(b, n, &part)) return pak_fail(problem, PAK_CUT_SHORT);
        if (part != 0) return pak_fail(problem, PAK_CODE_TOO_LONG);
        width -= n;
    }
    if (!bits_read(b, width, &part)) return pak_fail(problem, PAK_CUT_SHORT);
    if (part > static_cast<uint32_t>(PAK_MAX_CODE)) return pak_fail(problem, PAK_CODE_TOO_LONG);
    *length = static_cast<int32_t>(part);
    return 0;
}

static void pak_reset_node(PakNode* node, int32_t symbol) {
    memset(node, 0, sizeof *node);
    node->symbol = symbol;
    node->parent = PAK_NONE;
    node->child0 = PAK_NONE;
    node->child1 = PAK_NONE;
}

// Presence map, W and code table; the reader is left at the first data bit.
static int pak_read_table(const uint8_t* stream, uint32_t available, PakBits* b, const char** problem) {
    for (int value = 0; value < 256; value++) {
        pak_reset_node(&pak.nodes[value], value);
        pak.nodes[value].has_code = (stream[12 + value / 8] >> (7 - value % 8)) & 1;
    }
    pak.width = stream[44];
    bits_init(b, stream, available, PAK_HEADER_SIZE);
    for (int value = 0; value < 256; value++) {
        PakNode* symbol = &pak.nodes[value];
        if (!symbol->has_code) continue;
        if (pak_read_code_length(b, &symbol->code_length, problem) != 0) return -1;
        if (!bits_read(b, symbol->code_length, &symbol->code)) return pak_fail(problem, PAK_CUT_SHORT);
    }
    return 0;
}

static int32_t pak_new_node(void) {
    int32_t index = pak.node_count++;
    pak_reset_node(&pak.nodes[index], 0);
    return index;
}

// Follows each code from the root, making the branches it needs. As in every stream written so
// far, a later code that ends on a node already reached makes that node its leaf, and a node
// that is a leaf stays one even when a longer code passes through it.
static void pak_build_tree(void) {
    pak.node_count = PAK_FIRST_NODE;
    int32_t root = pak_new_node();
    for (int value = 0; value < 256; value++) {
        const PakNode* symbol = &pak.nodes[value];
        if (symbol->code_length <= 0) continue;
        int32_t node = root;
        for (int bit = symbol->code_length - 1; bit >= 0; bit--) {
            int32_t* child = ((symbol->code >> bit) & 1) ? &pak.nodes[node].child1 : &pak.nodes[node].child0;
            if (*child == PAK_NONE) {
                int32_t made = pak_new_node();
                *child = made;
            }
            node = *child;
        }
        pak.nodes[node].count = 1;
        pak.nodes[node].symbol = value;
    }
}

static uint32_t pak_entry(uint32_t kind, int bits, int first_bits, int symbols, uint32_t payload) {
    return static_cast<uint32_t>(bits) | (static_cast<uint32_t>(first_bits) << 6) | (kind << 12) |
           (static_cast<uint32_t>(symbols) << 14) | (payload << 16);
}

static void pak_fill(uint32_t prefix, int depth, uint32_t entry) {
    int spare = pak.table_bits - depth;
    uint32_t first = prefix << spare;
    for (uint32_t i = 0; i < (1u << spare); i++) pak.table[first + i] = entry;
}

static void pak_fill_node(int32_t node, int depth, uint32_t prefix) {
    const PakNode* n = &pak.nodes[node];
    if (n->count != 0) {
        pak_fill(prefix, depth,
                 pak_entry(PAK_ENTRY_SYMBOLS, depth, depth, 1, static_cast<uint32_t>(n->symbol)));
        return;
    }
    if (depth == pak.table_bits) {
        pak.table[prefix] = pak_entry(PAK_ENTRY_LONG, depth, depth, 0, static_cast<uint32_t>(node));
        return;
    }
    int32_t children[2] = {n->child0, n->child1};
    for (uint32_t bit = 0; bit < 2; bit++) {
        uint32_t next = (prefix << 1) | bit;
        if (children[bit] == PAK_NONE) {
            pak_fill(next, depth + 1, pak_entry(PAK_ENTRY_MISSING, depth + 1, depth + 1, 0, 0));
        } else {
            pak_fill_node(children[bit], depth + 1, next);
        }
    }
}

// Where a symbol's code leaves room in the looked-up bits for the whole code of another, the
// entry carries both, so that short codes come out two bytes per lookup.
static void pak_pair_entries(void) {
    uint32_t mask = (1u << pak.table_bits) - 1;
    for (uint32_t i = 0; i <= mask; i++) {
        uint32_t entry = pak.table[i];
        int used = static_cast<int>(entry & 63);
        if (((entry >> 12) & 3) != PAK_ENTRY_SYMBOLS || used >= pak.table_bits) continue;
        uint32_t second = pak.table[(i << used) & mask];
        int second_bits = static_cast<int>((second >> 6) & 63);
        if (((second >> 12) & 3) != PAK_ENTRY_SYMBOLS || used + second_bits > pak.table_bits) continue;
        pak.table[i] = pak_entry(PAK_ENTRY_SYMBOLS, used + second_bits, used, 2,
                                 ((entry >> 16) & 0xFF) | (((second >> 16) & 0xFF) << 8));
    }
}

static void pak_build_table(void) {
    int longest = 0;
    for (int value = 0; value < 256; value++) {
        if (pak.nodes[value].code_length > longest) longest = pak.nodes[value].code_length;
    }
    // Twice the longest code is enough to find two symbols per lookup; small tables are quick to
    // fill for small members.
    pak.table_bits = longest * 2 < PAK_TABLE_BITS ? (longest > 0 ? longest * 2 : 1) : PAK_TABLE_BITS;
    pak_fill_node(PAK_FIRST_NODE, 0, 0);
    pak_pair_entries();
}

// Walks the tree bit by bit from node: for codes longer than the table's bits.
static int pak_walk(PakBits* b, int32_t node, uint8_t* symbol, const char** problem) {
    while (pak.nodes[node].count == 0) {
        if (b->count == 0) bits_refill(b);
        if (b->count == 0) return pak_fail(problem, PAK_CUT_SHORT);
        int bit = static_cast<int>(b->bits >> 63);
        bits_consume(b, 1);
        node = bit ? pak.nodes[node].child1 : pak.nodes[node].child0;
        if (node == PAK_NONE) return pak_fail(problem, PAK_MISSING_BRANCH);
    }
    *symbol = static_cast<uint8_t>(pak.nodes[node].symbol);
    return 0;
}

// Decodes one byte the careful way: near the end of the stream or of the output, or for a code
// longer than the table's bits.
static int pak_decode_one(PakBits* b, uint8_t* symbol, const char** problem) {
    if (b->count < pak.table_bits) bits_refill(b);
    int shift = 64 - pak.table_bits;
    uint32_t entry = pak.table[b->bits >> shift];
    int first_bits = static_cast<int>((entry >> 6) & 63);
    uint32_t kind = (entry >> 12) & 3;
    // Bits past the end of the stream read as zeros in the lookup: a result that needed them is
    // a cut stream, whatever the lookup said.
    if (first_bits > b->count) return pak_fail(problem, PAK_CUT_SHORT);
    if (kind == PAK_ENTRY_MISSING) return pak_fail(problem, PAK_MISSING_BRANCH);
    bits_consume(b, first_bits);
    if (kind == PAK_ENTRY_LONG) return pak_walk(b, static_cast<int32_t>(entry >> 16), symbol, problem);
    *symbol = static_cast<uint8_t>((entry >> 16) & 0xFF);
    return 0;
}

static int pak_decode(PakBits* b, uint8_t* out, uint32_t length, const char** problem) {
    int shift = 64 - pak.table_bits;
    uint32_t done = 0;
    while (done < length) {
        if (b->count < 32) bits_refill(b);
        uint32_t entry = pak.table[b->bits >> shift];
        int bits = static_cast<int>(entry & 63);
        // The fast path writes two bytes whatever the entry holds, so it needs room for both.
        if ((entry & 0x3000) == 0 && bits <= b->count && length - done >= 2) {
            out[done] = static_cast<uint8_t>(entry >> 16);
            out[done + 1] = static_cast<uint8_t>(entry >> 24);
            done += (entry >> 14) & 3;
            bits_consume(b, bits);
            continue;
        }
        if (pak_decode_one(b, &out[done], problem) != 0) return -1;
        done++;
    }
    return 0;
}

static uint32_t pak_sum(const uint8_t* bytes, uint32_t length) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; i++) sum += bytes[i];
    return sum;
}

int pak_unpack(const uint8_t* stream, uint32_t available, uint8_t* out, uint32_t out_size,
               const char** problem) {
    if (problem != nullptr) *problem = nullptr;
    if (stream == nullptr) return -2;
    if (pak_is_foreign(stream, available)) return 0;
    uint32_t length = pak_unpacked_size(stream, available);
    if (length > out_size || (out == nullptr && length > 0)) return -2;
    PakBits b;
    int status = pak_check_header(stream, available, problem);
    if (status == 0) status = pak_read_table(stream, available, &b, problem);
    if (status == 0 && length > 0) {
        pak_build_tree();
        pak_build_table();
        status = pak_decode(&b, out, length, problem);
    }
    if (status != 0) {
        if (length > 0) memset(out, 0, length);
        return -1;
    }
    // A checksum that does not match leaves zeros of the right length, and no word about it.
    if (length > 0 && pak_sum(out, length) != pak_checksum(stream, available)) memset(out, 0, length);
    return 0;
}

// Largest count first; equal counts keep increasing byte value. An insertion sort is stable,
// so it orders exactly as the swap-and-restart bubble sort of the format's first packer did.
static void pak_order_leaves(void) {
    for (int i = 0; i < 256; i++) {
        int32_t leaf = i;
        int j = i;
        while (j > 0 && pak.nodes[pak.order[j - 1]].count < pak.nodes[leaf].count) {
            pak.order[j] = pak.order[j - 1];
            j--;
        }
        pak.order[j] = leaf;
    }
}

// Joins the last two of the used positions into a node that takes the place of the first of
// them, then moves it forward past every entry with a strictly smaller count, so that it goes
// behind entries with an equal count.
static void pak_join_last_two(int used) {
    int32_t inner = pak_new_node();
    PakNode* node = &pak.nodes[inner];
    node->child0 = pak.order[used - 2];
    node->child1 = pak.order[used - 1];
    node->count = pak.nodes[node->child0].count + pak.nodes[node->child1].count;
    pak.nodes[node->child0].parent = inner;
    pak.nodes[node->child1].parent = inner;
    int position = used - 2;
    while (position > 0 && pak.nodes[pak.order[position - 1]].count < node->count) {
        pak.order[position] = pak.order[position - 1];
        position--;
    }
    pak.order[position] = inner;
}

// Walks from each leaf to the root: the first step up gives the code's last bit. 0 when a code
// would be longer than a code word holds.
static int pak_assign_codes(void) {
    pak.width = 0;
    for (int value = 0; value < 256; value++) {
        PakNode* leaf = &pak.nodes[value];
        int32_t node = value;
        while (pak.nodes[node].parent != PAK_NONE) {
            int32_t parent = pak.nodes[node].parent;
            if (leaf->code_length == PAK_MAX_CODE) return 0;
            if (pak.nodes[parent].child1 == node) leaf->code |= 1u << leaf->code_length;
            leaf->code_length++;
            node = parent;
        }
        if (leaf->code_length > pak.width) pak.width = leaf->code_length;
    }
    return 1;
}

// Counts the input and builds the code. 0 when the format can carry the input.
static int pak_make_code(const uint8_t* input, uint32_t length) {
    for (int value = 0; value < 256; value++) pak_reset_node(&pak.nodes[value], value);
    for (uint32_t i = 0; i < length; i++) pak.nodes[input[i]].count++;
    pak_order_leaves();
    int used = 0;
    while (used < 256 && pak.nodes[pak.order[used]].count > 0) used++;
    if (used < 2) return -1;
    pak.node_count = PAK_FIRST_NODE;
    for (; used >= 2; used--) pak_join_last_two(used);
    return pak_assign_codes() ? 0 : -1;
}

// Header, table, data and the eight closing zero bits, in whole bytes rounded down.
static uint64_t pak_stream_size(void) {
    uint64_t bits = PAK_HEADER_SIZE * 8 + 8;
    for (int value = 0; value < 256; value++) {
        const PakNode* leaf = &pak.nodes[value];
        if (leaf->code_length == 0) continue;
        bits += static_cast<uint64_t>(pak.width) + static_cast<uint64_t>(leaf->code_length);
        bits += static_cast<uint64_t>(leaf->count) * static_cast<uint64_t>(leaf->code_length);
    }
    return bits / 8;
}

// Writes most significant bit first into a zero-filled block whose size was worked out before.
struct PakWriter {
    uint8_t* data;
    uint64_t size;
    uint64_t position; // in bits
    uint64_t bits;     // pending bits, right-aligned
    int count;
};

static void writer_put(PakWriter* w, uint32_t value, int n) {
    if (n == 0) return;
    w->bits = (w->bits << n) | (n == 32 ? value : value & ((1u << n) - 1));
    w->count += n;
    while (w->count >= 8) {
        w->count -= 8;
        uint64_t byte = w->position / 8;
        if (byte < w->size) w->data[byte] = static_cast<uint8_t>(w->bits >> w->count);
        w->position += 8;
    }
}

static void writer_flush(PakWriter* w) {
    if (w->count > 0) writer_put(w, 0, 8 - w->count);
}

static void pak_write_stream(PakWriter* w, const uint8_t* input, uint32_t length) {
    uint32_t sum = pak_sum(input, length);
    for (int i = 0; i < 4; i++) writer_put(w, PAK_SIGNATURE[i], 8);
    writer_put(w, sum, 32);
    writer_put(w, length, 32);
    for (int value = 0; value < 256; value++) writer_put(w, pak.nodes[value].code_length > 0 ? 1 : 0, 1);
    writer_put(w, static_cast<uint32_t>(pak.width), 8);
    for (int value = 0; value < 256; value++) {
        const PakNode* leaf = &pak.nodes[value];
        if (leaf->code_length == 0) continue;
        writer_put(w, static_cast<uint32_t>(leaf->code_length), pak.width);
        writer_put(w, leaf->code, leaf->code_length);
    }
    for (uint32_t i = 0; i < length; i++) {
        const PakNode* leaf = &pak.nodes[input[i]];
        writer_put(w, leaf->code, leaf->code_length);
    }
    // The closing eight zero bits: the block is zero-filled, so only the partial byte is written.
    writer_flush(w);
}

int pak_pack(const uint8_t* input, uint32_t length, uint8_t** stream, uint32_t* stream_length) {
    if (stream != nullptr) *stream = nullptr;
    if (stream_length != nullptr) *stream_length = 0;
    if (stream == nullptr || stream_length == nullptr || (input == nullptr && length > 0)) return -2;
    if (pak_make_code(input, length) != 0) return -1;
    uint64_t size = pak_stream_size();
    if (size > UINT32_MAX) return -5;
    uint8_t* block = static_cast<uint8_t*>(block_alloc(static_cast<uint32_t>(size)));
    if (block == nullptr) return -5;
    PakWriter w = {block, size, 0, 0, 0};
    pak_write_stream(&w, input, length);
    *stream = block;
    *stream_length = static_cast<uint32_t>(size);
    return 0;
}
