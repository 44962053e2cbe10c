// Content for rendering tests and benchmarks: meshes, object files and scene text built in code
// (on the LWO2, LWS and TGA writers), so that each test shows the scene it draws.
//
// Axes are the file's: the camera of a scene sits at the origin looking along +z; with the
// zoom 3.2 of scene_start, a 4:3 frame spans about x -1.25..1.25 and y -0.94..0.94 at depth 3.
// Polygons are listed clockwise as seen from their front, LightWave's rule.
#pragma once

#include "content/writer/lwo2_writer.h"
#include "content/writer/lws_writer.h"
#include "content/writer/tga_writer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Mesh {
    std::vector<Lwo2Point> points;
    std::vector<std::vector<uint32_t>> polygons;
};

// Everything an object file of a test holds, written in LightWave's chunk order.
struct ObjectSpec {
    Mesh mesh;
    std::vector<Lwo2Surface> surfaces;      // one tag each, in order; none: one plain "Default"
    std::vector<uint16_t> polygon_surfaces; // surface per polygon; empty: all surface 0
    std::vector<std::string> clips;         // image of clip 1, 2, ...
    std::vector<std::pair<std::string, std::vector<Lwo2PointValue>>> morphs;
    std::vector<std::pair<std::string, std::vector<Lwo2PointValue>>> uv_maps;
    std::string polygon_uv_map; // name of the map the per-polygon UVs belong to
    std::vector<Lwo2PolygonUv> polygon_uvs;
};

std::vector<uint8_t> object_spec_bytes(const ObjectSpec& spec);

// A quad in the plane z = depth (file axes) from (x0, y0) to (x1, y1), its points listed
// clockwise as the camera sees them: LightWave's front side faces the camera.
Mesh mesh_quad(float x0, float y0, float x1, float y1, float depth = 0.0f);

// Both meshes in one: b's polygons renumbered after a's points.
Mesh mesh_join(const Mesh& a, const Mesh& b);

// A sphere of quads between rings of latitude, triangles at the poles, front sides outwards.
Mesh mesh_sphere(float radius, int slices, int stacks);

// A grid of columns x rows quads over the rectangle (x0, y0)-(x1, y1) at depth, facing the
// camera like mesh_quad.
Mesh mesh_grid(float x0, float y0, float x1, float y1, int columns, int rows, float depth = 0.0f);

Lwo2Surface surface_named(const char* name, float r, float g, float b, bool smooth = false);

// One flat (unlit) quad of one colour.
ObjectSpec flat_quad(float x0, float y0, float x1, float y1, float r, float g, float b);

// A picture of w x h squares of side cell, alternating two colours, for textures whose placement
// shows in the frame; the bottom-left square has colour a.
TgaPicture picture_checker(int w, int h, int cell, const uint8_t a[3], const uint8_t b[3]);

// An image block on channel ("COLR", "REFL") of clip; planar along z over the given centre and
// size when uv_map is empty, else through that UV map.
Lwo2ImageBlock image_block(const char* channel, uint32_t clip, const std::string& uv_map = "", float cx = 0,
                           float cy = 0, float size = 1);

struct Placement {
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0}; // heading, pitch, bank in radians
    float scale[3] = {1, 1, 1};
};

Placement placed_at(float x, float y, float z, float heading = 0, float pitch = 0, float bank = 0);

// Starts a scene: unit scale 2 (ViewZoomFactor 1, GridSize 5), the frame size, zoom 3.2, a dark
// blue backdrop, white ambient light at 0.25, frames 0 to 60 at 30 per second (2 seconds).
void scene_start(LwsWriter* w, int frame_width = 160, int frame_height = 120);

void scene_place(LwsWriter* w, const char* motion_keyword, const Placement& p);

void scene_object(LwsWriter* w, const std::string& name, const Placement& p);

void scene_camera(LwsWriter* w, const Placement& p = Placement());

// count null objects "Null0", "Null1", ..., each at x 1 of its parent, Null k parented to Null
// k + 1; the last one to the null numbered last_parent (from 0), or to none when it is negative.
void scene_null_chain(LwsWriter* w, int count, int last_parent);

// LightType as the file writes it: 0 distant, 1 point, 2 spot.
void scene_light(LwsWriter* w, const std::string& name, int file_type, float r, float g, float b,
                 float intensity, const Placement& p);
