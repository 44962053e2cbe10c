// tavrix-showframe: renders one frame of a scene offscreen and saves it as a PNG file: a scene
// of one's own, as the player draws it, or a scene of the bundled show by its slot, for looking
// at the content while it is made and for the pictures in docs/.
//
// tavrix-showframe [--archive FILE] [--content DIR] [--size WxH] [--overlay SECONDS]
//                  [--look classic|lightwave] SCENE|SLOT SECONDS OUT.png
//
// An argument of decimal digits alone is a SLOT of the bundled show (c:\Demo\scns\SLOT.lws, from
// the archive: Moonrise.TVX where the player finds it, unless --archive names another); anything
// else is a SCENE path (a file named by digits alone is given as ./3). A SCENE is read as the player
// reads content a user names (forgiving, the content root inferred, the LightWave look unless
// --look says otherwise); it may also be a folder, a show file or an archive, whose first scene is
// drawn. The scene is drawn as the run driver draws it, keeping its shape between black bars: a
// SCENE at scene time SECONDS (from frame 0, LightWave's time), a SLOT SECONDS into its play by
// the show's timing; --overlay draws slot 0 over a slot at that point of the overlay's own time.
// Exit codes: 0 done, 1 failed, 2 wrong command line.
#include "app/content.h"
#include "app/data.h"
#include "app/letterbox.h"
#include "app/misuse.h"
#include "app/play_range.h"
#include "app/playlist.h"
#include "app/show.h"
#include "app/viewer_camera.h"
#include "build_info.h"
#include "core/block.h"
#include "core/log.h"
#include "image/texture.h"
#include "platform/display.h"
#include "platform/gl_offscreen.h"
#include "platform/png.h"
#include "render/render.h"
#include "scene/scene_load.h"
#include "scene/view.h"
#include "storage/archive.h"
#include "storage/file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

// In GNU's form ("Usage:", then "  or:" lines), which the build's manual page is made from.
static const char USAGE[] =
    "Usage: tavrix-showframe [OPTION]... SCENE SECONDS OUT.png\n"
    "  or:  tavrix-showframe [OPTION]... SLOT SECONDS OUT.png\n"
    "  or:  tavrix-showframe --help | --version\n";

static const char HELP[] =
    "Renders one frame of a scene offscreen (OpenGL through SDL's offscreen driver unless\n"
    "SDL_VIDEODRIVER names another: no display is needed) and writes it as a PNG file: a\n"
    "LightWave scene of your own as the player draws it, or a scene of the bundled show Moonrise\n"
    "by its slot.\n"
    "\n"
    "  SCENE             a scene file (.lws), or a folder, show file or archive as the player\n"
    "                    takes them, whose first scene is drawn; read as the player reads your\n"
    "                    own content (a missing object or picture is left out with a warning)\n"
    "  SLOT              an argument of digits alone: the bundled show's scene\n"
    "                    c:\\Demo\\scns\\SLOT.lws, 0 to 7 (a file named so is given as ./3)\n"
    "  SECONDS           a SCENE's scene time, LightWave's: counted from frame 0, not from\n"
    "                    the first frame of the range the player plays (the frame drawn is\n"
    "                    SECONDS x FramesPerSecond, the time the player's timeline gives it);\n"
    "                    a SLOT's time into its play, by the bundled show's timing\n"
    "  OUT.png           the file to write\n"
    "\n"
    "Options:\n"
    "  -h, --help        show this text and exit\n"
    "  -v, --version     show the version and exit\n"
    "  --archive FILE    the archive a SLOT is read from (default: Moonrise.TVX beside the\n"
    "                    program, in ../share/tavrix from its folder, or in the current\n"
    "                    folder); with a SCENE, an archive whose member SCENE names\n"
    "  --content DIR     the content root of a SCENE (default: the scene's folder, or its\n"
    "                    parent when that folder is called Scenes)\n"
    "  --size WxH        the picture's size (default: 640x480); the scene keeps its shape\n"
    "                    (FrameSize) between black bars where the picture's differs, as in\n"
    "                    the player's window, and an object given alone fills it\n"
    "  --overlay SECONDS\n"
    "                    also draw the title overlay (slot 0) over a SLOT, SECONDS into its time\n"
    "  --look classic|lightwave  the renderer: the classic one the bundled show was made for\n"
    "                    (the default for a SLOT), or the LightWave look (for your own SCENE)\n"
    "\n"
    "Exit codes: 0 done, 1 failed, 2 wrong command line.\n";

struct FrameRequest {
    const char* archive = nullptr; // null: found as the player finds it (a SLOT), none (a SCENE)
    const char* content = nullptr; // null: inferred from the SCENE
    int width = 640;
    int height = 480;
    float overlay = -1.0f;
    int slot = -1;               // a SLOT of the bundled show, or -1 for a SCENE
    const char* scene = nullptr; // the SCENE path
    float seconds = 0.0f;
    const char* out = nullptr;
    int32_t look = -1; // -1: classic for a SLOT, the LightWave look for a SCENE, as the player
};

static void no_progress(int) {}

// Digits alone name a slot of the bundled show: its scenes are numbered, and no LightWave scene
// file is named so; a file that is must be given with a folder ("./3").
static bool frame_is_slot(const char* text) {
    if (text[0] == '\0') return false;
    for (const char* c = text; *c != '\0'; c++) {
        if (*c < '0' || *c > '9') return false;
    }
    return true;
}

// SCENE or SLOT, SECONDS and OUT.png; a slot past the show's is said.
static bool frame_parse_free(const std::vector<const char*>& free, FrameRequest* r) {
    if (free.size() != 3) return false;
    if (frame_is_slot(free[0])) {
        r->slot = strlen(free[0]) <= 2 ? atoi(free[0]) : 99;
        if (r->slot > 7) {
            fprintf(stderr, "tavrix-showframe: the show has no slot %s (0 to 7); a file named so is ./%s\n", free[0],
                    free[0]);
            return false;
        }
    } else {
        r->scene = free[0];
    }
    if (r->scene != nullptr && r->overlay >= 0.0f) {
        fputs("tavrix-showframe: --overlay draws the bundled show's title over a SLOT, not over a SCENE\n", stderr);
        return false;
    }
    r->seconds = static_cast<float>(atof(free[1]));
    r->out = free[2];
    return true;
}

// What frame_parse made of the command line.
enum FrameParsed : int {
    FRAME_PARSED = 0, // a request to run
    FRAME_WRONG = 1,  // wrong: the usage says what is right
    FRAME_SAID = 2,   // wrong, and said already
};

static bool frame_is_option(const char* argument) {
    for (const char* option : {"--archive", "--content", "--size", "--look", "--overlay"}) {
        if (strcmp(argument, option) == 0) return true;
    }
    return false;
}

// An option's value, one in the list of free arguments, or what is wrong.
static int frame_parse_one(int argc, char** argv, int* index, FrameRequest* r,
                           std::vector<const char*>* free) {
    const char* argument = argv[*index];
    bool has_value = *index + 1 < argc;
    const char* value = has_value ? argv[*index + 1] : nullptr;
    if (frame_is_option(argument) && !has_value) return FRAME_WRONG;
    if (frame_is_option(argument)) *index += 1;
    if (strcmp(argument, "--archive") == 0) {
        r->archive = value;
    } else if (strcmp(argument, "--content") == 0) {
        r->content = value;
    } else if (strcmp(argument, "--size") == 0) {
        if (sscanf(value, "%dx%d", &r->width, &r->height) != 2 || r->width < 1 || r->height < 1)
            return FRAME_WRONG;
    } else if (strcmp(argument, "--look") == 0) {
        r->look = render_kind_of_name(value);
        if (r->look < 0) return FRAME_WRONG;
    } else if (strcmp(argument, "--overlay") == 0) {
        r->overlay = static_cast<float>(atof(value));
    } else if (argument[0] == '-' && argument[1] != '\0' && !(argument[1] >= '0' && argument[1] <= '9')) {
        // A dash and a digit is a number of SECONDS before the scene's frame 0.
        misuse_say("tavrix-showframe", "unknown option '%s'", argument);
        return FRAME_SAID;
    } else {
        free->push_back(argument);
    }
    return FRAME_PARSED;
}

static int frame_parse(int argc, char** argv, FrameRequest* r) {
    std::vector<const char*> free;
    for (int i = 1; i < argc; i++) {
        int parsed = frame_parse_one(argc, argv, &i, r, &free);
        if (parsed != FRAME_PARSED) return parsed;
    }
    return frame_parse_free(free, r) ? FRAME_PARSED : FRAME_WRONG;
}

// What to draw and where from: the scene's path, the archive to open (null: none) and whether it
// is read as the user's content.
struct FrameSource {
    char scene[PLAYLIST_PATH_SIZE];
    const char* archive;
    int32_t forgiving;
};

static ContentPlan frame_plan; // about 9 KB: too large for the stack

// A SCENE as the player takes a path of its command line (content_plan): its first played scene,
// the archive that holds it and the content root. A name that is not on disk but is given with
// --archive is a member of that archive.
static int frame_source_scene(const FrameRequest& r, FrameSource* source) {
    struct stat status;
    source->forgiving = 1;
    if (r.archive != nullptr && stat(r.scene, &status) != 0) {
        snprintf(source->scene, sizeof source->scene, "%s", r.scene);
        source->archive = r.archive;
        file_set_root(r.content != nullptr ? r.content : "");
        return 0;
    }
    const char* paths[1] = {r.scene};
    if (content_plan(paths, 1, &frame_plan) != 0) return 1;
    if (frame_plan.bundled) playlist_fill_default();
    PlaylistSlot* first = playlist_slot(frame_plan.bundled || frame_plan.plan.overlay ? 1 : 0);
    if (first == nullptr) {
        fprintf(stderr, "tavrix-showframe: %s holds no scene to draw\n", r.scene);
        return 1;
    }
    snprintf(source->scene, sizeof source->scene, "%s", first->path);
    source->archive = frame_plan.archive[0] != '\0' ? frame_plan.archive : nullptr;
    source->forgiving = frame_plan.bundled ? 0 : 1;
    file_set_root(r.content != nullptr ? r.content : frame_plan.root);
    return 0;
}

// A SLOT of the bundled show, from the archive named or found as the player finds it.
static void frame_source_slot(const FrameRequest& r, FrameSource* source, char found[DATA_PATH_SIZE]) {
    snprintf(source->scene, sizeof source->scene, "c:\\Demo\\scns\\%d.lws", r.slot);
    source->archive = r.archive;
    if (source->archive == nullptr) source->archive = data_find(SHOW_ARCHIVE_NAME, found) == 0 ? found : SHOW_ARCHIVE_NAME;
    source->forgiving = 0;
}

static Scene* frame_load(const char* path, int32_t forgiving) {
    Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    SceneLoadRequest request = {no_progress, forgiving};
    if (scene == nullptr || scene_load(scene, path, &request) != 0) {
        fprintf(stderr, "tavrix-showframe: %s does not load\n", path);
        return nullptr;
    }
    return scene;
}

// Own content is drawn at scene time `seconds`, LightWave's time from frame 0 (the frame seconds
// x the scene's rate), as Layout and the player's timeline give it, whichever range the player
// plays: the play range is pinned on that one frame. The clock's length stays the render
// range's, so that an object shown alone has turned as far as the player turns it.
static int32_t frame_pin_scene_time(Scene* scene, float seconds) {
    const PlayRange render = {PLAY_RANGE_RENDER, 0.0f, 0.0f};
    play_range_apply(&render, scene);
    int32_t length = scene_clock_length(scene);
    float at = seconds * scene->range_fps;
    scene->play_range = SceneRange{at, at, 1.0f};
    return length;
}

// The scene as the player draws it: own content at scene time `seconds`, the bundled show
// `seconds` into its play time by its own timing; its textures scroll as if the show's clock had
// started with the scene. The frame keeps the scene's shape between black bars where the
// picture's differs, and an object shown alone is framed by the free camera, as in the player.
static void frame_draw(Scene* scene, const FrameRequest& r, float seconds, int32_t own, int over,
                       Frame* frame) {
    int32_t ms = static_cast<int32_t>(std::lround(seconds * 1000.0f));
    int32_t length = own ? frame_pin_scene_time(scene, seconds) : scene_play_length(scene);
    SceneClock clock = {ms, length, ms, 0, over, 0};
    SceneView view = {};
    view.width = r.width;
    view.height = r.height;
    scene_view_compute(&view, scene, &clock);
    if (!over) viewer_camera_view(&view);
    letterbox_begin_in(&view, !over, r.width, r.height);
    render_view(&view, frame);
    letterbox_end();
}

static int frame_save(const FrameRequest& r) {
    std::vector<uint8_t> pixels(static_cast<size_t>(r.width) * static_cast<size_t>(r.height) * 3);
    render_read_pixels_top_first(r.width, r.height, RENDER_PIXELS_RGB, pixels.data());
    if (png_write_rgb(r.out, r.width, r.height, pixels.data()) != 0) {
        fprintf(stderr, "tavrix-showframe: cannot write %s\n", r.out);
        return 1;
    }
    return 0;
}

static int frame_run(const FrameRequest& r) {
    FrameSource source = {};
    char found[DATA_PATH_SIZE];
    if (r.scene != nullptr) {
        if (frame_source_scene(r, &source) != 0) return 1;
    } else {
        frame_source_slot(r, &source, found);
    }
    // As the player: own content with the LightWave look, the bundled show (a slot, or its
    // archive given as a path) as it was made.
    render_select(r.look >= 0 ? r.look : (source.forgiving ? RENDER_LIGHTWAVE : RENDER_CLASSIC));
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
    if ((source.archive == nullptr || archive_open(source.archive) == 0) &&
        (scene = frame_load(source.scene, source.forgiving)) != nullptr &&
        (r.overlay < 0.0f || (overlay = frame_load("c:\\Demo\\scns\\0.lws", 0)) != nullptr)) {
        render_upload_textures();
        render_viewport(r.width, r.height);
        frame_draw(scene, r, r.seconds, source.forgiving, 0, frame);
        if (overlay != nullptr) frame_draw(overlay, r, r.overlay, 0, 1, frame);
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
        printf("%s\n%s", USAGE, HELP);
        return 0;
    }
    if (argc == 2 && (strcmp(argv[1], "--version") == 0 || strcmp(argv[1], "-v") == 0)) {
        fputs(TAVRIX_VERSION_LINE, stdout);
        return 0;
    }
    // A tool's output is its picture and its messages; how long a load took is the player's log.
    log_set_timings(0);
    FrameRequest request;
    int parsed = frame_parse(argc, argv, &request);
    if (parsed != FRAME_PARSED) {
        if (parsed == FRAME_WRONG) fputs(USAGE, stderr);
        return MISUSE_EXIT;
    }
    // A picture needs no display, as a capture needs none.
    display_choose_offscreen();
    return frame_run(request);
}
