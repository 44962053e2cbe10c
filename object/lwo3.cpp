#include "object/lwo3.h"

#include "core/log.h"
#include "core/text.h"
#include "object/lwo_ids.h"
#include "object/shading_read.h"
#include "object/surface.h"

#include <cstring>

// Node data nests a few forms deep (NDTA, SATR, META, ADAT, ENTR); a damaged file cannot make
// the search for entries recurse further than this.
constexpr int LWO3_ENTRY_DEPTH = 8;

// One sub-chunk of a form: its ID, size and data (after the type, for a FORM), and a FORM's type
// (0 for others).
struct Lwo3Child {
    IffChunk sub;
    uint32_t type;
};

// What the node graph of one surface gives.
struct Lwo3Surface {
    int32_t index;
    int node_based;      // a node other than Surface, Input and Standard
    int standard_colour; // the Standard node's Color was read into colour
    int other_colour;    // another node's Color was read into colour
    float colour[3];
    float transparency;
    int has_textures; // the Standard node's Color has texture blocks, in textures
    Cursor textures;  // the data of that TXTR form
};

// The next sub-chunk of parent, which moves past it (and its pad byte). 0, or STATUS_FAILED
// (damaged).
static int lwo3_next(LwoReader* reader, Cursor* parent, Lwo3Child* child) {
    child->type = 0;
    if (lwo_sub_begin(reader, parent, IFF_SIZE_U4, &child->sub) != 0) return STATUS_FAILED;
    iff_end(parent, &child->sub);
    if (child->sub.id == ID_FORM && child->sub.size >= 4) child->type = iff_u32(&child->sub.data);
    return STATUS_OK;
}

static int lwo3_check(LwoReader* reader, const Lwo3Child* child) {
    if (!child->sub.data.failed) return 0;
    return lwo_damaged(reader, "the %s sub-chunk ends in the middle of a value",
                       child->sub.id == ID_FORM ? child->type : child->sub.id);
}

static int lwo3_is_form(const Lwo3Child* child, uint32_t type) {
    return child->sub.id == ID_FORM && child->type == type;
}

// Big-endian IEEE double: node values are stored as F8.
static double lwo3_f8(Cursor* cursor) {
    uint64_t high = iff_u32(cursor);
    uint64_t bits = (high << 32) | iff_u32(cursor);
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

static int lwo3_clip_still(LwoReader* reader, Cursor* still, TextureRecord* record, uint32_t index) {
    while (iff_left(still) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, still, &child) != 0) return STATUS_FAILED;
        if (child.sub.id == ID_DATA) {
            int status = surface_clip_still_read(reader, &child.sub.data, record, index);
            if (status != 0) return status;
        }
        if (lwo3_check(reader, &child) != 0) return STATUS_FAILED;
    }
    return 0;
}

// CLIP: the index in the form's data, then a STIL form with the image name in its data.
static int lwo3_clip_read(LwoReader* reader, Cursor* form) {
    ObjectRecord* object = reader->object;
    TextureRecord* record = nullptr;
    uint32_t index = 0;
    while (iff_left(form) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, form, &child) != 0) return STATUS_FAILED;
        if (child.sub.id == ID_DATA && index == 0) {
            index = iff_u32(&child.sub.data);
            if (index > 0 && index <= static_cast<uint32_t>(object->texture_count))
                record = &object->textures[index - 1];
        } else if (lwo3_is_form(&child, ID_STIL) && record != nullptr) {
            int status = lwo3_clip_still(reader, &child.sub.data, record, index);
            if (status != 0) return status;
        }
        if (lwo3_check(reader, &child) != 0) return STATUS_FAILED;
    }
    return 0;
}

// The three F4 in the data of a TMAP's CNTR or SIZE form.
static int lwo3_vector(LwoReader* reader, Cursor* form, float* out) {
    while (iff_left(form) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, form, &child) != 0) return STATUS_FAILED;
        if (child.sub.id != ID_DATA || !iff_has(&child.sub.data, 12)) continue;
        for (int i = 0; i < 3; i++) out[i] = iff_f32(&child.sub.data);
    }
    return 0;
}

static int lwo3_texture_map(LwoReader* reader, Cursor* form, SurfaceRecord* surface) {
    while (iff_left(form) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, form, &child) != 0) return STATUS_FAILED;
        int status = 0;
        if (lwo3_is_form(&child, ID_CNTR))
            status = lwo3_vector(reader, &child.sub.data, surface->texture_center);
        if (lwo3_is_form(&child, ID_SIZE))
            status = lwo3_vector(reader, &child.sub.data, surface->texture_size);
        if (status != 0) return status;
    }
    return 0;
}

// A texture block: its IMAP header form (searched for the REFL channel as LWO2's is), its TMAP
// form, and PROJ, AXIS, IMAG and VMAP as in LWO2.
static int lwo3_block_read(LwoReader* reader, Cursor* block, int32_t surface) {
    int32_t projection = PROJECTION_NONE;
    while (iff_left(block) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, block, &child) != 0) return STATUS_FAILED;
        int status = 0;
        if (lwo3_is_form(&child, ID_IMAP)) {
            // The IMAP form holds what LWO2's IMAP sub-chunk holds: it is read as one.
            child.sub.id = ID_IMAP;
            status = surface_block_attribute(reader, &child.sub, surface, &projection);
        } else if (lwo3_is_form(&child, ID_TMAP)) {
            status = lwo3_texture_map(reader, &child.sub.data, &reader->object->surfaces[surface]);
        } else if (child.sub.id != ID_FORM && child.sub.id != ID_TMAP) {
            status = surface_block_attribute(reader, &child.sub, surface, &projection);
        }
        if (status != 0) return status;
        if (lwo3_check(reader, &child) != 0) return STATUS_FAILED;
    }
    return 0;
}

static int lwo3_textures_read(LwoReader* reader, Cursor* textures, int32_t surface) {
    while (iff_left(textures) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, textures, &child) != 0) return STATUS_FAILED;
        if (lwo3_is_form(&child, ID_BLOK)) {
            int status = lwo3_block_read(reader, &child.sub.data, surface);
            if (status != 0) return status;
        }
    }
    return 0;
}

// The numbers of a node value: a VALU form whose data is a count (U4) and that many F8. Sets
// *count to how many were read into out (at most capacity). 0, or -1 (damaged).
static int lwo3_numbers(LwoReader* reader, Cursor* value, double* out, int capacity, int* count) {
    *count = 0;
    while (iff_left(value) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, value, &child) != 0) return STATUS_FAILED;
        if (child.sub.id != ID_DATA || *count > 0) continue;
        uint32_t listed = iff_u32(&child.sub.data);
        while (*count < capacity && static_cast<uint32_t>(*count) < listed && iff_has(&child.sub.data, 8))
            out[(*count)++] = lwo3_f8(&child.sub.data);
    }
    return 0;
}

// What one entry of a node gives: the colour, the transparency, the colour's texture blocks.
struct Lwo3Entry {
    char name[TEXT_SIZE];
    double numbers[3];
    int count;
    int has_textures;
    Cursor textures;
};

static void lwo3_entry_keep(const Lwo3Entry* entry, int standard, Lwo3Surface* state) {
    int colour = strcmp(entry->name, "Color") == 0;
    if (colour && standard && entry->has_textures) {
        state->has_textures = 1;
        state->textures = entry->textures;
    }
    if (colour && entry->count == 3 && (standard || (!state->standard_colour && !state->other_colour))) {
        for (int i = 0; i < 3; i++) state->colour[i] = static_cast<float>(entry->numbers[i]);
        state->standard_colour |= standard;
        state->other_colour |= !standard;
    }
    if (strcmp(entry->name, "Transparency") == 0 && entry->count == 1 && standard)
        state->transparency = static_cast<float>(entry->numbers[0]);
}

// An entry (ENTR): its NAME, and its VALU form holding the numbers (in a VALU form of its own)
// and, for a channel that takes textures, a TXTR form.
static int lwo3_entry(LwoReader* reader, Cursor* data, int standard, Lwo3Surface* state) {
    Lwo3Entry entry = {};
    while (iff_left(data) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, data, &child) != 0) return STATUS_FAILED;
        if (child.sub.id == ID_NAME) iff_text(&child.sub.data, entry.name);
        while (lwo3_is_form(&child, ID_VALU) && iff_left(&child.sub.data) > 0) {
            Lwo3Child part;
            if (lwo3_next(reader, &child.sub.data, &part) != 0) return STATUS_FAILED;
            if (lwo3_is_form(&part, ID_VALU) &&
                lwo3_numbers(reader, &part.sub.data, entry.numbers, 3, &entry.count) != 0)
                return STATUS_FAILED;
            if (lwo3_is_form(&part, ID_TXTR)) {
                entry.has_textures = 1;
                entry.textures = part.sub.data;
            }
        }
    }
    lwo3_entry_keep(&entry, standard, state);
    return 0;
}

// The ENTR forms anywhere in a node's data (the Standard node keeps them in SATR, META, ADAT).
static int lwo3_entries(LwoReader* reader, Cursor* data, int depth, int standard, Lwo3Surface* state) {
    while (iff_left(data) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, data, &child) != 0) return STATUS_FAILED;
        int status = 0;
        if (lwo3_is_form(&child, ID_ENTR)) {
            status = lwo3_entry(reader, &child.sub.data, standard, state);
        } else if (child.sub.id == ID_FORM && depth < LWO3_ENTRY_DEPTH) {
            status = lwo3_entries(reader, &child.sub.data, depth + 1, standard, state);
        }
        if (status != 0) return status;
    }
    return 0;
}

// One node (NTAG): its server name (NRNM) and its data (NDTA).
static int lwo3_node(LwoReader* reader, Cursor* node, Lwo3Surface* state) {
    char server[TEXT_SIZE] = "";
    Cursor data = {};
    while (iff_left(node) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, node, &child) != 0) return STATUS_FAILED;
        if (child.sub.id == ID_NRNM) iff_text(&child.sub.data, server);
        if (lwo3_is_form(&child, ID_NDTA)) data = child.sub.data;
    }
    int standard = strcmp(server, "Standard") == 0;
    if (!standard && strcmp(server, "Surface") != 0 && strcmp(server, "Input") != 0) state->node_based = 1;
    // Only the first Standard node is the surface's own.
    if (standard && state->standard_colour) standard = 0;
    return data.data != nullptr ? lwo3_entries(reader, &data, 0, standard, state) : 0;
}

static int lwo3_nodes_read(LwoReader* reader, Cursor* nodes, Lwo3Surface* state) {
    while (iff_left(nodes) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, nodes, &child) != 0) return STATUS_FAILED;
        int status = 0;
        if (lwo3_is_form(&child, ID_NNDS)) status = lwo3_nodes_read(reader, &child.sub.data, state);
        if (lwo3_is_form(&child, ID_NTAG)) status = lwo3_node(reader, &child.sub.data, state);
        if (status != 0) return status;
    }
    return 0;
}

// What the node graph gave: the base colour and transparency, and the colour's image maps unless
// the surface is built from other nodes.
static int lwo3_surface_apply(LwoReader* reader, Lwo3Surface* state) {
    SurfaceRecord* surface = &reader->object->surfaces[state->index];
    if (state->standard_colour || state->other_colour) {
        for (int i = 0; i < 3; i++) surface->color[i] = surface_color_byte(state->colour[i]);
    }
    if (state->transparency > 0.0f) surface->transparent = 1;
    if (state->node_based) {
        log_message("Warning : %s: surface %s is built from nodes, it is drawn in its base colour",
                    reader->file->path, surface->name);
        return 0;
    }
    return state->has_textures ? lwo3_textures_read(reader, &state->textures, state->index) : 0;
}

// The form's data: the surface's name and its source (S0 each).
static int32_t lwo3_surface_name(Cursor* data, const ObjectRecord* object) {
    char name[TEXT_SIZE];
    char source[TEXT_SIZE];
    iff_text(data, name);
    iff_text(data, source);
    return data->failed ? -1 : surface_find(object, name);
}

static int lwo3_surface_child(LwoReader* reader, Lwo3Child* child, Lwo3Surface* state) {
    uint32_t id = child->sub.id;
    if (id == ID_COLR || id == ID_SIDE || id == ID_SMAN || id == ID_TRAN || shading_read_is_base(id))
        return surface_attribute_read(reader, &child->sub, state->index);
    if (lwo3_is_form(child, ID_BLOK)) return lwo3_block_read(reader, &child->sub.data, state->index);
    if (lwo3_is_form(child, ID_NODS)) return lwo3_nodes_read(reader, &child->sub.data, state);
    return 0;
}

// SURF: the name in the form's data selects the surface; attributes written as in LWO2 are read
// as they come, the node graph's values after it.
static int lwo3_surface_read(LwoReader* reader, Cursor* form) {
    Lwo3Surface state = {};
    state.index = -1;
    while (iff_left(form) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, form, &child) != 0) return STATUS_FAILED;
        if (child.sub.id == ID_DATA && state.index < 0) {
            state.index = lwo3_surface_name(&child.sub.data, reader->object);
            if (state.index < 0) return 0;
            continue;
        }
        if (state.index < 0) continue;
        int status = lwo3_surface_child(reader, &child, &state);
        if (status != 0) return status;
        if (lwo3_check(reader, &child) != 0) return STATUS_FAILED;
    }
    return state.index >= 0 ? lwo3_surface_apply(reader, &state) : 0;
}

int lwo3_form_read(LwoReader* reader) {
    Cursor* chunk = &reader->chunk.data;
    uint32_t type = iff_has(chunk, 4) ? iff_u32(chunk) : 0;
    int status = 0;
    if (type == ID_CLIP) status = lwo3_clip_read(reader, chunk);
    if (type == ID_SURF) status = lwo3_surface_read(reader, chunk);
    // What was not read of the form (another form, a surface of no tag) is stepped over.
    cursor_skip(chunk, iff_left(chunk));
    return status;
}
