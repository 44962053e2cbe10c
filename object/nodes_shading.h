// Node shading: an LWO3 surface's node graph (object/nodes.h) mapped onto the surface's shading
// record (object/shading.h) for the LightWave look.
//
// The Surface node's Material input is fed by the material node (Principled BSDF, Standard,
// Conductor, Dielectric); what feeds the material's inputs is followed upstream through Image,
// Normal Map, Color, Scalar, Color Layer, Mixer and Invert nodes into base values and texture
// layers (object/nodes_layers.h reads the blocks and Image nodes):
//   base colour (Color)             -> color             specular (Specular)     -> specular
//   roughness (Roughness)           -> glossiness = 1 - roughness (a layer on it is negated)
//   metallic (Metallic)             -> reflection        emission (Luminous, Luminosity) -> luminosity
//   transparency (Transparency)     -> transparency      normal (Normal), bump (Bump) -> bump layers
// The linear roughness curve keeps 0 rough as LightWave's 100% glossiness and 1 rough as 0%, the
// ends both materials agree on; the look's highlight power is the glossiness' (2^(10 g + 2)).
//
// Following inputs upstream is bounded: a node that feeds itself (through any path), a
// connection that names a node the graph does not have, more than NODES_FOLLOW_CAPACITY steps or
// NODES_LAYER_CAPACITY layers end that input's walk, and the input keeps the material's own
// constant value.
//
// It does not evaluate procedural nodes, gradients, math beyond Invert and Mixer, or envelopes
// of node values; such nodes are named in shading.skipped_nodes and in the surface's one warning.
#pragma once

#include "object/lwo.h"
#include "object/nodes.h"

#include <cstdint>

// How many nodes an input is followed through (a Mixer of Mixers of Images is 3 deep), how many
// nodes one surface's walk visits in all, and how many layers the graph adds to one surface: far
// beyond what LightWave's own node surfaces hold, and small enough that a damaged file whose
// nodes fan out cannot make the walk or the layer block grow with the square of its size.
constexpr int32_t NODES_DEPTH = 16;
constexpr int32_t NODES_FOLLOW_CAPACITY = 256;
constexpr int32_t NODES_LAYER_CAPACITY = 64;

// Maps the graph onto the shading record of the surface with that index: the material node's
// kind in node_material, its constant inputs and what feeds them in the base values, images in
// texture layers appended after the layers already there; the node kinds left out in
// skipped_nodes. *loops is set when a walk met a loop, a connection to no node, or a bound.
// 0; STATUS_FAILED (no memory for the layers, logged).
int nodes_shading_apply(LwoReader* reader, NodeGraph* graph, int32_t surface, int* loops);
