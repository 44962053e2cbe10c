#include "object/nodes_shading.h"

#include "core/text.h"
#include "object/lwo3.h"
#include "object/lwo_ids.h"
#include "object/nodes_layers.h"

#include <cstring>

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

static int32_t nodes_shading_find(const NodeGraph* graph, const char* name) {
    for (int32_t i = 0; i < graph->node_count; i++)
        if (strcmp(graph->nodes[i].name, name) == 0) return i;
    return -1;
}

// The node's constant input of that name; null for none (or for a null name).
static const NodeInput* nodes_shading_input(const NodeGraph* graph, const NodeRecord* node,
                                            const char* name) {
    for (int32_t i = 0; name != nullptr && i < node->input_count; i++) {
        int32_t at = node->first_input + i;
        if (at < graph->input_count && strcmp(graph->inputs[at].name, name) == 0) return &graph->inputs[at];
    }
    return nullptr;
}

// The connection that feeds the node's input of that name (any input for a null name), or null.
static const NodeLink* nodes_shading_link_into(const NodeGraph* graph, const NodeRecord* node,
                                               const char* input) {
    for (int32_t i = 0; i < graph->link_count; i++) {
        const NodeLink* link = &graph->links[i];
        if (strcmp(link->to, node->name) == 0 && (input == nullptr || strcmp(link->input, input) == 0))
            return link;
    }
    return nullptr;
}

static void nodes_shading_constant(const NodeInput* input, NodesValue* out) {
    if (input == nullptr || input->count == 0) return;
    out->count = input->count < 3 ? input->count : 3;
    for (int32_t i = 0; i < out->count; i++) out->v[i] = static_cast<float>(input->values[i]);
}

// The first input of a constant node (Color, Scalar) that holds numbers.
static void nodes_shading_first_constant(const NodeGraph* graph, const NodeRecord* node, NodesValue* out) {
    for (int32_t i = 0; i < node->input_count && out->count == 0; i++)
        if (node->first_input + i < graph->input_count)
            nodes_shading_constant(&graph->inputs[node->first_input + i], out);
}

static int nodes_shading_layer_add(NodesWalk* walk, const TextureLayer* layer) {
    if (walk->added >= NODES_LAYER_CAPACITY) {
        walk->loops = 1;
        return 0;
    }
    walk->added++;
    return shading_layer_append(walk->shading, layer);
}

// The texture blocks anywhere in data (a Standard input's TXTR form, a Color Layer node's data)
// as layers on channel.
static int nodes_shading_blocks(NodesWalk* walk, Cursor data, int32_t channel, int depth) {
    while (iff_left(&data) > 0) {
        Lwo3Child child;
        if (lwo3_next(walk->reader, &data, &child) != 0) return STATUS_FAILED;
        int status = 0;
        if (lwo3_is_form(&child, ID_BLOK)) {
            NodesLayerRead read;
            int usable = 0;
            status = nodes_layers_block(walk->reader, &child.sub.data, channel, &read, &usable);
            if (status == 0 && usable) status = nodes_shading_layer_add(walk, &read.layer);
        } else if (child.sub.id == ID_FORM && depth < NODES_FORM_DEPTH) {
            status = nodes_shading_blocks(walk, child.sub.data, channel, depth + 1);
        }
        if (status != 0) return status;
    }
    return 0;
}

// An Image or Normal Map node's own image as a layer on channel. 1 in *found when it names one.
static int nodes_shading_image(NodesWalk* walk, const NodeRecord* node, int32_t channel, int normal_map,
                               int* found) {
    NodesLayerRead read;
    nodes_layers_begin(&read, channel);
    read.layer.normal_map = normal_map;
    if (node->data.data != nullptr && nodes_layers_form(walk->reader, node->data, 0, &read) != 0)
        return STATUS_FAILED;
    nodes_layers_finish(walk->reader->object, &read);
    *found = read.clip != 0 || read.image[0] != '\0';
    return *found ? nodes_shading_layer_add(walk, &read.layer) : 0;
}

static int nodes_shading_feed(NodesWalk* walk, const NodeRecord* node, const char* input, int32_t channel,
                              NodesValue* out, int depth);

// Layers [first, end) as what the input drives sees them.
static void nodes_shading_layers_mark(NodesWalk* walk, int32_t first, int negate, int normal_map,
                                      float opacity) {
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
static int nodes_shading_mixer(NodesWalk* walk, const NodeRecord* node, int32_t channel, NodesValue* out,
                               int depth) {
    NodesValue opacity = {1, {1, 1, 1}};
    nodes_shading_constant(nodes_shading_input(walk->graph, node, "Opacity"), &opacity);
    NodesValue back = {};
    NodesValue front = {};
    if (nodes_shading_feed(walk, node, "Bg Color", channel, &back, depth) != 0) return STATUS_FAILED;
    int32_t first = walk->shading->layer_count;
    if (nodes_shading_feed(walk, node, "Fg Color", channel, &front, depth) != 0) return STATUS_FAILED;
    nodes_shading_layers_mark(walk, first, 0, 0, opacity.v[0]);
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
static int nodes_shading_invert(NodesWalk* walk, const NodeRecord* node, int32_t channel, NodesValue* out,
                                int depth) {
    int32_t first = walk->shading->layer_count;
    if (nodes_shading_feed(walk, node, nullptr, channel, out, depth) != 0) return STATUS_FAILED;
    for (int32_t i = 0; i < out->count; i++) out->v[i] = 1.0f - out->v[i];
    nodes_shading_layers_mark(walk, first, 1, 0, 1.0f);
    return 0;
}

// A Normal Map node: its own image, else the image that feeds it, as a normal map on the bump
// channel.
static int nodes_shading_normal_map(NodesWalk* walk, const NodeRecord* node, int depth) {
    int found = 0;
    if (nodes_shading_image(walk, node, CHANNEL_BUMP, 1, &found) != 0) return STATUS_FAILED;
    if (found) return 0;
    int32_t first = walk->shading->layer_count;
    NodesValue ignored = {};
    if (nodes_shading_feed(walk, node, nullptr, CHANNEL_BUMP, &ignored, depth) != 0) return STATUS_FAILED;
    nodes_shading_layers_mark(walk, first, 0, 1, 1.0f);
    return 0;
}

// What one node gives the input it feeds (channel -1: an input that takes no layers).
static int nodes_shading_node_value(NodesWalk* walk, const NodeRecord* node, int32_t channel, NodesValue* out,
                                    int depth) {
    int found = 0;
    switch (node->kind) {
    case NODE_COLOR:
    case NODE_SCALAR:
        nodes_shading_first_constant(walk->graph, node, out);
        return 0;
    case NODE_IMAGE:
        return channel >= 0 ? nodes_shading_image(walk, node, channel, 0, &found) : 0;
    case NODE_NORMAL_MAP:
        return nodes_shading_normal_map(walk, node, depth);
    case NODE_MIXER:
        return nodes_shading_mixer(walk, node, channel, out, depth);
    case NODE_INVERT:
        return nodes_shading_invert(walk, node, channel, out, depth);
    case NODE_COLOR_LAYER:
        if (nodes_shading_feed(walk, node, "Bg Color", channel, out, depth) != 0) return STATUS_FAILED;
        return channel >= 0 && node->data.data != nullptr ? nodes_shading_blocks(walk, node->data, channel, 0)
                                                          : 0;
    default:
        return 0; // left out: named in skipped_nodes
    }
}

// Follows a connection to the node named from, within the walk's bounds.
static int nodes_shading_follow(NodesWalk* walk, const char* from, int32_t channel, NodesValue* out,
                                int depth) {
    int32_t index = nodes_shading_find(walk->graph, from);
    NodeRecord* node = index >= 0 ? &walk->graph->nodes[index] : nullptr;
    if (node == nullptr || node->on_path || depth >= NODES_DEPTH || walk->steps >= NODES_FOLLOW_CAPACITY) {
        walk->loops = 1;
        return 0;
    }
    walk->steps++;
    node->on_path = 1;
    int status = nodes_shading_node_value(walk, node, channel, out, depth);
    node->on_path = 0;
    return status;
}

// An input of node: its constant, replaced by what feeds it where a connection gives a value.
static int nodes_shading_feed(NodesWalk* walk, const NodeRecord* node, const char* input, int32_t channel,
                              NodesValue* out, int depth) {
    nodes_shading_constant(nodes_shading_input(walk->graph, node, input), out);
    const NodeLink* link = nodes_shading_link_into(walk->graph, node, input);
    if (link == nullptr) return 0;
    NodesValue fed = {};
    if (nodes_shading_follow(walk, link->from, channel, &fed, depth + 1) != 0) return STATUS_FAILED;
    if (fed.count > 0) *out = fed;
    return 0;
}

// A base value of the shading record from an input's value.
static void nodes_shading_value_set(SurfaceShading* shading, int32_t target, const NodesValue* value) {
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
static int nodes_shading_rule(NodesWalk* walk, const NodeRecord* node, const NodesRule* rule) {
    int32_t channel = rule->target < CHANNEL_COUNT ? rule->target : -1;
    const NodeInput* input = nodes_shading_input(walk->graph, node, rule->input);
    int32_t first = walk->shading->layer_count;
    if (channel >= 0 && input != nullptr && input->textures.data != nullptr &&
        nodes_shading_blocks(walk, input->textures, channel, 0) != 0)
        return STATUS_FAILED;
    NodesValue value = {};
    if (nodes_shading_feed(walk, node, rule->input, channel, &value, 0) != 0) return STATUS_FAILED;
    if (rule->inverse) {
        for (int32_t i = 0; i < value.count; i++) value.v[i] = 1.0f - value.v[i];
        nodes_shading_layers_mark(walk, first, 1, 0, 1.0f);
    }
    // What feeds a Normal input is a normal map, whether through a Normal Map node or an image.
    if (strcmp(rule->input, "Normal") == 0) nodes_shading_layers_mark(walk, first, 0, 1, 1.0f);
    nodes_shading_value_set(walk->shading, rule->target, &value);
    return 0;
}

static int nodes_shading_rules(NodesWalk* walk, const NodeRecord* node, const NodesRule* rules,
                               int32_t count) {
    for (int32_t i = 0; i < count; i++)
        if (nodes_shading_rule(walk, node, &rules[i]) != 0) return STATUS_FAILED;
    return 0;
}

static int nodes_shading_is_material(int32_t kind) {
    return kind == NODE_STANDARD || kind == NODE_PRINCIPLED || kind == NODE_CONDUCTOR ||
           kind == NODE_DIELECTRIC;
}

// The material node: the one connected to the Surface node's Material input, else the first
// material node of the graph (as a surface whose connection is lost is still drawn). -1: none.
static int32_t nodes_shading_material(const NodeGraph* graph, int32_t surface) {
    const NodeLink* link =
        surface >= 0 ? nodes_shading_link_into(graph, &graph->nodes[surface], "Material") : nullptr;
    int32_t from = link != nullptr ? nodes_shading_find(graph, link->from) : -1;
    if (from >= 0 && nodes_shading_is_material(graph->nodes[from].kind)) return from;
    for (int32_t i = 0; i < graph->node_count; i++)
        if (nodes_shading_is_material(graph->nodes[i].kind)) return i;
    return -1;
}

// Every node kind the look does not map, once each, in skipped_nodes ("Fresnel, Spot Info").
static void nodes_shading_skipped(const NodeGraph* graph, SurfaceShading* shading) {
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

static int nodes_shading_material_rules(NodesWalk* walk, const NodeRecord* material) {
    SurfaceShading* shading = walk->shading;
    switch (material->kind) {
    case NODE_STANDARD:
        return nodes_shading_rules(walk, material, STANDARD_RULES, nodes_count(STANDARD_RULES));
    case NODE_PRINCIPLED:
        return nodes_shading_rules(walk, material, PRINCIPLED_RULES, nodes_count(PRINCIPLED_RULES));
    case NODE_CONDUCTOR:
        // A metal reflects all its light, tinted by its colour.
        shading->reflection = 1.0f;
        return nodes_shading_rules(walk, material, CONDUCTOR_RULES, nodes_count(CONDUCTOR_RULES));
    default:
        // Glass: clear unless its transmittance tints it.
        shading->transparency = 1.0f;
        return nodes_shading_rules(walk, material, DIELECTRIC_RULES, nodes_count(DIELECTRIC_RULES));
    }
}

int nodes_shading_apply(LwoReader* reader, NodeGraph* graph, int32_t surface, int* loops) {
    *loops = 0;
    SurfaceShading* shading = &reader->object->surfaces[surface].shading;
    nodes_shading_skipped(graph, shading);
    int32_t output = -1;
    for (int32_t i = 0; i < graph->node_count && output < 0; i++)
        if (graph->nodes[i].kind == NODE_SURFACE) output = i;
    int32_t material = nodes_shading_material(graph, output);
    if (material < 0) return 0;
    NodesWalk walk = {reader, graph, shading, 0, 0, 0};
    text_copy(shading->node_material, sizeof shading->node_material, graph->nodes[material].server);
    graph->nodes[material].on_path = 1;
    int status = nodes_shading_material_rules(&walk, &graph->nodes[material]);
    graph->nodes[material].on_path = 0;
    if (status == 0 && output >= 0)
        status = nodes_shading_rules(&walk, &graph->nodes[output], SURFACE_RULES, nodes_count(SURFACE_RULES));
    *loops = walk.loops;
    return status;
}
