#include "fuzz/iff_mutator.h"

#include <cstring>
#include <utility>

constexpr uint32_t IFF_ID_FORM = 0x464F524D;
// LWO3 forms nest a few deep (SURF, NODS, NNDS, NTAG, NDTA, ENTR, VALU); deeper ones are kept
// as bytes, so a file of nested FORM headers cannot make the parse recurse without end.
constexpr int IFF_DEPTH_LIMIT = 12;
// How often in eight a parsed input still goes to the byte mutator whole: the readers' own size
// checks need damaged sizes too.
constexpr uint32_t IFF_WHOLE_IN_EIGHT = 1;
constexpr int IFF_ATTEMPTS = 4;
// The harness's own first bytes (a layer, a SubPatch level) mean something only when small.
constexpr uint32_t IFF_PREFIX_VALUES = 8;

static uint32_t iff_id(const char* text) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 | static_cast<uint8_t>(text[3]);
}

static uint32_t iff_read(const uint8_t* data, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; i++) value = value << 8 | data[i];
    return value;
}

static void iff_put(uint8_t* data, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; i--, value >>= 8) data[i] = static_cast<uint8_t>(value);
}

// The block headers of LWO2: the same layout, so each may take another's place.
static const char IFF_LWO2_HEADERS[] = "IMAPPROCGRADSHDR";

// Whether id is one of ids (four characters each).
static int iff_listed(const char* ids, uint32_t id) {
    for (size_t at = 0; ids[at] != '\0'; at += 4) {
        if (iff_id(ids + at) == id) return 1;
    }
    return 0;
}

struct IffLayout {
    int holds_chunks;
    int head_kind;
    int child_bytes;
};

// What a chunk of id inside holder (0: the form itself) holds, as the readers walk it.
static IffLayout iff_layout(int format, uint32_t holder, uint32_t id) {
    if (format == IFF_FORMAT_LWO3 && id == IFF_ID_FORM) return {1, IFF_HEAD_FOUR, 4};
    if (format == IFF_FORMAT_LWOB && holder == 0 && id == iff_id("SURF")) return {1, IFF_HEAD_NAME, 2};
    if (format != IFF_FORMAT_LWO2) return {0, IFF_HEAD_NONE, 0};
    if (holder == 0 && id == iff_id("SURF")) return {1, IFF_HEAD_TWO_NAMES, 2};
    if (holder == 0 && id == iff_id("CLIP")) return {1, IFF_HEAD_FOUR, 2};
    if (holder == iff_id("SURF") && id == iff_id("BLOK")) return {1, IFF_HEAD_NONE, 2};
    if (holder != iff_id("BLOK")) return {0, IFF_HEAD_NONE, 0};
    if (id == iff_id("TMAP")) return {1, IFF_HEAD_NONE, 2};
    if (iff_listed(IFF_LWO2_HEADERS, id)) return {1, IFF_HEAD_NAME, 2};
    return {0, IFF_HEAD_NONE, 0};
}

static int iff_head_names(int kind) {
    return kind == IFF_HEAD_TWO_NAMES ? 2 : kind == IFF_HEAD_NAME ? 1 : 0;
}

// The length of the head of kind at the start of size bytes; -1 when it is not there.
static int64_t iff_head_length(int kind, const uint8_t* data, size_t size) {
    if (kind == IFF_HEAD_FOUR) return size >= 4 ? 4 : -1;
    size_t at = 0;
    for (int name = 0; name < iff_head_names(kind); name++) {
        const void* end = at < size ? memchr(data + at, 0, size - at) : nullptr;
        if (end == nullptr) return -1;
        at = static_cast<size_t>(static_cast<const uint8_t*>(end) - data) + 1;
        at += at % 2;
        if (at > size) return -1;
    }
    return static_cast<int64_t>(at);
}

// A mutated head laid out as its kind requires (four bytes, or NUL-ended names padded to even),
// so that the sub-chunks after it still start where the reader looks for them.
static void iff_head_lay_out(int kind, std::vector<uint8_t>* head) {
    if (kind == IFF_HEAD_FOUR) head->resize(4, 0);
    if (kind == IFF_HEAD_NONE) head->clear();
    if (iff_head_names(kind) == 0) return;
    std::vector<uint8_t> names;
    size_t at = 0;
    for (int name = 0; name < iff_head_names(kind); name++) {
        while (at < head->size() && (*head)[at] != 0) names.push_back((*head)[at++]);
        at++;
        names.push_back(0);
        if (names.size() % 2 != 0) names.push_back(0);
    }
    *head = std::move(names);
}

static int iff_parse_chunks(IffTree* tree, const uint8_t* data, size_t size, IffNode* holder, uint32_t holder_id,
                            int depth);

// The data of chunk: its sub-chunks where its layout has them and they fit exactly, else bytes.
static void iff_parse_data(IffTree* tree, IffNode* chunk, uint32_t holder_id, const uint8_t* data, size_t size,
                           int depth) {
    chunk->head.assign(data, data + size);
    IffLayout layout = depth < IFF_DEPTH_LIMIT ? iff_layout(tree->format, holder_id, chunk->id) : IffLayout{};
    if (!layout.holds_chunks) return;
    int64_t head = iff_head_length(layout.head_kind, data, size);
    if (head < 0) return;
    chunk->child_bytes = layout.child_bytes;
    int32_t mended = tree->mended;
    size_t at = static_cast<size_t>(head);
    if (iff_parse_chunks(tree, data + at, size - at, chunk, chunk->id, depth + 1) != 0) {
        chunk->children.clear();
        tree->mended = mended;
        return;
    }
    chunk->holds_chunks = 1;
    chunk->head_kind = layout.head_kind;
    chunk->head.resize(at);
}

// The chunks in size bytes into holder's children. At the top (depth 1) a fragment too short for
// a header is dropped; deeper it makes the holder plain bytes (-1).
static int iff_parse_chunks(IffTree* tree, const uint8_t* data, size_t size, IffNode* holder, uint32_t holder_id,
                            int depth) {
    size_t header = 4 + static_cast<size_t>(holder->child_bytes);
    size_t at = 0;
    while (at < size) {
        if (size - at < header) {
            if (depth > 1) return -1;
            tree->mended++;
            break;
        }
        IffNode chunk = {};
        chunk.id = iff_read(data + at, 4);
        chunk.size_bytes = holder->child_bytes;
        size_t length = iff_read(data + at + 4, holder->child_bytes);
        at += header;
        if (length > size - at) {
            length = size - at;
            tree->mended++;
        }
        iff_parse_data(tree, &chunk, holder_id, data + at, length, depth);
        at += length;
        if (length % 2 != 0 && at < size) at++;
        holder->children.push_back(std::move(chunk));
    }
    return 0;
}

static int iff_format(uint32_t type) {
    if (type == iff_id("LWO2")) return IFF_FORMAT_LWO2;
    if (type == iff_id("LWO3")) return IFF_FORMAT_LWO3;
    if (type == iff_id("LWOB")) return IFF_FORMAT_LWOB;
    return IFF_FORMAT_OTHER;
}

int iff_mutator_parse(const uint8_t* data, size_t size, size_t prefix, IffTree* tree) {
    *tree = IffTree{};
    if (size < prefix + 12 || iff_read(data + prefix, 4) != IFF_ID_FORM) return -1;
    const uint8_t* form = data + prefix;
    size_t length = iff_read(form + 4, 4);
    size_t available = size - prefix - 8;
    if (length < 4) return -1;
    if (length != available) tree->mended++;
    if (length > available) length = available;
    tree->prefix.assign(data, form);
    tree->format = iff_format(iff_read(form + 8, 4));
    tree->form = IffNode{IFF_ID_FORM, 4, 1, IFF_HEAD_FOUR, 4, std::vector<uint8_t>(form + 8, form + 12), {}};
    iff_parse_chunks(tree, form + 12, length - 4, &tree->form, 0, 1);
    return 0;
}

// The chunk's ID, size, data and pad byte at the end of out. 0; -1 when the size does not fit.
static int iff_write_chunk(const IffNode* chunk, std::vector<uint8_t>* out) {
    uint8_t id[4];
    iff_put(id, chunk->id, 4);
    out->insert(out->end(), id, id + 4);
    size_t size_at = out->size();
    out->resize(size_at + static_cast<size_t>(chunk->size_bytes));
    out->insert(out->end(), chunk->head.begin(), chunk->head.end());
    for (const IffNode& child : chunk->children) {
        if (iff_write_chunk(&child, out) != 0) return -1;
    }
    size_t length = out->size() - size_at - static_cast<size_t>(chunk->size_bytes);
    uint64_t limit = chunk->size_bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    if (length > limit) return -1;
    iff_put(out->data() + size_at, static_cast<uint32_t>(length), chunk->size_bytes);
    if (length % 2 != 0) out->push_back(0);
    return 0;
}

int iff_mutator_write(const IffTree* tree, std::vector<uint8_t>* out) {
    out->assign(tree->prefix.begin(), tree->prefix.end());
    return iff_write_chunk(&tree->form, out);
}

// Where a chunk is: the index-th child of holder.
struct IffPlace {
    IffNode* holder;
    size_t index;
};

static IffNode* iff_at(const IffPlace& place) {
    return &place.holder->children[place.index];
}

static void iff_places(IffNode* holder, std::vector<IffPlace>* places, std::vector<IffNode*>* holders) {
    holders->push_back(holder);
    for (size_t i = 0; i < holder->children.size(); i++) {
        places->push_back({holder, i});
        if (holder->children[i].holds_chunks) iff_places(&holder->children[i], places, holders);
    }
}

// The IDs a chunk inside holder may take instead of its own: the plain chunks each reader knows
// at that place, four characters each.
struct IffIds {
    int format;
    const char* holder; // "" for the chunks of the form itself
    const char* ids;
};

static const IffIds IFF_IDS[] = {
    {IFF_FORMAT_LWO2, "", "PNTSPOLSPTAGVMAPVMADTAGSLAYRBBOXVMPADESCTEXTICONENVL"},
    {IFF_FORMAT_LWO3, "", "PNTSPOLSPTAGVMAPVMADTAGSLAYRBBOXVMPADESCTEXTICONENVL"},
    {IFF_FORMAT_LWOB, "", "PNTSPOLSSRFSCRVSPCHS"},
    {IFF_FORMAT_OTHER, "", "BMHDCMAPCAMGBODYANNOGRABDESTCRNGDPI "},
    {IFF_FORMAT_LWO2, "SURF", "COLRDIFFLUMISPECREFLTRANTRNLGLOSSHRPBUMPSIDESMANRFOPRIMGTIMGVCOLLINEALPH"},
    {IFF_FORMAT_LWO2, "BLOK", "PROJAXISIMAGWRAPWRPWWRPHVMAPAASTPIXBTAMPCHANOPACENABNEGA"},
    {IFF_FORMAT_LWO2, "IMAP", "CHANOPACENABNEGAAXIS"}, // and the other block headers
    {IFF_FORMAT_LWO2, "TMAP", "CNTRSIZEROTAOREFFALLCSYS"},
    {IFF_FORMAT_LWO2, "CLIP", "STILISEQANIMXREFSTCCTIMECONTBRITSATRHUE GAMMNEGAIFLTPFLT"},
    {IFF_FORMAT_LWOB, "SURF",
     "COLRFLAGLUMIDIFFSPECREFLTRANGLOSRFLTRIMGRINDEDGESMANCTEXDTEXSTEXRTEXTTEXLTEXBTEXTIMGTFLGTSIZTCTRTFAL"
     "TVELTCLRTVALTAMPVDIFVLUMVSPCVRFLVTRN"},
    {IFF_FORMAT_LWO3, "FORM",
     "    NAMENRNMCOLRSIDESMANTRANPROJAXISIMAGVMAPCHANOPACENABNNMEINMEIINMIINNIONMIUVIIAXSIUTLIVTLIPIXWRAPNEGA"},
};

// The types an LWO3 FORM may take instead of its own: the forms its reader looks into.
static const char IFF_LWO3_FORMS[] =
    "SURFCLIPSTILBLOKIMAPTMAPCNTRSIZENODSNNDSNTAGNDTAENTRVALUTXTRSATRMETAADATNCONATTRIIMGIPOSISCLVPRMVPVL";

static const char* iff_ids(int format, uint32_t holder) {
    if (format == IFF_FORMAT_LWO2 && iff_listed(IFF_LWO2_HEADERS, holder)) holder = iff_id("IMAP");
    for (const IffIds& entry : IFF_IDS) {
        uint32_t id = entry.holder[0] == '\0' ? 0 : iff_id(entry.holder);
        if (entry.format == format && id == holder) return entry.ids;
    }
    return nullptr;
}

static uint32_t iff_pick_id(const char* ids, MutatorRandom* random) {
    uint32_t count = static_cast<uint32_t>(strlen(ids) / 4);
    return iff_id(ids + 4 * mutator_random_below(random, count));
}

static uint32_t iff_holder_id(const IffTree* tree, const IffNode* holder) {
    return holder == &tree->form ? 0 : holder->id;
}

// What one mutation works on: the tree, its places, the bytes it may grow by.
struct IffMutation {
    IffTree* tree;
    MutatorRandom* random;
    MutatorBytes bytes;
    size_t budget;
    std::vector<IffPlace> places;
    std::vector<IffNode*> holders;
};

// A chunk whose own bytes can change: plain data, or a head before the sub-chunks.
static IffNode* iff_pick_data(IffMutation* m) {
    for (int attempt = 0; attempt < IFF_ATTEMPTS && !m->places.empty(); attempt++) {
        IffNode* chunk = iff_at(m->places[mutator_random_below(m->random, static_cast<uint32_t>(m->places.size()))]);
        if (!chunk->holds_chunks || chunk->head_kind != IFF_HEAD_NONE) return chunk;
    }
    return nullptr;
}

static int iff_op_bytes(IffMutation* m) {
    IffNode* chunk = iff_pick_data(m);
    if (chunk == nullptr) return -1;
    std::vector<uint8_t>& data = chunk->head;
    size_t size = data.size();
    data.resize(size + m->budget + 1);
    data.resize(m->bytes(data.data(), size, data.size()));
    if (chunk->holds_chunks) iff_head_lay_out(chunk->head_kind, &data);
    return 0;
}

// Big-endian values that stand at the edges of what the readers check: counts, indexes (0xFF00
// starts the long VX form), 16-bit signs, float infinities, NaN and denormals.
static const uint32_t IFF_EDGES[] = {0,          1,          2,          3,          0x7F,       0x80,
                                     0xFF,       0x100,      0x7FFF,     0x8000,     0xFFFF,     0xFF00,
                                     0x10000,    0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFF000000, 0x7F800000,
                                     0xFF800000, 0x7FC00000, 0x00000001, 0x7F7FFFFF, 0x3F800000, 0xBF800000};

static int iff_op_number(IffMutation* m) {
    IffNode* chunk = iff_pick_data(m);
    if (chunk == nullptr || chunk->holds_chunks || chunk->head.size() < 2) return -1;
    int width = chunk->head.size() >= 4 && mutator_random_below(m->random, 2) == 0 ? 4 : 2;
    uint32_t slots = static_cast<uint32_t>((chunk->head.size() - static_cast<size_t>(width)) / 2 + 1);
    size_t at = 2 * static_cast<size_t>(mutator_random_below(m->random, slots));
    uint32_t edge = IFF_EDGES[mutator_random_below(m->random, sizeof IFF_EDGES / sizeof IFF_EDGES[0])];
    iff_put(chunk->head.data() + at, edge, width);
    return 0;
}

static const IffPlace* iff_pick_place(IffMutation* m) {
    if (m->places.empty()) return nullptr;
    return &m->places[mutator_random_below(m->random, static_cast<uint32_t>(m->places.size()))];
}

static int iff_op_delete(IffMutation* m) {
    const IffPlace* place = iff_pick_place(m);
    if (place == nullptr) return -1;
    place->holder->children.erase(place->holder->children.begin() + static_cast<std::ptrdiff_t>(place->index));
    return 0;
}

// A copy of chunk among holder's children, at a random place.
static void iff_insert(IffMutation* m, IffNode* holder, IffNode chunk) {
    uint32_t count = static_cast<uint32_t>(holder->children.size());
    size_t at = mutator_random_below(m->random, count + 1);
    holder->children.insert(holder->children.begin() + static_cast<std::ptrdiff_t>(at), std::move(chunk));
}

static int iff_op_duplicate(IffMutation* m) {
    const IffPlace* place = iff_pick_place(m);
    if (place == nullptr) return -1;
    iff_insert(m, place->holder, *iff_at(*place));
    return 0;
}

static int iff_op_swap(IffMutation* m) {
    const IffPlace* place = iff_pick_place(m);
    if (place == nullptr || place->holder->children.size() < 2) return -1;
    std::vector<IffNode>& children = place->holder->children;
    size_t other = mutator_random_below(m->random, static_cast<uint32_t>(children.size()));
    std::swap(children[place->index], children[other]);
    return 0;
}

// Another ID of the same layout: a plain chunk becomes another plain chunk of its place, an LWO3
// FORM another form type, a block header another header.
static int iff_op_retype(IffMutation* m) {
    const IffPlace* place = iff_pick_place(m);
    if (place == nullptr) return -1;
    IffNode* chunk = iff_at(*place);
    if (chunk->id == IFF_ID_FORM && chunk->holds_chunks) {
        iff_put(chunk->head.data(), iff_pick_id(IFF_LWO3_FORMS, m->random), 4);
        return 0;
    }
    const char* ids = chunk->holds_chunks ? nullptr : iff_ids(m->tree->format, iff_holder_id(m->tree, place->holder));
    if (chunk->holds_chunks && chunk->head_kind == IFF_HEAD_NAME && m->tree->format == IFF_FORMAT_LWO2)
        ids = IFF_LWO2_HEADERS;
    if (ids == nullptr) return -1;
    chunk->id = iff_pick_id(ids, m->random);
    return 0;
}

// A copy of a chunk somewhere else where chunks of its size width are: a surface attribute into
// a block, a form into another form.
static int iff_op_move(IffMutation* m) {
    const IffPlace* place = iff_pick_place(m);
    if (place == nullptr) return -1;
    IffNode chunk = *iff_at(*place);
    IffNode* holder = m->holders[mutator_random_below(m->random, static_cast<uint32_t>(m->holders.size()))];
    if (holder->child_bytes != chunk.size_bytes) return -1;
    iff_insert(m, holder, std::move(chunk));
    return 0;
}

// A new plain chunk of an ID its place knows, with a few bytes of zeros or noise.
static int iff_op_new(IffMutation* m) {
    IffNode* holder = m->holders[mutator_random_below(m->random, static_cast<uint32_t>(m->holders.size()))];
    const char* ids = iff_ids(m->tree->format, iff_holder_id(m->tree, holder));
    if (ids == nullptr) return -1;
    static const size_t lengths[] = {0, 1, 2, 4, 6, 8, 12, 16};
    IffNode chunk = {};
    chunk.id = iff_pick_id(ids, m->random);
    chunk.size_bytes = holder->child_bytes;
    chunk.head.resize(lengths[mutator_random_below(m->random, sizeof lengths / sizeof lengths[0])]);
    int noise = mutator_random_below(m->random, 2) == 0;
    for (uint8_t& byte : chunk.head) byte = noise ? static_cast<uint8_t>(mutator_random_below(m->random, 256)) : 0;
    iff_insert(m, holder, std::move(chunk));
    return 0;
}

static int iff_op_prefix(IffMutation* m) {
    std::vector<uint8_t>& prefix = m->tree->prefix;
    if (prefix.empty()) return -1;
    prefix[mutator_random_below(m->random, static_cast<uint32_t>(prefix.size()))] =
        static_cast<uint8_t>(mutator_random_below(m->random, IFF_PREFIX_VALUES));
    return 0;
}

typedef int (*IffOperation)(IffMutation* m);

// The bytes of one chunk change most often: they reach the most reader code.
static const IffOperation IFF_OPERATIONS[] = {
    iff_op_bytes, iff_op_bytes,  iff_op_bytes,  iff_op_bytes, iff_op_number, iff_op_number,
    iff_op_delete, iff_op_duplicate, iff_op_swap, iff_op_retype, iff_op_move, iff_op_new, iff_op_prefix,
};

// One operation on a copy of tree, written to out. 0; -1 when it did not apply or fit.
static int iff_mutate_once(const IffTree* tree, MutatorRandom* random, MutatorBytes bytes, size_t max_size,
                           std::vector<uint8_t>* out) {
    IffTree copy = *tree;
    if (iff_mutator_write(&copy, out) != 0) return -1;
    IffMutation m = {&copy, random, bytes, max_size > out->size() ? max_size - out->size() : 0, {}, {}};
    iff_places(&copy.form, &m.places, &m.holders);
    uint32_t count = sizeof IFF_OPERATIONS / sizeof IFF_OPERATIONS[0];
    if (IFF_OPERATIONS[mutator_random_below(random, count)](&m) != 0) return -1;
    if (iff_mutator_write(&copy, out) != 0 || out->size() > max_size) return -1;
    return 0;
}

size_t iff_mutator_mutate(uint8_t* data, size_t size, size_t max_size, uint32_t seed, size_t prefix,
                          MutatorBytes bytes) {
    MutatorRandom random = mutator_random_start(seed);
    IffTree tree;
    if (mutator_random_below(&random, 8) >= IFF_WHOLE_IN_EIGHT && iff_mutator_parse(data, size, prefix, &tree) == 0) {
        std::vector<uint8_t> out;
        for (int attempt = 0; attempt < IFF_ATTEMPTS; attempt++) {
            if (iff_mutate_once(&tree, &random, bytes, max_size, &out) != 0) continue;
            memcpy(data, out.data(), out.size());
            return out.size();
        }
    }
    return bytes(data, size, max_size);
}

size_t iff_mutator_cross_over(const uint8_t* first, size_t first_size, const uint8_t* second, size_t second_size,
                              uint8_t* out, size_t max_out, uint32_t seed, size_t prefix) {
    IffTree into;
    IffTree from;
    if (iff_mutator_parse(first, first_size, prefix, &into) != 0 ||
        iff_mutator_parse(second, second_size, prefix, &from) != 0)
        return 0;
    MutatorRandom random = mutator_random_start(seed);
    IffMutation source = {&from, &random, nullptr, 0, {}, {}};
    IffMutation target = {&into, &random, nullptr, 0, {}, {}};
    iff_places(&from.form, &source.places, &source.holders);
    iff_places(&into.form, &target.places, &target.holders);
    const IffPlace* place = iff_pick_place(&source);
    if (place == nullptr) return 0;
    IffNode* holder = target.holders[mutator_random_below(&random, static_cast<uint32_t>(target.holders.size()))];
    if (holder->child_bytes != iff_at(*place)->size_bytes) return 0;
    if (!holder->children.empty() && mutator_random_below(&random, 2) == 0) {
        holder->children[mutator_random_below(&random, static_cast<uint32_t>(holder->children.size()))] =
            *iff_at(*place);
    } else {
        iff_insert(&target, holder, *iff_at(*place));
    }
    std::vector<uint8_t> written;
    if (iff_mutator_write(&into, &written) != 0 || written.size() > max_out) return 0;
    memcpy(out, written.data(), written.size());
    return written.size();
}
