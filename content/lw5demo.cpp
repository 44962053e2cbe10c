// tavrix-lw5demo: writes a small LightWave 5 scene as LightWave 5 stored its content (an LWSC 1
// scene with CR LF lines, LWOB objects, an IFF ILBM picture), for the picture of LightWave 5
// content in docs/ and for trying the player on that era's files.
//
// tavrix-lw5demo OUTDIR   writes OUTDIR/Scenes/orbit.lws, OUTDIR/Objects/planet.lwo,
//                         OUTDIR/Objects/moon.lwo and OUTDIR/Images/bands.iff
//
// Exit codes: 0 done, 1 failed, 2 wrong command line.
#include "content/writer/ilbm_writer.h"
#include "content/writer/lwob_writer.h"
#include "content/writer/render_content.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A sphere as LWOB writes it: the points, and each polygon of surface 1.
static std::vector<uint8_t> lw5demo_sphere(float radius, int slices, int stacks, const LwobSurface& surface) {
    Mesh mesh = mesh_sphere(radius, slices, stacks);
    Lwo2Writer w("LWOB");
    lwob_surface_names(&w, {surface.name});
    w.points(mesh.points);
    std::vector<LwobPolygon> polygons;
    for (const std::vector<uint32_t>& polygon : mesh.polygons) {
        std::vector<uint16_t> points(polygon.begin(), polygon.end());
        polygons.push_back(lwob_face(points));
    }
    lwob_polygons(&w, polygons);
    lwob_surface(&w, surface);
    return w.finish();
}

// 32 warm bands over a cold sea: a 5-plane picture whose palette runs from deep blue to amber.
static std::vector<uint8_t> lw5demo_bands(void) {
    IlbmPicture picture;
    picture.width = 64;
    picture.height = 64;
    picture.planes = 5;
    for (int i = 0; i < 32; i++) {
        float t = static_cast<float>(i) / 31.0f;
        picture.cmap.push_back(static_cast<uint8_t>(20 + 220 * t));
        picture.cmap.push_back(static_cast<uint8_t>(40 + 120 * t * t));
        picture.cmap.push_back(static_cast<uint8_t>(120 * (1.0f - t) + 30));
    }
    for (int y = 0; y < picture.height; y++) {
        for (int x = 0; x < picture.width; x++) {
            float wave = std::sin(static_cast<float>(x) * 0.3f) * 3.0f;
            picture.values.push_back(static_cast<uint32_t>(static_cast<int>(y / 2 + wave + 32) % 32));
        }
    }
    picture.compress = true;
    return ilbm_writer_encode(picture);
}

// The scene in LightWave 5's layout: motions as a channel count, a key count, and per key a line
// of values (position, heading/pitch/bank in degrees, scale) and a line "frame linear t c b".
static const char* const LW5DEMO_SCENE =
    "LWSC\r\n1\r\n\r\nFirstFrame 1\r\nLastFrame 120\r\nFrameStep 1\r\nPreviewFirstFrame 1\r\n"
    "PreviewLastFrame 120\r\nPreviewFrameStep 1\r\nFramesPerSecond 30.000000\r\n\r\n"
    "LoadObject Objects\\planet.lwo\r\nShowObject 8 7\r\nObjectMotion (unnamed)\r\n  9\r\n  2\r\n"
    "  0 0 0 0 20 0 1 1 1\r\n  0 0 0 0 0\r\n  0 0 0 360 20 0 1 1 1\r\n  120 1 0 0 0\r\nEndBehavior 2\r\n\r\n"
    "LoadObject Objects\\moon.lwo\r\nShowObject 8 7\r\nObjectMotion (unnamed)\r\n  9\r\n  3\r\n"
    "  1.9 0.3 0 0 0 0 1 1 1\r\n  0 0 0 0 0\r\n  1.9 -0.3 0 0 0 0 1 1 1\r\n  60 0 0 0 0\r\n"
    "  1.9 0.3 0 0 0 0 1 1 1\r\n  120 0 0 0 0\r\nEndBehavior 2\r\nParentObject 1\r\n\r\n"
    "AmbientColor 90 100 140\r\nAmbIntensity 0.500000\r\n\r\n"
    "AddLight\r\nLightName Sun\r\nShowLight 1 7\r\nLightMotion (unnamed)\r\n  9\r\n  1\r\n"
    "  0 0 0 30 20 0 1 1 1\r\n  0 0 0 0 0\r\nEndBehavior 1\r\nLightColor 255 235 200\r\n"
    "LgtIntensity 1.000000\r\nLightType 0\r\n\r\n"
    "ShowCamera 1 7\r\nCameraMotion (unnamed)\r\n  9\r\n  1\r\n  0 0.6 -5.5 0 6 0 1 1 1\r\n"
    "  0 0 0 0 0\r\nEndBehavior 1\r\nZoomFactor 3.200000\r\n\r\n"
    "SolidBackdrop 1\r\nBackdropColor 5 8 24\r\n\r\nViewZoomFactor 1.000000\r\nGridSize 5.000000\r\n\r\n";

static bool lw5demo_write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out.good()) return true;
    fprintf(stderr, "tavrix-lw5demo: cannot write %s\n", path.c_str());
    return false;
}

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        fputs("usage: tavrix-lw5demo OUTDIR\n"
              "Writes a small LightWave 5 scene (LWSC 1, LWOB objects, an IFF ILBM picture) to OUTDIR.\n",
              argc == 2 && strcmp(argv[1], "--help") == 0 ? stdout : stderr);
        return argc == 2 && strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    fs::path out(argv[1]);
    LwobSurface planet;
    planet.name = "Planet";
    planet.flags = 1 << 2; // smooth
    LwobTexture bands;
    bands.flags = 1 << 1; // planar along y: the bands run round the planet
    bands.size[0] = bands.size[1] = bands.size[2] = 2.0f;
    bands.image = "Images/bands.iff";
    planet.textures.push_back(bands);
    LwobSurface moon;
    moon.name = "Moon";
    moon.color[0] = moon.color[1] = 190;
    moon.color[2] = 170;
    moon.flags = 1 << 2;
    std::string scene = LW5DEMO_SCENE;
    bool written =
        lw5demo_write(out / "Scenes" / "orbit.lws", std::vector<uint8_t>(scene.begin(), scene.end())) &&
        lw5demo_write(out / "Objects" / "planet.lwo", lw5demo_sphere(1.0f, 32, 16, planet)) &&
        lw5demo_write(out / "Objects" / "moon.lwo", lw5demo_sphere(0.25f, 16, 8, moon)) &&
        lw5demo_write(out / "Images" / "bands.iff", lw5demo_bands());
    return written ? 0 : 1;
}
