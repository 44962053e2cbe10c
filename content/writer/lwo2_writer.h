// LWO2 writer: builds LightWave object files in memory, for test fixtures and the show builder.
//
// The writer is an IFF builder: begin_chunk / end_chunk (U4 sizes) and begin_sub / end_sub (U2
// sizes, inside SURF, CLIP and BLOK) nest, sizes are patched when a chunk closes and a pad byte
// follows every odd-sized chunk, so what finish() returns is a well-formed FORM of type LWO2.
// Raw values (id4, u2, u4, f4, vx, s0) can be written anywhere, which is how tests build
// malformed files on purpose. The convenience calls write the chunks the player reads, in the
// order LightWave writes them: TAGS, LAYR, PNTS, BBOX, VMAP, POLS, PTAG, VMAD, CLIP, SURF.
//
// It does not check what it is asked to write (a polygon may name a point that does not exist)
// and knows nothing of the player's records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Lwo2Point {
    float x, y, z;
};

// One entry of a per-point map: MORF offsets use dx, dy, dz; TXUV uses u and v (as dx, dy);
// WGHT its weight (as dx).
struct Lwo2PointValue {
    uint32_t point;
    float values[3];
};

struct Lwo2PolygonUv {
    uint32_t point;
    uint32_t polygon;
    float u, v;
};

// One image texture block of a surface (BLOK with an IMAP header).
struct Lwo2ImageBlock {
    std::string channel = "COLR"; // CHAN of the header: COLR, REFL, DIFF, ...
    int projection = 5;           // PROJ as stored: 0 planar, 1 cylindrical, 2 spherical, 3 cubic,
                                  // 4 front, 5 UV; -1 writes no PROJ
    int axis = 2;                 // AXIS: 0 x, 1 y, 2 z; -1 writes no AXIS
    uint32_t clip = 1;            // IMAG clip index; 0 writes no IMAG
    std::string uv_map;           // VMAP name; empty writes none
    bool texture_map = true;      // write a TMAP with CNTR, SIZE, ROTA, FALL, OREF, CSYS
    float center[3] = {0, 0, 0};
    float size[3] = {1, 1, 1};
    std::string reference_object = "(none)"; // OREF: the item whose space places the texture
};

struct Lwo2Surface {
    std::string name;
    std::string source; // usually empty
    float color[3] = {0.78f, 0.78f, 0.78f};
    float diffuse = 1.0f;
    int sides = 1;             // SIDE: 1 front only, 3 both
    float smoothing = 0.0f;    // SMAN angle in radians; 0 writes none
    float transparency = 0.0f; // TRAN; 0 writes none
    std::vector<Lwo2ImageBlock> blocks;
};

class Lwo2Writer {
  public:
    // Starts "FORM", a size patched by finish(), and the form type.
    explicit Lwo2Writer(const char* form_type = "LWO2");

    Lwo2Writer& id4(const char* id);
    Lwo2Writer& u1(uint8_t value);
    Lwo2Writer& u2(uint16_t value);
    Lwo2Writer& u4(uint32_t value);
    Lwo2Writer& f4(float value);
    // The short form below 0xFF00, the four-byte form (FF and three index bytes) from there on.
    Lwo2Writer& vx(uint32_t index);
    Lwo2Writer& vx_long(uint32_t index); // always the four-byte form
    // Text, its NUL and, when that makes an odd length, one pad NUL.
    Lwo2Writer& s0(const std::string& text);
    Lwo2Writer& bytes(const std::vector<uint8_t>& data);

    Lwo2Writer& begin_chunk(const char* id); // ID4 and a U4 size patched by end_chunk
    Lwo2Writer& end_chunk();                 // patches the size, pads odd data with one NUL
    Lwo2Writer& begin_sub(const char* id);   // ID4 and a U2 size patched by end_sub
    Lwo2Writer& end_sub();
    // A whole chunk of raw data; size given explicitly writes a (possibly wrong) size instead.
    Lwo2Writer& chunk(const char* id, const std::vector<uint8_t>& data);
    Lwo2Writer& chunk_with_size(const char* id, uint32_t size, const std::vector<uint8_t>& data);

    Lwo2Writer& tags(const std::vector<std::string>& names);
    Lwo2Writer& layer(uint16_t number = 0, const std::string& name = "");
    Lwo2Writer& points(const std::vector<Lwo2Point>& points);
    // The box of the given points.
    Lwo2Writer& bbox(const std::vector<Lwo2Point>& points);
    // One U2 vertex count (flags in the upper 6 bits) and VX indices per polygon.
    Lwo2Writer& polygons(const std::vector<std::vector<uint32_t>>& polygons, const char* type = "FACE",
                         uint16_t flags = 0);
    // PTAG of the given type: tags[i] for polygon i.
    Lwo2Writer& polygon_tags(const std::vector<uint16_t>& tags, const char* type = "SURF");
    Lwo2Writer& morph_map(const std::string& name, const std::vector<Lwo2PointValue>& offsets);
    Lwo2Writer& uv_map(const std::string& name, const std::vector<Lwo2PointValue>& uvs);
    // VMAD of type TXUV: per-polygon UVs for the UV map of that name.
    Lwo2Writer& polygon_uv_map(const std::string& name, const std::vector<Lwo2PolygonUv>& uvs);
    // VMAP of type WGHT (dimension 1): one weight per entry, values[0].
    Lwo2Writer& weight_map(const std::string& name, const std::vector<Lwo2PointValue>& weights);
    // VMAD of type WGHT: per-polygon weights, u as the weight (v unused).
    Lwo2Writer& polygon_weight_map(const std::string& name, const std::vector<Lwo2PolygonUv>& weights);
    // CLIP with one STIL image name.
    Lwo2Writer& still_clip(uint32_t index, const std::string& file_name);
    Lwo2Writer& surface(const Lwo2Surface& surface);
    // The BLOK sub-chunk of an image block (inside an open SURF chunk).
    Lwo2Writer& image_block(const Lwo2ImageBlock& block);

    // The file: FORM size patched. Chunks must all be closed.
    std::vector<uint8_t> finish();

  private:
    struct Open {
        size_t size_at; // where the size field starts
        int size_bytes; // 4 for chunks, 2 for sub-chunks
    };
    void end_open(int size_bytes);
    std::vector<uint8_t> data_;
    std::vector<Open> open_;
};

// The six-face unit cube (points 0..7, quads), one surface "Default": the smallest loadable
// object, shared by tests that only need some valid geometry.
std::vector<uint8_t> lwo2_cube_file(void);
