#include "object/nodes.h"

#include "core/block.h"
#include "object/lwo3.h"
#include "object/lwo_ids.h"
#include "object/object_alloc.h"

#include <cstring>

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
