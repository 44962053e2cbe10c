// LWO3 writer: the chunks of a FORM LWO3 file (LightWave 2015 and later) that differ from LWO2,
// written with the LWO2 writer started as Lwo2Writer("LWO3"), whose geometry chunks (TAGS,
// LAYR, PNTS, POLS, PTAG, VMAP, VMAD) LWO3 keeps as they are.
//
// CLIP and SURF are FORMs whose sub-chunks have four-byte sizes; a sub-chunk that held data of
// its own before its sub-chunks in LWO2 is a FORM whose data stands in a sub-chunk named by four
// spaces. A surface's attributes are in a node graph laid out as LightWave writes it: the
// Surface, Input and Standard nodes (the Standard node's Color, with the image blocks of that
// colour, and Transparency), and any further nodes named in the surface.
//
// Like the LWO2 writer it checks nothing it is asked to write.
#pragma once

#include "content/writer/lwo2_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// A constant input of a node (ENTR): its numbers (F8) and texture blocks.
struct Lwo3Entry {
    std::string name;
    std::vector<double> numbers;
    std::vector<Lwo2ImageBlock> blocks;
};

// A node of any kind: its entries (in NDTA, ATTR, META, ADAT as LightWave nests them), and for
// Image and Normal Map nodes the image, by clip (IMAG) or by name (IIMG, CLIP, STIL), with the
// node's UV map (IUVI), axis (IAXS), wrap (IUTL, IVTL), projection (PROJ) and position and
// scale (IPOS, ISCL); texture blocks of the node's own (a Color Layer's) after them.
struct Lwo3Node {
    std::string server;
    std::string name;
    std::vector<Lwo3Entry> entries;
    uint32_t clip = 0;
    std::string image;
    std::string uv_map;
    int axis = -1;
    int wrap = -1;
    int projection = -1;
    bool placement = false;
    float position[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    std::vector<Lwo2ImageBlock> blocks;
};

// A connection: the output of node `from` feeds the input of node `to` (node names).
struct Lwo3Link {
    std::string to;
    std::string input;
    std::string from;
    std::string output = "Color";
};

struct Lwo3Surface {
    std::string name;
    float color[3] = {0.78f, 0.78f, 0.78f};
    float transparency = 0.0f;
    std::vector<Lwo2ImageBlock> blocks;   // texture blocks of the Standard node's Color
    std::vector<std::string> extra_nodes; // server names of more nodes: a surface built from nodes
    bool standard_node = true;            // false: the graph has no Standard node
    // More nodes and connections, written after those above (the Standard node's connection to
    // the Surface node's Material comes first, when there is a Standard node).
    std::vector<Lwo3Node> nodes;
    std::vector<Lwo3Link> links;
    // Texture blocks of the surface itself (BLOK forms of the SURF form, before the node graph).
    std::vector<Lwo2ImageBlock> surface_blocks;
    // Written as LWO2-style sub-chunks of the SURF form (four-byte sizes) when not the default.
    int sides = 1;
    float smoothing = 0.0f;
};

// FORM CLIP: the index, and a STIL form with the image name.
void lwo3_clip(Lwo2Writer& w, uint32_t index, const std::string& file_name);

// FORM SURF with its node graph.
void lwo3_surface(Lwo2Writer& w, const Lwo3Surface& surface);

// An NTAG form with its NSRV before it.
void lwo3_graph_node(Lwo2Writer& w, const Lwo3Node& node);

// A FORM BLOK as the Standard node's Color holds it.
void lwo3_block(Lwo2Writer& w, const Lwo2ImageBlock& block);
