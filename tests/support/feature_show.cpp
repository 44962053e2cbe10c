#include "tests/support/feature_show.h"

#include "content/writer/ilbm_writer.h"
#include "content/writer/jpeg_writer.h"
#include "content/writer/lwo2_layers.h"
#include "content/writer/lwo3_writer.h"
#include "content/writer/lwob_writer.h"
#include "content/writer/module_writer.h"
#include "content/writer/png_writer.h"
#include "content/writer/render_content.h"
#include "content/writer/workdir.h"
#include "core/text.h"
#include "storage/archive_write.h"
#include "tests/support/picture_fixture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

typedef std::vector<uint8_t> Bytes;

constexpr int SIDE = 8; // every picture is 8 x 8 pixels

const uint8_t WHITE[3] = {240, 240, 240};
const uint8_t BLUE[3] = {20, 40, 200};

Bytes tga(const TgaWriterOptions& options) {
    return tga_writer_encode(picture_checker(SIDE, SIDE, 2, WHITE, BLUE), options);
}

TgaWriterOptions tga_options(TgaWriterLayout layout, int depth, bool run_length) {
    TgaWriterOptions options;
    options.layout = layout;
    options.depth = depth;
    options.run_length = run_length;
    return options;
}

Bytes jpeg(bool progressive) {
    Bytes samples;
    for (int i = 0; i < SIDE * SIDE; i++) {
        uint8_t rgb[3];
        picture_fixture_colour(i % SIDE, i / SIDE, rgb);
        samples.insert(samples.end(), rgb, rgb + 3);
    }
    JpegWriterOptions options;
    options.progressive = progressive;
    return jpeg_writer_encode(SIDE, SIDE, 3, samples, options);
}

Bytes png(void) {
    PngImage image;
    image.width = SIDE;
    image.height = SIDE;
    for (int i = 0; i < SIDE * SIDE; i++) {
        uint8_t rgb[3];
        picture_fixture_colour(i % SIDE, i / SIDE, rgb);
        image.samples.insert(image.samples.end(), rgb, rgb + 3);
    }
    return png_writer_encode(image);
}

// Four colours in two planes (ILBM, packed with ByteRun1) or in chunky bytes (PBM).
Bytes iff(bool pbm) {
    IlbmPicture picture;
    picture.width = SIDE;
    picture.height = SIDE;
    picture.pbm = pbm;
    picture.planes = pbm ? 8 : 2;
    picture.compress = !pbm;
    for (int i = 0; i < SIDE * SIDE; i++) picture.values.push_back(static_cast<uint32_t>((i + i / SIDE) % 4));
    for (int i = 0; i < (pbm ? 256 : 4); i++) {
        picture.cmap.insert(picture.cmap.end(),
                            {static_cast<uint8_t>(i * 60), static_cast<uint8_t>(255 - i * 50), static_cast<uint8_t>(i * 20)});
    }
    return ilbm_writer_encode(picture);
}

void add_pictures(FeatureFiles* files) {
    FeatureFiles& f = *files;
    f["\\Images\\mapped.tga"] = tga(tga_options(TGA_WRITER_COLOUR_MAPPED, 8, true));
    f["\\Images\\hi.tga"] = tga(tga_options(TGA_WRITER_TRUE_COLOUR, 16, false));
    f["\\Images\\uv.tga"] = tga(tga_options(TGA_WRITER_TRUE_COLOUR, 24, true));
    f["\\Images\\env.tga"] = tga(tga_options(TGA_WRITER_TRUE_COLOUR, 32, true));
    f["\\Images\\grey.tga"] = tga(tga_options(TGA_WRITER_GREYSCALE, 8, false));
    f["\\Images\\water_scup.tga"] = tga(tga_options(TGA_WRITER_TRUE_COLOUR, 24, false));
    f["\\Images\\photo.jpg"] = jpeg(false);
    f["\\Images\\progressive.jpg"] = jpeg(true);
    f["\\Images\\pic.png"] = png();
    f["\\Images\\pic.bmp"] = picture_fixture_bmp(SIDE, SIDE);
    f["\\Images\\pic.gif"] = picture_fixture_gif(SIDE, SIDE);
    f["\\Images\\pic.psd"] = picture_fixture_psd(SIDE, SIDE);
    f["\\Images\\planes.iff"] = iff(false);
    f["\\Images\\chunky.iff"] = iff(true);
}

Lwo2ImageBlock block(const char* channel, int projection, int axis, uint32_t clip, const std::string& uv = "") {
    Lwo2ImageBlock b;
    b.channel = channel;
    b.projection = projection;
    b.axis = axis;
    b.clip = clip;
    b.uv_map = uv;
    b.size[0] = b.size[1] = b.size[2] = 2;
    return b;
}

Lwo2Surface surface(const char* name, std::vector<Lwo2ImageBlock> blocks) {
    Lwo2Surface s;
    s.name = name;
    s.blocks = std::move(blocks);
    return s;
}

// The clips of surfaces.lwo, by index from 1.
const char* const CLIPS[] = {"Images/mapped.tga", "Images/hi.tga",  "Images/photo.jpg", "Images/pic.png",
                             "Images/pic.bmp",    "Images/pic.gif", "Images/pic.psd",   "Images/uv.tga",
                             "Images/env.tga",    "Images/grey.tga", "Images/water_scup.tga",
                             "Images/progressive.jpg"};

std::vector<Lwo2Surface> mapped_surfaces(void) {
    Lwo2Surface glass = surface("Glass", {block("COLR", 0, 2, 12)});
    glass.transparency = 0.5f;
    glass.sides = 3;
    glass.smoothing = 1.0f;
    return {surface("PlanarX", {block("COLR", 0, 0, 1)}),  surface("PlanarY", {block("COLR", 0, 1, 2)}),
            surface("PlanarZ", {block("COLR", 0, 2, 3)}),  surface("Cylinder", {block("COLR", 1, 1, 4)}),
            surface("Sphere", {block("COLR", 2, 1, 5)}),   surface("Cubic", {block("COLR", 3, 2, 6)}),
            surface("Front", {block("COLR", 4, 2, 7)}),    surface("UV", {block("COLR", 5, 2, 8, "uv")}),
            surface("Reflect", {block("REFL", 2, 1, 9)}),
            surface("TwoImages", {block("COLR", 0, 2, 10), block("REFL", 2, 1, 9)}),
            glass,                                         surface("Scroll", {block("COLR", 0, 2, 11)})};
}

// SPOT: the morphed positions themselves (the writer knows MORF and TXUV only).
void spot_map(Lwo2Writer& w, const std::vector<Lwo2Point>& points) {
    w.begin_chunk("VMAP").id4("SPOT").u2(3).s0("Face.Raise");
    for (uint32_t i = 0; i < 4; i++) w.vx(i).f4(points[i].x).f4(points[i].y + 0.25f).f4(points[i].z);
    w.end_chunk();
}

Bytes surfaces_object(void) {
    Mesh grid = mesh_grid(-2, -1.5f, 2, 1.5f, 4, 3, 0);
    std::vector<Lwo2Surface> surfaces = mapped_surfaces();
    std::vector<std::string> tags;
    for (const Lwo2Surface& s : surfaces) tags.push_back(s.name);
    std::vector<Lwo2PointValue> uvs, smile, frown;
    for (uint32_t i = 0; i < grid.points.size(); i++) {
        uvs.push_back({i, {grid.points[i].x / 4 + 0.5f, grid.points[i].y / 3 + 0.5f, 0}});
        if (i % 3 == 0) smile.push_back({i, {0, 0.2f, 0}});
        if (i % 4 == 1) frown.push_back({i, {0, -0.2f, 0.1f}});
    }
    std::vector<uint16_t> polygon_surfaces;
    for (uint16_t p = 0; p < grid.polygons.size(); p++) polygon_surfaces.push_back(p);
    std::vector<Lwo2PolygonUv> polygon_uvs;
    for (uint32_t corner : grid.polygons[7]) polygon_uvs.push_back({corner, 7, 0.25f, 0.75f});
    Lwo2Writer w;
    w.tags(tags).layer().points(grid.points).bbox(grid.points);
    w.uv_map("uv", uvs).morph_map("Face.Smile", smile).morph_map("Face.Frown", frown);
    spot_map(w, grid.points);
    w.polygons(grid.polygons).polygon_tags(polygon_surfaces).polygon_uv_map("uv", polygon_uvs);
    for (uint32_t c = 0; c < sizeof CLIPS / sizeof CLIPS[0]; c++) w.still_clip(c + 1, CLIPS[c]);
    for (const Lwo2Surface& s : surfaces) w.surface(s);
    return w.finish();
}

Bytes target_object(void) {
    Mesh grid = mesh_grid(-2, -1.5f, 2, 1.5f, 4, 3, 0.5f);
    Lwo2Writer w;
    w.tags({"Default"}).layer().points(grid.points).bbox(grid.points).polygons(grid.polygons);
    w.polygon_tags(std::vector<uint16_t>(grid.polygons.size(), 0)).surface(surface("Default", {}));
    return w.finish();
}

const std::vector<Lwo2Point> CUBE = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                     {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                     {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
const std::vector<std::vector<uint32_t>> CUBE_FACES = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1},
                                                       {2, 6, 7, 3}, {0, 3, 7, 4}, {1, 5, 6, 2}};

void cage_layer(Lwo2Writer& w, const Lwo2Layer& layer, const char* type) {
    lwo2_layer_chunk(w, layer);
    w.points(CUBE).bbox(CUBE).polygons(CUBE_FACES, type);
    w.polygon_tags(std::vector<uint16_t>(CUBE_FACES.size(), 1));
}

Bytes layers_object(void) {
    Lwo2Writer w;
    w.tags({"Default", "Cage"});
    Lwo2Layer base;
    base.name = "base";
    Mesh quad = mesh_quad(-1, -1, 1, 1);
    lwo2_layer_geometry(w, base, quad.points, quad.polygons, 0);
    Lwo2Layer sub;
    sub.number = 1;
    sub.name = "subd";
    sub.pivot[1] = 1;
    sub.parent = 0;
    cage_layer(w, sub, "SUBD");
    Lwo2Layer patch;
    patch.number = 2;
    patch.name = "patch";
    patch.pivot[0] = 1;
    patch.parent = 1;
    cage_layer(w, patch, "PTCH");
    w.surface(surface("Default", {})).surface(surface("Cage", {}));
    return w.finish();
}

Bytes nodes_object(void) {
    Lwo2Writer w("LWO3");
    w.tags({"Node"}).layer().points(CUBE).bbox(CUBE).polygons(CUBE_FACES);
    w.polygon_tags(std::vector<uint16_t>(CUBE_FACES.size(), 0));
    lwo3_clip(w, 1, "Images/planes.iff");
    Lwo3Surface node;
    node.name = "Node";
    node.blocks = {block("COLR", 0, 2, 1)};
    node.transparency = 0.25f;
    lwo3_surface(w, node);
    return w.finish();
}

Bytes lw5_object(void) {
    LwobTexture texture;
    texture.image = "Images/chunky.iff";
    LwobSurface skin;
    skin.name = "Skin";
    skin.textures = {texture};
    skin.flags = (1 << 2) | (1 << 8);
    skin.smoothing = 1.0f;
    LwobSurface chrome;
    chrome.name = "Chrome";
    chrome.reflection_mode = 2;
    chrome.reflection_image = "Images/env.tga";
    chrome.transparency = 64;
    std::vector<LwobPolygon> faces;
    for (size_t f = 0; f < CUBE_FACES.size(); f++) {
        std::vector<uint16_t> corners(CUBE_FACES[f].begin(), CUBE_FACES[f].end());
        faces.push_back(lwob_face(corners, f < 3 ? 1 : 2));
    }
    faces[0].details = {lwob_face({0, 1, 2}, 2)};
    Lwo2Writer w("LWOB");
    lwob_surface_names(&w, {"Skin", "Chrome"});
    w.points(CUBE);
    lwob_polygons(&w, faces);
    lwob_surface(&w, skin);
    lwob_surface(&w, chrome);
    return w.finish();
}

LwsKey key(float value, float time, int shape) {
    LwsKey k;
    k.value = value;
    k.time = time;
    k.shape = shape;
    k.tension = 0.2f;
    k.param[0] = 0.1f;
    k.param[1] = -0.1f;
    k.param[2] = 0.3f;
    k.param[3] = 0.05f;
    return k;
}

// Three keys whose spans end in shape, with the given behaviours.
LwsEnvelopeText envelope(int shape, int pre, int post, float scale = 1.0f) {
    LwsEnvelopeText e;
    e.keys = {key(0, 0, shape), key(scale, 0.5f, shape), key(scale / 2, 1.5f, shape)};
    e.pre_behavior = pre;
    e.post_behavior = post;
    return e;
}

// Nine channels of every span shape and behaviour, position around at.
void moving(LwsWriter* w, const char* keyword, float x, float y, float z) {
    std::vector<LwsEnvelopeText> channels;
    const float at[3] = {x, y, z};
    for (int c = 0; c < 9; c++) {
        LwsEnvelopeText e = envelope(c % 6, c % 6, (c + 3) % 6, c < 6 ? 0.25f : 0.0f);
        for (LwsKey& k : e.keys) k.value += c < 3 ? at[c] : (c >= 6 ? 1.0f : 0.0f);
        channels.push_back(e);
    }
    lws_motion(w, keyword, channels);
}

std::string title_scene(void) {
    LwsWriter w;
    scene_start(&w);
    lws_object(&w, "Objects/target.lwo");
    moving(&w, "ObjectMotion", 0, 0, 6);
    lws_enveloped(&w, "ObjectDissolve", envelope(3, 1, 3));
    scene_camera(&w);
    return lws_finish(&w);
}

void main_objects(LwsWriter* w) {
    lws_object(w, "Objects/surfaces.lwo");
    moving(w, "ObjectMotion", 0, 0, 5);
    lws_line(w, "MorphTarget 2");
    lws_enveloped(w, "MorphAmount", envelope(0, 1, 3, 1.0f));
    lws_morph_group(w, "Face", {{"Smile", envelope(2, 1, 1)}, {"Frown", envelope(5, 3, 3)}, {"Raise", lws_constant(0.5f)}});
    lws_enveloped(w, "ObjectDissolve", envelope(4, 0, 2, 0.5f));
    lws_triple(w, "PivotPosition", 0.5f, 0, 0);
    lws_object(w, "Objects/target.lwo");
    scene_place(w, "ObjectMotion", placed_at(0, 0, 5));
    for (int layer = 1; layer <= 3; layer++) {
        lws_object(w, "Objects/layers.lwo", layer);
        scene_place(w, "ObjectMotion", placed_at(-1, 0, 4));
        lws_line(w, "SubPatchLevel " + std::to_string(layer) + " " + std::to_string(layer));
    }
    lws_null_object(w, "Pivot");
    moving(w, "ObjectMotion", 0, 1, 4);
    lws_object(w, "Objects/nodes.lwo");
    scene_place(w, "ObjectMotion", placed_at(1, 0, 0));
    lws_parent(w, 1, 5);
}

std::string main_scene(void) {
    LwsWriter w;
    scene_start(&w);
    main_objects(&w);
    scene_light(&w, "Point", 1, 1, 0.9f, 0.8f, 1, placed_at(0, 2, 0));
    scene_light(&w, "Spot", 2, 0.5f, 0.5f, 1, 0.8f, placed_at(2, 2, 0, 0, 0.5f));
    lws_enveloped(&w, "LightIntensity", envelope(0, 2, 4));
    scene_light(&w, "Sun", 0, 1, 1, 1, 0.5f, placed_at(0, 0, 0, 0.3f, 0.7f));
    lws_camera(&w, "Camera");
    moving(&w, "CameraMotion", 0, 0, -1);
    lws_parent(&w, 1, 5);
    lws_enveloped(&w, "ZoomFactor", envelope(1, 1, 1, 3.2f));
    return lws_finish(&w);
}

std::string nine_scene(void) {
    LwsWriter w;
    lws_begin(&w, 5);
    lws_timing(&w, 0, 30, 1, 30);
    lws_grid(&w, 1.0f, 5.0f);
    lws_object(&w, "Objects/target.lwo");
    scene_place(&w, "ObjectMotion", placed_at(0, 0, 5));
    lws_object(&w, "Objects/layers.lwo", 2);
    scene_place(&w, "ObjectMotion", placed_at(0, 1, 5));
    lws_null_object(&w, "Null");
    scene_place(&w, "ObjectMotion", placed_at(0, 0, 0));
    scene_light(&w, "Light", 1, 1, 1, 1, 1, placed_at(0, 3, 0));
    scene_camera(&w);
    return lws_finish(&w);
}

// A motion of LightWave 5: nine channels, two keys. Version 1 keeps a key as a line of the nine
// values and a line "frame linear tension continuity bias"; version 2 keeps every channel's keys
// as "value seconds span tension continuity bias", with a behaviour line after the channels.
std::vector<std::string> lw5_motion(int version, const std::string& keyword, float z) {
    std::vector<std::string> lines = {keyword + " (unnamed)", "  9"};
    if (version == 1) {
        lines.insert(lines.end(), {"  2", "  0 0 " + std::to_string(z) + " 0 0 0 1 1 1", "  0 0 0.5 0 0",
                                   "  1 0 " + std::to_string(z) + " 90 0 0 1 1 1", "  30 1 0 0 0", "EndBehavior 2"});
        return lines;
    }
    for (int c = 0; c < 9; c++) {
        float value = c == 2 ? z : (c >= 6 ? 1.0f : 0.0f);
        lines.insert(lines.end(), {"  2", "  " + std::to_string(value) + " 0 0 0.5 0 0",
                                   "  " + std::to_string(value + (c == 3 ? 90.0f : 0.0f)) + " 1 1 0 0 0"});
    }
    lines.push_back("Pre/PostBehavior 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1");
    return lines;
}

// "(envelope)" of one channel in the old layout of version 1.
std::vector<std::string> lw5_envelope(const std::string& keyword) {
    return {keyword + " (envelope)", "  1", "  2", "  0", "  0 0 0 0 0", "  0.5", "  30 1 0 0 0", "EndBehavior 1"};
}

} // namespace

std::string feature_lw5_scene(int version, const std::string& object) {
    std::vector<std::string> lines = {"LWSC", std::to_string(version), "", "FirstFrame 0", "LastFrame 30",
                                      "FrameStep 1", "FramesPerSecond 30", "", "LoadObject " + object};
    auto add = [&](const std::vector<std::string>& more) { lines.insert(lines.end(), more.begin(), more.end()); };
    add(lw5_motion(version, "ObjectMotion", 4));
    add({"MorphTarget 2", "Metamorph 0.5", "PivotPoint 0.1 0 0"});
    add(lw5_envelope("ObjDissolve"));
    add({"LoadObject " + object});
    add(lw5_motion(version, "ObjectMotion", 4));
    add({"ParentObject 1", "AddNullObject Null"});
    add(lw5_motion(version, "ObjectMotion", 0));
    add({"AmbientColor 255 255 255", "AmbIntensity 0.25", "BackdropColor 0 0 40", "AddLight", "LightName Light"});
    add(lw5_motion(version, "LightMotion", -2));
    add({"LightColor 255 240 200"});
    add(lw5_envelope("LgtIntensity"));
    add({"LightType 1", version == 2 ? "AddCamera" : "ShowCamera 1 7", "CameraName Camera"});
    add(lw5_motion(version, "CameraMotion", -3));
    add(lw5_envelope("ZoomFactor"));
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text + "\r\n";
}

FeatureFiles feature_show_files(void) {
    FeatureFiles files;
    add_pictures(&files);
    files["\\Objects\\surfaces.lwo"] = surfaces_object();
    files["\\Objects\\target.lwo"] = target_object();
    files["\\Objects\\layers.lwo"] = layers_object();
    files["\\Objects\\nodes.lwo"] = nodes_object();
    files["\\Objects\\lw5.lwo"] = lw5_object();
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    files["\\Scenes\\title.lws"] = text(title_scene());
    files["\\Scenes\\main.lws"] = text(main_scene());
    files["\\Scenes\\nine.lws"] = text(nine_scene());
    files["\\Scenes\\lw5a.lws"] = text(feature_lw5_scene(1, "Objects\\lw5.lwo"));
    files["\\Scenes\\lw5b.lws"] = text(feature_lw5_scene(2, "Objects\\lw5.lwo"));
    files["\\music\\track.xm"] = module_write_xm(module_tone_song(49, 8));
    files["\\tavrix.show"] = text("# every feature\ntitle Features\nmusic music/track.xm\noverlay Scenes/title.lws\n"
                                  "loop\nScenes/main.lws\nScenes/nine.lws\nScenes/lw5a.lws\nScenes/lw5b.lws\n");
    return files;
}

void feature_show_write(const FeatureFiles& files, const std::string& folder) {
    for (const auto& [name, bytes] : files) {
        std::string relative = name.substr(1);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        std::string path = folder + "/" + relative;
        std::string parent = path.substr(0, path.find_last_of('/'));
        std::filesystem::create_directories(parent);
        FILE* out = fopen(path.c_str(), "wb");
        if (out == nullptr) continue;
        fwrite(bytes.data(), 1, bytes.size(), out);
        fclose(out);
    }
}

bool feature_show_pack(const FeatureFiles& files, const std::string& path) {
    std::vector<ArchiveSource> sources;
    for (const auto& [name, bytes] : files) {
        ArchiveSource source = {};
        text_copy(source.name, sizeof source.name, name.c_str());
        source.data = bytes.data();
        source.size = static_cast<uint32_t>(bytes.size());
        sources.push_back(source);
    }
    return archive_write_file(path.c_str(), sources.data(), static_cast<int32_t>(sources.size())) == 0;
}
