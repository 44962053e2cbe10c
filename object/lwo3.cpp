#include "object/lwo3.h"

#include "core/log.h"
#include "core/text.h"
#include "object/lwo_ids.h"
#include "object/nodes.h"
#include "object/nodes_layers.h"
#include "object/nodes_shading.h"
#include "object/shading_read.h"
#include "object/surface.h"
#include "storage/search.h"

#include <cstdio>
#include <cstring>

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
    int loops;        // the look's walk of the graph met a loop, a missing node or a bound
};

int lwo3_next(LwoReader* reader, Cursor* parent, Lwo3Child* child) {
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

int lwo3_is_form(const Lwo3Child* child, uint32_t type) {
    return child->sub.id == ID_FORM && child->type == type;
}

double lwo3_f8(Cursor* cursor) {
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

// What one input of a node gives the classic fields: the colour, the transparency, the colour's
// texture blocks.
static void lwo3_entry_keep(const NodeInput* entry, int standard, Lwo3Surface* state) {
    int colour = strcmp(entry->name, "Color") == 0;
    if (colour && standard && entry->textures.data != nullptr) {
        state->has_textures = 1;
        state->textures = entry->textures;
    }
    if (colour && entry->count == 3 && (standard || (!state->standard_colour && !state->other_colour))) {
        for (int i = 0; i < 3; i++) state->colour[i] = static_cast<float>(entry->values[i]);
        state->standard_colour |= standard;
        state->other_colour |= !standard;
    }
    if (strcmp(entry->name, "Transparency") == 0 && entry->count == 1 && standard)
        state->transparency = static_cast<float>(entry->values[0]);
}

// The classic fields' few values of the graph, node by node in file order: the first Standard
// node is the surface's own; a node other than Surface, Input and Standard makes the surface one
// built from nodes.
static void lwo3_classic_nodes(const NodeGraph* graph, Lwo3Surface* state) {
    for (int32_t n = 0; n < graph->node_count; n++) {
        const NodeRecord* node = &graph->nodes[n];
        int standard = node->kind == NODE_STANDARD;
        if (!standard && node->kind != NODE_SURFACE && node->kind != NODE_INPUT) state->node_based = 1;
        if (standard && state->standard_colour) standard = 0;
        for (int32_t i = 0; i < node->input_count; i++) {
            int32_t at = node->first_input + i;
            if (at < graph->input_count) lwo3_entry_keep(&graph->inputs[at], standard, state);
        }
    }
}

// One warning for a surface however many layers of its object are loaded: the classic backend
// draws a surface built from nodes in its base colour, and the LightWave look names what it left
// out.
static void lwo3_surface_warn(LwoReader* reader, const Lwo3Surface* state) {
    const SurfaceRecord* surface = &reader->object->surfaces[state->index];
    const char* skipped = surface->shading.skipped_nodes;
    if (!state->node_based && skipped[0] == '\0' && !state->loops) return;
    char key[2 * TEXT_SIZE + 8];
    snprintf(key, sizeof key, "%s|nodes|%s", reader->file->path, surface->name);
    if (!search_once(key)) return;
    // Log lines hold LOG_MESSAGE_MAX characters: the look's words are kept short.
    char left_out[SHADING_SKIPPED_SIZE + 40];
    text_copy(left_out, sizeof left_out, skipped);
    if (state->loops && skipped[0] != '\0') text_append(left_out, sizeof left_out, ", ");
    if (state->loops)
        text_append(left_out, sizeof left_out, "connections that loop, dangle or fan out too far");
    char look[sizeof left_out + 40] = "";
    if (left_out[0] != '\0') snprintf(look, sizeof look, " (the LightWave look leaves out %s)", left_out);
    log_message("Warning : %s: surface %s is built from nodes, it is drawn in its base colour%s",
                reader->file->path, surface->name, look);
}

// What the node graph gave: the base colour and transparency, and the colour's image maps unless
// the surface is built from other nodes.
static int lwo3_surface_apply(LwoReader* reader, Lwo3Surface* state) {
    SurfaceRecord* surface = &reader->object->surfaces[state->index];
    if (state->standard_colour || state->other_colour) {
        for (int i = 0; i < 3; i++) surface->color[i] = surface_color_byte(state->colour[i]);
    }
    if (state->transparency > 0.0f) surface->transparent = 1;
    lwo3_surface_warn(reader, state);
    if (state->node_based) return 0;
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

// The node graph: the classic fields' few values, and the whole graph for the shading.
static int lwo3_surface_nodes(LwoReader* reader, Cursor* nods, Lwo3Surface* state) {
    NodeGraph graph;
    if (nodes_graph_read(reader, nods, &graph) != 0) return STATUS_FAILED;
    lwo3_classic_nodes(&graph, state);
    int loops = 0;
    int status = nodes_shading_apply(reader, &graph, state->index, &loops);
    state->loops |= loops;
    nodes_graph_release(&graph);
    return status;
}

// Sub-chunks written as in LWO2 go to LWO2's handlers (a BLOK is a form here, read below); a
// BLOK form is read for the classic fields and as a layer of the shading.
static int lwo3_surface_child(LwoReader* reader, Lwo3Child* child, Lwo3Surface* state) {
    if (child->sub.id != ID_FORM && child->sub.id != ID_BLOK && child->sub.id != ID_DATA)
        return surface_attribute_read(reader, &child->sub, state->index);
    if (lwo3_is_form(child, ID_BLOK)) {
        Cursor block = child->sub.data;
        if (lwo3_block_read(reader, &child->sub.data, state->index) != 0) return STATUS_FAILED;
        return nodes_layers_block_read(reader, &block, -1, state->index);
    }
    if (lwo3_is_form(child, ID_NODS)) return lwo3_surface_nodes(reader, &child->sub.data, state);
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
