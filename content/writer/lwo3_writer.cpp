#include "content/writer/lwo3_writer.h"

#include <cstring>

static void lwo3_form(Lwo2Writer& w, const char* type) {
    w.begin_chunk("FORM").id4(type);
}

static void lwo3_f8(Lwo2Writer& w, double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    w.u4(static_cast<uint32_t>(bits >> 32)).u4(static_cast<uint32_t>(bits));
}

void lwo3_clip(Lwo2Writer& w, uint32_t index, const std::string& file_name) {
    lwo3_form(w, "CLIP");
    w.begin_chunk("    ").u4(index).end_chunk();
    lwo3_form(w, "STIL");
    w.begin_chunk("    ").s0(file_name).end_chunk();
    w.end_chunk();
    w.begin_chunk("FLAG").u4(0x80).end_chunk();
    w.end_chunk();
}

static void lwo3_vector_form(Lwo2Writer& w, const char* type, const float* v) {
    lwo3_form(w, type);
    w.begin_chunk("    ").f4(v[0]).f4(v[1]).f4(v[2]).vx(0).end_chunk();
    w.end_chunk();
}

void lwo3_block(Lwo2Writer& w, const Lwo2ImageBlock& block) {
    lwo3_form(w, "BLOK");
    lwo3_form(w, "IMAP");
    w.begin_chunk("    ").s0("\x80").end_chunk();
    w.begin_chunk("CHAN").id4(block.channel.c_str()).end_chunk();
    w.begin_chunk("ENAB").u2(1).end_chunk();
    w.end_chunk();
    if (block.texture_map) {
        const float rotation[3] = {0, 0, 0};
        lwo3_form(w, "TMAP");
        lwo3_vector_form(w, "CNTR", block.center);
        lwo3_vector_form(w, "SIZE", block.size);
        lwo3_vector_form(w, "ROTA", rotation);
        w.begin_chunk("CSYS").u2(0).end_chunk();
        w.end_chunk();
    }
    if (block.projection >= 0) w.begin_chunk("PROJ").u2(static_cast<uint16_t>(block.projection)).end_chunk();
    if (block.axis >= 0) w.begin_chunk("AXIS").u2(static_cast<uint16_t>(block.axis)).end_chunk();
    if (block.clip != 0) w.begin_chunk("IMAG").vx(block.clip).end_chunk();
    if (!block.uv_map.empty()) w.begin_chunk("VMAP").s0(block.uv_map).end_chunk();
    w.end_chunk();
}

// ENTR: a named value of a node, its numbers as F8, and texture blocks when given.
static void lwo3_entry(Lwo2Writer& w, const char* name, const std::vector<double>& numbers,
                       const std::vector<Lwo2ImageBlock>& blocks) {
    lwo3_form(w, "ENTR");
    w.begin_chunk("NAME").s0(name).end_chunk();
    w.begin_chunk("FLAG").u4(0).end_chunk();
    lwo3_form(w, "VALU");
    w.begin_chunk("    ").s0(numbers.size() == 3 ? "vparam3" : "vparam").end_chunk();
    lwo3_form(w, "VALU");
    w.begin_chunk("    ").u4(static_cast<uint32_t>(numbers.size()));
    for (double number : numbers) lwo3_f8(w, number);
    w.end_chunk().end_chunk();
    if (!blocks.empty()) {
        lwo3_form(w, "TXTR");
        for (const Lwo2ImageBlock& block : blocks) lwo3_block(w, block);
        w.end_chunk();
    }
    w.end_chunk().end_chunk();
}

static void lwo3_node(Lwo2Writer& w, const std::string& server, const std::string& name) {
    w.begin_chunk("NSRV").s0(server).end_chunk();
    lwo3_form(w, "NTAG");
    w.begin_chunk("NRNM").s0(server).end_chunk();
    w.begin_chunk("NNME").s0(name).end_chunk();
    lwo3_form(w, "NDTA");
    w.end_chunk().end_chunk();
}

// IPOS, ISCL: a VPRM form around a VPVL form whose data is three F4 and an envelope index.
static void lwo3_node_vector(Lwo2Writer& w, const char* type, const float* v) {
    lwo3_form(w, type);
    lwo3_form(w, "VPRM");
    w.begin_chunk("    ").u4(0).u4(0).end_chunk();
    lwo3_form(w, "VPVL");
    w.begin_chunk("    ").f4(v[0]).f4(v[1]).f4(v[2]).vx(0).end_chunk();
    w.end_chunk().end_chunk().end_chunk();
}

static void lwo3_node_image(Lwo2Writer& w, const Lwo3Node& node) {
    if (node.clip != 0) w.begin_chunk("IMAG").vx(node.clip).end_chunk();
    if (!node.image.empty()) {
        lwo3_form(w, "IIMG");
        lwo3_form(w, "CLIP");
        lwo3_form(w, "STIL");
        w.begin_chunk("    ").s0(node.image).end_chunk();
        w.end_chunk().end_chunk().end_chunk();
    }
    if (!node.uv_map.empty()) w.begin_chunk("IUVI").s0(node.uv_map).end_chunk();
    if (node.axis >= 0) w.begin_chunk("IAXS").u4(static_cast<uint32_t>(node.axis)).end_chunk();
    if (node.wrap >= 0) w.begin_chunk("IUTL").u4(static_cast<uint32_t>(node.wrap)).end_chunk();
    if (node.wrap >= 0) w.begin_chunk("IVTL").u4(static_cast<uint32_t>(node.wrap)).end_chunk();
    if (node.projection >= 0) w.begin_chunk("PROJ").u2(static_cast<uint16_t>(node.projection)).end_chunk();
    if (node.placement) lwo3_node_vector(w, "IPOS", node.position);
    if (node.placement) lwo3_node_vector(w, "ISCL", node.scale);
}

void lwo3_graph_node(Lwo2Writer& w, const Lwo3Node& node) {
    w.begin_chunk("NSRV").s0(node.server).end_chunk();
    lwo3_form(w, "NTAG");
    w.begin_chunk("NRNM").s0(node.server).end_chunk();
    w.begin_chunk("NNME").s0(node.name).end_chunk();
    lwo3_form(w, "NDTA");
    if (!node.entries.empty()) {
        lwo3_form(w, "ATTR");
        lwo3_form(w, "META");
        lwo3_form(w, "ADAT");
        for (const Lwo3Entry& entry : node.entries)
            lwo3_entry(w, entry.name.c_str(), entry.numbers, entry.blocks);
        w.end_chunk().end_chunk().end_chunk();
    }
    lwo3_node_image(w, node);
    for (const Lwo2ImageBlock& block : node.blocks) lwo3_block(w, block);
    w.end_chunk().end_chunk();
}

static void lwo3_link(Lwo2Writer& w, const Lwo3Link& link) {
    w.begin_chunk("INME").s0(link.to).end_chunk();
    w.begin_chunk("IINM").s0(link.input).end_chunk();
    w.begin_chunk("IINN").s0(link.from).end_chunk();
    w.begin_chunk("IONM").s0(link.output).end_chunk();
}

static void lwo3_standard_node(Lwo2Writer& w, const Lwo3Surface& surface) {
    w.begin_chunk("NSRV").s0("Standard").end_chunk();
    lwo3_form(w, "NTAG");
    w.begin_chunk("NRNM").s0("Standard").end_chunk();
    w.begin_chunk("NNME").s0("Standard (1)").end_chunk();
    lwo3_form(w, "NDTA");
    lwo3_form(w, "SATR");
    lwo3_form(w, "META");
    w.begin_chunk("VERS").u4(1).end_chunk();
    lwo3_form(w, "ADAT");
    lwo3_entry(w, "Color", {surface.color[0], surface.color[1], surface.color[2]}, surface.blocks);
    lwo3_entry(w, "Transparency", {surface.transparency}, {});
    w.end_chunk().end_chunk().end_chunk().end_chunk().end_chunk();
}

void lwo3_surface(Lwo2Writer& w, const Lwo3Surface& surface) {
    lwo3_form(w, "SURF");
    w.begin_chunk("    ").s0(surface.name).s0("").end_chunk();
    w.begin_chunk("VERS").u4(0x6A4).end_chunk();
    if (surface.sides != 1) w.begin_chunk("SIDE").u2(static_cast<uint16_t>(surface.sides)).end_chunk();
    if (surface.smoothing != 0.0f) w.begin_chunk("SMAN").f4(surface.smoothing).end_chunk();
    for (const Lwo2ImageBlock& block : surface.surface_blocks) lwo3_block(w, block);
    lwo3_form(w, "NODS");
    lwo3_form(w, "NNDS");
    lwo3_node(w, "Surface", "Surface");
    lwo3_node(w, "Input", "Input");
    if (surface.standard_node) lwo3_standard_node(w, surface);
    for (const std::string& server : surface.extra_nodes) lwo3_node(w, server, server + " (1)");
    for (const Lwo3Node& node : surface.nodes) lwo3_graph_node(w, node);
    w.end_chunk();
    lwo3_form(w, "NCON");
    if (surface.standard_node) lwo3_link(w, {"Surface", "Material", "Standard (1)", "Material"});
    for (const Lwo3Link& link : surface.links) lwo3_link(w, link);
    w.end_chunk().end_chunk().end_chunk();
}
