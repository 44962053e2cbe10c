// LWOB writer: LightWave 5 object files (FORM LWOB) in memory, for test fixtures.
//
// It writes through the LWO2 writer's IFF builder (content/writer/lwo2_writer.h), which already
// patches chunk and sub-chunk sizes and pads odd ones; these calls add the chunks of the older
// format in the order LightWave 5 writes them: SRFS, PNTS, POLS, SURF. Raw values and chunks can
// still be written through the builder, which is how tests build damaged files. Nothing is checked.
#pragma once

#include "content/writer/lwo2_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// One polygon: U2 point indices and its surface number (from 1). Detail polygons are written
// after it, announced by a negative surface number and their count.
struct LwobPolygon {
    std::vector<uint16_t> points;
    int16_t surface = 1;
    std::vector<LwobPolygon> details;
};

// A polygon of the given points and surface, without details.
LwobPolygon lwob_face(const std::vector<uint16_t>& points, int16_t surface = 1);

// One texture layer of a surface: the channel's sub-chunk (CTEX, DTEX, TTEX, ...) with the type
// name, then TFLG, TSIZ, TCTR and, when image is not empty, TIMG.
struct LwobTexture {
    std::string channel = "CTEX";
    std::string type = "Planar Image Map";
    uint16_t flags = 1 << 2; // TFLG: bit 0 x, 1 y, 2 z axis
    float size[3] = {1, 1, 1};
    float center[3] = {0, 0, 0};
    std::string image;
};

struct LwobSurface {
    std::string name;
    uint8_t color[3] = {200, 200, 200};
    uint16_t flags = 0;           // FLAG: bit 2 smoothing, bit 8 double-sided
    float diffuse = 1.0f;         // DIFF (as a share of 256) and VDIF
    uint16_t transparency = 0;    // TRAN, 0..256; VTRN is written beside it as its share
    float smoothing = 0.0f;       // SMAN in radians; 0 writes none
    int reflection_mode = -1;     // RFLT; -1 writes none
    std::string reflection_image; // RIMG; empty writes none
    std::vector<LwobTexture> textures;
};

// SRFS: the surface names as S0 texts.
void lwob_surface_names(Lwo2Writer* writer, const std::vector<std::string>& names);
// POLS in the LWOB layout.
void lwob_polygons(Lwo2Writer* writer, const std::vector<LwobPolygon>& polygons);
// SURF with the sub-chunks of the surface, in LightWave 5's order.
void lwob_surface(Lwo2Writer* writer, const LwobSurface& surface);

// The six-face unit cube (points 0..7, quads) with one surface "Default": a stand-in object for
// scenes of LightWave 5.
std::vector<uint8_t> lwob_cube_file(void);
