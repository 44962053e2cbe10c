// Node graphs: the node graph (NODS form) of an LWO3 surface, read whole into plain tables of
// nodes, their constant inputs and the connections between them.
//
// LightWave 2015 and later keep a surface in a node graph. NODS holds NNDS, a list of nodes
// (NTAG forms: NRNM, the server name that says what kind of node it is; NNME, the node's own name
// that connections use; NDTA, its data, where the constant values of its inputs stand as ENTR
// forms), and NCON, the connections: four texts each, the node and input fed (INME, IINM) and the
// node and output that feeds it (IINN, IONM).
//
// Memory is bounded by the file: the node, input and connection tables are sized by a first count
// of what the form holds, and no search through nested forms goes deeper than NODES_FORM_DEPTH.
//
// It does not interpret the graph: object/nodes_shading.h maps it onto the surface's shading
// record, and object/nodes_layers.h reads texture blocks and Image nodes' data as texture layers.
#pragma once

#include "object/lwo.h"
#include "object/shading.h"

#include <cstdint>

// Node forms nest a few deep (NDTA, SATR or ATTR, META, ADAT, ENTR; an Image node's IIMG, CLIP,
// STIL); nothing in a damaged file makes a search recurse further than this.
constexpr int NODES_FORM_DEPTH = 8;
// An input keeps its first three numbers: a colour's, a vector's, a scalar's.
constexpr int32_t NODES_VALUE_CAPACITY = 3;

enum NodeKind : int32_t {
    NODE_OTHER = 0,
    NODE_SURFACE = 1,      // "Surface": the graph's output
    NODE_INPUT = 2,        // "Input": the item's values, feeds nothing the look uses
    NODE_STANDARD = 3,     // "Standard"
    NODE_PRINCIPLED = 4,   // "Principled BSDF"
    NODE_CONDUCTOR = 5,    // "Conductor"
    NODE_DIELECTRIC = 6,   // "Dielectric"
    NODE_IMAGE = 7,        // "Image"
    NODE_NORMAL_MAP = 8,   // "Normal Map"
    NODE_COLOR = 9,        // "Color": a constant colour
    NODE_SCALAR = 10,      // "Scalar": a constant number
    NODE_COLOR_LAYER = 11, // "Color Layer": texture layers over a background colour
    NODE_MIXER = 12,       // "Mixer": a foreground over a background by an opacity
    NODE_INVERT = 13,      // "Invert"
};

// One constant input of a node (an ENTR form): its name, its numbers (F8 in the file), and the
// texture blocks of that input (a TXTR form; data null for none) as the Standard node keeps them.
struct NodeInput {
    char name[TEXT_SIZE];
    int32_t count; // numbers read, at most NODES_VALUE_CAPACITY
    double values[NODES_VALUE_CAPACITY];
    Cursor textures;
};

struct NodeRecord {
    char server[TEXT_SIZE]; // NRNM
    char name[TEXT_SIZE];   // NNME
    int32_t kind;           // NodeKind
    Cursor data;            // NDTA's data, borrowed from the file
    int32_t first_input;    // its inputs in the graph's input table
    int32_t input_count;
    int32_t on_path; // 1 while the walk follows this node's inputs: a loop meets it again
};

// A connection: node `from`'s output feeds node `to`'s input (by node names, as the file says).
struct NodeLink {
    char to[TEXT_SIZE];     // INME
    char input[TEXT_SIZE];  // IINM
    char from[TEXT_SIZE];   // IINN
    char output[TEXT_SIZE]; // IONM
};

struct NodeGraph {
    int32_t node_count;
    NodeRecord* nodes;
    int32_t input_count;
    NodeInput* inputs;
    int32_t link_count;
    NodeLink* links;
};

// The number of entries of a table.
template <typename T, int32_t N>
constexpr int32_t nodes_count(const T (&)[N]) {
    return N;
}

// The server name's NodeKind (NODE_OTHER for any other).
int32_t nodes_kind(const char* server);

// Reads the NODS form's data (nods) into graph, which it clears first: every node with its
// inputs, and every connection. 0; STATUS_FAILED (a sub-chunk runs past what holds it, reported
// as damaged; or no memory, logged: the graph is left empty). Release with nodes_graph_release.
int nodes_graph_read(LwoReader* reader, Cursor* nods, NodeGraph* graph);

// Frees the graph's tables. Null: nothing.
void nodes_graph_release(NodeGraph* graph);
