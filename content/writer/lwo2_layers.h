// Layers for object fixtures: a LAYR chunk with the fields the LWO2 writer's layer() leaves out
// (its pivot and its parent layer), and the chunks of one layer of geometry after it.
#pragma once

#include "content/writer/lwo2_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// LWO2_LAYER_NO_PARENT_FIELD writes no parent field (as files of one layer do); -1 writes LightWave's 0xFFFF.
constexpr int LWO2_LAYER_NO_PARENT_FIELD = -2;

struct Lwo2Layer {
    uint16_t number = 0;
    float pivot[3] = {0, 0, 0};
    std::string name;
    int parent = LWO2_LAYER_NO_PARENT_FIELD;
};

void lwo2_layer_chunk(Lwo2Writer& w, const Lwo2Layer& layer);

// LAYR, PNTS, BBOX, POLS and a SURF PTAG giving every polygon the tag surface.
void lwo2_layer_geometry(Lwo2Writer& w, const Lwo2Layer& layer, const std::vector<Lwo2Point>& points,
                         const std::vector<std::vector<uint32_t>>& polygons, uint16_t surface = 0);
