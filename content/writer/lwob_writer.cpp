/*
 * Builds LightWave 5 object data by sending values to an Lwo2Writer, which collects the bytes.
 * Each chunk function opens its chunk, fills it and closes it, so these calls follow one another
 * and are not made inside a chunk that is still open. lwob_cube_file shows the whole sequence,
 * from surface names to finish. Polygons refer to surfaces by number, so the order of the names in
 * SRFS decides what those numbers mean.
 */
#include "content/writer/lwob_writer.h"

LwobPolygon lwob_face(const std::vector<uint16_t>& points, int16_t surface) {
    LwobPolygon polygon;
    polygon.points = points;
    polygon.surface = surface;
    return polygon;
}

void lwob_surface_names(Lwo2Writer* writer, const std::vector<std::string>& names) {
    writer->begin_chunk("SRFS");
    for (const std::string& name : names) writer->s0(name);
    writer->end_chunk();
}

// Calls itself for details, so a detail may have details of its own. Points 0 1 2 3 on surface 1
// give 4 0 1 2 3 1; with one detail they give 4 0 1 2 3 -1 1, followed by the detail in the same
// layout.
static void lwob_polygon(Lwo2Writer* writer, const LwobPolygon& polygon) {
    writer->u2(static_cast<uint16_t>(polygon.points.size()));
    for (uint16_t point : polygon.points) writer->u2(point);
    if (polygon.details.empty()) {
        writer->u2(static_cast<uint16_t>(polygon.surface));
        return;
    }
    // The sign tells a reader that a detail count follows, so surface must be above zero here.
    writer->u2(static_cast<uint16_t>(-polygon.surface));
    writer->u2(static_cast<uint16_t>(polygon.details.size()));
    for (const LwobPolygon& detail : polygon.details) lwob_polygon(writer, detail);
}

void lwob_polygons(Lwo2Writer* writer, const std::vector<LwobPolygon>& polygons) {
    writer->begin_chunk("POLS");
    for (const LwobPolygon& polygon : polygons) lwob_polygon(writer, polygon);
    writer->end_chunk();
}

static void lwob_texture(Lwo2Writer* writer, const LwobTexture& texture) {
    writer->begin_sub(texture.channel.c_str()).s0(texture.type).end_sub();
    writer->begin_sub("TFLG").u2(texture.flags).end_sub();
    writer->begin_sub("TSIZ");
    for (float v : texture.size) writer->f4(v);
    writer->end_sub().begin_sub("TCTR");
    for (float v : texture.center) writer->f4(v);
    writer->end_sub();
    if (!texture.image.empty()) writer->begin_sub("TIMG").s0(texture.image).end_sub();
}

void lwob_surface(Lwo2Writer* writer, const LwobSurface& surface) {
    writer->begin_chunk("SURF").s0(surface.name);
    writer->begin_sub("COLR").u1(surface.color[0]).u1(surface.color[1]).u1(surface.color[2]).u1(0).end_sub();
    writer->begin_sub("FLAG").u2(surface.flags).end_sub();
    // The fraction is cut off: 1.0 gives 256 and 0.3 gives 76. VDIF below keeps the exact value.
    writer->begin_sub("DIFF").u2(static_cast<uint16_t>(surface.diffuse * 256.0f)).end_sub();
    writer->begin_sub("TRAN").u2(surface.transparency).end_sub();
    writer->begin_sub("VDIF").f4(surface.diffuse).end_sub();
    writer->begin_sub("VTRN").f4(static_cast<float>(surface.transparency) / 256.0f).end_sub();
    if (surface.reflection_mode >= 0)
        writer->begin_sub("RFLT").u2(static_cast<uint16_t>(surface.reflection_mode)).end_sub();
    if (!surface.reflection_image.empty()) writer->begin_sub("RIMG").s0(surface.reflection_image).end_sub();
    if (surface.smoothing != 0.0f) writer->begin_sub("SMAN").f4(surface.smoothing).end_sub();
    for (const LwobTexture& texture : surface.textures) lwob_texture(writer, texture);
    writer->end_chunk();
}

std::vector<uint8_t> lwob_cube_file(void) {
    std::vector<Lwo2Point> corners = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                      {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                      {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
    // Neighbouring faces run along their shared edge in opposite directions (0 to 1 in the first,
    // 1 to 0 in the third), so all six face the same way, outward or inward. Keep this when
    // reordering points.
    std::vector<LwobPolygon> faces = {lwob_face({0, 1, 2, 3}), lwob_face({4, 7, 6, 5}),
                                      lwob_face({0, 4, 5, 1}), lwob_face({2, 6, 7, 3}),
                                      lwob_face({0, 3, 7, 4}), lwob_face({1, 5, 6, 2})};
    LwobSurface surface;
    // Must match the name in SRFS; the faces use it through their default surface number 1.
    surface.name = "Default";
    Lwo2Writer w("LWOB");
    lwob_surface_names(&w, {"Default"});
    w.points(corners);
    lwob_polygons(&w, faces);
    lwob_surface(&w, surface);
    return w.finish();
}
