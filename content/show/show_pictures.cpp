#include "content/show/show_pictures.h"

#include "content/writer/jpeg_writer.h"
#include "content/writer/tga_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

const float PI = 3.14159265358979f;

struct Rgba {
    float r, g, b, a;
};

typedef std::function<Rgba(float u, float v)> Painter;

Rgba rgb(float r, float g, float b) {
    return {r, g, b, 1.0f};
}
Rgba scaled(Rgba c, float s) {
    return {c.r * s, c.g * s, c.b * s, c.a};
}
Rgba plus(Rgba a, Rgba b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a};
}
Rgba blend(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float clamp01(float x) {
    return std::min(std::max(x, 0.0f), 1.0f);
}
float smoothstep(float edge0, float edge1, float x) {
    float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}
float fract(float x) {
    return x - std::floor(x);
}
float square(float x) {
    return x * x;
}

uint8_t to_byte(float c) {
    return static_cast<uint8_t>(std::lround(clamp01(c) * 255.0f));
}

// Samples the painter at pixel centres; u runs left to right and v bottom to top, the way
// texture coordinates address the texture, and row 0 is the bottom row.
TgaPicture paint(int width, int height, const Painter& painter) {
    TgaPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.reserve(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            Rgba c = painter((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                             (static_cast<float>(y) + 0.5f) / static_cast<float>(height));
            picture.rgba.insert(picture.rgba.end(), {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)});
        }
    }
    return picture;
}

[[noreturn]] void picture_fail(const std::string& name, const char* why) {
    fprintf(stderr, "show pictures: %s %s\n", name.c_str(), why);
    abort();
}

ShowFile tga_file(const std::string& name, const TgaPicture& picture, TgaWriterLayout layout, int depth,
                  bool run_length) {
    TgaWriterOptions options;
    options.layout = layout;
    options.depth = depth;
    options.run_length = run_length;
    std::vector<uint8_t> bytes = tga_writer_encode(picture, options);
    if (bytes.empty()) picture_fail(name, "cannot be written in its TGA variant (too many colours?)");
    return {"Demo/images/" + name, bytes};
}

// libjpeg takes the top row first and no alpha.
ShowFile jpeg_file(const std::string& name, const TgaPicture& picture, int quality) {
    std::vector<uint8_t> samples;
    samples.reserve(static_cast<size_t>(picture.width * picture.height * 3));
    for (int y = picture.height - 1; y >= 0; y--) {
        for (int x = 0; x < picture.width; x++) {
            const uint8_t* p = &picture.rgba[static_cast<size_t>((y * picture.width + x) * 4)];
            samples.insert(samples.end(), {p[0], p[1], p[2]});
        }
    }
    JpegWriterOptions options;
    options.quality = quality;
    options.full_chroma = false;
    std::vector<uint8_t> bytes = jpeg_writer_encode(picture.width, picture.height, 3, samples, options);
    if (bytes.empty()) picture_fail(name, "is refused by the JPEG compressor");
    return {"Demo/images/" + name, bytes};
}

int wrap(int value, int period) {
    if (period <= 0) return value;
    int r = value % period;
    return r < 0 ? r + period : r;
}

} // namespace

float show_hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h =
        static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFFu) / 16777215.0f;
}

float show_noise(float x, float y, int period, uint32_t seed) {
    int x0 = static_cast<int>(std::floor(x));
    int y0 = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(x0);
    float fy = y - static_cast<float>(y0);
    float sx = fx * fx * (3.0f - 2.0f * fx);
    float sy = fy * fy * (3.0f - 2.0f * fy);
    auto at = [&](int i, int j) { return show_hash(wrap(x0 + i, period), wrap(y0 + j, period), seed); };
    float bottom = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
    float top = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
    return bottom + (top - bottom) * sy;
}

float show_fbm(float x, float y, int octaves, int period, uint32_t seed) {
    float sum = 0.0f;
    float weight = 1.0f;
    float total = 0.0f;
    for (int o = 0; o < octaves; o++) {
        sum += weight * show_noise(x, y, period, seed + static_cast<uint32_t>(o) * 101u);
        total += weight;
        x *= 2.0f;
        y *= 2.0f;
        if (period > 0) period *= 2;
        weight *= 0.5f;
    }
    return sum / total;
}

namespace {

// The full moon seen face on: grey highlands, darker blue-grey seas, craters with bright rims,
// two rayed craters, and a darker limb. The disc fills the square (radius 0.5), and the surface
// goes on outside it so that filtering at the limb finds no dark fringe.
TgaPicture picture_moon(void) {
    struct Crater {
        float x, y, r;
    };
    std::vector<Crater> craters;
    for (int i = 0; craters.size() < 140; i++) {
        Crater c = {show_hash(i, 1, 7), show_hash(i, 2, 7),
                    0.004f + 0.045f * std::pow(show_hash(i, 3, 7), 4.0f)};
        if (square(c.x - 0.5f) + square(c.y - 0.5f) < square(0.47f)) craters.push_back(c);
    }
    const Crater rayed[2] = {{0.43f, 0.2f, 0.018f}, {0.36f, 0.62f, 0.011f}};
    return paint(512, 512, [&](float u, float v) {
        float r = 2.0f * std::sqrt(square(u - 0.5f) + square(v - 0.5f));
        float h = 0.84f + 0.1f * (show_fbm(u * 10.0f, v * 10.0f, 4, 0, 11) - 0.5f);
        // The seas lie mostly in the upper left half, as on the moon we see.
        float bias = 0.14f * ((0.5f - u) + (v - 0.5f));
        float sea = smoothstep(0.45f, 0.55f, show_fbm(u * 1.7f + 1.3f, v * 1.7f + 0.7f, 5, 0, 12) + bias);
        h *= 1.0f - 0.48f * sea;
        for (const Crater& c : craters) {
            float q = std::sqrt(square(u - c.x) + square(v - c.y)) / c.r;
            if (q > 1.5f) continue;
            if (q < 1.0f) h *= 0.9f + 0.1f * q * q;
            h += 0.03f * std::exp(-square((q - 1.0f) / 0.25f));
        }
        for (const Crater& c : rayed) {
            float d = std::sqrt(square(u - c.x) + square(v - c.y));
            float angle = std::atan2(v - c.y, u - c.x);
            // Streaks of uneven width: noise around the crater, stretched along the radius.
            float ray = smoothstep(0.6f, 0.85f, show_noise((angle + PI) * 7.0f, d * 3.0f, 0, 13));
            h += (0.12f * ray * std::exp(-d / 0.14f) + 0.12f * std::exp(-square(d / (2.0f * c.r)))) *
                 smoothstep(0.6f * c.r, 1.5f * c.r, d);
        }
        h *= 0.72f + 0.28f * std::sqrt(std::max(0.0f, 1.0f - square(std::min(r, 1.0f))));
        return rgb(h * (0.95f - 0.04f * sea), h * (0.96f - 0.02f * sea), h * 1.0f);
    });
}

// A star sprite for additive quads: a core, a halo and four faint spikes, black at the edges.
TgaPicture picture_star(void) {
    return paint(32, 32, [](float u, float v) {
        float dx = u - 0.5f;
        float dy = v - 0.5f;
        float r = std::sqrt(dx * dx + dy * dy);
        float spikes = std::exp(-std::fabs(dx) / 0.02f) * std::exp(-square(dy / 0.28f)) +
                       std::exp(-std::fabs(dy) / 0.02f) * std::exp(-square(dx / 0.28f));
        float i = std::exp(-square(r / 0.08f)) + 0.3f * std::exp(-square(r / 0.2f)) + 0.35f * spikes;
        i *= smoothstep(0.5f, 0.38f, std::max(std::fabs(dx), std::fabs(dy)));
        return rgb(0.85f * i, 0.9f * i, 1.0f * i);
    });
}

// The sea's sphere map. Water seen at a low angle reflects away from the viewer, and such
// reflections all land near the map's rim, at the angle (from the top) of the reflected ray's
// sideways against its upward part: straight ahead is the top of the rim, and the same angle
// covers a wide stretch of near water and a narrow one far off. So the moon's glitter path is a
// bright sector round the top of the rim, broken up by noise along the rim, with sparkles; the
// rest of the rim is the sky's glow over the horizon, lighter towards the moon.
TgaPicture picture_sea_reflection(void) {
    return paint(256, 256, [](float u, float v) {
        float dx = u - 0.5f;
        float dy = v - 0.5f;
        float rho = std::min(2.0f * std::sqrt(dx * dx + dy * dy), 1.0f);
        float angle = std::atan2(dx, dy); // 0 at the top, +-pi at the bottom
        float rim = std::pow(rho, 3.0f);
        Rgba sky = blend(rgb(0.012f, 0.02f, 0.055f), rgb(0.03f, 0.05f, 0.13f), rim);
        sky = scaled(sky, 0.85f + 0.5f * std::exp(-square(angle / 0.9f)));
        float path = std::exp(-square(angle / 0.32f)) * rim;
        path *= 0.2f + 1.0f * smoothstep(0.3f, 0.8f, show_noise(angle * 60.0f + 40.0f, rho * 12.0f, 0, 21));
        int x = static_cast<int>(u * 256.0f);
        int y = static_cast<int>(v * 256.0f);
        float sparkle = show_hash(x, y, 22) > 0.985f ? 0.6f * (0.15f + 2.0f * path) : 0.0f;
        return plus(sky, rgb(0.75f * path + sparkle, 0.78f * path + sparkle, 0.88f * path + sparkle));
    });
}

// The moon's halo for an additive quad: two soft falls of cold light, black at the edge.
TgaPicture picture_glow(void) {
    return paint(128, 128, [](float u, float v) {
        float r = std::sqrt(square(u - 0.5f) + square(v - 0.5f));
        float i = (0.45f * std::exp(-square(r / 0.13f)) + 0.25f * std::exp(-square(r / 0.3f))) *
                  smoothstep(0.5f, 0.38f, r);
        return rgb(0.52f * i, 0.6f * i, 0.82f * i);
    });
}

// A lamp's glow for an additive quad: a hot core in warm light, black at the edge.
TgaPicture picture_lamp(void) {
    return paint(64, 64, [](float u, float v) {
        float r = std::sqrt(square(u - 0.5f) + square(v - 0.5f));
        float i =
            (std::exp(-square(r / 0.05f)) + 0.45f * std::exp(-square(r / 0.16f))) * smoothstep(0.5f, 0.4f, r);
        return rgb(1.0f * i, 0.8f * i + 0.2f * std::exp(-square(r / 0.04f)),
                   0.45f * i + 0.4f * std::exp(-square(r / 0.04f)));
    });
}

// The title's silver, top to bottom: moon white, a bright line, then steel falling to blue. One
// colour a row, so the colour map holds it.
TgaPicture picture_title_silver(void) {
    return paint(16, 128, [](float, float v) {
        if (v > 0.62f) return blend(rgb(1.0f, 1.0f, 1.0f), rgb(0.86f, 0.9f, 1.0f), (v - 0.62f) / 0.38f);
        if (v > 0.55f) return blend(rgb(0.72f, 0.8f, 0.94f), rgb(1.0f, 1.0f, 1.0f), (v - 0.55f) / 0.07f);
        return blend(rgb(0.3f, 0.4f, 0.72f), rgb(0.72f, 0.8f, 0.94f), v / 0.55f);
    });
}

// The overlay's band: soft cold lines across it, fading at both ends. Sixteen levels of line by
// sixteen of fade keep the colour map within 256 entries; whole rows of one colour keep the
// run-length packets long.
TgaPicture picture_band(void) {
    return paint(64, 64, [](float u, float v) {
        float line = std::pow(0.5f + 0.5f * std::sin(2.0f * PI * 4.0f * v), 3.0f);
        float fade = clamp01(std::min(u, 1.0f - u) / 0.12f);
        float i = std::round(line * 15.0f) / 15.0f * std::round(fade * 15.0f) / 15.0f;
        return rgb(0.01f + 0.22f * i, 0.02f + 0.5f * i, 0.07f + 0.78f * i);
    });
}

// Planks across the pier: grain along u, eight planks up v with dark gaps, butt joints and nails.
TgaPicture picture_wood(void) {
    return paint(256, 256, [](float u, float v) {
        int plank = static_cast<int>(v * 8.0f);
        float pv = fract(v * 8.0f);
        float offset = show_hash(plank, 0, 31) * 10.0f;
        float grain = show_fbm(u * 3.0f + offset, pv * 1.5f + static_cast<float>(plank) * 3.0f, 4, 0, 32);
        float rings = 0.5f + 0.5f * std::sin((u * 9.0f + grain * 7.0f + offset) * 2.0f * PI);
        float tone = 0.8f + 0.35f * show_hash(plank, 1, 31);
        float c = (0.55f + 0.35f * grain + 0.18f * rings) * tone;
        Rgba wood = rgb(0.3f * c, 0.2f * c, 0.13f * c);
        float joint = fract(static_cast<float>(plank) * 0.37f + 0.1f);
        if (pv < 0.07f || std::fabs(u - joint) < 0.004f) return rgb(0.03f, 0.02f, 0.015f);
        for (float nail : {joint + 0.03f, joint - 0.03f}) {
            if (square(u - fract(nail)) + square((pv - 0.5f) / 8.0f) < square(0.006f))
                return rgb(0.1f, 0.1f, 0.11f);
        }
        return wood;
    });
}

// One window of the facade: frame, mullions, warm light behind a curtain or a dark pane with the
// moon's sheen; wu, wv run 0..1 across the opening.
Rgba facade_window(float wu, float wv, bool lit, uint32_t seed) {
    if (wu < 0.08f || wu > 0.92f || wv < 0.06f || wv > 0.94f) return rgb(0.05f, 0.04f, 0.035f);
    if (std::fabs(wu - 0.5f) < 0.035f || std::fabs(wv - 0.62f) < 0.03f) return rgb(0.06f, 0.05f, 0.04f);
    if (!lit) {
        float sheen = smoothstep(0.15f, 0.0f, std::fabs(wu - wv * 0.8f - 0.1f));
        return rgb(0.03f + 0.08f * sheen, 0.04f + 0.09f * sheen, 0.09f + 0.14f * sheen);
    }
    float curtain = 0.82f + 0.18f * std::sin(wu * 40.0f + static_cast<float>(seed));
    float glow = (0.75f + 0.25f * (1.0f - wv)) * curtain;
    return rgb(1.0f * glow, 0.74f * glow, 0.36f * glow);
}

// A brick house front by night: 24 courses of bricks, two floors of three windows, some lit.
// Everything repeats at the edges, so walls of any length tile it.
TgaPicture picture_facade(void) {
    return paint(256, 256, [](float u, float v) {
        for (int floor = 0; floor < 2; floor++) {
            float v0 = floor == 0 ? 0.12f : 0.6f;
            for (int column = 0; column < 3; column++) {
                float u0 = (static_cast<float>(column) * 2.0f + 1.0f) / 6.0f - 0.085f;
                float wu = (u - u0) / 0.17f;
                float wv = (v - v0) / 0.28f;
                if (wu >= 0.0f && wu <= 1.0f && wv >= 0.0f && wv <= 1.0f) {
                    uint32_t seed = static_cast<uint32_t>(floor * 3 + column);
                    return facade_window(wu, wv, show_hash(floor, column, 41) > 0.35f, seed);
                }
                if (wu >= -0.05f && wu <= 1.05f && wv >= -0.07f && wv < 0.0f) return rgb(0.16f, 0.15f, 0.14f);
            }
        }
        int course = static_cast<int>(v * 24.0f);
        float shift = (course % 2) * 0.5f;
        int brick = static_cast<int>(std::floor(u * 8.0f + shift));
        float bu = fract(u * 8.0f + shift);
        float bv = fract(v * 24.0f);
        if (bu < 0.06f || bv < 0.12f) return rgb(0.07f, 0.065f, 0.07f);
        float tone = (0.7f + 0.4f * show_hash(brick & 7, course, 42)) *
                     (0.8f + 0.3f * show_noise(u * 32.0f, v * 32.0f, 32, 43));
        return rgb(0.2f * tone, 0.09f * tone, 0.07f * tone);
    });
}

// Slate roof tiles in overlapping rows, each lighter at its lower edge, with a cold sheen.
TgaPicture picture_roof(void) {
    return paint(128, 128, [](float u, float v) {
        int row = static_cast<int>(v * 8.0f);
        float shift = (row % 2) * 0.5f;
        float tu = fract(u * 6.0f + shift);
        float tv = fract(v * 8.0f);
        int tile = static_cast<int>(std::floor(u * 6.0f + shift));
        if (tu < 0.05f || tv > 0.93f) return rgb(0.02f, 0.02f, 0.03f);
        float shade = (0.55f + 0.55f * (1.0f - tv)) * (0.85f + 0.3f * show_hash(tile & 7, row, 51));
        return rgb(0.09f * shade, 0.1f * shade, 0.15f * shade);
    });
}

// Cobbles: rounded stones on a jittered grid, dark and wet.
TgaPicture picture_cobbles(void) {
    return paint(128, 128, [](float u, float v) {
        float cu = u * 8.0f;
        float cv = v * 8.0f;
        int i = static_cast<int>(cu);
        int j = static_cast<int>(cv);
        float du = fract(cu) - 0.5f;
        float dv = fract(cv) - 0.5f;
        float edge = std::pow(std::pow(std::fabs(du), 4.0f) + std::pow(std::fabs(dv), 4.0f), 0.25f);
        if (edge > 0.44f) return rgb(0.02f, 0.02f, 0.025f);
        float tone = (0.6f + 0.4f * show_hash(i, j, 61)) * (1.0f - 0.9f * edge);
        float wet = 0.1f * smoothstep(0.2f, 0.0f, std::fabs(du + dv * 0.5f));
        return rgb(0.12f * tone + wet * 0.8f, 0.12f * tone + wet * 0.6f, 0.15f * tone + wet * 0.4f);
    });
}

// A 5 x 7 pixel font for the neon signs; rows top to bottom, 'X' lit.
const char* glyph(char c) {
    switch (c) {
    case 'A':
        return ".XXX.X...XX...XXXXXXX...XX...XX...X";
    case 'B':
        return "XXXX.X...XX...XXXXX.X...XX...XXXXX.";
    case 'E':
        return "XXXXXX....X....XXXX.X....X....XXXXX";
    case 'H':
        return "X...XX...XX...XXXXXXX...XX...XX...X";
    case 'J':
        return "..XXX...X....X....X....X.X..X..XX..";
    case 'L':
        return "X....X....X....X....X....X....XXXXX";
    case 'M':
        return "X...XXX.XXX.X.XX.X.XX...XX...XX...X";
    case 'N':
        return "X...XXX..XX.X.XX..XXX...XX...XX...X";
    case 'O':
        return ".XXX.X...XX...XX...XX...XX...X.XXX.";
    case 'R':
        return "XXXX.X...XX...XXXXX.X.X..X..X.X...X";
    case 'T':
        return "XXXXX..X....X....X....X....X....X..";
    case 'Z':
        return "XXXXX....X...X...X...X...X....XXXXX";
    case '*':
        return ".....X.X.X.XXX.XXXXX.XXX.X.X.X.....";
    default:
        return "...................................";
    }
}

// A neon sign: the text in glass tubes of one colour with a soft glow, on a black board. The
// text fills the board's width once, so a board one texture wide scrolls without a seam.
TgaPicture picture_neon(const std::string& text, Rgba tube) {
    std::vector<std::pair<float, float>> lit; // cell centres in pixels
    const float cell = 256.0f / (static_cast<float>(text.size()) * 6.0f);
    const float top = 32.0f + 3.5f * cell;
    for (size_t k = 0; k < text.size(); k++) {
        const char* g = glyph(text[k]);
        for (int row = 0; row < 7; row++) {
            for (int col = 0; col < 5; col++) {
                if (g[row * 5 + col] != 'X') continue;
                lit.push_back({(static_cast<float>(k) * 6.0f + static_cast<float>(col) + 1.0f) * cell,
                               top - (static_cast<float>(row) + 0.5f) * cell});
            }
        }
    }
    return paint(256, 64, [&](float u, float v) {
        float x = u * 256.0f;
        float y = v * 64.0f;
        float core = 0.0f;
        float halo = 0.0f;
        for (const auto& p : lit) {
            float d2 = square(x - p.first) / square(cell) + square(y - p.second) / square(cell);
            if (d2 > 16.0f) continue;
            core = std::max(core, smoothstep(0.36f, 0.2f, d2));
            halo += 0.09f * std::exp(-d2 / 2.5f);
        }
        float board = (y < 3.0f || y > 61.0f) ? 0.12f : 0.0f;
        float i = std::min(halo, 0.8f);
        return rgb(std::max(core, tube.r * i + board * 0.5f + 0.015f),
                   std::max(core * 0.8f + tube.g * core, tube.g * i + board * 0.5f + 0.01f),
                   std::max(core, tube.b * i + board * 0.6f + 0.025f));
    });
}

// The tram's side: teal skirt, a row of warm windows between cream pillars, a dark roof line.
TgaPicture picture_tram(void) {
    return paint(128, 64, [](float u, float v) {
        if (v < 0.1f) return rgb(0.02f, 0.02f, 0.02f);
        if (v > 0.9f) return rgb(0.05f, 0.06f, 0.06f);
        if (v > 0.45f && v < 0.8f) {
            float w = fract(u * 5.0f);
            if (w > 0.1f && w < 0.9f) {
                float glow = 0.8f + 0.2f * (0.8f - v) / 0.35f;
                return rgb(0.95f * glow, 0.78f * glow, 0.45f * glow);
            }
            return rgb(0.36f, 0.34f, 0.27f);
        }
        if (v >= 0.8f) return rgb(0.36f, 0.34f, 0.27f);
        return std::fabs(v - 0.3f) < 0.02f ? rgb(0.6f, 0.5f, 0.2f) : rgb(0.04f, 0.2f, 0.22f);
    });
}

// Granite for the lighthouse rock: mottled grey with dark cracks and pale speckles.
TgaPicture picture_rock(void) {
    return paint(256, 256, [](float u, float v) {
        float n = show_fbm(u * 6.0f, v * 6.0f, 5, 6, 71);
        float crack =
            smoothstep(0.012f, 0.0f, std::fabs(show_fbm(u * 3.0f + 9.0f, v * 3.0f, 4, 3, 72) - 0.5f));
        float speck =
            show_hash(static_cast<int>(u * 256.0f), static_cast<int>(v * 256.0f), 73) > 0.97f ? 0.12f : 0.0f;
        float c = (0.4f + 0.5f * n) * (1.0f - 0.3f * crack) + speck;
        return rgb(0.5f * c, 0.5f * c, 0.55f * c);
    });
}

// The lighthouse's paint: five bands, red and white, with the joints of the stone courses. Every
// row is one colour, which suits run-length packets.
TgaPicture picture_tower(void) {
    return paint(64, 256, [](float, float v) {
        if (fract(v * 40.0f) < 0.08f) return rgb(0.25f, 0.22f, 0.2f);
        int band = static_cast<int>(v * 5.0f);
        return band % 2 == 0 ? rgb(0.72f, 0.1f, 0.08f) : rgb(0.9f, 0.88f, 0.82f);
    });
}

// The light beam: bright at the lamp (u = 0), dying away along u, soft across v.
TgaPicture picture_beam(void) {
    return paint(128, 16, [](float u, float v) {
        float i = std::pow(1.0f - u, 1.7f) * std::pow(std::sin(PI * v), 1.5f) * 0.6f;
        return rgb(1.0f * i, 0.93f * i, 0.75f * i);
    });
}

// Quay stone: courses of dressed blocks of different lengths, with a little moss at the foot of
// each course.
TgaPicture picture_stone(void) {
    return paint(256, 256, [](float u, float v) {
        int course = static_cast<int>(v * 4.0f);
        float cv = fract(v * 4.0f);
        float shift = show_hash(course, 0, 81);
        float cu = u * 3.0f + shift;
        int block = static_cast<int>(std::floor(cu));
        float bu = fract(cu);
        if (bu < 0.025f || cv < 0.04f) return rgb(0.06f, 0.06f, 0.065f);
        float n = show_fbm(u * 16.0f, v * 16.0f, 4, 16, 82);
        float tone = (0.75f + 0.3f * show_hash(block & 3, course, 83)) * (0.6f + 0.5f * n);
        float moss = smoothstep(0.25f, 0.05f, cv) * show_noise(u * 40.0f, v * 40.0f, 40, 84) * 0.5f;
        return rgb(0.36f * tone - 0.1f * moss, 0.37f * tone + 0.02f * moss, 0.4f * tone - 0.12f * moss);
    });
}

// The band carved round the plinth: a meander above and below, and the moon's eight phases in
// between, raised from the stone. u runs once around the plinth.
TgaPicture picture_carving(void) {
    return paint(512, 128, [](float u, float v) {
        float n = show_fbm(u * 32.0f, v * 8.0f, 4, 32, 91);
        Rgba stone = rgb(0.45f * (0.8f + 0.3f * n), 0.44f * (0.8f + 0.3f * n), 0.42f * (0.8f + 0.3f * n));
        Rgba groove = scaled(stone, 0.35f);
        float band = v < 0.2f ? v / 0.2f : (v > 0.8f ? (v - 0.8f) / 0.2f : -1.0f);
        if (band >= 0.0f) {
            // A meander: a square wave of grooves, 16 turns around the plinth.
            float x = fract(u * 16.0f);
            bool wall = (x < 0.1f) || (x > 0.5f && x < 0.6f);
            bool rail = (x < 0.6f ? band > 0.75f : band < 0.25f) && band > 0.15f && band < 0.85f;
            return (wall && band > 0.15f && band < 0.85f) || rail ? groove : stone;
        }
        // Discs of 26 pixels' radius, one in each eighth of the band.
        float px = (fract(u * 8.0f) - 0.5f) * 64.0f;
        float py = (v - 0.5f) * 128.0f;
        float r = std::sqrt(px * px + py * py) / 26.0f;
        if (r > 1.0f) return r < 1.1f ? groove : stone;
        int phase = static_cast<int>(u * 8.0f) % 8;
        float terminator = std::cos(static_cast<float>(phase) * PI / 4.0f);
        float x = px / std::sqrt(std::max(1.0f, 676.0f - py * py));
        bool lit = phase < 4 ? x > terminator : x < -terminator;
        return lit ? scaled(stone, 1.35f) : scaled(stone, 0.6f);
    });
}

// Clouds with alpha: fractal density that repeats along u and thins out at the top and bottom;
// moonlit edges are lighter. Where the cloud is clear the colour stays the edge's, so filtering
// draws no dark rims.
TgaPicture picture_clouds(uint32_t seed) {
    return paint(256, 128, [seed](float u, float v) {
        float n = show_fbm(u * 4.0f, v * 2.0f, 5, 4, seed);
        float window = smoothstep(0.0f, 0.35f, v) * smoothstep(1.0f, 0.6f, v);
        float density = smoothstep(0.42f, 0.68f, n * (0.6f + 0.55f * window)) * window;
        float light = 0.5f + 0.5f * show_fbm(u * 8.0f + 5.0f, v * 4.0f + 2.0f, 3, 8, seed + 1);
        float lining = 0.35f * (1.0f - density);
        Rgba c = rgb(0.42f * light + lining, 0.46f * light + lining, 0.58f * light + lining);
        c.a = density * 0.92f;
        return c;
    });
}

// The weather vane's gilding: gold with engraved hatching and wear.
TgaPicture picture_gilt(void) {
    return paint(128, 128, [](float u, float v) {
        float hatch = smoothstep(0.1f, 0.0f, std::fabs(fract((u + v) * 24.0f) - 0.5f) - 0.38f);
        float wear = show_fbm(u * 8.0f, v * 8.0f, 4, 8, 101);
        float c = (0.55f + 0.45f * wear) * (1.0f - 0.45f * hatch);
        return rgb(0.62f * c, 0.45f * c, 0.16f * c);
    });
}

// The sky as a chrome ball sees it (a sphere map): dark blue above with stars and the moon, a
// horizon of warm town lights, dark ground below.
TgaPicture picture_sky_reflection(void) {
    return paint(256, 256, [](float u, float v) {
        float dx = u - 0.5f;
        float dy = v - 0.5f;
        float rho = std::min(2.0f * std::sqrt(dx * dx + dy * dy), 1.0f);
        float moon = smoothstep(0.05f, 0.035f, std::sqrt(square(u - 0.64f) + square(v - 0.76f)));
        float halo = 0.25f * std::exp(-(square(u - 0.64f) + square(v - 0.76f)) / 0.01f);
        int x = static_cast<int>(u * 256.0f);
        int y = static_cast<int>(v * 256.0f);
        if (dy > -0.04f) {
            float star = show_hash(x, y, 111) > 0.994f ? 0.6f : 0.0f;
            Rgba sky = blend(rgb(0.03f, 0.05f, 0.14f), rgb(0.1f, 0.14f, 0.3f), rho);
            return plus(sky, rgb(moon + halo + star, moon + halo + star, moon * 0.95f + halo * 1.2f + star));
        }
        float town = (dy > -0.1f && show_hash(x / 3, y / 2, 112) > 0.8f) ? 0.8f : 0.0f;
        return rgb(0.02f + town, 0.02f + town * 0.7f, 0.03f + town * 0.35f);
    });
}

// Mist for additive strips that scroll up: soft wisps, repeating up v, fading at both sides.
TgaPicture picture_mist(void) {
    return paint(64, 128, [](float u, float v) {
        float n = show_fbm(u * 3.0f, v * 4.0f, 4, 4, 121);
        float i = smoothstep(0.4f, 0.8f, n) * square(std::sin(PI * u)) * 0.22f;
        return rgb(0.55f * i, 0.6f * i, 0.75f * i);
    });
}

// A lamp's reflection on rippled water: a warm streak broken into dashes, repeating up v so that
// it scrolls without a seam.
TgaPicture picture_ripple(void) {
    return paint(32, 128, [](float u, float v) {
        float wobble = 0.3f * show_noise(u * 4.0f, v * 8.0f, 8, 131);
        float dash = smoothstep(0.3f, 0.9f, 0.5f + 0.5f * std::sin(2.0f * PI * (v * 8.0f + wobble)));
        float i = std::exp(-square((u - 0.5f) / 0.2f)) * dash * 0.8f;
        return rgb(1.0f * i, 0.7f * i, 0.35f * i);
    });
}

} // namespace

std::vector<ShowFile> show_pictures(void) {
    const TgaWriterLayout MAPPED = TGA_WRITER_COLOUR_MAPPED;
    const TgaWriterLayout TRUE = TGA_WRITER_TRUE_COLOUR;
    return {
        jpeg_file("moon.jpg", picture_moon(), 90),
        jpeg_file("wood.jpg", picture_wood(), 85),
        jpeg_file("stone.jpg", picture_stone(), 85),
        jpeg_file("carving.jpg", picture_carving(), 88),
        tga_file("title.tga", picture_title_silver(), MAPPED, 8, false),
        tga_file("band_scdn.tga", picture_band(), MAPPED, 8, true),
        tga_file("facade.tga", picture_facade(), TRUE, 16, false),
        tga_file("roof.tga", picture_roof(), TRUE, 16, false),
        tga_file("cobbles.tga", picture_cobbles(), TRUE, 16, false),
        tga_file("neon_hotel_sclt.tga", picture_neon("HOTEL MOON *", rgb(1.0f, 0.2f, 0.55f)), TRUE, 16, true),
        tga_file("neon_bar_scrt.tga", picture_neon("JAZZ BAR *", rgb(0.25f, 0.85f, 1.0f)), TRUE, 16, true),
        tga_file("tram.tga", picture_tram(), TRUE, 16, true),
        tga_file("star.tga", picture_star(), TRUE, 24, false),
        tga_file("sea_env.tga", picture_sea_reflection(), TRUE, 24, false),
        tga_file("glow.tga", picture_glow(), TRUE, 24, false),
        tga_file("lamp.tga", picture_lamp(), TRUE, 24, false),
        tga_file("gilt.tga", picture_gilt(), TRUE, 24, false),
        tga_file("sky_env.tga", picture_sky_reflection(), TRUE, 24, false),
        tga_file("rock.tga", picture_rock(), TRUE, 24, true),
        tga_file("tower.tga", picture_tower(), TRUE, 24, true),
        tga_file("beam.tga", picture_beam(), TRUE, 24, true),
        tga_file("mist_scup.tga", picture_mist(), TRUE, 24, true),
        tga_file("ripple_scdn.tga", picture_ripple(), TRUE, 24, true),
        tga_file("clouds_high.tga", picture_clouds(141), TRUE, 32, false),
        tga_file("clouds_low.tga", picture_clouds(151), TRUE, 32, true),
    };
}
