#include "content/writer/lwo2_layers.h"

void lwo2_layer_chunk(Lwo2Writer& w, const Lwo2Layer& layer) {
    w.begin_chunk("LAYR");
    w.u2(layer.number).u2(0).f4(layer.pivot[0]).f4(layer.pivot[1]).f4(layer.pivot[2]).s0(layer.name);
    if (layer.parent != LWO2_LAYER_NO_PARENT_FIELD) w.u2(static_cast<uint16_t>(layer.parent));
    w.end_chunk();
}

void lwo2_layer_geometry(Lwo2Writer& w, const Lwo2Layer& layer, const std::vector<Lwo2Point>& points,
                         const std::vector<std::vector<uint32_t>>& polygons, uint16_t surface) {
    lwo2_layer_chunk(w, layer);
    w.points(points).bbox(points).polygons(polygons);
    w.polygon_tags(std::vector<uint16_t>(polygons.size(), surface));
}
