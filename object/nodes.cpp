#include "object/nodes.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "object/lwo3.h"
#include "object/lwo_ids.h"
#include "object/object_alloc.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Node forms nest a few deep (NDTA, SATR or ATTR, META, ADAT, ENTR; an Image node's IIMG, CLIP,
// STIL); nothing in a damaged file makes a search recurse further than this.
constexpr int NODES_FORM_DEPTH = 8;

constexpr uint32_t ID_NCON = iff_id("NCON");
constexpr uint32_t ID_NNME = iff_id("NNME");
constexpr uint32_t ID_INME = iff_id("INME");
constexpr uint32_t ID_IINM = iff_id("IINM");
constexpr uint32_t ID_IINN = iff_id("IINN");
constexpr uint32_t ID_IONM = iff_id("IONM");
// The Image node's own chunks, as LightWave 2018 and 2019 write them: the UV map's name, the
// wrap modes across and down (U4, LWO2's WRAP numbers), the axis and pixel blending (U4), and
// position, scale and rotation forms whose innermost data holds three F4.
constexpr uint32_t ID_IUVI = iff_id("IUVI");
constexpr uint32_t ID_IUTL = iff_id("IUTL");
constexpr uint32_t ID_IVTL = iff_id("IVTL");
constexpr uint32_t ID_IAXS = iff_id("IAXS");
constexpr uint32_t ID_IPIX = iff_id("IPIX");
constexpr uint32_t ID_IPOS = iff_id("IPOS");
constexpr uint32_t ID_ISCL = iff_id("ISCL");
constexpr uint32_t ID_IROT = iff_id("IROT");

// The number of entries of a table.
template <typename T, int32_t N>
static constexpr int32_t nodes_count(const T (&)[N]) {
    return N;
}

// ---- Reading the graph ----

int32_t nodes_kind(const char* server) {
    static const char* const NAMES[] = {"Surface",     "Input", "Standard",   "Principled BSDF", "Conductor",
                                        "Dielectric",  "Image", "Normal Map", "Color",           "Scalar",
                                        "Color Layer", "Mixer", "Invert"};
    for (int32_t i = 0; server != nullptr && i < nodes_count(NAMES); i++)
        if (strcmp(server, NAMES[i]) == 0) return i + 1;
    return NODE_OTHER;
}

// The numbers of an input: a VALU form whose data is a count (U4) and that many F8.
static int nodes_numbers(LwoReader* reader, Cursor* value, NodeInput* input) {
    while (iff_left(value) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, value, &child) != 0) return STATUS_FAILED;
        if (child.sub.id != ID_DATA || input->count > 0) continue;
        uint32_t listed = iff_u32(&child.sub.data);
        while (input->count < NODES_VALUE_CAPACITY && static_cast<uint32_t>(input->count) < listed &&
               iff_has(&child.sub.data, 8))
            input->values[input->count++] = lwo3_f8(&child.sub.data);
    }
    return 0;
}

// An ENTR form: its NAME, and its VALU form holding the numbers (in a VALU form of its own) and,
// for an input that takes textures, a TXTR form.
static int nodes_entry(LwoReader* reader, Cursor* data, NodeInput* input) {
    while (iff_left(data) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, data, &child) != 0) return STATUS_FAILED;
        if (child.sub.id == ID_NAME) iff_text(&child.sub.data, input->name);
        while (lwo3_is_form(&child, ID_VALU) && iff_left(&child.sub.data) > 0) {
            Lwo3Child inner;
            if (lwo3_next(reader, &child.sub.data, &inner) != 0) return STATUS_FAILED;
            if (lwo3_is_form(&inner, ID_VALU) && nodes_numbers(reader, &inner.sub.data, input) != 0)
                return STATUS_FAILED;
            if (lwo3_is_form(&inner, ID_TXTR)) input->textures = inner.sub.data;
        }
    }
    return 0;
}

// The ENTR forms anywhere in a node's data: counted into node->input_count, and read into the
// graph's table when it has one (the second pass).
static int nodes_entries(LwoReader* reader, Cursor* data, int depth, NodeGraph* graph, NodeRecord* node) {
    while (iff_left(data) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, data, &child) != 0) return STATUS_FAILED;
        int status = 0;
        if (lwo3_is_form(&child, ID_ENTR)) {
            int32_t at = node->first_input + node->input_count++;
            if (graph->inputs != nullptr && at < graph->input_count)
                status = nodes_entry(reader, &child.sub.data, &graph->inputs[at]);
        } else if (child.sub.id == ID_FORM && depth < NODES_FORM_DEPTH) {
            status = nodes_entries(reader, &child.sub.data, depth + 1, graph, node);
        }
        if (status != 0) return status;
    }
    return 0;
}

// An NTAG form: its server name, its own name and its data.
static int nodes_node(LwoReader* reader, Cursor* form, NodeGraph* graph, NodeRecord* node) {
    while (iff_left(form) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, form, &child) != 0) return STATUS_FAILED;
        if (child.sub.id == ID_NRNM) iff_text(&child.sub.data, node->server);
        if (child.sub.id == ID_NNME) iff_text(&child.sub.data, node->name);
        if (lwo3_is_form(&child, ID_NDTA)) node->data = child.sub.data;
    }
    node->kind = nodes_kind(node->server);
    Cursor data = node->data;
    return data.data != nullptr ? nodes_entries(reader, &data, 0, graph, node) : 0;
}

// The NNDS form's nodes. The first pass (graph->nodes null) counts nodes and inputs; the second
// reads them into the tables sized by the count.
static int nodes_list(LwoReader* reader, Cursor* list, int depth, NodeGraph* graph, int32_t* nodes,
                      int32_t* inputs) {
    while (iff_left(list) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, list, &child) != 0) return STATUS_FAILED;
        int status = 0;
        if (lwo3_is_form(&child, ID_NNDS) && depth < NODES_FORM_DEPTH)
            status = nodes_list(reader, &child.sub.data, depth + 1, graph, nodes, inputs);
        if (lwo3_is_form(&child, ID_NTAG)) {
            NodeRecord counted = {};
            bool stored = graph->nodes != nullptr && *nodes < graph->node_count;
            NodeRecord* node = stored ? &graph->nodes[*nodes] : &counted;
            node->first_input = *inputs;
            status = nodes_node(reader, &child.sub.data, graph, node);
            *inputs += node->input_count;
            (*nodes)++;
        }
        if (status != 0) return status;
    }
    return 0;
}

// The texts of an NCON form: INME opens a connection, the other three fill it in.
static void nodes_link_text(const Lwo3Child* child, NodeGraph* graph, int32_t* links) {
    uint32_t id = child->sub.id;
    if (id == ID_INME) (*links)++;
    if (graph->links == nullptr || *links == 0 || *links > graph->link_count) return;
    NodeLink* link = &graph->links[*links - 1];
    Cursor text = child->sub.data;
    if (id == ID_INME) iff_text(&text, link->to);
    if (id == ID_IINM) iff_text(&text, link->input);
    if (id == ID_IINN) iff_text(&text, link->from);
    if (id == ID_IONM) iff_text(&text, link->output);
}

static int nodes_links(LwoReader* reader, Cursor* form, NodeGraph* graph, int32_t* links) {
    while (iff_left(form) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, form, &child) != 0) return STATUS_FAILED;
        nodes_link_text(&child, graph, links);
    }
    return 0;
}

// One pass over the NODS form: the nodes of its NNDS forms and the connections of its NCON forms.
static int nodes_pass(LwoReader* reader, Cursor nods, NodeGraph* graph, int32_t* nodes, int32_t* inputs,
                      int32_t* links) {
    *nodes = *inputs = *links = 0;
    while (iff_left(&nods) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, &nods, &child) != 0) return STATUS_FAILED;
        int status = 0;
        if (lwo3_is_form(&child, ID_NNDS))
            status = nodes_list(reader, &child.sub.data, 0, graph, nodes, inputs);
        if (lwo3_is_form(&child, ID_NCON)) status = nodes_links(reader, &child.sub.data, graph, links);
        if (status != 0) return status;
    }
    return 0;
}

int nodes_graph_read(LwoReader* reader, Cursor* nods, NodeGraph* graph) {
    *graph = {};
    int32_t nodes, inputs, links;
    if (nodes_pass(reader, *nods, graph, &nodes, &inputs, &links) != 0) return STATUS_FAILED;
    int failed = 0;
    const char* path = reader->file->path;
    graph->nodes = static_cast<NodeRecord*>(
        object_alloc(static_cast<uint32_t>(nodes), sizeof(NodeRecord), path, &failed));
    graph->inputs = static_cast<NodeInput*>(
        object_alloc(static_cast<uint32_t>(inputs), sizeof(NodeInput), path, &failed));
    graph->links =
        static_cast<NodeLink*>(object_alloc(static_cast<uint32_t>(links), sizeof(NodeLink), path, &failed));
    if (failed) {
        nodes_graph_release(graph);
        return STATUS_FAILED;
    }
    graph->node_count = nodes;
    graph->input_count = inputs;
    graph->link_count = links;
    // The nodes table is non-null only when the count found nodes: an empty graph needs no pass.
    if (graph->nodes == nullptr && graph->links == nullptr) return 0;
    if (nodes_pass(reader, *nods, graph, &nodes, &inputs, &links) == 0) return 0;
    nodes_graph_release(graph);
    return STATUS_FAILED;
}

void nodes_graph_release(NodeGraph* graph) {
    if (graph == nullptr) return;
    block_free(graph->nodes);
    block_free(graph->inputs);
    block_free(graph->links);
    *graph = {};
}

// ---- Texture layers: LWO3 texture blocks and Image nodes ----

// What a block or an Image node says of its layer, and of its image: the clip's index (IMAG) or
// the image's own name (an Image node's STIL form).
struct NodesLayerRead {
    TextureLayer layer;
    int32_t header_channel; // CHAN of a block's header, -1 when none
    int32_t image_block;    // 1 once an IMAP header is met: a block of another kind is left out
    int32_t has_projection;
    uint32_t clip;
    char image[TEXT_SIZE];
};

// The first data sub-chunk of a form (a FORM whose data stands in a sub-chunk named by four
// spaces) into out (data null for none). 0, or STATUS_FAILED (damaged, reported).
static int nodes_form_data(LwoReader* reader, Cursor form, Cursor* out) {
    *out = {};
    while (iff_left(&form) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, &form, &child) != 0) return STATUS_FAILED;
        if (child.sub.id == ID_DATA) {
            *out = child.sub.data;
            return 0;
        }
    }
    return 0;
}

// The three F4 of an Image node's position, scale or rotation form: the data of its VPVL form,
// wherever it nests. *found is set once they are read.
static int nodes_vector_data(LwoReader* reader, Cursor form, int depth, float* out, int* found) {
    while (iff_left(&form) > 0 && !*found) {
        Lwo3Child child;
        if (lwo3_next(reader, &form, &child) != 0) return STATUS_FAILED;
        Cursor data = {};
        if (lwo3_is_form(&child, iff_id("VPVL"))) {
            if (nodes_form_data(reader, child.sub.data, &data) != 0) return STATUS_FAILED;
            *found = iff_has(&data, 12);
            for (int i = 0; *found && i < 3; i++) out[i] = iff_f32(&data);
        } else if (child.sub.id == ID_FORM && depth < NODES_FORM_DEPTH &&
                   nodes_vector_data(reader, child.sub.data, depth + 1, out, found) != 0) {
            return STATUS_FAILED;
        }
    }
    return 0;
}

static void nodes_vector(Cursor* data, float* out) {
    if (!iff_has(data, 12)) return;
    for (int i = 0; i < 3; i++) out[i] = iff_f32(data);
}

// The values in data of a form of a block (OPAC; TMAP's CNTR, SIZE, ROTA, FALL; WRPW, WRPH) or
// of an Image node's image (STIL).
static void nodes_layer_values(uint32_t type, Cursor* data, NodesLayerRead* read) {
    TextureLayer* layer = &read->layer;
    if (type == ID_OPAC) {
        layer->blend = iff_u16(data);
        layer->opacity = iff_f32(data);
    }
    if (type == ID_CNTR) nodes_vector(data, layer->center);
    if (type == ID_SIZE) nodes_vector(data, layer->size);
    if (type == ID_ROTA) nodes_vector(data, layer->rotation);
    if (type == ID_FALL) {
        layer->falloff_type = iff_u16(data);
        nodes_vector(data, layer->falloff);
    }
    if (type == ID_WRPW) layer->wrap_width_count = iff_f32(data);
    if (type == ID_WRPH) layer->wrap_height_count = iff_f32(data);
    if (type == ID_STIL) iff_text(data, read->image);
}

// A form that holds values rather than sub-chunks to search: *known is set for those. 0, or
// STATUS_FAILED (damaged, reported).
static int nodes_layer_value_form(LwoReader* reader, const Lwo3Child* child, NodesLayerRead* read,
                                  int* known) {
    TextureLayer* layer = &read->layer;
    uint32_t type = child->type;
    float* vector = type == ID_IPOS   ? layer->center
                    : type == ID_ISCL ? layer->size
                    : type == ID_IROT ? layer->rotation
                                      : nullptr;
    int found = 0;
    *known = 1;
    if (vector != nullptr) return nodes_vector_data(reader, child->sub.data, 0, vector, &found);
    static const uint32_t TYPES[] = {ID_OPAC, ID_CNTR, ID_SIZE, ID_ROTA, ID_FALL, ID_WRPW, ID_WRPH, ID_STIL};
    *known = 0;
    for (uint32_t t : TYPES) *known |= t == type;
    Cursor data = {};
    if (!*known) return 0;
    if (nodes_form_data(reader, child->sub.data, &data) != 0) return STATUS_FAILED;
    if (data.data != nullptr) nodes_layer_values(type, &data, read);
    return 0;
}

// An Image node's own plain sub-chunks, which hold LWO2's numbers in U4: 1 when it is one.
static int nodes_image_chunk(const Lwo3Child* child, TextureLayer* layer) {
    Cursor data = child->sub.data;
    uint32_t id = child->sub.id;
    if (id == ID_IUVI) iff_text(&data, layer->uv_map_name);
    if (id == ID_IAXS) layer->axis = static_cast<int32_t>(iff_u32(&data));
    if (id == ID_IUTL) layer->wrap_width = static_cast<int32_t>(iff_u32(&data));
    if (id == ID_IVTL) layer->wrap_height = static_cast<int32_t>(iff_u32(&data));
    if (id == ID_IPIX) layer->pixel_blending = static_cast<int32_t>(iff_u32(&data));
    return id == ID_IUVI || id == ID_IAXS || id == ID_IUTL || id == ID_IVTL || id == ID_IPIX;
}

// A plain sub-chunk of a block (its header's, its placement's and its image's), as LWO2 numbers
// its values; an Image node's data holds the image's ones too.
static void nodes_layer_chunk(const Lwo3Child* child, NodesLayerRead* read) {
    TextureLayer* layer = &read->layer;
    if (nodes_image_chunk(child, layer)) return;
    Cursor data = child->sub.data;
    uint32_t id = child->sub.id;
    if (id == ID_CHAN) read->header_channel = shading_channel_of_id(iff_u32(&data));
    if (id == ID_ENAB) layer->enabled = iff_u16(&data);
    if (id == ID_NEGA) layer->negative = iff_u16(&data);
    if (id == ID_OREF) iff_text(&data, layer->reference_object);
    if (id == ID_CSYS) layer->world_coordinates = iff_u16(&data);
    if (id == ID_PROJ) {
        layer->projection = iff_u16(&data) + 1;
        read->has_projection = 1;
    }
    if (id == ID_AXIS) layer->axis = iff_u16(&data);
    if (id == ID_IMAG) read->clip = lwo_vx(&data);
    if (id == ID_WRAP) {
        layer->wrap_width = iff_u16(&data);
        layer->wrap_height = iff_u16(&data);
    }
    if (id == ID_VMAP) iff_text(&data, layer->uv_map_name);
    if (id == ID_AAST) {
        layer->antialiasing = iff_u16(&data);
        layer->antialias_strength = iff_f32(&data);
    }
    if (id == ID_PIXB) layer->pixel_blending = iff_u16(&data);
}

// The sub-chunks of a block or an Image node's data, and of the forms that group them (IMAP,
// TMAP; IIMG and CLIP around an Image node's image).
static int nodes_layer_form(LwoReader* reader, Cursor form, int depth, NodesLayerRead* read) {
    while (iff_left(&form) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, &form, &child) != 0) return STATUS_FAILED;
        if (child.sub.id != ID_FORM) {
            nodes_layer_chunk(&child, read);
            continue;
        }
        if (child.type == ID_IMAP) read->image_block = 1;
        int known = 0;
        if (nodes_layer_value_form(reader, &child, read, &known) != 0) return STATUS_FAILED;
        if (known || depth >= NODES_FORM_DEPTH) continue;
        if (nodes_layer_form(reader, child.sub.data, depth + 1, read) != 0) return STATUS_FAILED;
    }
    return 0;
}

// The clip an index or an image name (as the object's CLIP names it) selects, when its image can
// be used; null otherwise (the layer is drawn without an image).
static TextureRecord* nodes_clip(const ObjectRecord* object, uint32_t index, const char* name) {
    TextureRecord* clip = nullptr;
    if (index > 0 && index <= static_cast<uint32_t>(object->texture_count))
        clip = &object->textures[index - 1];
    for (int32_t i = 0; clip == nullptr && name[0] != '\0' && i < object->texture_count; i++)
        if (strcmp(object->textures[i].name, name) == 0) clip = &object->textures[i];
    if (clip == nullptr || clip->path[0] == '\0' || !texture_is_registered(clip)) return nullptr;
    return clip;
}

static void nodes_layer_begin(NodesLayerRead* read, int32_t channel) {
    *read = {};
    shading_layer_defaults(&read->layer);
    read->layer.kind = LAYER_IMAGE;
    read->layer.channel = channel;
    read->header_channel = -1;
}

static void nodes_layer_finish(const ObjectRecord* object, NodesLayerRead* read) {
    TextureLayer* layer = &read->layer;
    if (!read->has_projection)
        layer->projection = layer->uv_map_name[0] != '\0' ? PROJECTION_UV : PROJECTION_PLANAR;
    layer->texture = nodes_clip(object, read->clip, read->image);
}

// A block into read: 1 in *usable when it is an image map on a channel the look knows.
static int nodes_block_layer(LwoReader* reader, Cursor* block, int32_t channel, NodesLayerRead* read,
                             int* usable) {
    nodes_layer_begin(read, channel);
    if (nodes_layer_form(reader, *block, 0, read) != 0) return STATUS_FAILED;
    if (channel < 0) read->layer.channel = read->header_channel;
    nodes_layer_finish(reader->object, read);
    *usable = read->image_block && read->layer.channel >= 0 && read->layer.channel < CHANNEL_COUNT;
    return 0;
}

int nodes_block_read(LwoReader* reader, Cursor* block, int32_t channel, int32_t surface) {
    NodesLayerRead read;
    int usable = 0;
    if (nodes_block_layer(reader, block, channel, &read, &usable) != 0) return STATUS_FAILED;
    return usable ? shading_layer_append(&reader->object->surfaces[surface].shading, &read.layer) : 0;
}

// ---- Mapping the graph onto the shading record ----

// What a material input drives: a channel (ShadingChannel), or one of these base values.
enum NodesTarget : int32_t {
    TARGET_REFRACTION = 100,
    TARGET_HIGHLIGHTS = 101,
    TARGET_FILTER = 102,
    TARGET_BUMP_AMOUNT = 103,
};

struct NodesRule {
    const char* input;
    int32_t target;
    int32_t inverse; // 1: the base value is 1 - the input's (roughness as glossiness)
};

// The inputs of each material node as LightWave names them. "Bump" is a vector input: only what
// feeds it counts, its constant is not a base value.
static const NodesRule STANDARD_RULES[] = {
    {"Color", CHANNEL_COLOR, 0},
    {"Luminosity", CHANNEL_LUMINOSITY, 0},
    {"Diffuse", CHANNEL_DIFFUSE, 0},
    {"Specular", CHANNEL_SPECULAR, 0},
    {"Glossiness", CHANNEL_GLOSSINESS, 0},
    {"Reflection", CHANNEL_REFLECTION, 0},
    {"Transparency", CHANNEL_TRANSPARENCY, 0},
    {"Translucency", CHANNEL_TRANSLUCENCY, 0},
    {"Refraction Index", TARGET_REFRACTION, 0},
    {"Color Highlight", TARGET_HIGHLIGHTS, 0},
    {"Color Filter", TARGET_FILTER, 0},
    {"Bump Height", TARGET_BUMP_AMOUNT, 0},
    {"Bump", CHANNEL_BUMP, 0},
    {"Normal", CHANNEL_BUMP, 0},
};
static const NodesRule PRINCIPLED_RULES[] = {
    {"Color", CHANNEL_COLOR, 0},
    {"Roughness", CHANNEL_GLOSSINESS, 1},
    {"Metallic", CHANNEL_REFLECTION, 0},
    {"Specular", CHANNEL_SPECULAR, 0},
    {"Luminous", CHANNEL_LUMINOSITY, 0},
    {"Transparency", CHANNEL_TRANSPARENCY, 0},
    {"Translucency", CHANNEL_TRANSLUCENCY, 0},
    {"Refraction Index", TARGET_REFRACTION, 0},
    {"Bump Height", TARGET_BUMP_AMOUNT, 0},
    {"Bump", CHANNEL_BUMP, 0},
    {"Normal", CHANNEL_BUMP, 0},
};
static const NodesRule CONDUCTOR_RULES[] = {
    {"Color", CHANNEL_COLOR, 0},
    {"Roughness", CHANNEL_GLOSSINESS, 1},
    {"Bump", CHANNEL_BUMP, 0},
    {"Normal", CHANNEL_BUMP, 0},
};
static const NodesRule DIELECTRIC_RULES[] = {
    {"Transmittance", CHANNEL_COLOR, 0},
    {"Roughness", CHANNEL_GLOSSINESS, 1},
    {"Refraction Index", TARGET_REFRACTION, 0},
    {"Bump", CHANNEL_BUMP, 0},
    {"Normal", CHANNEL_BUMP, 0},
};
// The Surface node takes a normal and a bump of its own beside the material.
static const NodesRule SURFACE_RULES[] = {{"Normal", CHANNEL_BUMP, 0}, {"Bump", CHANNEL_BUMP, 0}};

// One surface's walk over its graph, with its bounds.
struct NodesWalk {
    LwoReader* reader;
    NodeGraph* graph;
    SurfaceShading* shading;
    int32_t steps; // nodes followed, at most NODES_FOLLOW_CAPACITY
    int32_t added; // layers added, at most NODES_LAYER_CAPACITY
    int loops;     // a loop, a connection to no node, or a bound was met
};

// What an input's upstream gives besides the layers it added: a constant of count numbers.
struct NodesValue {
    int32_t count;
    float v[3];
};

static int32_t nodes_find(const NodeGraph* graph, const char* name) {
    for (int32_t i = 0; i < graph->node_count; i++)
        if (strcmp(graph->nodes[i].name, name) == 0) return i;
    return -1;
}

// The node's constant input of that name; null for none (or for a null name).
static const NodeInput* nodes_input(const NodeGraph* graph, const NodeRecord* node, const char* name) {
    for (int32_t i = 0; name != nullptr && i < node->input_count; i++) {
        int32_t at = node->first_input + i;
        if (at < graph->input_count && strcmp(graph->inputs[at].name, name) == 0) return &graph->inputs[at];
    }
    return nullptr;
}

// The connection that feeds the node's input of that name (any input for a null name), or null.
static const NodeLink* nodes_link_into(const NodeGraph* graph, const NodeRecord* node, const char* input) {
    for (int32_t i = 0; i < graph->link_count; i++) {
        const NodeLink* link = &graph->links[i];
        if (strcmp(link->to, node->name) == 0 && (input == nullptr || strcmp(link->input, input) == 0))
            return link;
    }
    return nullptr;
}

static void nodes_constant(const NodeInput* input, NodesValue* out) {
    if (input == nullptr || input->count == 0) return;
    out->count = input->count < 3 ? input->count : 3;
    for (int32_t i = 0; i < out->count; i++) out->v[i] = static_cast<float>(input->values[i]);
}

// The first input of a constant node (Color, Scalar) that holds numbers.
static void nodes_first_constant(const NodeGraph* graph, const NodeRecord* node, NodesValue* out) {
    for (int32_t i = 0; i < node->input_count && out->count == 0; i++)
        if (node->first_input + i < graph->input_count)
            nodes_constant(&graph->inputs[node->first_input + i], out);
}

static int nodes_layer_add(NodesWalk* walk, const TextureLayer* layer) {
    if (walk->added >= NODES_LAYER_CAPACITY) {
        walk->loops = 1;
        return 0;
    }
    walk->added++;
    return shading_layer_append(walk->shading, layer);
}

// The texture blocks anywhere in data (a Standard input's TXTR form, a Color Layer node's data)
// as layers on channel.
static int nodes_blocks(NodesWalk* walk, Cursor data, int32_t channel, int depth) {
    while (iff_left(&data) > 0) {
        Lwo3Child child;
        if (lwo3_next(walk->reader, &data, &child) != 0) return STATUS_FAILED;
        int status = 0;
        if (lwo3_is_form(&child, ID_BLOK)) {
            NodesLayerRead read;
            int usable = 0;
            status = nodes_block_layer(walk->reader, &child.sub.data, channel, &read, &usable);
            if (status == 0 && usable) status = nodes_layer_add(walk, &read.layer);
        } else if (child.sub.id == ID_FORM && depth < NODES_FORM_DEPTH) {
            status = nodes_blocks(walk, child.sub.data, channel, depth + 1);
        }
        if (status != 0) return status;
    }
    return 0;
}

// An Image or Normal Map node's own image as a layer on channel. 1 in *found when it names one.
static int nodes_image(NodesWalk* walk, const NodeRecord* node, int32_t channel, int normal_map, int* found) {
    NodesLayerRead read;
    nodes_layer_begin(&read, channel);
    read.layer.normal_map = normal_map;
    if (node->data.data != nullptr && nodes_layer_form(walk->reader, node->data, 0, &read) != 0)
        return STATUS_FAILED;
    nodes_layer_finish(walk->reader->object, &read);
    *found = read.clip != 0 || read.image[0] != '\0';
    return *found ? nodes_layer_add(walk, &read.layer) : 0;
}

static int nodes_feed(NodesWalk* walk, const NodeRecord* node, const char* input, int32_t channel,
                      NodesValue* out, int depth);

// Layers [first, end) as what the input drives sees them.
static void nodes_layers_mark(NodesWalk* walk, int32_t first, int negate, int normal_map, float opacity) {
    for (int32_t i = first; i < walk->shading->layer_count; i++) {
        TextureLayer* layer = &walk->shading->layers[i];
        layer->negative ^= negate;
        if (normal_map) {
            layer->normal_map = 1;
            layer->channel = CHANNEL_BUMP;
        }
        layer->opacity *= opacity;
    }
}

// A Mixer: the background's value and layers, then the foreground's at the node's opacity; a
// constant foreground mixes into the background's constant.
static int nodes_mixer(NodesWalk* walk, const NodeRecord* node, int32_t channel, NodesValue* out, int depth) {
    NodesValue opacity = {1, {1, 1, 1}};
    nodes_constant(nodes_input(walk->graph, node, "Opacity"), &opacity);
    NodesValue back = {};
    NodesValue front = {};
    if (nodes_feed(walk, node, "Bg Color", channel, &back, depth) != 0) return STATUS_FAILED;
    int32_t first = walk->shading->layer_count;
    if (nodes_feed(walk, node, "Fg Color", channel, &front, depth) != 0) return STATUS_FAILED;
    nodes_layers_mark(walk, first, 0, 0, opacity.v[0]);
    *out = back.count > 0 ? back : front;
    if (back.count == 0 || front.count == 0 || walk->shading->layer_count > first) return 0;
    for (int32_t i = 0; i < 3; i++) {
        float f = front.v[i < front.count ? i : 0];
        float b = back.v[i < back.count ? i : 0];
        out->v[i] = b + (f - b) * opacity.v[0];
    }
    out->count = back.count > front.count ? back.count : front.count;
    return 0;
}

// Invert: what feeds it, each number as 1 minus itself and each layer negated.
static int nodes_invert(NodesWalk* walk, const NodeRecord* node, int32_t channel, NodesValue* out,
                        int depth) {
    int32_t first = walk->shading->layer_count;
    if (nodes_feed(walk, node, nullptr, channel, out, depth) != 0) return STATUS_FAILED;
    for (int32_t i = 0; i < out->count; i++) out->v[i] = 1.0f - out->v[i];
    nodes_layers_mark(walk, first, 1, 0, 1.0f);
    return 0;
}

// A Normal Map node: its own image, else the image that feeds it, as a normal map on the bump
// channel.
static int nodes_normal_map(NodesWalk* walk, const NodeRecord* node, int depth) {
    int found = 0;
    if (nodes_image(walk, node, CHANNEL_BUMP, 1, &found) != 0) return STATUS_FAILED;
    if (found) return 0;
    int32_t first = walk->shading->layer_count;
    NodesValue ignored = {};
    if (nodes_feed(walk, node, nullptr, CHANNEL_BUMP, &ignored, depth) != 0) return STATUS_FAILED;
    nodes_layers_mark(walk, first, 0, 1, 1.0f);
    return 0;
}

// What one node gives the input it feeds (channel -1: an input that takes no layers).
static int nodes_node_value(NodesWalk* walk, const NodeRecord* node, int32_t channel, NodesValue* out,
                            int depth) {
    int found = 0;
    switch (node->kind) {
    case NODE_COLOR:
    case NODE_SCALAR:
        nodes_first_constant(walk->graph, node, out);
        return 0;
    case NODE_IMAGE:
        return channel >= 0 ? nodes_image(walk, node, channel, 0, &found) : 0;
    case NODE_NORMAL_MAP:
        return nodes_normal_map(walk, node, depth);
    case NODE_MIXER:
        return nodes_mixer(walk, node, channel, out, depth);
    case NODE_INVERT:
        return nodes_invert(walk, node, channel, out, depth);
    case NODE_COLOR_LAYER:
        if (nodes_feed(walk, node, "Bg Color", channel, out, depth) != 0) return STATUS_FAILED;
        return channel >= 0 && node->data.data != nullptr ? nodes_blocks(walk, node->data, channel, 0) : 0;
    default:
        return 0; // left out: named in skipped_nodes
    }
}

// Follows a connection to the node named from, within the walk's bounds.
static int nodes_follow(NodesWalk* walk, const char* from, int32_t channel, NodesValue* out, int depth) {
    int32_t index = nodes_find(walk->graph, from);
    NodeRecord* node = index >= 0 ? &walk->graph->nodes[index] : nullptr;
    if (node == nullptr || node->on_path || depth >= NODES_DEPTH || walk->steps >= NODES_FOLLOW_CAPACITY) {
        walk->loops = 1;
        return 0;
    }
    walk->steps++;
    node->on_path = 1;
    int status = nodes_node_value(walk, node, channel, out, depth);
    node->on_path = 0;
    return status;
}

// An input of node: its constant, replaced by what feeds it where a connection gives a value.
static int nodes_feed(NodesWalk* walk, const NodeRecord* node, const char* input, int32_t channel,
                      NodesValue* out, int depth) {
    nodes_constant(nodes_input(walk->graph, node, input), out);
    const NodeLink* link = nodes_link_into(walk->graph, node, input);
    if (link == nullptr) return 0;
    NodesValue fed = {};
    if (nodes_follow(walk, link->from, channel, &fed, depth + 1) != 0) return STATUS_FAILED;
    if (fed.count > 0) *out = fed;
    return 0;
}

// A base value of the shading record from an input's value.
static void nodes_value_set(SurfaceShading* shading, int32_t target, const NodesValue* value) {
    if (value->count == 0) return;
    float v = value->v[0];
    switch (target) {
    case CHANNEL_COLOR:
        for (int32_t i = 0; i < 3; i++) shading->color[i] = value->v[value->count == 3 ? i : 0];
        break;
    case CHANNEL_DIFFUSE:
        shading->diffuse = v;
        break;
    case CHANNEL_LUMINOSITY:
        shading->luminosity = v;
        break;
    case CHANNEL_SPECULAR:
        shading->specular = v;
        break;
    case CHANNEL_GLOSSINESS:
        shading->glossiness = v;
        break;
    case CHANNEL_REFLECTION:
        shading->reflection = v;
        break;
    case CHANNEL_TRANSPARENCY:
        shading->transparency = v;
        break;
    case CHANNEL_TRANSLUCENCY:
        shading->translucency = v;
        break;
    case TARGET_REFRACTION:
        shading->refraction_index = v;
        break;
    case TARGET_HIGHLIGHTS:
        shading->color_highlights = v;
        break;
    case TARGET_FILTER:
        shading->color_filter = v;
        break;
    case TARGET_BUMP_AMOUNT:
        shading->bump = v;
        break;
    default:
        break; // the bump vector has no base value
    }
}

// One input of the material (or the Surface node): its constant and texture blocks, and what
// feeds it.
static int nodes_rule(NodesWalk* walk, const NodeRecord* node, const NodesRule* rule) {
    int32_t channel = rule->target < CHANNEL_COUNT ? rule->target : -1;
    const NodeInput* input = nodes_input(walk->graph, node, rule->input);
    int32_t first = walk->shading->layer_count;
    if (channel >= 0 && input != nullptr && input->textures.data != nullptr &&
        nodes_blocks(walk, input->textures, channel, 0) != 0)
        return STATUS_FAILED;
    NodesValue value = {};
    if (nodes_feed(walk, node, rule->input, channel, &value, 0) != 0) return STATUS_FAILED;
    if (rule->inverse) {
        for (int32_t i = 0; i < value.count; i++) value.v[i] = 1.0f - value.v[i];
        nodes_layers_mark(walk, first, 1, 0, 1.0f);
    }
    // What feeds a Normal input is a normal map, whether through a Normal Map node or an image.
    if (strcmp(rule->input, "Normal") == 0) nodes_layers_mark(walk, first, 0, 1, 1.0f);
    nodes_value_set(walk->shading, rule->target, &value);
    return 0;
}

static int nodes_rules(NodesWalk* walk, const NodeRecord* node, const NodesRule* rules, int32_t count) {
    for (int32_t i = 0; i < count; i++)
        if (nodes_rule(walk, node, &rules[i]) != 0) return STATUS_FAILED;
    return 0;
}

static int nodes_is_material(int32_t kind) {
    return kind == NODE_STANDARD || kind == NODE_PRINCIPLED || kind == NODE_CONDUCTOR ||
           kind == NODE_DIELECTRIC;
}

// The material node: the one connected to the Surface node's Material input, else the first
// material node of the graph (as a surface whose connection is lost is still drawn). -1: none.
static int32_t nodes_material(const NodeGraph* graph, int32_t surface) {
    const NodeLink* link =
        surface >= 0 ? nodes_link_into(graph, &graph->nodes[surface], "Material") : nullptr;
    int32_t from = link != nullptr ? nodes_find(graph, link->from) : -1;
    if (from >= 0 && nodes_is_material(graph->nodes[from].kind)) return from;
    for (int32_t i = 0; i < graph->node_count; i++)
        if (nodes_is_material(graph->nodes[i].kind)) return i;
    return -1;
}

// Every node kind the look does not map, once each, in skipped_nodes ("Fresnel, Spot Info").
static void nodes_skipped(const NodeGraph* graph, SurfaceShading* shading) {
    for (int32_t i = 0; i < graph->node_count; i++) {
        const char* server = graph->nodes[i].server;
        if (graph->nodes[i].kind != NODE_OTHER || server[0] == '\0') continue;
        int listed = 0;
        for (int32_t j = 0; j < i && !listed; j++)
            listed = graph->nodes[j].kind == NODE_OTHER && strcmp(graph->nodes[j].server, server) == 0;
        if (listed) continue;
        if (shading->skipped_nodes[0] != '\0')
            text_append(shading->skipped_nodes, sizeof shading->skipped_nodes, ", ");
        text_append(shading->skipped_nodes, sizeof shading->skipped_nodes, server);
    }
}

static int nodes_material_rules(NodesWalk* walk, const NodeRecord* material) {
    SurfaceShading* shading = walk->shading;
    switch (material->kind) {
    case NODE_STANDARD:
        return nodes_rules(walk, material, STANDARD_RULES, nodes_count(STANDARD_RULES));
    case NODE_PRINCIPLED:
        return nodes_rules(walk, material, PRINCIPLED_RULES, nodes_count(PRINCIPLED_RULES));
    case NODE_CONDUCTOR:
        // A metal reflects all its light, tinted by its colour.
        shading->reflection = 1.0f;
        return nodes_rules(walk, material, CONDUCTOR_RULES, nodes_count(CONDUCTOR_RULES));
    default:
        // Glass: clear unless its transmittance tints it.
        shading->transparency = 1.0f;
        return nodes_rules(walk, material, DIELECTRIC_RULES, nodes_count(DIELECTRIC_RULES));
    }
}

int nodes_shading_apply(LwoReader* reader, NodeGraph* graph, int32_t surface, int* loops) {
    *loops = 0;
    SurfaceShading* shading = &reader->object->surfaces[surface].shading;
    nodes_skipped(graph, shading);
    int32_t output = -1;
    for (int32_t i = 0; i < graph->node_count && output < 0; i++)
        if (graph->nodes[i].kind == NODE_SURFACE) output = i;
    int32_t material = nodes_material(graph, output);
    if (material < 0) return 0;
    NodesWalk walk = {reader, graph, shading, 0, 0, 0};
    text_copy(shading->node_material, sizeof shading->node_material, graph->nodes[material].server);
    graph->nodes[material].on_path = 1;
    int status = nodes_material_rules(&walk, &graph->nodes[material]);
    graph->nodes[material].on_path = 0;
    if (status == 0 && output >= 0)
        status = nodes_rules(&walk, &graph->nodes[output], SURFACE_RULES, nodes_count(SURFACE_RULES));
    *loops = walk.loops;
    return status;
}
