/*
 * Builds test content in three kinds: meshes and surfaces gathered in an ObjectSpec, checker
 * pictures with the image blocks that place them, and scene text. object_spec_bytes feeds an
 * ObjectSpec through one Lwo2Writer and returns the finished object file. The mesh and surface
 * builders return plain values and share no state. The scene functions all work on the caller's
 * LwsWriter, so the order of calls matters: scene_start begins the scene, and the others then add
 * their items to it.
 */
#include "content/writer/render_content.h"

#include <cmath>

std::vector<uint8_t> object_spec_bytes(const ObjectSpec& spec) {
    std::vector<Lwo2Surface> surfaces = spec.surfaces;
    if (surfaces.empty()) {
        surfaces.emplace_back();
        surfaces.back().name = "Default";
    }
    std::vector<std::string> tags;
    // Tags follow the order of surfaces, so a number in polygon_surfaces is also an index into
    // surfaces.
    for (const Lwo2Surface& s : surfaces) tags.push_back(s.name);
    Lwo2Writer w;
    w.tags(tags).layer().points(spec.mesh.points).bbox(spec.mesh.points);
    for (const auto& m : spec.morphs) w.morph_map(m.first, m.second);
    for (const auto& m : spec.uv_maps) w.uv_map(m.first, m.second);
    w.polygons(spec.mesh.polygons);
    std::vector<uint16_t> tags_of = spec.polygon_surfaces;
    // A short list is filled up with surface 0 and a long one is cut, so there is one entry for
    // each polygon.
    tags_of.resize(spec.mesh.polygons.size(), 0);
    w.polygon_tags(tags_of);
    if (!spec.polygon_uvs.empty()) w.polygon_uv_map(spec.polygon_uv_map, spec.polygon_uvs);
    // Clip numbers start at 1: clips[0] is what an image block with clip 1 refers to.
    for (size_t i = 0; i < spec.clips.size(); i++) w.still_clip(static_cast<uint32_t>(i + 1), spec.clips[i]);
    for (const Lwo2Surface& s : surfaces) w.surface(s);
    return w.finish();
}

// The corners run lower left, upper left, upper right, lower right. That is clockwise for x0 < x1
// and y0 < y1; swapping just one pair turns the front away.
Mesh mesh_quad(float x0, float y0, float x1, float y1, float depth) {
    return {{{x0, y0, depth}, {x0, y1, depth}, {x1, y1, depth}, {x1, y0, depth}}, {{0, 1, 2, 3}}};
}

Mesh mesh_join(const Mesh& a, const Mesh& b) {
    Mesh m = a;
    uint32_t base = static_cast<uint32_t>(a.points.size());
    m.points.insert(m.points.end(), b.points.begin(), b.points.end());
    // Each polygon is copied before renumbering, so b stays as it was. If a has 4 points, b's quad
    // 0, 1, 2, 3 becomes 4, 5, 6, 7.
    for (std::vector<uint32_t> polygon : b.polygons) {
        for (uint32_t& p : polygon) p += base;
        m.polygons.push_back(polygon);
    }
    return m;
}

// Points are stored as the top pole, then stacks - 1 rings of slices points, then the bottom pole:
// 8 slices and 4 stacks make 26. stacks must be at least 2, since both caps are joined to a ring.
Mesh mesh_sphere(float radius, int slices, int stacks) {
    Mesh m;
    const float pi = 3.14159265f;
    m.points.push_back({0, radius, 0});
    for (int i = 1; i < stacks; i++) {
        float polar = pi * static_cast<float>(i) / static_cast<float>(stacks);
        for (int j = 0; j < slices; j++) {
            float around = 2.0f * pi * static_cast<float>(j) / static_cast<float>(slices);
            m.points.push_back({radius * sinf(polar) * cosf(around), radius * cosf(polar),
                                radius * sinf(polar) * sinf(around)});
        }
    }
    m.points.push_back({0, -radius, 0});
    // The remainder closes the ring without a duplicate point: with 8 slices, ring(2, 8) is 9, the
    // same as ring(2, 0).
    auto ring = [slices](int i, int j) { return static_cast<uint32_t>(1 + (i - 1) * slices + (j % slices)); };
    uint32_t bottom = static_cast<uint32_t>(m.points.size() - 1);
    for (int j = 0; j < slices; j++) {
        m.polygons.push_back({0, ring(1, j + 1), ring(1, j)});
        // Quads fill the bands between neighbouring rings; with 2 stacks there is a single ring
        // and no band.
        for (int i = 1; i + 1 < stacks; i++)
            m.polygons.push_back({ring(i, j), ring(i, j + 1), ring(i + 1, j + 1), ring(i + 1, j)});
        m.polygons.push_back({ring(stacks - 1, j + 1), bottom, ring(stacks - 1, j)});
    }
    return m;
}

// Neighbouring quads share their points, (columns + 1) x (rows + 1) in all. columns and rows must
// be above 0, as both are divisors.
Mesh mesh_grid(float x0, float y0, float x1, float y1, int columns, int rows, float depth) {
    Mesh m;
    for (int r = 0; r <= rows; r++) {
        for (int k = 0; k <= columns; k++) {
            m.points.push_back({x0 + (x1 - x0) * static_cast<float>(k) / static_cast<float>(columns),
                                y0 + (y1 - y0) * static_cast<float>(r) / static_cast<float>(rows), depth});
        }
    }
    // Points lie row by row, so with 3 columns the point at k = 1, r = 2 has index 2 * 4 + 1 = 9.
    auto at = [columns](int k, int r) { return static_cast<uint32_t>(r * (columns + 1) + k); };
    for (int r = 0; r < rows; r++) {
        for (int k = 0; k < columns; k++)
            m.polygons.push_back({at(k, r), at(k, r + 1), at(k + 1, r + 1), at(k + 1, r)});
    }
    return m;
}

Lwo2Surface surface_named(const char* name, float r, float g, float b, bool smooth) {
    Lwo2Surface s;
    s.name = name;
    s.color[0] = r;
    s.color[1] = g;
    s.color[2] = b;
    s.smoothing = smooth ? 1.0f : 0.0f;
    return s;
}

ObjectSpec flat_quad(float x0, float y0, float x1, float y1, float r, float g, float b) {
    ObjectSpec spec;
    spec.mesh = mesh_quad(x0, y0, x1, y1);
    spec.surfaces = {surface_named("Flat", r, g, b)};
    return spec;
}

TgaPicture picture_checker(int w, int h, int cell, const uint8_t a[3], const uint8_t b[3]) {
    TgaPicture p;
    p.width = w * cell;
    p.height = h * cell;
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            // The sum of the square's column and row decides the colour: with cell 8, pixel (9, 0)
            // lies in square (1, 0), which is odd and takes b.
            const uint8_t* c = ((x / cell + y / cell) % 2 == 0) ? a : b;
            p.rgba.insert(p.rgba.end(), {c[0], c[1], c[2], 255});
        }
    }
    return p;
}

Lwo2ImageBlock image_block(const char* channel, uint32_t clip, const std::string& uv_map, float cx, float cy,
                           float size) {
    Lwo2ImageBlock b;
    b.channel = channel;
    b.clip = clip;
    b.uv_map = uv_map;
    // The choice between planar (0) and UV mapping (5) rests on the name alone; axis, centre and
    // size are filled in either way.
    b.projection = uv_map.empty() ? 0 : 5;
    b.axis = 2;
    b.center[0] = cx;
    b.center[1] = cy;
    b.size[0] = b.size[1] = b.size[2] = size;
    return b;
}

Placement placed_at(float x, float y, float z, float heading, float pitch, float bank) {
    Placement p;
    p.position[0] = x;
    p.position[1] = y;
    p.position[2] = z;
    p.rotation[0] = heading;
    p.rotation[1] = pitch;
    p.rotation[2] = bank;
    return p;
}

void scene_start(LwsWriter* w, int frame_width, int frame_height) {
    lws_begin(w);
    lws_timing(w, 0, 60, 1, 30);
    lws_grid(w, 1.0f, 5.0f);
    lws_pair(w, "FrameSize", frame_width, frame_height);
    // Half the frame height at depth 3 is 3 / 3.2, about 0.94; tests place their shapes by this,
    // so a change here moves them all in the frame.
    lws_value(w, "ZoomFactor", 3.2f);
    lws_triple(w, "BackdropColor", 0.05f, 0.05f, 0.2f);
    lws_triple(w, "AmbientColor", 1, 1, 1);
    lws_value(w, "AmbientIntensity", 0.25f);
}

void scene_place(LwsWriter* w, const char* motion_keyword, const Placement& p) {
    lws_still_motion(w, motion_keyword, p.position, p.rotation, p.scale);
}

void scene_object(LwsWriter* w, const std::string& name, const Placement& p) {
    // The name is bare, without folder or extension: "Box" refers to Objects/Box.lwo, where the
    // object file has to be stored.
    lws_object(w, "Objects/" + name + ".lwo");
    scene_place(w, "ObjectMotion", p);
}

void scene_camera(LwsWriter* w, const Placement& p) {
    lws_camera(w, "Camera");
    scene_place(w, "CameraMotion", p);
}

void scene_light(LwsWriter* w, const std::string& name, int file_type, float r, float g, float b,
                 float intensity, const Placement& p) {
    lws_light(w, name);
    scene_place(w, "LightMotion", p);
    lws_triple(w, "LightColor", r, g, b);
    lws_value(w, "LightIntensity", intensity);
    lws_line(w, "LightType " + std::to_string(file_type));
}

// Links point forward: with count 3, null 0 has parent 1 and null 1 has parent 2. The last takes
// last_parent, so 0 there closes the chain into a loop. Numbers start from 0 at this chain's first
// null, whatever w already holds.
void scene_null_chain(LwsWriter* w, int count, int last_parent) {
    for (int k = 0; k < count; k++) {
        lws_null_object(w, "Null" + std::to_string(k));
        scene_place(w, "ObjectMotion", placed_at(1, 0, 0));
        if (k + 1 < count)
            lws_parent(w, 1, k + 1);
        else if (last_parent >= 0)
            lws_parent(w, 1, last_parent);
    }
}
