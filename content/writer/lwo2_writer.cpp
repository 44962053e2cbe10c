#include "content/writer/lwo2_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Lwo2Writer::Lwo2Writer(const char* form_type) {
    id4("FORM");
    u4(0);
    id4(form_type);
}

Lwo2Writer& Lwo2Writer::id4(const char* id) {
    for (int i = 0; i < 4; i++) data_.push_back(static_cast<uint8_t>(id[i]));
    return *this;
}

Lwo2Writer& Lwo2Writer::u1(uint8_t value) {
    data_.push_back(value);
    return *this;
}

Lwo2Writer& Lwo2Writer::u2(uint16_t value) {
    data_.push_back(static_cast<uint8_t>(value >> 8));
    data_.push_back(static_cast<uint8_t>(value));
    return *this;
}

Lwo2Writer& Lwo2Writer::u4(uint32_t value) {
    u2(static_cast<uint16_t>(value >> 16));
    return u2(static_cast<uint16_t>(value));
}

Lwo2Writer& Lwo2Writer::f4(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return u4(bits);
}

Lwo2Writer& Lwo2Writer::vx(uint32_t index) {
    if (index < 0xFF00) return u2(static_cast<uint16_t>(index));
    return vx_long(index);
}

Lwo2Writer& Lwo2Writer::vx_long(uint32_t index) {
    return u4(0xFF000000u | (index & 0x00FFFFFFu));
}

Lwo2Writer& Lwo2Writer::s0(const std::string& text) {
    data_.insert(data_.end(), text.begin(), text.end());
    data_.push_back(0);
    if ((text.size() + 1) % 2 != 0) data_.push_back(0);
    return *this;
}

Lwo2Writer& Lwo2Writer::bytes(const std::vector<uint8_t>& data) {
    data_.insert(data_.end(), data.begin(), data.end());
    return *this;
}

Lwo2Writer& Lwo2Writer::begin_chunk(const char* id) {
    id4(id);
    open_.push_back({data_.size(), 4});
    return u4(0);
}

Lwo2Writer& Lwo2Writer::begin_sub(const char* id) {
    id4(id);
    open_.push_back({data_.size(), 2});
    return u2(0);
}

void Lwo2Writer::end_open(int size_bytes) {
    if (open_.empty() || open_.back().size_bytes != size_bytes) {
        fprintf(stderr, "lwo2_writer: %s without a matching begin\n",
                size_bytes == 4 ? "end_chunk" : "end_sub");
        abort();
    }
    Open open = open_.back();
    open_.pop_back();
    size_t size = data_.size() - open.size_at - static_cast<size_t>(size_bytes);
    for (int i = 0; i < size_bytes; i++) {
        data_[open.size_at + static_cast<size_t>(i)] =
            static_cast<uint8_t>(size >> (8 * (size_bytes - 1 - i)));
    }
    if (size % 2 != 0) data_.push_back(0);
}

Lwo2Writer& Lwo2Writer::end_chunk() {
    end_open(4);
    return *this;
}

Lwo2Writer& Lwo2Writer::end_sub() {
    end_open(2);
    return *this;
}

Lwo2Writer& Lwo2Writer::chunk(const char* id, const std::vector<uint8_t>& data) {
    begin_chunk(id);
    bytes(data);
    return end_chunk();
}

Lwo2Writer& Lwo2Writer::chunk_with_size(const char* id, uint32_t size, const std::vector<uint8_t>& data) {
    id4(id);
    u4(size);
    return bytes(data);
}

Lwo2Writer& Lwo2Writer::tags(const std::vector<std::string>& names) {
    begin_chunk("TAGS");
    for (const std::string& name : names) s0(name);
    return end_chunk();
}

Lwo2Writer& Lwo2Writer::layer(uint16_t number, const std::string& name) {
    begin_chunk("LAYR");
    u2(number).u2(0).f4(0).f4(0).f4(0).s0(name);
    return end_chunk();
}

Lwo2Writer& Lwo2Writer::points(const std::vector<Lwo2Point>& points) {
    begin_chunk("PNTS");
    for (const Lwo2Point& p : points) f4(p.x).f4(p.y).f4(p.z);
    return end_chunk();
}

Lwo2Writer& Lwo2Writer::bbox(const std::vector<Lwo2Point>& points) {
    Lwo2Point low = {0, 0, 0};
    Lwo2Point high = {0, 0, 0};
    for (size_t i = 0; i < points.size(); i++) {
        const Lwo2Point& p = points[i];
        low = i == 0 ? p : Lwo2Point{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = i == 0 ? p : Lwo2Point{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    begin_chunk("BBOX");
    f4(low.x).f4(low.y).f4(low.z).f4(high.x).f4(high.y).f4(high.z);
    return end_chunk();
}

Lwo2Writer& Lwo2Writer::polygons(const std::vector<std::vector<uint32_t>>& polygons, const char* type,
                                 uint16_t flags) {
    begin_chunk("POLS");
    id4(type);
    for (const std::vector<uint32_t>& polygon : polygons) {
        u2(static_cast<uint16_t>(flags | (polygon.size() & 0x03FF)));
        for (uint32_t index : polygon) vx(index);
    }
    return end_chunk();
}

Lwo2Writer& Lwo2Writer::polygon_tags(const std::vector<uint16_t>& tags, const char* type) {
    begin_chunk("PTAG");
    id4(type);
    for (size_t i = 0; i < tags.size(); i++) vx(static_cast<uint32_t>(i)).u2(tags[i]);
    return end_chunk();
}

Lwo2Writer& Lwo2Writer::morph_map(const std::string& name, const std::vector<Lwo2PointValue>& offsets) {
    begin_chunk("VMAP");
    id4("MORF").u2(3).s0(name);
    for (const Lwo2PointValue& entry : offsets) {
        vx(entry.point).f4(entry.values[0]).f4(entry.values[1]).f4(entry.values[2]);
    }
    return end_chunk();
}

Lwo2Writer& Lwo2Writer::uv_map(const std::string& name, const std::vector<Lwo2PointValue>& uvs) {
    begin_chunk("VMAP");
    id4("TXUV").u2(2).s0(name);
    for (const Lwo2PointValue& entry : uvs) vx(entry.point).f4(entry.values[0]).f4(entry.values[1]);
    return end_chunk();
}

Lwo2Writer& Lwo2Writer::polygon_uv_map(const std::string& name, const std::vector<Lwo2PolygonUv>& uvs) {
    begin_chunk("VMAD");
    id4("TXUV").u2(2).s0(name);
    for (const Lwo2PolygonUv& entry : uvs) vx(entry.point).vx(entry.polygon).f4(entry.u).f4(entry.v);
    return end_chunk();
}

Lwo2Writer& Lwo2Writer::weight_map(const std::string& name, const std::vector<Lwo2PointValue>& weights) {
    begin_chunk("VMAP");
    id4("WGHT").u2(1).s0(name);
    for (const Lwo2PointValue& entry : weights) vx(entry.point).f4(entry.values[0]);
    return end_chunk();
}

Lwo2Writer& Lwo2Writer::polygon_weight_map(const std::string& name, const std::vector<Lwo2PolygonUv>& weights) {
    begin_chunk("VMAD");
    id4("WGHT").u2(1).s0(name);
    for (const Lwo2PolygonUv& entry : weights) vx(entry.point).vx(entry.polygon).f4(entry.u);
    return end_chunk();
}

Lwo2Writer& Lwo2Writer::still_clip(uint32_t index, const std::string& file_name) {
    begin_chunk("CLIP");
    u4(index);
    begin_sub("STIL").s0(file_name).end_sub();
    return end_chunk();
}

// The texture placement as LightWave writes it; the player reads only CNTR and SIZE.
static void lwo2_texture_map(Lwo2Writer& w, const Lwo2ImageBlock& block) {
    w.begin_sub("TMAP");
    w.begin_sub("CNTR").f4(block.center[0]).f4(block.center[1]).f4(block.center[2]).vx(0).end_sub();
    w.begin_sub("SIZE").f4(block.size[0]).f4(block.size[1]).f4(block.size[2]).vx(0).end_sub();
    w.begin_sub("ROTA").f4(0).f4(0).f4(0).vx(0).end_sub();
    w.begin_sub("FALL").u2(0).f4(0).f4(0).f4(0).vx(0).end_sub();
    w.begin_sub("OREF").s0(block.reference_object).end_sub();
    w.begin_sub("CSYS").u2(0).end_sub();
    w.end_sub();
}

Lwo2Writer& Lwo2Writer::image_block(const Lwo2ImageBlock& block) {
    begin_sub("BLOK");
    begin_sub("IMAP").s0("\x80");
    begin_sub("CHAN").id4(block.channel.c_str()).end_sub();
    begin_sub("OPAC").u2(0).f4(1).vx(0).end_sub();
    begin_sub("ENAB").u2(1).end_sub();
    begin_sub("NEGA").u2(0).end_sub();
    end_sub();
    if (block.texture_map) lwo2_texture_map(*this, block);
    if (block.projection >= 0) begin_sub("PROJ").u2(static_cast<uint16_t>(block.projection)).end_sub();
    if (block.axis >= 0) begin_sub("AXIS").u2(static_cast<uint16_t>(block.axis)).end_sub();
    if (block.clip != 0) begin_sub("IMAG").vx(block.clip).end_sub();
    begin_sub("WRAP").u2(1).u2(1).end_sub();
    begin_sub("WRPW").f4(1).vx(0).end_sub();
    begin_sub("WRPH").f4(1).vx(0).end_sub();
    if (!block.uv_map.empty()) begin_sub("VMAP").s0(block.uv_map).end_sub();
    return end_sub();
}

Lwo2Writer& Lwo2Writer::surface(const Lwo2Surface& surface) {
    begin_chunk("SURF");
    s0(surface.name).s0(surface.source);
    begin_sub("COLR").f4(surface.color[0]).f4(surface.color[1]).f4(surface.color[2]).vx(0).end_sub();
    begin_sub("DIFF").f4(surface.diffuse).vx(0).end_sub();
    if (surface.smoothing != 0.0f) begin_sub("SMAN").f4(surface.smoothing).end_sub();
    if (surface.transparency != 0.0f) begin_sub("TRAN").f4(surface.transparency).vx(0).end_sub();
    begin_sub("SIDE").u2(static_cast<uint16_t>(surface.sides)).end_sub();
    for (const Lwo2ImageBlock& block : surface.blocks) image_block(block);
    return end_chunk();
}

std::vector<uint8_t> Lwo2Writer::finish() {
    if (!open_.empty()) {
        fprintf(stderr, "lwo2_writer: finish with %zu chunks open\n", open_.size());
        abort();
    }
    uint32_t size = static_cast<uint32_t>(data_.size() - 8);
    for (int i = 0; i < 4; i++)
        data_[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (24 - 8 * i));
    return data_;
}

std::vector<uint8_t> lwo2_cube_file(void) {
    std::vector<Lwo2Point> corners = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                      {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                      {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
    std::vector<std::vector<uint32_t>> faces = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1},
                                                {2, 6, 7, 3}, {0, 3, 7, 4}, {1, 5, 6, 2}};
    Lwo2Surface surface;
    surface.name = "Default";
    Lwo2Writer w;
    w.tags({"Default"}).layer().points(corners).bbox(corners).polygons(faces);
    w.polygon_tags(std::vector<uint16_t>(faces.size(), 0)).surface(surface);
    return w.finish();
}
