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

struct Lwo3Surface {
    std::string name;
    float color[3] = {0.78f, 0.78f, 0.78f};
    float transparency = 0.0f;
    std::vector<Lwo2ImageBlock> blocks;   // texture blocks of the Standard node's Color
    std::vector<std::string> extra_nodes; // server names of more nodes: a surface built from nodes
    bool standard_node = true;            // false: the graph has no Standard node
    // Written as LWO2-style sub-chunks of the SURF form (four-byte sizes) when not the default.
    int sides = 1;
    float smoothing = 0.0f;
};

// FORM CLIP: the index, and a STIL form with the image name.
void lwo3_clip(Lwo2Writer& w, uint32_t index, const std::string& file_name);

// FORM SURF with its node graph.
void lwo3_surface(Lwo2Writer& w, const Lwo3Surface& surface);

// A FORM BLOK as the Standard node's Color holds it.
void lwo3_block(Lwo2Writer& w, const Lwo2ImageBlock& block);
