// Node surfaces: the node graph (NODS form) of an LWO3 surface, read whole, and mapped onto the
// surface's shading record (object/shading.h) for the LightWave look.
//
// LightWave 2015 and later keep a surface in a node graph. NODS holds NNDS, a list of nodes
// (NTAG forms: NRNM, the server name that says what kind of node it is; NNME, the node's own name
// that connections use; NDTA, its data, where the constant values of its inputs stand as ENTR
// forms), and NCON, the connections: four texts each, the node and input fed (INME, IINM) and the
// node and output that feeds it (IINN, IONM). The Surface node's Material input is fed by the
// material node (Principled BSDF, Standard, Conductor, Dielectric); what feeds the material's
// inputs is followed upstream through Image, Normal Map, Color, Scalar, Color Layer, Mixer and
// Invert nodes into base values and texture layers:
//   base colour (Color)             -> color             specular (Specular)     -> specular
//   roughness (Roughness)           -> glossiness = 1 - roughness (a layer on it is negated)
//   metallic (Metallic)             -> reflection        emission (Luminous, Luminosity) -> luminosity
//   transparency (Transparency)     -> transparency      normal (Normal), bump (Bump) -> bump layers
// The linear roughness curve keeps 0 rough as LightWave's 100% glossiness and 1 rough as 0%, the
// ends both materials agree on; the look's highlight power is the glossiness' (2^(10 g + 2)).
//
// Memory is bounded by the file: the node, input and connection tables are sized by a first count
// of what the form holds. Following inputs upstream is bounded too: a node that feeds itself
// (through any path), a connection that names a node the graph does not have, more than
// NODES_FOLLOW_CAPACITY steps or NODES_LAYER_CAPACITY layers end that input's walk, and the input
// keeps the material's own constant value.
//
// It does not evaluate procedural nodes, gradients, math beyond Invert and Mixer, or envelopes
// of node values; such nodes are named in shading.skipped_nodes and in the surface's one warning.
#pragma once

#include "object/lwo.h"
#include "object/shading.h"

#include <cstdint>

// How many nodes an input is followed through (a Mixer of Mixers of Images is 3 deep), how many
// nodes one surface's walk visits in all, and how many layers the graph adds to one surface: far
// beyond what LightWave's own node surfaces hold, and small enough that a damaged file whose
// nodes fan out cannot make the walk or the layer block grow with the square of its size.
constexpr int32_t NODES_DEPTH = 16;
constexpr int32_t NODES_FOLLOW_CAPACITY = 256;
constexpr int32_t NODES_LAYER_CAPACITY = 64;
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

// The server name's NodeKind (NODE_OTHER for any other).
int32_t nodes_kind(const char* server);

// Reads the NODS form's data (nods) into graph, which it clears first: every node with its
// inputs, and every connection. 0; STATUS_FAILED (a sub-chunk runs past what holds it, reported
// as damaged; or no memory, logged: the graph is left empty). Release with nodes_graph_release.
int nodes_graph_read(LwoReader* reader, Cursor* nods, NodeGraph* graph);

// Frees the graph's tables. Null: nothing.
void nodes_graph_release(NodeGraph* graph);

// Maps the graph onto the shading record of the surface with that index: the material node's
// kind in node_material, its constant inputs and what feeds them in the base values, images in
// texture layers appended after the layers already there; the node kinds left out in
// skipped_nodes. *loops is set when a walk met a loop, a connection to no node, or a bound.
// 0; STATUS_FAILED (no memory for the layers, logged).
int nodes_shading_apply(LwoReader* reader, NodeGraph* graph, int32_t surface, int* loops);

// A texture block (a BLOK form's data, LWO3's layout) as one more layer of the surface's shading:
// its IMAP header (channel, opacity, enable, negative), TMAP placement, projection, axis, image,
// wrap, UV map, antialiasing and pixel blending. channel -1 takes the header's CHAN; another value
// puts the layer there (a Standard node input's blocks drive that input). Blocks other than image
// maps are left out. 0; STATUS_FAILED (damaged, reported; or no memory, logged).
int nodes_block_read(LwoReader* reader, Cursor* block, int32_t channel, int32_t surface);
