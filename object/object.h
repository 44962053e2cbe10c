// Object model: one layer of a LightWave object (LWO2 or LWO3) of a scene with its surfaces,
// vertex maps and drawing arrays.
//
// Every array is a memory block (zero-filled, so fields that nothing sets read 0 or null) owned
// by the record; the TextureRecords of the texture array are also linked into the texture registry
// until the object is released (object_release unlinks them).
// Point positions, morph offsets and everything derived from them are in drawing axes: x and y
// as in the file, z negated. The bounding box and the texture centre and size stay as in the file.
// The record holds the object as loaded and prepared, its rest shape, and nothing of a frame:
// a morphed shape, a placement or an opacity is worked out per frame into the frame record
// (scene/frame.h).
#pragma once

#include "core/status.h"
#include "image/texture.h"
#include "object/envelope.h"
#include "object/shading.h"

#include <cstdint>

constexpr int OBJECT_MORPH_CAPACITY = 64;
constexpr int OBJECT_UV_MAP_CAPACITY = 32;
constexpr int OBJECT_COLOR_MAP_CAPACITY = 8;
constexpr int OBJECT_WEIGHT_MAP_CAPACITY = 32;
constexpr int SURFACE_LEFT_OUT_CAPACITY = 4;

enum SurfaceProjection : int32_t {
    PROJECTION_NONE = 0,
    PROJECTION_PLANAR = 1,
    PROJECTION_CYLINDRICAL = 2,
    PROJECTION_SPHERICAL = 3,
    PROJECTION_CUBIC = 4,
    PROJECTION_FRONT = 5,
    PROJECTION_UV = 6,
};

struct MorphSlot {
    char name[TEXT_SIZE];
    float* deltas;  // point_count triples: offsets of the fully morphed shape
    float* normals; // point_count triples of the morphed shape, or null without normals
};

struct PolygonUv {
    int32_t point;
    int32_t polygon;
    float u;
    float v;
};

struct UvMapSlot {
    char name[TEXT_SIZE];
    int32_t point_count;  // the object's point_count when the expanded arrays were built
    int32_t vertex_count; // point_count + one vertex per corner with a per-polygon UV
    float* vertices;      // vertex_count triples
    float* point_uvs;     // point_count (u, v) pairs
    int32_t polygon_uv_count;
    PolygonUv* polygon_uvs;
    int32_t tex_coord_count; // = vertex_count
    float* tex_coords;       // vertex_count (u, v) pairs
    // vertex_count entries: the point whose position (and so whose vertex normal) vertex i
    // copies; i itself for the first point_count. Drawing takes the normals of smooth surfaces
    // drawn from the map through it, since the extra vertices have no normals of their own.
    int32_t* vertex_points;
    // vertex_count triples, built by preparation when the object has normals (else null): the
    // rest-shape normal of the point each vertex copies, so that a smooth or sphere-mapped
    // surface drawn from the map has a normal for every vertex it indexes.
    float* vertex_normals;
};

struct PolygonColor {
    int32_t point;
    int32_t polygon;
    float rgba[4];
};

// A vertex colour map (VMAP and VMAD of type RGB or RGBA, LightWave's vertex paint): colours of
// 0..1 per point, and per polygon where a corner differs. The alpha is the colour's weight over
// the surface colour, as LightWave draws vertex paint (RGB maps have alpha 1): a point the map
// does not list, or a point SubPatch refinement added after it (at or past point_count), has no
// value there and keeps the surface colour: (1, 1, 1, 0).
struct ColorMapSlot {
    char name[TEXT_SIZE];
    int32_t dimension;    // 3 (RGB) or 4 (RGBA), as the map's type says
    int32_t point_count;  // entries of point_colors: the object's point_count when read, or 0
    float* point_colors;  // point_count (r, g, b, a), or null for a map given by VMAD alone
    int32_t polygon_color_count;
    PolygonColor* polygon_colors;
};

struct PointWeight {
    int32_t point;
    float weight;
};

struct PolygonWeight {
    int32_t point;
    int32_t polygon;
    float weight;
};

// A weight map (VMAP and VMAD of type WGHT, one value per entry): what LightWave's bones weigh
// their pull on a point by, found by a bone's BoneWeightMapName. Only the points the map lists
// have an entry (a point it does not list has no weight there), in file order; the polygon
// entries are corners whose weight differs on that polygon. Read, not yet used in drawing.
struct WeightMapSlot {
    char name[TEXT_SIZE];
    int32_t point_weight_count;
    PointWeight* point_weights; // block of point_weight_count entries, or null
    int32_t polygon_weight_count;
    PolygonWeight* polygon_weights; // block of polygon_weight_count entries, or null
};

// An ENVL chunk: the envelope a surface's channel names by index (SurfaceShading.envelopes).
struct ObjectEnvelope {
    uint32_t index; // the chunk's VX index; 0: a slot whose chunk was damaged or repeated an index
    int32_t type;   // TYPE's type code (its low byte): 0x0A, 0x0B, 0x0C colour R, G, B; 0 none
    Envelope envelope;
};

struct SurfaceRecord {
    char name[TEXT_SIZE];
    uint8_t color[3];   // r, g, b
    int32_t projection; // SurfaceProjection of the first image
    int32_t axis;       // 0 x, 1 y, 2 z
    int32_t smooth;
    int32_t double_sided;
    int32_t textured;
    int32_t transparent;
    int32_t reflective;
    TextureRecord* texture;            // of the first image block
    TextureRecord* reflection_texture; // of a second image block on the reflection channel
    int32_t triangle_count;
    int32_t* indices;        // triangle_count triples
    int32_t tex_coord_count; // the object's point_count, or 0 without tex_coords
    float* tex_coords;       // (u, v) per point, for planar projection; null where preparation builds none
    char uv_map_name[TEXT_SIZE];
    UvMapSlot* uv_map;
    float texture_size[3];
    float texture_center[3];
    // Clips with an image that the surface's blocks name but that could not be used (a forgiving
    // load draws the surface without them), the first ones kept: what a report of the surface
    // lists beside the images it is drawn with.
    int32_t left_out_count;
    TextureRecord* left_out[SURFACE_LEFT_OUT_CAPACITY];
    // Everything the surface says, as the LightWave look draws it (object/shading.h).
    SurfaceShading shading;
};

struct PolygonRecord {
    int32_t surface; // tag index from PTAG; 0 when none names the polygon
    int32_t first_triangle;
    int32_t triangle_count;
};

struct TriangleRecord {
    int32_t polygon;
    int32_t corners[3];
    float normal[3]; // face normal of length unit_scale (when normals are needed)
};

struct ObjectRecord {
    char path[TEXT_SIZE]; // file path, or a null object's name
    int32_t point_count;
    float* points; // the rest shape; morphs never write it (a frame keeps its own morphed copy)
    int32_t morph_count;
    MorphSlot morphs[OBJECT_MORPH_CAPACITY];
    int32_t uv_map_count;
    UvMapSlot uv_maps[OBJECT_UV_MAP_CAPACITY];
    int32_t color_map_count;
    ColorMapSlot color_maps[OBJECT_COLOR_MAP_CAPACITY];
    int32_t weight_map_count;
    WeightMapSlot weight_maps[OBJECT_WEIGHT_MAP_CAPACITY];
    int32_t needs_normals;
    int32_t normal_count;
    float* normals; // of the rest shape
    int32_t surface_count;
    SurfaceRecord* surfaces;
    int32_t texture_count;
    // The texture of each CLIP chunk: slot i is the clip with CLIP index i + 1; linked into the
    // texture registry.
    TextureRecord* textures;
    // The image sequences of the clips (object/shading.h), slot i for the clip of index i + 1: a
    // block of texture_count entries made when the first ISEQ clip is read, else null.
    ShadingSequence* sequences;
    // The ENVL chunks of the file, in file order (object/shading_envelope.h): a block of
    // envelope_count slots, each envelope's keys blocks of their own; null without any.
    int32_t envelope_count;
    ObjectEnvelope* envelopes;
    int32_t polygon_count;
    PolygonRecord* polygons;
    int32_t triangle_count;
    TriangleRecord* triangles;
    float bounding_box[6]; // min x, y, z, max x, y, z as in the file
    int32_t cull_back_faces;
    int32_t is_morph_target;
    int32_t is_null_object;
    float unit_scale;
    // The layer the record holds: its number as the LAYR chunk gives it (0 in a file without
    // one; scenes count from 1, so LoadObjectLayer 1 is number 0), the number of its parent
    // layer (-1: none) and its pivot, as in the file (z not negated).
    int32_t layer_number;
    int32_t layer_parent;
    float layer_pivot[3];
    int32_t subpatch_level; // the level patch polygons were refined to (0 without any)
    // The points and polygons SubPatch refinement appended after the file's own (0 without
    // patches): the file holds point_count - subpatch_point_count points and polygon_count -
    // subpatch_polygon_count polygons (the cage's records stay among them, without triangles).
    int32_t subpatch_point_count;
    int32_t subpatch_polygon_count;
    // 1: the record stands in as a null item for an object file that did not load (a forgiving
    // scene load); path names the file and layer_number the layer that was asked for.
    int32_t left_out;
    // The file the record was read from, as the loader found it: another than path when the
    // content search found the file elsewhere (storage/search.h). "" for a null item.
    char file[TEXT_SIZE];
};
