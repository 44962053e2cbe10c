#include "tests/support/node_graph_fixture.h"

#include "content/writer/lwo3_writer.h"

#include <utility>

std::vector<uint8_t> node_graph_object(const std::string& image_name) {
    Lwo2Writer w("LWO3");
    w.tags({"Graph"}).layer().points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}).polygons({{0, 1, 2, 3}});
    w.polygon_tags({0});
    lwo3_clip(w, 1, image_name);
    Lwo3Surface graph;
    graph.name = "Graph";
    graph.standard_node = false;
    auto node = [](const char* server, const char* name, std::vector<Lwo3Entry> entries) {
        Lwo3Node n;
        n.server = server;
        n.name = name;
        n.entries = std::move(entries);
        return n;
    };
    Lwo3Node image = node("Image", "Picture", {});
    image.clip = 1;
    image.placement = true;
    Lwo3Node normal = node("Normal Map", "Bumps", {});
    normal.image = image_name;
    graph.nodes = {
        node("Principled BSDF", "Material", {{"Color", {0.5, 0.5, 0.5}, {}}, {"Roughness", {0.5}, {}}}),
        node("Mixer", "Mix", {{"Opacity", {0.5}, {}}}),
        node("Color", "Red", {{"Color", {1, 0, 0}, {}}}),
        image,
        normal,
        node("Invert", "A", {}),
        node("Invert", "B", {}),
        node("Fresnel", "F", {})};
    graph.links = {{"Surface", "Material", "Material", "Material"},
                   {"Material", "Color", "Mix", "Color"},
                   {"Mix", "Bg Color", "Red", "Color"},
                   {"Mix", "Fg Color", "Picture", "Color"},
                   {"Material", "Normal", "Bumps", "Normal"},
                   {"Material", "Roughness", "A", "Color"},
                   {"A", "Color", "B", "Color"},
                   {"B", "Color", "A", "Color"},
                   {"Material", "Specular", "Nowhere", "Color"},
                   {"Material", "Metallic", "F", "Color"}};
    lwo3_surface(w, graph);
    return w.finish();
}
