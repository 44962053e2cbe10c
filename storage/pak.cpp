#include "storage/pak.h"

#include "core/block.h"
#include "core/cursor.h"

#include <algorithm>
#include <bit>
#include <cstring>

static const uint8_t PAK_SIGNATURE[4] = {'P', 'A', 'K', '1'};

// A code word is 32 bits wide, so no code may be longer.
constexpr int PAK_MAX_CODE = 32;
// Decoding looks this many bits up at once: 4096 entries of 4 bytes stay in the first-level
// cache, and the codes of text and image bytes are mostly shorter, up to three to a lookup.
// Small members get smaller tables, down to the smallest.
constexpr int PAK_TABLE_BITS = 12;
constexpr int PAK_TABLE_BITS_SMALLEST = 8;
// The fast path decodes in rounds of three lanes: the true one and two that guess ahead (see
// pak_round). A round takes the true lane this many bits on, or this many lookups (the size of
// the other lanes' buffers) when its codes are very short.
constexpr uint64_t PAK_ROUND_BITS = 1024;
constexpr uint32_t PAK_ROUND_LOOKUPS = 512;
// Bytes a guessing lane writes in a round fit in this many bits.
constexpr int PAK_MARK_BITS = 12;
static_assert(3 * PAK_ROUND_LOOKUPS < (1u << PAK_MARK_BITS));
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

// A code the tree walk reaches within the table's bits.
struct PakLeaf {
    uint32_t code;
    int length;
    uint8_t symbol;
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
    // Indexed by the next table_bits bits of the stream: bits 0..5 the bits consumed, 6..7 how
    // many codes (0: take the careful path), 8..31 up to three byte values, the first in 8..15.
    uint32_t fast[1 << PAK_TABLE_BITS];
    // The guessing lanes' bytes and marks (see pak_mark), one lookup more than a round has.
    uint8_t guessed[2][3 * PAK_ROUND_LOOKUPS + 4];
    uint64_t marks[2][PAK_ROUND_LOOKUPS + 1];
    PakLeaf leaves[256];
    int leaf_count;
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
    uint64_t value;
    memcpy(&value, p, 8);
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    return value;
}

// Writes the entry's three byte values at out, and a fourth byte that the next write covers.
static void pak_put_symbols(uint8_t* out, uint32_t entry) {
    uint32_t symbols = entry >> 8;
    if constexpr (std::endian::native == std::endian::little) {
        memcpy(out, &symbols, 4);
    } else {
        out[0] = static_cast<uint8_t>(symbols);
        out[1] = static_cast<uint8_t>(symbols >> 8);
        out[2] = static_cast<uint8_t>(symbols >> 16);
    }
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
    pak.width = stream[44];
    bits_init(b, stream, available, PAK_HEADER_SIZE);
    for (int value = 0; value < 256; value++) {
        PakNode* symbol = &pak.nodes[value];
        symbol->has_code = (stream[12 + value / 8] >> (7 - value % 8)) & 1;
        symbol->code_length = 0;
        symbol->code = 0;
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

// Follows each code from the root, making the branches it needs. Odd tables (codes that are
// prefixes of others) occur in stored archives and must unpack to the bytes they were packed
// from: a later code that ends on a node already reached makes that node its leaf, and a leaf
// stays one even when a longer code passes through it.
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

// Collects the leaves the tree walk can reach, with their codes, shortest first. A leaf's own
// subtree is never reached, so the list is a prefix-free code whatever the table said.
static void pak_collect_leaves(int32_t node, int depth, uint32_t code) {
    const PakNode* n = &pak.nodes[node];
    if (n->count != 0) {
        if (depth <= pak.table_bits)
            pak.leaves[pak.leaf_count++] = {code, depth, static_cast<uint8_t>(n->symbol)};
        return;
    }
    if (depth == pak.table_bits) return;
    if (n->child0 != PAK_NONE) pak_collect_leaves(n->child0, depth + 1, code << 1);
    if (n->child1 != PAK_NONE) pak_collect_leaves(n->child1, depth + 1, (code << 1) | 1);
}

// A counting sort by code length: the lengths are at most the table's bits.
static void pak_sort_leaves(void) {
    int starts[PAK_TABLE_BITS + 2] = {};
    for (int i = 0; i < pak.leaf_count; i++) starts[pak.leaves[i].length + 1]++;
    for (int length = 1; length <= PAK_TABLE_BITS + 1; length++) starts[length] += starts[length - 1];
    PakLeaf sorted[256];
    for (int i = 0; i < pak.leaf_count; i++) sorted[starts[pak.leaves[i].length]++] = pak.leaves[i];
    memcpy(pak.leaves, sorted, sizeof(PakLeaf) * static_cast<size_t>(pak.leaf_count));
}

static void pak_fill(uint32_t first, int spare, uint32_t entry) {
    uint32_t* at = &pak.fast[first];
    for (uint32_t i = 0; i < (1u << spare); i++) at[i] = entry;
}

static uint32_t pak_fast_entry(int used, uint32_t count, uint32_t symbols) {
    return static_cast<uint32_t>(used) | (count << 6) | (symbols << 8);
}

// Fills the entries whose bits start with a leaf's code, then those that go on with a second
// code, then a third: entries covered by a longer run are written again, so each ends with the
// most whole codes that fit in the table's bits (up to three).
static void pak_fill_runs(const PakLeaf* first) {
    const int bits = pak.table_bits;
    int spare1 = bits - first->length;
    uint32_t base1 = first->code << spare1;
    pak_fill(base1, spare1, pak_fast_entry(first->length, 1, first->symbol));
    for (int i = 0; i < pak.leaf_count && pak.leaves[i].length <= spare1; i++) {
        const PakLeaf* second = &pak.leaves[i];
        int spare2 = spare1 - second->length;
        uint32_t base2 = base1 | (second->code << spare2);
        uint32_t symbols2 = first->symbol | (static_cast<uint32_t>(second->symbol) << 8);
        pak_fill(base2, spare2, pak_fast_entry(bits - spare2, 2, symbols2));
        for (int j = 0; j < pak.leaf_count && pak.leaves[j].length <= spare2; j++) {
            const PakLeaf* third = &pak.leaves[j];
            int spare3 = spare2 - third->length;
            uint32_t symbols3 = symbols2 | (static_cast<uint32_t>(third->symbol) << 16);
            pak_fill(base2 | (third->code << spare3), spare3, pak_fast_entry(bits - spare3, 3, symbols3));
        }
    }
}

static void pak_build_table(uint32_t length) {
    int longest = 0;
    for (int value = 0; value < 256; value++) {
        if (pak.nodes[value].code_length > longest) longest = pak.nodes[value].code_length;
    }
    // Small members do not repay a big table: filling it would cost more than the lookups save.
    int bits = PAK_TABLE_BITS;
    while (bits > PAK_TABLE_BITS_SMALLEST && (1u << (bits + 1)) > length) bits--;
    // Three codes of the longest length fit in a table that many bits wide.
    if (longest * 3 < bits) bits = longest > 0 ? longest * 3 : 1;
    pak.table_bits = bits;
    pak.leaf_count = 0;
    pak_collect_leaves(PAK_FIRST_NODE, 0, 0);
    pak_sort_leaves();
    // Entries no code reaches within the table's bits stay 0: the careful path walks the tree.
    memset(pak.fast, 0, sizeof(uint32_t) << bits);
    for (int i = 0; i < pak.leaf_count; i++) {
        pak_fill_runs(&pak.leaves[i]);
    }
}

// Decodes one byte the careful way, walking the tree a bit at a time: near the end of the
// stream or of the output, for codes longer than the table's bits, and for bits that lead
// nowhere.
static int pak_decode_one(PakBits* b, uint8_t* symbol, const char** problem) {
    int32_t node = PAK_FIRST_NODE;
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

static uint64_t bits_position(const PakBits* b) {
    return static_cast<uint64_t>(b->next) * 8 - static_cast<uint64_t>(b->count);
}

static void bits_seek(PakBits* b, uint64_t position) {
    bits_init(b, b->data, b->size, static_cast<uint32_t>(position / 8));
    bits_refill(b);
    bits_consume(b, static_cast<int>(position % 8));
}

// One lane of the fast path: a bit position in the stream and the 64 bits from there on.
struct PakLane {
    uint64_t position;
    uint64_t bits;
    uint32_t done; // bytes written
    int active;
};

// Loads the 64 bits at the lane's position: at least 57 of them are whole, enough for four
// lookups of at most 12 bits. 0 (and the lane stops) when fewer than eight bytes are left.
static int pak_lane_reload(PakLane* lane, const uint8_t* data, uint32_t size) {
    uint64_t byte = lane->position / 8;
    if (byte + 8 > size) return lane->active = 0;
    lane->bits = pak_load_be64(data + byte) << (lane->position % 8);
    return 1;
}

// One lookup: up to three bytes written at out + done. 0 (and the lane stops, at the entry)
// when the entry sends the decoder to the careful path.
static int pak_lane_step(PakLane* lane, uint8_t* out, int shift) {
    uint32_t entry = pak.fast[lane->bits >> shift];
    uint32_t symbols = (entry >> 6) & 3;
    if (symbols == 0) return lane->active = 0;
    pak_put_symbols(out + lane->done, entry);
    lane->done += symbols;
    // The bits consumed are the entry's low six bits, so the shift needs no masking.
    lane->bits <<= entry & 63;
    lane->position += entry & 63;
    return 1;
}

// A guessing lane notes, before each lookup, its position and the bytes it had written, in one
// word (position above, bytes in the low PAK_MARK_BITS) so that the notes sort by position.
static void pak_mark(uint64_t* marks, const PakLane* lane, uint32_t lookup) {
    marks[lookup] = (lane->position << PAK_MARK_BITS) | lane->done;
}

static void pak_guess_step(PakLane* lane, int which, uint32_t* made, int shift) {
    if (!lane->active) return;
    pak_mark(pak.marks[which], lane, *made);
    *made += static_cast<uint32_t>(pak_lane_step(lane, pak.guessed[which], shift));
}

// A round of the fast path. Lane a, at a true code boundary, makes up to `lookups` lookups into
// out. Lanes b and c decode alongside from guessed positions further on, into buffers of their
// own, marking where each of their lookups starts: a code read from a wrong bit position soon
// ends on a true boundary, and from there on a lane reads the true codes. Each lookup depends
// on the one before, so one lane keeps the processor waiting on its table reads; three lanes
// interleaved keep it busy. made[0] and made[1] receive the lookups that b and c made.
static void pak_round(PakLane lanes[3], const uint8_t* data, uint32_t size, uint8_t* out, uint32_t lookups,
                      uint32_t made[2]) {
    const int shift = 64 - pak.table_bits;
    PakLane a = lanes[0], b = lanes[1], c = lanes[2];
    uint32_t made_b = 0, made_c = 0;
    uint64_t end = a.position + PAK_ROUND_BITS;
    for (uint32_t done = 0; done < lookups && a.position < end; done += 4) {
        if (!pak_lane_reload(&a, data, size)) break;
        if (b.active) pak_lane_reload(&b, data, size);
        if (c.active) pak_lane_reload(&c, data, size);
        for (int step = 0; step < 4 && a.active; step++) {
            pak_lane_step(&a, out, shift);
            pak_guess_step(&b, 0, &made_b, shift);
            pak_guess_step(&c, 1, &made_c, shift);
        }
        if (!a.active) break;
    }
    pak_mark(pak.marks[0], &b, made_b);
    pak_mark(pak.marks[1], &c, made_c);
    lanes[0] = a;
    made[0] = made_b;
    made[1] = made_c;
}

// Where lane a stopped at the start of one of a guessing lane's lookups, that lane was decoding
// the same codes from there on, so a takes over its bytes and position (never beyond length).
static void pak_take_guess(PakLane* a, int which, uint32_t made, uint8_t* out, uint32_t length) {
    const uint64_t* marks = pak.marks[which];
    const uint64_t mask = (1u << PAK_MARK_BITS) - 1;
    const uint64_t* found = std::lower_bound(marks, marks + made + 1, a->position << PAK_MARK_BITS);
    if (found == marks + made + 1 || (*found >> PAK_MARK_BITS) != a->position) return;
    uint32_t first = static_cast<uint32_t>(*found & mask);
    uint32_t last = made;
    while ((marks[last] & mask) - first > length - a->done) last--;
    uint32_t taken = static_cast<uint32_t>(marks[last] & mask) - first;
    memcpy(out + a->done, pak.guessed[which] + first, taken);
    a->done += taken;
    a->position = marks[last] >> PAK_MARK_BITS;
}

// Decodes length bytes from the reader's position: rounds of the fast path while there is room
// for them, one byte the careful way where a round cannot go on.
static int pak_decode(PakBits* reader, uint8_t* out, uint32_t length, const char** problem) {
    PakLane lanes[3] = {};
    PakLane* a = &lanes[0];
    a->position = bits_position(reader);
    while (a->done < length) {
        uint32_t room = (length - a->done - 1) / 3 / 4 * 4;
        uint32_t lookups = room < PAK_ROUND_LOOKUPS ? room : PAK_ROUND_LOOKUPS;
        // Each lane starts an eighth of a round short of where the one before is due to stop,
        // so that it has found the code boundaries by the time the one before gets there.
        const uint64_t lead = PAK_ROUND_BITS - PAK_ROUND_BITS / 8;
        lanes[1] = {a->position + lead, 0, 0, 1};
        lanes[2] = {a->position + 2 * lead, 0, 0, 1};
        uint32_t made[2] = {};
        a->active = lookups > 0;
        if (a->active) pak_round(lanes, reader->data, reader->size, out, lookups, made);
        for (int which = 0; which < 2 && made[which] > 0; which++)
            pak_take_guess(a, which, made[which], out, length);
        if (a->active || a->done == length) continue;
        bits_seek(reader, a->position);
        if (pak_decode_one(reader, &out[a->done], problem) != 0) return -1;
        a->position = bits_position(reader);
        a->done++;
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
        pak_build_table(length);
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
