#include "app/artwork.h"

#include <cmath>
#include <cstddef>

struct ArtworkColour {
    float r, g, b;
};

// Where things are, as shares of the picture's width (x) and height (y, radius).
struct ArtworkLayout {
    float horizon; // y of the horizon
    float moon_x, moon_y, moon_radius;
    int stars;  // 1: a starry sky
    int island; // 1: an island on the left of the horizon
};

static const ArtworkColour ARTWORK_SKY_TOP = {8.0f, 12.0f, 36.0f};
static const ArtworkColour ARTWORK_SKY_HORIZON = {58.0f, 62.0f, 112.0f};
static const ArtworkColour ARTWORK_SEA_NEAR = {5.0f, 9.0f, 24.0f};
static const ArtworkColour ARTWORK_SEA_FAR = {30.0f, 40.0f, 80.0f};
static const ArtworkColour ARTWORK_MOON = {246.0f, 240.0f, 220.0f};
static const ArtworkColour ARTWORK_GLOW = {120.0f, 118.0f, 140.0f};
static const ArtworkColour ARTWORK_GLINT = {210.0f, 204.0f, 176.0f};
static const ArtworkColour ARTWORK_ISLAND = {9.0f, 11.0f, 24.0f};

// Three darker patches (maria) on the moon's face: centre and radius in moon radii.
static const float ARTWORK_MARIA[3][3] = {
    {-0.30f, -0.25f, 0.34f}, {0.28f, -0.05f, 0.26f}, {0.05f, 0.38f, 0.22f}};

static uint32_t artwork_hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}

static ArtworkColour artwork_mix(ArtworkColour a, ArtworkColour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

static ArtworkColour artwork_add(ArtworkColour a, ArtworkColour b, float amount) {
    return {a.r + b.r * amount, a.g + b.g * amount, a.b + b.b * amount};
}

static float artwork_clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

static uint8_t artwork_byte(float v) {
    if (v <= 0.0f) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(v + 0.5f);
}

static ArtworkColour artwork_moon_face(float dx, float dy, float radius) {
    float d = std::sqrt(dx * dx + dy * dy) / radius;
    // Limb darkening: the rim of the disc is a little dimmer than its centre.
    float shade = 0.82f + 0.18f * std::sqrt(artwork_clamp01(1.0f - d * d));
    for (const float* mare : ARTWORK_MARIA) {
        float mx = dx / radius - mare[0];
        float my = dy / radius - mare[1];
        float inside = 1.0f - std::sqrt(mx * mx + my * my) / mare[2];
        shade -= 0.10f * artwork_clamp01(inside * 3.0f);
    }
    return {ARTWORK_MOON.r * shade, ARTWORK_MOON.g * shade, ARTWORK_MOON.b * shade};
}

static ArtworkColour artwork_sky(const ArtworkLayout* layout, int x, int y, float fx, float fy, float scale,
                                 float pixel) {
    float t = artwork_clamp01(fy / layout->horizon);
    ArtworkColour colour = artwork_mix(ARTWORK_SKY_TOP, ARTWORK_SKY_HORIZON, t * t);
    float dx = (fx - layout->moon_x) * scale;
    float dy = fy - layout->moon_y;
    float distance = std::sqrt(dx * dx + dy * dy);
    float radius = layout->moon_radius;
    colour = artwork_add(colour, ARTWORK_GLOW, 0.55f * std::exp(-(distance - radius) / (radius * 1.6f)));
    uint32_t star = artwork_hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    if (layout->stars && star % 1000u < 3u && distance > radius * 3.0f) {
        float brightness = static_cast<float>(120u + (star >> 12) % 136u) * (1.0f - t * 0.8f);
        colour = artwork_add(colour, {1.0f, 1.0f, 0.95f}, brightness);
    }
    // Antialiased edge: the disc covers a pixel by how far inside the rim its centre lies.
    float cover = artwork_clamp01((radius - distance) / pixel + 0.5f);
    if (cover > 0.0f) colour = artwork_mix(colour, artwork_moon_face(dx, dy, radius), cover);
    return colour;
}

static ArtworkColour artwork_sea(const ArtworkLayout* layout, int x, int y, float fx, float fy, float scale) {
    float t = artwork_clamp01((fy - layout->horizon) / (1.0f - layout->horizon));
    ArtworkColour colour = artwork_mix(ARTWORK_SEA_FAR, ARTWORK_SEA_NEAR, std::pow(t, 0.7f));
    float swell = 1.0f + 0.08f * std::sin(static_cast<float>(y) * 0.9f +
                                          std::sin(static_cast<float>(x) * 0.05f) * 2.0f);
    colour = {colour.r * swell, colour.g * swell, colour.b * swell};
    // The moon's path on the water widens towards the viewer and breaks into glints.
    float half_width = layout->moon_radius * (0.7f + 2.6f * t);
    float off = std::fabs(fx - layout->moon_x) * scale / half_width;
    if (off < 1.0f) {
        uint32_t run = (static_cast<uint32_t>(x) + artwork_hash(7u, static_cast<uint32_t>(y)) % 7u) /
                       (3u + static_cast<uint32_t>(t * 6.0f));
        if (artwork_hash(run, static_cast<uint32_t>(y)) % 100u < static_cast<uint32_t>(75.0f * (1.0f - off)))
            colour = artwork_add(colour, ARTWORK_GLINT, (0.25f + 0.45f * (1.0f - t)) * (1.0f - off * off));
    }
    return colour;
}

// The island's height above the horizon at fx (share of the height), 0 where there is none.
static float artwork_island(float fx) {
    const float end = 0.42f;
    if (fx >= end) return 0.0f;
    float rise = std::pow((end - fx) / end, 0.55f);
    return rise * (0.09f + 0.02f * std::sin(fx * 41.0f) + 0.012f * std::sin(fx * 113.0f + 1.0f));
}

static void artwork_paint(const ArtworkLayout* layout, uint8_t* rgba, int width, int height) {
    if (rgba == nullptr || width < 1 || height < 1) return;
    // Distances are measured in shares of the height, so the moon stays round.
    float scale = static_cast<float>(width) / static_cast<float>(height);
    for (int y = 0; y < height; y++) {
        float fy = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        for (int x = 0; x < width; x++) {
            float fx = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            ArtworkColour colour;
            if (fy < layout->horizon)
                colour = artwork_sky(layout, x, y, fx, fy, scale, 1.0f / static_cast<float>(height));
            else
                colour = artwork_sea(layout, x, y, fx, fy, scale);
            if (layout->island && fy < layout->horizon && fy > layout->horizon - artwork_island(fx))
                colour = ARTWORK_ISLAND;
            uint8_t* pixel =
                rgba + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            pixel[0] = artwork_byte(colour.r);
            pixel[1] = artwork_byte(colour.g);
            pixel[2] = artwork_byte(colour.b);
            pixel[3] = 255;
        }
    }
}

void artwork_moonrise(uint8_t* rgba, int width, int height) {
    const ArtworkLayout layout = {0.64f, 0.66f, 0.30f, 0.085f, 1, 1};
    artwork_paint(&layout, rgba, width, height);
}

void artwork_icon(uint8_t* rgba, int size) {
    const ArtworkLayout layout = {0.70f, 0.5f, 0.36f, 0.25f, 0, 0};
    artwork_paint(&layout, rgba, size, size);
}
