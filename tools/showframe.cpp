// tavrix-showframe: renders one frame of a scene of the show offscreen and saves it as a PNG
// file, for looking at the content while it is made and for the pictures in docs/.
//
// tavrix-showframe [--archive FILE] [--size WxH] [--overlay SECONDS] SLOT SECONDS OUT.png
//
// The scene of SLOT (c:\Demo\scns\SLOT.lws) is loaded from the archive (Moonrise.TVX where the
// player finds it, unless --archive names another) and drawn as the run driver draws it, SECONDS
// into its play time; --overlay draws slot 0 over it at that point of the overlay's own time.
// Exit codes: 0 done, 1 failed, 2 wrong command line.
#include "core/block.h"
#include "app/data.h"
#include "app/show.h"
#include "build_info.h"
#include "image/texture.h"
#include "platform/gl_offscreen.h"
#include "render/render.h"
#include "scene/scene_load.h"
#include "scene/view.h"
#include "storage/archive.h"

#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static const char USAGE[] =
    "usage: tavrix-showframe [--archive FILE] [--size WxH] [--overlay SECONDS] [--look classic|lightwave]\n"
    "                        SLOT SECONDS OUT.png\n"
    "       tavrix-showframe --help | --version\n";

static const char HELP[] =
    "Renders one frame of a scene of the show offscreen (OpenGL through SDL; with\n"
    "SDL_VIDEODRIVER=offscreen no display is needed) and writes it as a PNG file.\n"
    "\n"
    "  SLOT              the scene: c:\\Demo\\scns\\SLOT.lws, 0 to 7\n"
    "  SECONDS           how far into the scene's play time (its own time, from 0)\n"
    "  OUT.png           the file to write\n"
    "  --archive FILE    the archive to read from (default: Moonrise.TVX beside the program,\n"
    "                    in ../share/tavrix from its folder, or in the current folder)\n"
    "  --size WxH        the frame's size (default: 640x480)\n"
    "  --overlay SECONDS also draw the title overlay (slot 0) over it, SECONDS into its time\n"
    "  --look classic|lightwave  the renderer: the classic one the show was made for (default),\n"
    "                    or the LightWave look\n"
    "\n"
    "Exit codes: 0 done, 1 failed, 2 wrong command line.\n";

struct FrameRequest {
    const char* archive = nullptr; // null: found as the player finds it
    int width = 640;
    int height = 480;
    float overlay = -1.0f;
    int slot = -1;
    float seconds = 0.0f;
    const char* out = nullptr;
    int32_t look = RENDER_CLASSIC;
};

static void no_progress(int) {}

static bool frame_parse(int argc, char** argv, FrameRequest* r) {
    std::vector<const char*> free;
    for (int i = 1; i < argc; i++) {
        bool has_value = i + 1 < argc;
        if (strcmp(argv[i], "--archive") == 0 && has_value) {
            r->archive = argv[++i];
        } else if (strcmp(argv[i], "--size") == 0 && has_value) {
            if (sscanf(argv[++i], "%dx%d", &r->width, &r->height) != 2 || r->width < 1 || r->height < 1)
                return false;
        } else if (strcmp(argv[i], "--look") == 0 && has_value) {
            r->look = render_kind_of_name(argv[++i]);
            if (r->look < 0) return false;
        } else if (strcmp(argv[i], "--overlay") == 0 && has_value) {
            r->overlay = static_cast<float>(atof(argv[++i]));
        } else if (argv[i][0] == '-' && !(argv[i][1] >= '0' && argv[i][1] <= '9')) {
            return false;
        } else {
            free.push_back(argv[i]);
        }
    }
    if (free.size() != 3) return false;
    r->slot = atoi(free[0]);
    r->seconds = static_cast<float>(atof(free[1]));
    r->out = free[2];
    return r->slot >= 0 && r->slot <= 7;
}

static Scene* frame_load(int slot) {
    Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    char path[64];
    snprintf(path, sizeof path, "c:\\Demo\\scns\\%d.lws", slot);
    SceneLoadRequest request = {no_progress, 0};
    if (scene == nullptr || scene_load(scene, path, &request) != 0) {
        fprintf(stderr, "tavrix-showframe: %s does not load\n", path);
        return nullptr;
    }
    return scene;
}

// The scene `seconds` into its play time as the show draws it; its textures scroll as if the
// show's clock had started with the scene.
static void frame_draw(Scene* scene, const FrameRequest& r, float seconds, int over, Frame* frame) {
    int32_t ms = static_cast<int32_t>(std::lround(seconds * 1000.0f));
    SceneClock clock = {ms, scene_play_length(scene), ms, 0, over, 0};
    SceneView view = {};
    view.width = r.width;
    view.height = r.height;
    scene_view_compute(&view, scene, &clock);
    render_view(&view, frame);
}

static int frame_save(const FrameRequest& r) {
    std::vector<uint8_t> pixels(static_cast<size_t>(r.width) * static_cast<size_t>(r.height) * 3);
    render_read_pixels(r.width, r.height, RENDER_PIXELS_RGB, pixels.data());
    // OpenGL's rows start at the bottom, PNG's at the top.
    int stride = r.width * 3;
    if (stbi_write_png(r.out, r.width, r.height, 3,
                       pixels.data() + static_cast<size_t>(stride) * (r.height - 1), -stride) == 0) {
        fprintf(stderr, "tavrix-showframe: cannot write %s\n", r.out);
        return 1;
    }
    return 0;
}

static int frame_run(const FrameRequest& r) {
    render_select(r.look);
    if (gl_offscreen_open_profile(r.width, r.height, render_wants_core_profile() ? GL_OFFSCREEN_CORE : GL_OFFSCREEN_COMPATIBILITY) != 0) return 1;
    Frame* frame = render_open() == 0 ? frame_create() : nullptr;
    if (frame == nullptr) {
        render_close();
        gl_offscreen_close();
        return 1;
    }
    texture_init();
    int status = 1;
    Scene* scene = nullptr;
    Scene* overlay = nullptr;
    char found[DATA_PATH_SIZE];
    const char* archive = r.archive;
    if (archive == nullptr) archive = data_find(SHOW_ARCHIVE_NAME, found) == 0 ? found : SHOW_ARCHIVE_NAME;
    if (archive_open(archive) == 0 && (scene = frame_load(r.slot)) != nullptr &&
        (r.overlay < 0.0f || (overlay = frame_load(0)) != nullptr)) {
        render_upload_textures();
        render_viewport(r.width, r.height);
        frame_draw(scene, r, r.seconds, 0, frame);
        if (overlay != nullptr) frame_draw(overlay, r, r.overlay, 1, frame);
        render_finish();
        status = frame_save(r);
    }
    render_scene_release(scene);
    render_scene_release(overlay);
    if (scene != nullptr) scene_release(scene);
    if (overlay != nullptr) scene_release(overlay);
    texture_delete_all();
    frame_destroy(frame);
    render_close();
    archive_close();
    block_free_all();
    gl_offscreen_close();
    return status;
}

int main(int argc, char** argv) {
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(HELP, stdout);
        fputs(USAGE, stdout);
        return 0;
    }
    if (argc == 2 && (strcmp(argv[1], "--version") == 0 || strcmp(argv[1], "-v") == 0)) {
        fputs(TAVRIX_VERSION_LINE, stdout);
        return 0;
    }
    FrameRequest request;
    if (!frame_parse(argc, argv, &request)) {
        fputs(USAGE, stderr);
        return 2;
    }
    return frame_run(request);
}
