#include "content/show/show_objects.h"

#include "content/show/show_pictures.h"

#include <algorithm>
#include <cmath>

namespace {

const float PI = 3.14159265358979f;
// A smoothing angle of 89.5 degrees, what LightWave offers for round shapes. The player only asks
// whether it is zero.
const float SMOOTH = 1.5621f;

float square_of(float x) {
    return x * x;
}

std::string image_path(const std::string& name) {
    return "C:/Demo/images/" + name;
}

uint16_t colour_surface(ShowMesh* mesh, const std::string& name, float r, float g, float b, bool smooth) {
    Lwo2Surface s;
    s.name = name;
    s.color[0] = r;
    s.color[1] = g;
    s.color[2] = b;
    s.smoothing = smooth ? SMOOTH : 0.0f;
    return show_mesh_surface(mesh, s);
}

// A colour image mapped by a planar projection along axis (0 x, 1 y, 2 z): LightWave's PROJ 0.
Lwo2Surface planar(ShowMesh* mesh, const std::string& name, const std::string& image, int axis, Vec3 size,
                   Vec3 centre, bool smooth) {
    Lwo2Surface s;
    s.name = name;
    s.color[0] = s.color[1] = s.color[2] = 1.0f;
    s.smoothing = smooth ? SMOOTH : 0.0f;
    Lwo2ImageBlock b;
    b.projection = 0;
    b.axis = axis;
    b.clip = show_mesh_image(mesh, image_path(image));
    b.size[0] = size.x;
    b.size[1] = size.y;
    b.size[2] = size.z;
    b.center[0] = centre.x;
    b.center[1] = centre.y;
    b.center[2] = centre.z;
    s.blocks.push_back(b);
    return s;
}

uint16_t planar_surface(ShowMesh* mesh, const std::string& name, const std::string& image, int axis,
                        Vec3 size, Vec3 centre, bool smooth) {
    return show_mesh_surface(mesh, planar(mesh, name, image, axis, size, centre, smooth));
}

// An image on the reflection channel with a spherical projection: the player shows it as a
// sphere-mapped environment.
Lwo2ImageBlock reflection_block(ShowMesh* mesh, const std::string& image) {
    Lwo2ImageBlock b;
    b.channel = "REFL";
    b.projection = 2;
    b.axis = 1;
    b.clip = show_mesh_image(mesh, image_path(image));
    return b;
}

// Additive: any transparency above zero makes the player add the surface to what lies behind.
uint16_t glowing(ShowMesh* mesh, Lwo2Surface s) {
    s.transparency = 1.0f;
    return show_mesh_surface(mesh, s);
}

float sea_height(float x, float z) {
    return 0.2f * std::sin(0.35f * x + 0.2f * z) + 0.14f * std::sin(-0.23f * x + 0.41f * z + 1.3f) +
           0.09f * std::sin(0.9f * x + 0.7f * z + 0.4f) + 0.06f * std::sin(1.7f * x - 1.3f * z);
}

// The sea: a wavy sheet from just behind the camera to the horizon, with more rows and columns
// near the middle and the front where waves are seen up close.
ShowMesh object_sea(void) {
    ShowMesh m;
    Lwo2Surface s;
    s.name = "Sea";
    s.color[0] = 0.05f;
    s.color[1] = 0.08f;
    s.color[2] = 0.16f;
    s.smoothing = SMOOTH;
    s.blocks.push_back(reflection_block(&m, "sea_env.tga"));
    uint16_t sea = show_mesh_surface(&m, s);
    show_mesh_grid(
        &m, sea, 72, 56, false,
        [](float u, float v) {
            float t = 2.0f * u - 1.0f;
            float x = (t < 0 ? -160.0f : 160.0f) * std::pow(std::fabs(t), 1.8f);
            float z = -40.0f + 340.0f * std::pow(v, 2.1f);
            return Vec3{x, sea_height(x, z), z};
        },
        [](Vec3) {
            return Vec3{0, 1, 0};
        });
    return m;
}

// Low hills on both sides of the horizon, darker than the sky.
ShowMesh object_hills(void) {
    ShowMesh m;
    uint16_t hills = colour_surface(&m, "Hills", 0.008f, 0.012f, 0.03f, false);
    const float ranges[2][2] = {{-230.0f, -45.0f}, {60.0f, 240.0f}};
    for (int r = 0; r < 2; r++) {
        const int STEPS = 24;
        std::vector<uint32_t> top;
        std::vector<uint32_t> bottom;
        for (int i = 0; i <= STEPS; i++) {
            float t = static_cast<float>(i) / STEPS;
            float x = ranges[r][0] + (ranges[r][1] - ranges[r][0]) * t;
            float h = (2.0f + 9.0f * show_fbm(x * 0.02f, static_cast<float>(r) * 7.0f, 4, 0, 201)) *
                      std::sin(PI * t);
            top.push_back(show_mesh_point(&m, {x, h, 290.0f}));
            bottom.push_back(show_mesh_point(&m, {x, -1.0f, 290.0f}));
        }
        for (int i = 0; i < STEPS; i++) {
            show_mesh_face(&m, hills, {bottom[i], bottom[i + 1], top[i + 1], top[i]}, {0, 0, -1});
        }
    }
    return m;
}

// Stars on a dome round the origin, in front of and above a camera that looks along +z. Each
// star is a quad facing the origin.
template <typename Add>
void star_dome(int count, uint32_t seed, float size_scale, Add add) {
    for (int i = 0; i < count; i++) {
        float azimuth = (show_hash(i, 1, seed) - 0.5f) * 1.15f;
        float elevation = 0.03f + 0.55f * std::pow(show_hash(i, 2, seed), 1.3f);
        float size = size_scale * (0.45f + 1.3f * std::pow(show_hash(i, 3, seed), 4.0f));
        Vec3 d = {std::sin(azimuth) * std::cos(elevation), std::sin(elevation),
                  std::cos(azimuth) * std::cos(elevation)};
        Vec3 right = {std::cos(azimuth), 0.0f, -std::sin(azimuth)};
        Vec3 up = vec_normalize(vec_cross(d, right));
        add(vec_scale(d, 230.0f), vec_scale(right, size), vec_scale(up, size), vec_scale(d, -1.0f));
    }
}

// Star sprites: additive quads with a star image, mapped through a UV map.
ShowMesh object_stars(void) {
    ShowMesh m;
    Lwo2Surface s;
    s.name = "Stars";
    Lwo2ImageBlock b;
    b.projection = 5;
    b.clip = show_mesh_image(&m, image_path("star.tga"));
    b.uv_map = "StarUV";
    b.texture_map = false;
    s.blocks.push_back(b);
    uint16_t stars = glowing(&m, s);
    m.uv_name = "StarUV";
    star_dome(220, 301, 1.0f, [&](Vec3 centre, Vec3 right, Vec3 up, Vec3 facing) {
        uint32_t first = show_mesh_quad(&m, stars, centre, right, up, facing);
        (void)first;
        uint32_t base = static_cast<uint32_t>(m.points.size()) - 4;
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (uint32_t k = 0; k < 4; k++) m.point_uvs.push_back({base + k, {uv[k][0], uv[k][1], 0.0f}});
    });
    return m;
}

// Plain stars: small additive white quads, which fade with a dissolve without dark corners.
ShowMesh object_plain_stars(void) {
    ShowMesh m;
    Lwo2Surface s;
    s.name = "PlainStars";
    s.color[0] = 0.75f;
    s.color[1] = 0.8f;
    s.color[2] = 0.95f;
    uint16_t stars = glowing(&m, s);
    star_dome(260, 401, 0.22f, [&](Vec3 centre, Vec3 right, Vec3 up, Vec3 facing) {
        show_mesh_quad(&m, stars, centre, right, up, facing);
    });
    return m;
}

// The moon: a sphere of radius 12 whose front half carries the moon picture face on (planar
// along z, one picture across the diameter). It shines by itself, so it is not smooth (unlit).
ShowMesh object_moon(void) {
    ShowMesh m;
    const float R = 12.0f;
    uint16_t moon = planar_surface(&m, "Moon", "moon.jpg", 2, {2 * R, 2 * R, 2 * R}, {0, 0, 0}, false);
    show_mesh_grid(
        &m, moon, 32, 16, true,
        [R](float u, float v) {
            float theta = 2.0f * PI * u;
            float phi = PI * (v - 0.5f);
            return Vec3{R * std::cos(phi) * std::sin(theta), R * std::sin(phi),
                        -R * std::cos(phi) * std::cos(theta)};
        },
        [](Vec3 c) { return c; });
    return m;
}

// A square of light facing -z, additive, for halos and lamp glows.
ShowMesh glow_quad(const std::string& name, const std::string& image, float half) {
    ShowMesh m;
    uint16_t s = glowing(&m, planar(&m, name, image, 2, {2 * half, 2 * half, 1}, {0, 0, 0}, false));
    show_mesh_quad(&m, s, {0, 0, 0}, {half, 0, 0}, {0, half, 0}, {0, 0, -1});
    return m;
}

ShowMesh object_shooting_star(void) {
    ShowMesh m;
    uint16_t s = colour_surface(&m, "Trail", 0, 0, 0, false);
    m.surfaces[s].color[0] = 0.7f;
    m.surfaces[s].color[1] = 0.75f;
    m.surfaces[s].color[2] = 0.9f;
    m.surfaces[s].transparency = 1.0f;
    // A head and a fading tail: three quads of falling brightness along -x.
    uint16_t tail = colour_surface(&m, "TrailFaint", 0.25f, 0.28f, 0.38f, false);
    m.surfaces[tail].transparency = 1.0f;
    show_mesh_quad(&m, s, {0, 0, 0}, {1.5f, 0, 0}, {0, 0.1f, 0}, {0, 0, -1});
    show_mesh_quad(&m, tail, {-4.0f, 0, 0}, {2.5f, 0, 0}, {0, 0.07f, 0}, {0, 0, -1});
    return m;
}

struct Stroke {
    std::vector<Vec3> line;
    bool closed;
};

std::vector<Vec3> arc(float cx, float cy, float rx, float ry, float from, float to, int steps) {
    std::vector<Vec3> points;
    for (int i = 0; i <= steps; i++) {
        float a = (from + (to - from) * static_cast<float>(i) / static_cast<float>(steps)) * PI / 180.0f;
        points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a), 0.0f});
    }
    return points;
}

std::vector<Vec3> join(std::vector<Vec3> a, const std::vector<Vec3>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One letter of the title in em units (height 1, baseline 0); its width through *width.
std::vector<Stroke> letter(char c, float* width) {
    switch (c) {
    case 'M':
        *width = 0.72f;
        return {{{{0, 0, 0}, {0, 1, 0}, {0.36f, 0.36f, 0}, {0.72f, 1, 0}, {0.72f, 0, 0}}, false}};
    case 'O': {
        *width = 0.76f;
        std::vector<Vec3> ring = arc(0.38f, 0.5f, 0.38f, 0.5f, 0.0f, 360.0f, 32);
        ring.pop_back();
        return {{ring, true}};
    }
    case 'N':
        *width = 0.64f;
        return {{{{0, 0, 0}, {0, 1, 0}, {0.64f, 0, 0}, {0.64f, 1, 0}}, false}};
    case 'R':
        *width = 0.64f;
        return {{join(join({{0, 0, 0}, {0, 1, 0}}, arc(0.36f, 0.75f, 0.26f, 0.25f, 90.0f, -90.0f, 12)),
                      {{0, 0.5f, 0}}),
                 false},
                {{{0.3f, 0.5f, 0}, {0.64f, 0, 0}}, false}};
    case 'I':
        *width = 0.0f;
        return {{{{0, 0, 0}, {0, 1, 0}}, false}};
    case 'S':
        *width = 0.64f;
        return {{join(arc(0.32f, 0.75f, 0.3f, 0.25f, 20.0f, 270.0f, 14),
                      arc(0.32f, 0.25f, 0.3f, 0.25f, 90.0f, -160.0f, 14)),
                 false}};
    case 'E':
        *width = 0.6f;
        return {{{{0.6f, 1, 0}, {0, 1, 0}, {0, 0, 0}, {0.6f, 0, 0}}, false},
                {{{0, 0.5f, 0}, {0.48f, 0.5f, 0}}, false}};
    default:
        *width = 0.2f;
        return {};
    }
}

const char TITLE[] = "MOON RISE";
const float TITLE_ADVANCE = 0.3f;  // em between letters
const float TITLE_STROKE = 0.085f; // em: thin letters

// Lays the title out; calls place for every stroke (moved into place, in em) and returns the
// width in em.
template <typename Place>
float title_layout(Place place) {
    float x = 0.5f * TITLE_STROKE;
    for (const char* c = TITLE; *c != '\0'; c++) {
        float width = 0.0f;
        for (Stroke s : letter(*c, &width)) {
            for (Vec3& p : s.line) p.x += x;
            place(s);
        }
        x += width + TITLE_ADVANCE;
    }
    return x - TITLE_ADVANCE + 0.5f * TITLE_STROKE;
}

// "MOON RISE" in thin strokes extruded backwards: fronts in the title's silver, edges pale.
ShowMesh object_title(void) {
    ShowMesh m;
    const float H = SHOW_TITLE_HEIGHT;
    uint16_t face = planar_surface(&m, "TitleFace", "title.tga", 2, {4, H, 1}, {0, 0.5f * H, 0}, false);
    uint16_t edge = colour_surface(&m, "TitleEdge", 0.7f, 0.78f, 0.95f, false);
    title_layout([&](const Stroke& s) {
        std::vector<Vec3> line;
        for (const Vec3& p : s.line) line.push_back(vec_scale(p, H));
        show_mesh_stroke(&m, line, s.closed, TITLE_STROKE * H, 0.12f * H, face, edge);
    });
    return m;
}

// The band along the bottom of the overlay: one quad whose lines scroll down ("scdn").
ShowMesh object_band(void) {
    ShowMesh m;
    uint16_t s = planar_surface(&m, "Band", "band_scdn.tga", 2, {8.6f, 0.16f, 1}, {0, 0, 0}, false);
    show_mesh_quad(&m, s, {0, 0, 0}, {4.3f, 0, 0}, {0, 0.08f, 0}, {0, 0, -1});
    return m;
}

const float DECK = 1.2f; // height of the pier's deck above the water

// The pier: a deck of planks from z -10 to 70, with side beams and pilings.
ShowMesh object_pier(void) {
    ShowMesh m;
    uint16_t planks = planar_surface(&m, "Planks", "wood.jpg", 1, {4, 4, 4}, {0, 0, 0}, true);
    uint16_t timber = planar_surface(&m, "Timber", "wood.jpg", 0, {3, 3, 3}, {0, 0, 0}, true);
    show_mesh_grid(
        &m, planks, 4, 64, false,
        [](float u, float v) {
            return Vec3{-2.0f + 4.0f * u, DECK, -10.0f + 80.0f * v};
        },
        [](Vec3) {
            return Vec3{0, 1, 0};
        });
    for (float side : {-1.0f, 1.0f}) {
        show_mesh_box(&m, {side * 2.05f, DECK - 0.15f, 30.0f}, {0.1f, 0.3f, 80.0f}, timber, timber, timber);
        for (int i = 0; i < 17; i++) {
            float z = -10.0f + 5.0f * static_cast<float>(i);
            show_mesh_box(&m, {side * 1.9f, DECK * 0.5f - 0.6f, z}, {0.3f, DECK + 1.2f, 0.3f}, timber, -1,
                          timber);
        }
    }
    return m;
}

Vec3 lamp_head(int lamp) {
    float side = lamp % 2 == 0 ? -1.0f : 1.0f;
    return {side * 2.45f, DECK + 3.05f, 5.0f + 10.0f * static_cast<float>(lamp)};
}

// Six iron lamp posts along the pier, each with an arm reaching out over the water.
ShowMesh object_lamp_posts(void) {
    ShowMesh m;
    uint16_t iron = colour_surface(&m, "Iron", 0.07f, 0.07f, 0.08f, false);
    uint16_t shade = colour_surface(&m, "Shade", 0.25f, 0.2f, 0.12f, false);
    for (int i = 0; i < SHOW_LAMPS; i++) {
        Vec3 head = lamp_head(i);
        float side = head.x < 0 ? -1.0f : 1.0f;
        float pole_x = side * 1.85f;
        show_mesh_box(&m, {pole_x, DECK + 1.7f, head.z}, {0.12f, 3.4f, 0.12f}, iron, iron, iron);
        show_mesh_box(&m, {(pole_x + head.x) * 0.5f, DECK + 3.35f, head.z},
                      {std::fabs(head.x - pole_x) + 0.1f, 0.08f, 0.08f}, iron, iron, iron);
        show_mesh_box(&m, {head.x, head.y + 0.2f, head.z}, {0.4f, 0.18f, 0.4f}, shade, shade, shade);
    }
    return m;
}

// A lamp reflected on rippled water: a flat streak from the lamp towards the viewer (-z) whose
// dashes scroll ("scdn").
ShowMesh object_ripple(void) {
    ShowMesh m;
    uint16_t s = glowing(&m, planar(&m, "Ripple", "ripple_scdn.tga", 1, {0.9f, 1, 1.5f}, {0, 0, 0}, false));
    show_mesh_quad(&m, s, {0, 0, -4.0f}, {0.45f, 0, 0}, {0, 0, 4.0f}, {0, 1, 0});
    return m;
}

// A small fishing boat, origin at the waterline amidships: a hull lofted from U-shaped sections
// with pointed ends, a deck, and a cabin with a lit window.
ShowMesh object_boat(void) {
    ShowMesh m;
    uint16_t hull = colour_surface(&m, "Hull", 0.5f, 0.16f, 0.12f, true);
    uint16_t deck = colour_surface(&m, "Deck", 0.28f, 0.22f, 0.16f, true);
    uint16_t cabin = colour_surface(&m, "Cabin", 0.62f, 0.6f, 0.52f, true);
    uint16_t window = colour_surface(&m, "CabinWindow", 1.0f, 0.72f, 0.36f, false);
    const int COLUMNS = 8;
    const int ROWS = 12;
    auto at = [](float t, float s) {
        float width = 1.0f * std::pow(std::sin(PI * (0.04f + 0.92f * s)), 0.6f);
        return Vec3{-width * std::cos(PI * t), 0.4f - 1.0f * std::sin(PI * t) * (0.4f + 0.6f * width),
                    -2.5f + 5.0f * s};
    };
    uint32_t first = show_mesh_grid(&m, hull, COLUMNS, ROWS, false, at, [](Vec3 c) {
        return Vec3{c.x, c.y - 0.3f, c.z * 0.3f};
    });
    for (int j = 0; j < ROWS; j++) {
        uint32_t a = first + static_cast<uint32_t>(j * (COLUMNS + 1));
        uint32_t b = first + static_cast<uint32_t>((j + 1) * (COLUMNS + 1));
        show_mesh_face(&m, deck, {a, a + COLUMNS, b + COLUMNS, b}, {0, 1, 0});
    }
    show_mesh_box(&m, {0, 0.8f, -0.4f}, {1.0f, 0.8f, 1.6f}, cabin, cabin, cabin);
    show_mesh_quad(&m, window, {0, 0.9f, -1.21f}, {0.3f, 0, 0}, {0, 0.15f, 0}, {0, 0, -1});
    return m;
}

// The mast, origin at its foot.
ShowMesh object_mast(void) {
    ShowMesh m;
    uint16_t wood = colour_surface(&m, "Mast", 0.16f, 0.12f, 0.09f, false);
    show_mesh_box(&m, {0, 1.9f, 0}, {0.09f, 3.8f, 0.09f}, wood, wood, wood);
    show_mesh_box(&m, {0, 1.2f, -0.7f}, {0.06f, 0.06f, 1.4f}, wood, wood, wood);
    return m;
}

// A pennant, origin at the pole, seen from both sides.
ShowMesh object_flag(void) {
    ShowMesh m;
    uint16_t cloth = colour_surface(&m, "Pennant", 0.8f, 0.14f, 0.12f, false);
    m.surfaces[cloth].sides = 3;
    uint32_t a = show_mesh_point(&m, {0, 0.2f, 0});
    uint32_t b = show_mesh_point(&m, {0, -0.2f, 0});
    uint32_t c = show_mesh_point(&m, {0.9f, 0, 0});
    show_mesh_face(&m, cloth, {a, b, c}, {0, 0, -1});
    return m;
}

// A row of town houses across the harbour, fronts facing -z: brick fronts with windows, flat
// roofs, a church spire.
ShowMesh object_skyline(void) {
    ShowMesh m;
    uint16_t front = planar_surface(&m, "TownFront", "facade.tga", 2, {6, 6, 6}, {0, 3, 0}, false);
    uint16_t side = planar_surface(&m, "TownSide", "facade.tga", 0, {6, 6, 6}, {0, 3, 0}, false);
    uint16_t roof = planar_surface(&m, "TownRoof", "roof.tga", 1, {3, 3, 3}, {0, 0, 0}, false);
    float x = -72.0f;
    for (int i = 0; x < 72.0f; i++) {
        float width = 5.0f + 4.0f * show_hash(i, 1, 501);
        float height = 5.0f + 8.0f * std::pow(show_hash(i, 2, 501), 1.5f);
        float back = 4.0f * show_hash(i, 3, 501);
        show_mesh_box(&m, {x + 0.5f * width, 0.5f * height, back + 3.0f}, {width, height, 6.0f}, side, roof,
                      front);
        x += width + 0.3f;
    }
    show_mesh_lathe(&m, roof, {14.0f, 0, 5.0f}, {1.8f, 1.8f, 1.6f, 0.0f}, {0.0f, 20.0f, 20.0f, 30.0f}, 8);
    return m;
}

// One side of the old town's street: houses with brick fronts on the street (planar along x),
// brick gable ends (planar along z) and tiled roofs (planar along y). side is -1 for the left
// row (fronts facing +x) or +1 for the right row.
void street_row(ShowMesh* m, float side, uint16_t front, uint16_t end, uint16_t roof) {
    float z = -12.0f;
    for (int i = 0; z < 96.0f; i++) {
        float length = 6.0f + 3.0f * show_hash(i, static_cast<int>(side), 601);
        if (z < 40.0f && z + length > 35.0f) {
            z = 45.0f; // the cross street where the tram runs
            continue;
        }
        float height = 6.0f + 3.0f * show_hash(i, 7 + static_cast<int>(side), 601);
        float inner = side * 5.0f;
        float outer = side * 11.0f;
        float mid = 0.5f * (inner + outer);
        uint32_t c[8];
        for (int k = 0; k < 8; k++) {
            c[k] = show_mesh_point(
                m, {(k & 1) ? outer : inner, (k & 2) ? height : 0.0f, (k & 4) ? z + length : z});
        }
        show_mesh_face(m, front, {c[0], c[2], c[6], c[4]}, {-side, 0, 0});
        show_mesh_face(m, end, {c[0], c[1], c[3], c[2]}, {0, 0, -1});
        show_mesh_face(m, end, {c[4], c[5], c[7], c[6]}, {0, 0, 1});
        uint32_t ridge_a = show_mesh_point(m, {mid, height + 2.8f, z});
        uint32_t ridge_b = show_mesh_point(m, {mid, height + 2.8f, z + length});
        show_mesh_face(m, roof, {c[2], ridge_a, ridge_b, c[6]}, {-side, 1, 0});
        show_mesh_face(m, roof, {c[3], ridge_a, ridge_b, c[7]}, {side, 1, 0});
        show_mesh_face(m, end, {c[2], c[3], ridge_a}, {0, 0, -1});
        show_mesh_face(m, end, {c[6], c[7], ridge_b}, {0, 0, 1});
        z += length + 0.2f;
    }
}

ShowMesh object_old_town(void) {
    ShowMesh m;
    uint16_t front = planar_surface(&m, "HouseFront", "facade.tga", 0, {6, 6, 6}, {0, 3, 0}, false);
    uint16_t end = planar_surface(&m, "HouseEnd", "facade.tga", 2, {6, 6, 6}, {0, 3, 0}, false);
    uint16_t roof = planar_surface(&m, "HouseRoof", "roof.tga", 1, {3, 3, 3}, {0, 0, 0}, false);
    street_row(&m, -1.0f, front, end, roof);
    street_row(&m, 1.0f, front, end, roof);
    return m;
}

// The street: cobbles between two kerbs, the cross street and its rails.
ShowMesh object_street(void) {
    ShowMesh m;
    uint16_t cobbles = planar_surface(&m, "Cobbles", "cobbles.tga", 1, {3, 3, 3}, {0, 0, 0}, true);
    uint16_t kerb = planar_surface(&m, "Kerb", "stone.jpg", 1, {4, 4, 4}, {0, 0, 0}, true);
    uint16_t rail = colour_surface(&m, "Rail", 0.35f, 0.36f, 0.4f, true);
    show_mesh_grid(
        &m, cobbles, 8, 52, false,
        [](float u, float v) {
            return Vec3{-5.0f + 10.0f * u, 0.0f, -12.0f + 108.0f * v};
        },
        [](Vec3) {
            return Vec3{0, 1, 0};
        });
    show_mesh_grid(
        &m, cobbles, 20, 4, false,
        [](float u, float v) {
            return Vec3{-45.0f + 90.0f * u, 0.0f, 35.0f + 10.0f * v};
        },
        [](Vec3) {
            return Vec3{0, 1, 0};
        });
    for (float side : {-1.0f, 1.0f}) {
        show_mesh_box(&m, {side * 4.5f, 0.08f, 10.0f}, {1.0f, 0.16f, 44.0f}, kerb, kerb, kerb);
        show_mesh_box(&m, {side * 4.5f, 0.08f, 70.0f}, {1.0f, 0.16f, 50.0f}, kerb, kerb, kerb);
        show_mesh_box(&m, {0, 0.04f, 40.0f + side * 0.7f}, {90.0f, 0.08f, 0.1f}, rail, rail, rail);
    }
    return m;
}

// The tram, origin under its middle at rail level: lit windows on both long sides.
ShowMesh object_tram(void) {
    ShowMesh m;
    uint16_t side = planar_surface(&m, "TramSide", "tram.tga", 2, {10, 2.8f, 1}, {0, 1.6f, 0}, false);
    uint16_t body = colour_surface(&m, "TramBody", 0.04f, 0.16f, 0.18f, false);
    uint16_t frame = colour_surface(&m, "TramFrame", 0.03f, 0.03f, 0.03f, false);
    show_mesh_box(&m, {0, 1.6f, 0}, {10.0f, 2.8f, 2.4f}, body, body, side);
    show_mesh_box(&m, {0, 0.15f, 0}, {8.0f, 0.3f, 2.0f}, frame, frame, frame);
    show_mesh_box(&m, {0, 3.3f, 0}, {0.1f, 0.6f, 1.2f}, frame, frame, frame);
    return m;
}

// A neon sign on a bracket: a black board whose tubes scroll (the image name says which way).
ShowMesh neon_sign(const std::string& name, const std::string& image) {
    ShowMesh m;
    uint16_t face = planar_surface(&m, name, image, 2, {2.4f, 0.6f, 1}, {0, 0, 0}, false);
    uint16_t frame = colour_surface(&m, name + "Frame", 0.05f, 0.05f, 0.06f, false);
    show_mesh_box(&m, {0, 0, 0.06f}, {2.5f, 0.7f, 0.1f}, frame, frame, frame);
    show_mesh_quad(&m, face, {0, 0, -0.0f}, {1.2f, 0, 0}, {0, 0.3f, 0}, {0, 0, -1});
    return m;
}

// The rock: a flattened dome of granite, lumpy, 9 across.
ShowMesh object_rock(void) {
    ShowMesh m;
    uint16_t rock = planar_surface(&m, "Rock", "rock.tga", 2, {9, 9, 9}, {0, 0, 0}, true);
    show_mesh_grid(
        &m, rock, 24, 8, true,
        [](float u, float v) {
            float theta = 2.0f * PI * u;
            float phi = 0.5f * PI * (1.0f - v);
            float lump = 0.7f + 0.6f * show_fbm(4.0f * u, 3.0f * v, 4, 4, 701);
            float r = 9.0f * lump * (0.35f + 0.65f * std::sin(phi + 0.05f));
            return Vec3{r * std::cos(theta), -1.0f + 6.2f * std::cos(phi) * (v < 0.99f ? lump : 1.0f),
                        r * std::sin(theta)};
        },
        [](Vec3 c) {
            return Vec3{c.x, c.y + 2.0f, c.z};
        });
    return m;
}

// The tower, origin at its foot: a tapering striped shaft and the gallery on top (at 12).
ShowMesh object_tower(void) {
    ShowMesh m;
    uint16_t paint = planar_surface(&m, "TowerPaint", "tower.tga", 0, {12, 12, 12}, {0, 6, 0}, true);
    uint16_t gallery = colour_surface(&m, "Gallery", 0.12f, 0.12f, 0.14f, true);
    show_mesh_lathe(&m, paint, {0, 0, 0}, {2.0f, 1.45f}, {0.0f, 12.0f}, 20);
    show_mesh_lathe(&m, gallery, {0, 0, 0}, {1.45f, 2.0f, 2.0f, 0.0f}, {12.0f, 12.0f, 12.3f, 12.3f}, 20);
    return m;
}

// The lantern above the gallery, origin on the gallery: the lamp and the roof.
ShowMesh object_lantern(void) {
    ShowMesh m;
    uint16_t lamp = colour_surface(&m, "Lamp", 1.0f, 0.92f, 0.7f, false);
    uint16_t roof = colour_surface(&m, "LanternRoof", 0.3f, 0.05f, 0.04f, true);
    show_mesh_lathe(&m, lamp, {0, 0, 0}, {0.0f, 0.45f, 0.45f, 0.0f}, {0.5f, 0.8f, 1.4f, 1.7f}, 10);
    show_mesh_lathe(&m, roof, {0, 0, 0}, {1.3f, 1.3f, 0.2f, 0.0f}, {2.0f, 2.2f, 3.2f, 3.5f}, 16);
    return m;
}

// The lantern's glass, drawn half transparent by the scene's constant dissolve.
ShowMesh object_glass(void) {
    ShowMesh m;
    uint16_t glass = colour_surface(&m, "Glass", 0.6f, 0.75f, 0.9f, false);
    show_mesh_lathe(&m, glass, {0, 0, 0}, {1.1f, 1.1f}, {0.0f, 2.0f}, 16);
    return m;
}

// The light beam: a cone from its tip at the origin along +z, 60 long, seen from inside and
// outside, bright at the tip and fading out (planar along x maps the cone's length to u).
ShowMesh object_beam(void) {
    ShowMesh m;
    Lwo2Surface s = planar(&m, "Beam", "beam.tga", 0, {12, 12, 60}, {0, 0, 30}, false);
    s.sides = 3;
    uint16_t beam = glowing(&m, s);
    show_mesh_grid(
        &m, beam, 16, 6, true,
        [](float u, float v) {
            float theta = 2.0f * PI * u;
            float t = 0.02f + 0.98f * v;
            return Vec3{6.0f * t * std::cos(theta), 6.0f * t * std::sin(theta), 60.0f * t};
        },
        [](Vec3 c) {
            return Vec3{c.x, c.y, 0};
        });
    return m;
}

// The quay: a paved top from behind the viewer (z -14) to its edge at z 5, the wall dropping
// from there into the sea, and two bollards at the edge.
ShowMesh object_quay(void) {
    ShowMesh m;
    uint16_t wall = planar_surface(&m, "QuayWall", "stone.jpg", 2, {4, 4, 4}, {0, 0, 0}, true);
    uint16_t top = planar_surface(&m, "QuayTop", "stone.jpg", 1, {4, 4, 4}, {0, 0, 0}, true);
    uint16_t iron = colour_surface(&m, "Bollard", 0.08f, 0.08f, 0.09f, true);
    auto paving = [](float u, float v) { return Vec3{-16.0f + 32.0f * u, 1.5f, -14.0f + 19.0f * v}; };
    auto drop = [](float u, float v) { return Vec3{-16.0f + 32.0f * u, -1.0f + 2.5f * v, 5.0f}; };
    show_mesh_grid(&m, top, 24, 10, false, paving, [](Vec3) { return Vec3{0, 1, 0}; });
    show_mesh_grid(&m, wall, 24, 2, false, drop, [](Vec3) { return Vec3{0, 0, 1}; });
    for (float x : {-6.0f, 6.5f}) {
        show_mesh_lathe(&m, iron, {x, 1.5f, 4.4f}, {0.25f, 0.22f, 0.32f, 0.0f}, {0.0f, 0.5f, 0.6f, 0.7f}, 10);
    }
    return m;
}

// The plinth's height: the carved band (512 x 128 pixels) once round a drum of radius 0.9 keeps
// its pixels square at 2 pi 0.9 / 4.
const float PLINTH_HEIGHT = 1.45f;

// The plinth: a stone drum wrapped once in a carved band through a UV map. Its seam is where
// u wraps from 1 back to 0; the polygons of the last column give their seam corners u = 1 per
// polygon (VMAD), so the band closes without a smeared strip.
ShowMesh object_plinth(void) {
    ShowMesh m;
    const int COLUMNS = 24;
    const int ROWS = 3;
    Lwo2Surface s;
    s.name = "Carving";
    s.smoothing = SMOOTH;
    Lwo2ImageBlock b;
    b.projection = 5;
    b.clip = show_mesh_image(&m, image_path("carving.jpg"));
    b.uv_map = "PlinthUV";
    b.texture_map = false;
    s.blocks.push_back(b);
    uint16_t carving = show_mesh_surface(&m, s);
    uint16_t top = planar_surface(&m, "PlinthTop", "stone.jpg", 1, {2, 2, 2}, {0, 0, 0}, true);
    m.uv_name = "PlinthUV";
    uint32_t first_polygon = static_cast<uint32_t>(m.polygons.size());
    uint32_t first = show_mesh_grid(
        &m, carving, COLUMNS, ROWS, true,
        [](float u, float v) {
            float theta = -2.0f * PI * u;
            return Vec3{0.9f * std::sin(theta), PLINTH_HEIGHT * v, 0.9f * std::cos(theta)};
        },
        [](Vec3 c) {
            return Vec3{c.x, 0, c.z};
        });
    for (int j = 0; j <= ROWS; j++) {
        for (int i = 0; i < COLUMNS; i++) {
            uint32_t point = first + static_cast<uint32_t>(j * COLUMNS + i);
            m.point_uvs.push_back(
                {point, {static_cast<float>(i) / COLUMNS, static_cast<float>(j) / ROWS, 0}});
        }
    }
    for (int j = 0; j < ROWS; j++) {
        uint32_t polygon = first_polygon + static_cast<uint32_t>(j * COLUMNS + COLUMNS - 1);
        for (int row : {j, j + 1}) {
            uint32_t seam = first + static_cast<uint32_t>(row * COLUMNS);
            m.polygon_uvs.push_back({seam, polygon, 1.0f, static_cast<float>(row) / ROWS});
        }
    }
    show_mesh_lathe(&m, top, {0, 0, 0}, {0.95f, 0.95f, 0.0f},
                    {PLINTH_HEIGHT, PLINTH_HEIGHT + 0.1f, PLINTH_HEIGHT + 0.1f}, COLUMNS);
    return m;
}

// The stone mask's face: depth towards the viewer (-z) at (x, y), for a smile from 0 to 1 and
// eyes from open (0) to asleep (1). The face is an oval 1.8 wide and 2.4 high.
float mask_depth(float x, float y, float smile, float sleep) {
    float rho2 = square_of(x / 0.9f) + square_of(y / 1.2f);
    float d = 0.55f * std::sqrt(std::max(0.0f, 1.0f - rho2));
    d += 0.3f * std::exp(-square_of(x / 0.11f)) * std::exp(-square_of((y - 0.05f) / 0.3f));
    d += 0.1f * std::exp(-square_of((y - 0.5f) / 0.08f)) * std::exp(-square_of(x / 0.55f));
    for (float side : {-1.0f, 1.0f}) {
        float e2 = square_of(x - side * 0.33f) + square_of(y - 0.27f);
        float socket = -0.2f * std::exp(-e2 / 0.02f);
        float eyeball = 0.1f * std::exp(-e2 / 0.006f);
        float lid = -0.015f * std::exp(-square_of((y - 0.27f) / 0.012f)) *
                    std::exp(-square_of((x - side * 0.33f) / 0.12f));
        d += (1.0f - sleep) * (socket + eyeball) + sleep * (0.3f * socket + lid);
        d += smile * 0.06f * std::exp(-(square_of(x - side * 0.4f) + square_of(y + 0.28f)) / 0.03f);
    }
    float mouth_y = -0.55f + smile * 1.5f * x * x;
    float mouth_width = std::exp(-std::pow(x / (0.32f + 0.06f * smile), 6.0f));
    d += (-0.11f * std::exp(-square_of((y - mouth_y) / 0.03f)) +
          0.035f * std::exp(-square_of((y - mouth_y - 0.07f) / 0.04f)) +
          0.035f * std::exp(-square_of((y - mouth_y + 0.08f) / 0.05f))) *
         mouth_width;
    return d;
}

// The mask, origin at the centre of the face, with two endomorphs: "Smile" and "Sleep".
ShowMesh object_mask(void) {
    ShowMesh m;
    // Plain pale stone: the relief shows in the light alone.
    uint16_t stone = colour_surface(&m, "MaskStone", 0.78f, 0.75f, 0.68f, true);
    auto at = [](float u, float v, float smile, float sleep) {
        float theta = 2.0f * PI * u;
        float r = 0.03f + 0.97f * v;
        float x = 0.9f * r * std::sin(theta);
        float y = 1.2f * r * std::cos(theta);
        return Vec3{x, y, -mask_depth(x, y, smile, sleep)};
    };
    const int COLUMNS = 48;
    const int ROWS = 20;
    uint32_t first = show_mesh_grid(
        &m, stone, COLUMNS, ROWS, true, [&](float u, float v) { return at(u, v, 0, 0); },
        [](Vec3) {
            return Vec3{0, 0, -1};
        });
    const char* names[2] = {"Smile", "Sleep"};
    for (int k = 0; k < 2; k++) {
        ShowMorph morph;
        morph.name = names[k];
        for (int j = 0; j <= ROWS; j++) {
            for (int i = 0; i < COLUMNS; i++) {
                float u = static_cast<float>(i) / COLUMNS;
                float v = static_cast<float>(j) / ROWS;
                Vec3 delta = vec_sub(at(u, v, k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f), at(u, v, 0, 0));
                if (std::fabs(delta.z) < 1e-4f) continue;
                morph.offsets.push_back(
                    {first + static_cast<uint32_t>(j * COLUMNS + i), {delta.x, delta.y, delta.z}});
            }
        }
        m.morphs.push_back(morph);
    }
    return m;
}

// The buoy and the moon it turns into share one grid, point for point, so that one blends into
// the other: rings up a profile of radius and height.
ShowMesh buoy_shape(bool moon) {
    ShowMesh m;
    uint16_t body = colour_surface(&m, "BuoyBody", 0.85f, 0.82f, 0.72f, true);
    uint16_t band = colour_surface(&m, "BuoyBand", 0.75f, 0.12f, 0.08f, true);
    const int COLUMNS = 20;
    const int ROWS = 16;
    show_mesh_grid(
        &m, body, COLUMNS, ROWS, true,
        [moon](float u, float v) {
            float theta = 2.0f * PI * u;
            float r;
            float y;
            if (moon) {
                r = 1.25f * std::sin(PI * v);
                y = 1.35f - 1.25f * std::cos(PI * v);
            } else if (v < 0.2f) {
                r = 0.7f * v / 0.2f;
                y = -0.8f + 0.6f * v / 0.2f;
            } else if (v < 0.6f) {
                r = 0.7f + 0.05f * (v - 0.2f) / 0.4f;
                y = -0.2f + 1.1f * (v - 0.2f) / 0.4f;
            } else if (v < 0.85f) {
                r = 0.75f - 0.55f * (v - 0.6f) / 0.25f;
                y = 0.9f + 0.7f * (v - 0.6f) / 0.25f;
            } else {
                r = 0.2f * std::cos(0.5f * PI * (v - 0.85f) / 0.15f);
                y = 1.6f + 0.15f * std::sin(0.5f * PI * (v - 0.85f) / 0.15f);
            }
            return Vec3{r * std::cos(theta), y, r * std::sin(theta)};
        },
        [](Vec3 c) {
            return Vec3{c.x, 0, c.z};
        });
    for (int j = 9; j < 12; j++) {
        for (int i = 0; i < COLUMNS; i++) m.polygon_surfaces[static_cast<size_t>(j * COLUMNS + i)] = band;
    }
    return m;
}

// A long roof in the foreground, ridge along x at height 6, with a brick front below and two
// chimneys on the ridge.
ShowMesh object_rooftop(void) {
    ShowMesh m;
    uint16_t roof = planar_surface(&m, "Slates", "roof.tga", 1, {3, 3, 3}, {0, 0, 0}, true);
    uint16_t front = planar_surface(&m, "RoofFront", "facade.tga", 2, {6, 6, 6}, {0, 1, 0}, false);
    uint16_t chimney = planar_surface(&m, "Chimney", "facade.tga", 0, {6, 6, 6}, {0, 1, 0}, false);
    uint16_t chimney_front = planar_surface(&m, "ChimneyFront", "facade.tga", 2, {6, 6, 6}, {0, 1, 0}, false);
    show_mesh_grid(
        &m, roof, 12, 3, false,
        [](float u, float v) {
            return Vec3{-14.0f + 28.0f * u, 4.0f + 2.0f * v, 10.0f + 2.0f * v};
        },
        [](Vec3) {
            return Vec3{0, 1, -1};
        });
    show_mesh_grid(
        &m, front, 4, 1, false,
        [](float u, float v) {
            return Vec3{-14.0f + 28.0f * u, -2.0f + 6.0f * v, 10.0f};
        },
        [](Vec3) {
            return Vec3{0, 0, -1};
        });
    for (float x : {-6.0f, 5.0f})
        show_mesh_box(&m, {x, 6.2f, 12.0f}, {1.0f, 2.0f, 0.8f}, chimney, chimney, chimney_front);
    return m;
}

// Mist rising from a chimney: an additive strip whose wisps scroll up ("scup").
ShowMesh object_mist(void) {
    ShowMesh m;
    uint16_t s = glowing(&m, planar(&m, "Mist", "mist_scup.tga", 2, {1.6f, 2.0f, 1}, {0, 0, 0}, false));
    show_mesh_quad(&m, s, {0, 6.0f, 0}, {0.8f, 0, 0}, {0, 6.0f, 0}, {0, 0, -1});
    return m;
}

// The weather vane's post with its compass arms, chrome: a sphere-mapped reflection only.
ShowMesh object_vane_post(void) {
    ShowMesh m;
    Lwo2Surface s;
    s.name = "Chrome";
    s.color[0] = s.color[1] = s.color[2] = 0.8f;
    s.smoothing = SMOOTH;
    s.blocks.push_back(reflection_block(&m, "sky_env.tga"));
    uint16_t chrome = show_mesh_surface(&m, s);
    show_mesh_box(&m, {0, 1.1f, 0}, {0.07f, 2.2f, 0.07f}, chrome, chrome, chrome);
    show_mesh_box(&m, {0, 1.0f, 0}, {1.2f, 0.05f, 0.05f}, chrome, chrome, chrome);
    show_mesh_box(&m, {0, 1.0f, 0}, {0.05f, 0.05f, 1.2f}, chrome, chrome, chrome);
    show_mesh_lathe(&m, chrome, {0, 2.2f, 0}, {0.0f, 0.1f, 0.0f}, {0.0f, 0.1f, 0.2f}, 8);
    return m;
}

// The vane's arrow, origin on the post's axis: gilded, with a reflection of the sky laid over
// the gilding (a second image on the reflection channel).
ShowMesh object_vane_arrow(void) {
    ShowMesh m;
    Lwo2Surface s = planar(&m, "Gilt", "gilt.tga", 2, {2.4f, 2.4f, 2.4f}, {0, 0, 0}, true);
    s.blocks.push_back(reflection_block(&m, "sky_env.tga"));
    uint16_t gilt = show_mesh_surface(&m, s);
    const float W = 0.08f;
    const float D = 0.05f;
    show_mesh_stroke(&m, {{-1.1f, 0, 0}, {1.0f, 0, 0}}, false, W, D, gilt, gilt);
    show_mesh_stroke(&m, {{0.75f, 0.22f, 0}, {1.15f, 0, 0}, {0.75f, -0.22f, 0}}, false, W, D, gilt, gilt);
    for (float x : {-1.05f, -0.85f, -0.65f}) {
        show_mesh_stroke(&m, {{x - 0.2f, 0.25f, 0}, {x, 0, 0}, {x - 0.2f, -0.25f, 0}}, false, 0.6f * W, D,
                         gilt, gilt);
    }
    return m;
}

// A layer of cloud: one wide quad carrying a picture with alpha. Smooth, so that the player
// multiplies the picture by the lit colour, which keeps the picture's alpha for blending.
ShowMesh cloud_layer(const std::string& name, const std::string& image) {
    ShowMesh m;
    Lwo2Surface s = planar(&m, name, image, 2, {140, 40, 1}, {0, 0, 0}, true);
    s.transparency = 0.5f;
    uint16_t cloud = show_mesh_surface(&m, s);
    show_mesh_quad(&m, cloud, {0, 0, 0}, {70, 0, 0}, {0, 20, 0}, {0, 0, -1});
    return m;
}

} // namespace

float show_title_width(void) {
    return SHOW_TITLE_HEIGHT * title_layout([](const Stroke&) {});
}

Vec3 show_lamp_position(int lamp) {
    return lamp_head(lamp);
}

std::vector<ShowObject> show_objects(void) {
    return {
        {"sea", object_sea()},
        {"hills", object_hills()},
        {"stars", object_stars()},
        {"plain_stars", object_plain_stars()},
        {"moon", object_moon()},
        {"halo", glow_quad("Halo", "glow.tga", 48.0f)},
        {"lamp_glow", glow_quad("LampGlow", "lamp.tga", 0.9f)},
        {"shooting_star", object_shooting_star()},
        {"title", object_title()},
        {"band", object_band()},
        {"pier", object_pier()},
        {"lamp_posts", object_lamp_posts()},
        {"ripple", object_ripple()},
        {"boat", object_boat()},
        {"mast", object_mast()},
        {"flag", object_flag()},
        {"skyline", object_skyline()},
        {"old_town", object_old_town()},
        {"street", object_street()},
        {"tram", object_tram()},
        {"neon_hotel", neon_sign("NeonHotel", "neon_hotel_sclt.tga")},
        {"neon_bar", neon_sign("NeonBar", "neon_bar_scrt.tga")},
        {"rock", object_rock()},
        {"tower", object_tower()},
        {"lantern", object_lantern()},
        {"glass", object_glass()},
        {"beam", object_beam()},
        {"quay", object_quay()},
        {"plinth", object_plinth()},
        {"mask", object_mask()},
        {"buoy", buoy_shape(false)},
        {"buoy_moon", buoy_shape(true)},
        {"rooftop", object_rooftop()},
        {"mist", object_mist()},
        {"vane_post", object_vane_post()},
        {"vane_arrow", object_vane_arrow()},
        {"cloud_high", cloud_layer("CloudHigh", "clouds_high.tga")},
        {"cloud_low", cloud_layer("CloudLow", "clouds_low.tga")},
    };
}
