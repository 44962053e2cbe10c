// Entry point, command line, and the one place that composes the program: it reads the settings
// and finds the program's data, then runs the launcher (which hands back the user's choices), the
// show, or a capture of it, and turns what happened into the exit code.
//
// Options are rows of one table: each names its value (if it takes one) and a handler that
// writes the options record, so a new option is one row and one small function.
#include "app/capture.h"
#include "app/content.h"
#include "app/data.h"
#include "app/drop.h"
#include "app/launcher.h"
#include "app/misuse.h"
#include "app/no_display.h"
#include "app/play_range.h"
#include "app/playlist.h"
#include "app/quiet.h"
#include "app/reload.h"
#include "app/run.h"
#include "app/screenshot.h"
#include "app/settings.h"
#include "app/show.h"
#include "app/transport.h"
#include "app/window_size.h"
#include "build_info.h"
#include "core/log.h"
#include "core/text.h"
#include "platform/display.h"
#include "platform/launcher_ui.h"
#include "platform/window.h"
#include "render/render.h"
#include "storage/file.h"
#include "storage/host_path.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

// Paths on one command line; more would not fit the playlist anyway.
constexpr int MAIN_PATHS_MAX = 64;

// Milliseconds per frame of the virtual clock; unset: the real clock.
static const char* const MAIN_FRAME_MS_VARIABLE = "TAVRIX_FRAME_MS";
constexpr long MAIN_FRAME_MS_MAX = 60000;

struct MainOptions {
    int launcher; // 1: the launcher runs first
    int width;
    int height;
    const char* resolution; // as given, e.g. "800x600"; null: the default
    int fullscreen;
    int stats;
    int capture;              // 0, CAPTURE_VIDEO or CAPTURE_FRAMES
    const char* capture_path; // the MP4 file or the frames folder
    CaptureRate rate;         // of a capture
    int32_t duration_ms;      // of a capture; 0: the whole show
    const char* capture_only; // an option that only a capture takes, when one was given
    int joinable;             // --joinable: a video whose parts join exactly
    const char* archive;      // --archive: the show's archive; null: looked for (app/data.h)
    const char* music;        // --music: the music to play; null: the show's own
    const char* content;      // --content: the content root; null: inferred or the settings'
    int loop;                 // --loop
    int once;                 // --once
    PlayRange range;          // --range (the render range unless given)
    const char* range_given;  // --range's value, or null
    int scene;                // --scene: the scene to begin with, from 1; 0: the first
    int32_t start_ms;         // --start: the show time to begin at
    int windowed_given;       // --windowed was given
    int fullscreen_given;     // --fullscreen was given
    int no_vsync;             // --no-vsync: frames are not paced by the display
    int32_t look;             // --look: RenderKind; -1: by the content (own content lightwave)
    int verbose;              // --verbose: the terminal says every step of the loading
    int path_count;           // PATHs: the user's own content
    const char* paths[MAIN_PATHS_MAX];
};

enum MainResult {
    MAIN_GO_ON = 0,  // parsed, keep going
    MAIN_DONE = 1,   // the option did its work (help, version): exit 0
    MAIN_MISUSE = 2, // a usage error, reported: exit 2
};

// How the program ends; --help lists them.
enum MainExit {
    MAIN_EXIT_PLAYED = 0,    // every scene played (or the launcher was closed before Start, or --help)
    MAIN_EXIT_FAILED = 1,    // the show could not run: no display, no window, no launcher, a capture not written
    MAIN_EXIT_USAGE = 2,     // the command line, the environment or the content named was wrong
    MAIN_EXIT_SOME_FAILED = 3, // the show played, but some scenes did not load
    MAIN_EXIT_NOTHING = 4,   // no scene loaded: nothing could be played
};

// The files the program brings along, found in its data folders (app/data.h).
static const char* const MAIN_FONT = "DejaVuSans-Bold.ttf";
static const char* const MAIN_LAUNCHER_FONT = "DejaVuSans.ttf";

static struct {
    char archive[DATA_PATH_SIZE]; // where the show's archive was found, or its bare name
    char font[DATA_PATH_SIZE];
    char launcher_font[DATA_PATH_SIZE];
    const char* chosen_archive; // --archive (or the archive named as a PATH), or null
    const char* music;          // --music for the bundled show, or null
    int own;                    // 1: the user's own content plays (run, with content's playlist)
    ShowRun run;
    ContentPlan content;
    const MainOptions* options; // the command line, for drops
} main_data;

struct MainOption {
    const char* name;
    const char* value; // name of its value in the help, or null for a switch
    int (*apply)(MainOptions* options, const char* value);
    const char* help;
    void (*describe)(char* out, size_t size) = nullptr; // the help made from the program's own values
    const char* short_name = nullptr; // e.g. "-h", or null
};

static void main_usage(FILE* out);

static int main_help(MainOptions*, const char*) {
    main_usage(stdout);
    return MAIN_DONE;
}

static int main_version(MainOptions*, const char*) {
    fputs(TAVRIX_VERSION_LINE, stdout);
    return MAIN_DONE;
}

static int main_no_launcher(MainOptions* options, const char*) {
    options->launcher = 0;
    return MAIN_GO_ON;
}

static int main_windowed(MainOptions* options, const char*) {
    options->fullscreen = 0;
    options->windowed_given = 1;
    options->fullscreen_given = 0;
    return MAIN_GO_ON;
}

static int main_fullscreen(MainOptions* options, const char*) {
    options->fullscreen = 1;
    options->fullscreen_given = 1;
    options->windowed_given = 0;
    return MAIN_GO_ON;
}

static int main_no_vsync(MainOptions* options, const char*) {
    options->no_vsync = 1;
    return MAIN_GO_ON;
}

static int main_archive(MainOptions* options, const char* value) {
    options->archive = value;
    return MAIN_GO_ON;
}

static int main_music(MainOptions* options, const char* value) {
    options->music = value;
    return MAIN_GO_ON;
}

static int main_content(MainOptions* options, const char* value) {
    options->content = value;
    return MAIN_GO_ON;
}

static int main_loop(MainOptions* options, const char*) {
    options->loop = 1;
    return MAIN_GO_ON;
}

static int main_once(MainOptions* options, const char*) {
    options->once = 1;
    return MAIN_GO_ON;
}

static int main_range(MainOptions* options, const char* value) {
    options->range_given = value;
    if (play_range_parse(value, &options->range) == 0) return MAIN_GO_ON;
    fprintf(stderr,
            "tavrix: --range takes render, preview or FIRST-LAST in whole frames (as 0-1000), not '%s'\n",
            value);
    return MAIN_MISUSE;
}

static int main_scene(MainOptions* options, const char* value) {
    char* end = nullptr;
    long scene = strtol(value, &end, 10);
    if (end != value && *end == '\0' && scene >= 1 && scene <= PLAYLIST_CAPACITY) {
        options->scene = static_cast<int>(scene);
        return MAIN_GO_ON;
    }
    fprintf(stderr, "tavrix: --scene takes a scene's number, 1 to %d, not '%s'\n", PLAYLIST_CAPACITY, value);
    return MAIN_MISUSE;
}

static int main_start(MainOptions* options, const char* value) {
    if (capture_parse_seconds(value, &options->start_ms) == 0) return MAIN_GO_ON;
    fprintf(stderr, "tavrix: --start takes seconds of show time, more than 0 and at most 86400, not '%s'\n",
            value);
    return MAIN_MISUSE;
}

static int main_look(MainOptions* options, const char* value) {
    options->look = render_kind_of_name(value);
    if (options->look >= 0) return MAIN_GO_ON;
    fprintf(stderr, "tavrix: --look takes classic or lightwave, not '%s'\n", value);
    return MAIN_MISUSE;
}

static int main_verbose(MainOptions* options, const char*) {
    options->verbose = 1;
    return MAIN_GO_ON;
}

static int main_stats(MainOptions* options, const char*) {
    options->stats = 1;
    return MAIN_GO_ON;
}

// Any "WxH" is read here; which sizes are accepted depends on the mode (main_check).
static int main_resolution(MainOptions* options, const char* value) {
    int width = 0;
    int height = 0;
    char rest = '\0';
    options->resolution = value;
    if (sscanf(value, "%5dx%5d%c", &width, &height, &rest) != 2) width = height = 0;
    options->width = width;
    options->height = height;
    return MAIN_GO_ON;
}

static int main_capture_mode(MainOptions* options, int mode, const char* path) {
    if (options->capture != 0 && options->capture != mode) {
        fprintf(stderr, "tavrix: choose one of --capture and --capture-frames\n");
        return MAIN_MISUSE;
    }
    if (path[0] == '\0') {
        fprintf(stderr, "tavrix: a capture needs the name of its output\n");
        return MAIN_MISUSE;
    }
    options->capture = mode;
    options->capture_path = path;
    return MAIN_GO_ON;
}

static int main_capture(MainOptions* options, const char* value) {
    return main_capture_mode(options, CAPTURE_VIDEO, value);
}

static int main_capture_frames(MainOptions* options, const char* value) {
    return main_capture_mode(options, CAPTURE_FRAMES, value);
}

static int main_fps(MainOptions* options, const char* value) {
    options->capture_only = "--fps";
    if (capture_parse_rate(value, &options->rate) == 0) return MAIN_GO_ON;
    fprintf(stderr, "tavrix: --fps takes 1 to 1000 frames a second, as 60, 29.97 or 60000/1001, not '%s'\n",
            value);
    return MAIN_MISUSE;
}

static int main_duration(MainOptions* options, const char* value) {
    options->capture_only = "--duration";
    if (capture_parse_seconds(value, &options->duration_ms) == 0) return MAIN_GO_ON;
    fprintf(stderr,
            "tavrix: --duration takes seconds of show time, more than 0 and at most 86400, not '%s'\n",
            value);
    return MAIN_MISUSE;
}

static int main_joinable(MainOptions* options, const char*) {
    options->capture_only = "--joinable";
    options->joinable = 1;
    return MAIN_GO_ON;
}

// "640x480, 800x600 (default) or 1024x768": the launcher's sizes, as the help and the refusal
// name them.
static void main_resolutions(char* out, size_t size) {
    out[0] = '\0';
    for (int i = 0; i < LAUNCHER_RESOLUTION_COUNT; i++) {
        const LauncherResolution& r = LAUNCHER_RESOLUTIONS[i];
        const char* between = i == 0 ? "" : (i + 1 == LAUNCHER_RESOLUTION_COUNT ? " or " : ", ");
        const char* mark = r.width == LAUNCHER_DEFAULT_WIDTH && r.height == LAUNCHER_DEFAULT_HEIGHT ? " (default)" : "";
        size_t used = strlen(out);
        snprintf(out + used, size - used, "%s%dx%d%s", between, static_cast<int>(r.width), static_cast<int>(r.height),
                 mark);
    }
}

static void main_describe_resolution(char* out, size_t size) {
    char sizes[96];
    main_resolutions(sizes, sizeof sizes);
    snprintf(out, size,
             "the show: %s; own content: %dx%d up to the desktop (default %dx%d); a capture: %s", sizes,
             WINDOW_SIZE_MIN, WINDOW_SIZE_MIN, WINDOW_SIZE_DEFAULT_WIDTH, WINDOW_SIZE_DEFAULT_HEIGHT,
             CAPTURE_SIZE_RULE);
}

static const MainOption MAIN_OPTIONS[] = {
    {"--help", nullptr, main_help, "show this text and exit", nullptr, "-h"},
    {"--version", nullptr, main_version, "show the version and exit", nullptr, "-v"},
    {"--no-launcher", nullptr, main_no_launcher, "start the show at once, without the launcher"},
    {"--resolution", "WxH", main_resolution, nullptr, main_describe_resolution},
    {"--windowed", nullptr, main_windowed, "play in a window centred on the desktop, not full screen"},
    {"--fullscreen", nullptr, main_fullscreen,
     "play full screen (your own content on the desktop as it is; F switches too)"},
    {"--no-vsync", nullptr, main_no_vsync,
     "do not wait for the display's refresh between frames (measurements)"},
    {"--archive", "FILE", main_archive, "play the show from this archive instead of Moonrise.TVX"},
    {"--music", "FILE", main_music, "play this music (a tracker module or an MP3) with the show"},
    {"--content", "DIR", main_content, "the content root scenes name objects and objects name pictures by"},
    {"--loop", nullptr, main_loop, "start again after the last scene (your own content does unless --once)"},
    {"--once", nullptr, main_once,
     "play your own content once and exit (it loops, as LightWave's play does)"},
    {"--range", "RANGE", main_range,
     "frames your own content plays: render (its render range, the default), preview, or FIRST-LAST"},
    {"--scene", "N", main_scene,
     "begin with scene N (from 1), the music and the show's clock where they are then"},
    {"--start", "SECONDS", main_start,
     "begin SECONDS into the show, or into scene N (a capture: exactly that frame)"},
    {"--look", "classic|lightwave", main_look,
     "draw with the classic renderer (the bundled show's) or the LightWave look (own content's)"},
    {"--stats", nullptr, main_stats,
     "draw the frame rate, the scene, the show time and the mode over the picture"},
    {"--capture", "FILE.mp4", main_capture,
     "play the show offscreen into a video: .mp4, .mkv, .mov (H.264, AAC) or .webm (VP9, Opus)"},
    {"--capture-frames", "DIR", main_capture_frames, "the same as numbered PNG files and music.wav in DIR"},
    {"--fps", "N", main_fps, "frames a second of a capture: 60 (default), 25, 29.97, 60000/1001 ..."},
    {"--duration", "SECONDS", main_duration, "capture only the show's first SECONDS (default: all of it)"},
    {"--joinable", nullptr, main_joinable,
     "code every frame of a video on its own (H.264), so that parts join exactly (a larger file)"},
    {"--verbose", nullptr, main_verbose,
     "say every step of the loading on the terminal (own content says warnings and errors only)"},
};

static void main_usage(FILE* out) {
    fprintf(out, "Usage: tavrix [OPTION]... [PATH]...\n"
                 "Plays LightWave scenes in an OpenGL window, with music: the bundled show Moonrise, or\n"
                 "your own content.\n\n"
                 "Each PATH is a scene (.lws), a show file (tavrix.show, or any name ending in .show), a\n"
                 "folder (its tavrix.show, else its scenes in name order, else those of its Scenes\n"
                 "folder) or an archive made by tavrix-pack (played as the folder it was packed from).\n"
                 "An object (LWO2, LWO3 or LWOB, whatever its name) is shown alone on the free camera.\n"
                 "Several scenes, show files and folders play one after another. Your own content plays\n"
                 "at once, without the launcher; a picture or an object that cannot be used is left out\n"
                 "with a warning instead of failing its scene. Scenes name objects, and objects name\n"
                 "pictures, against the content root: --content DIR, else the first scene's folder (its\n"
                 "parent when the folder is called Scenes), else LWPath of Tavrix.ini; a file not found\n"
                 "as named is looked for there, and a relative path also under the folders above the\n"
                 "scene or object that names it (eight at most). A show file holds one scene per line,\n"
                 "and the lines 'title TEXT', 'music FILE', 'overlay SCENE' and 'loop'; '#' starts a\n"
                 "comment.\n\n");
    for (const MainOption& option : MAIN_OPTIONS) {
        char left[40];
        snprintf(left, sizeof left, "%s%s%s%s%s", option.short_name ? option.short_name : "",
                 option.short_name ? ", " : "", option.name, option.value ? " " : "",
                 option.value ? option.value : "");
        char described[320];
        if (option.describe != nullptr) option.describe(described, sizeof described);
        fprintf(out, "  %-22s %s\n", left, option.describe != nullptr ? described : option.help);
    }
    fprintf(out, "\nKeys during the show:\n");
    for (const TransportKey* key = TRANSPORT_KEYS; key->key != nullptr; key++)
        fprintf(out, "  %-13s %s\n", key->key, key->does);
    fprintf(out,
            "\nA scene whose files change on disk is loaded again by itself, at the same moment; when\n"
            "the new version cannot be loaded (it is no scene, it is empty or cut short) the one that\n"
            "played stays, and the screen says why for a few seconds.\n"
            "Your own content plays in a resizable window; every frame keeps the scene's shape\n"
            "(FrameSize and PixelAspect, else LightWave's 640 x 480) between black bars. A scene,\n"
            "show file, folder or archive dropped on the window plays in place of the show.\n"
            "\nYour own content's terminal says warnings, errors and what a capture made; --verbose says\n"
            "every step of the loading too. Objects and pictures a scene names that are not found are\n"
            "listed once each after its loading, with a hint: --content DIR, and TAVRIX_DRIVE_D=DIR for\n"
            "names on a drive D: (or an Amiga volume).\n"
            "Your own content plays each scene's render range (FirstFrame to LastFrame, or what\n"
            "--range says) at its FramesPerSecond, every FrameStep-th frame, and starts again after\n"
            "the last scene; the timeline along the bottom gives the frame and the scene time, and\n"
            "a drag on it with the left button moves through the scene. A capture plays it once.\n"
            "\nA capture needs no display: it plays the show in an offscreen window (unless\n"
            "SDL_VIDEODRIVER names another video driver) at %dx%d unless --resolution gives\n"
            "another size, %s, on a clock that moves on\n"
            "exactly one frame per frame, so two runs give the same frames. The music is decoded in\n"
            "step with the frames. --capture runs the program ffmpeg (Debian package ffmpeg);\n"
            "--capture-frames writes frame-000000.png, frame-000001.png ... and music.wav. A video's\n"
            "extension (in any case) names its container; another name is refused. A video has a\n"
            "key frame every 2 s and frames that refer to each other: its parts are not meant\n"
            "to be joined. With --joinable, and for PNG frames, parts of one show captured apart\n"
            "with --start and --duration join into the whole (ffmpeg's concat): the frames are the\n"
            "same. Progress: a bar on a terminal, else a line every 10 %%.\n"
            "\nEnvironment:\n"
            "  TAVRIX_FRAME_MS=N      a virtual clock that moves on N milliseconds (1 to 60000) per\n"
            "                         frame: the show plays the same way at any speed (a capture\n"
            "                         has a clock of its own and does not use it)\n"
            "  TAVRIX_DRIVE_C=DIR     the folder that stands for the drive C: of content paths\n"
            "                         (any drive letter, or an Amiga volume: TAVRIX_DRIVE_WORK for\n"
            "                         Work:); without it a drive is the root folder\n"
            "\nFiles: the show's archive Moonrise.TVX and the fonts are looked for beside the program,\n"
            "in ../share/tavrix from its folder, then in the current folder; the fonts last in\n"
            "/usr/share/fonts/truetype/dejavu (fonts-dejavu-core). Tavrix.ini, section [GUI]: LWPath\n"
            "names a content root; Resolution and FullScreen remember the launcher's choices. It is\n"
            "$XDG_CONFIG_HOME/tavrix/Tavrix.ini (~/.config/tavrix/Tavrix.ini) for an installed\n"
            "program (under /usr, /bin, /sbin or /opt, or in a folder it cannot write), else the one\n"
            "beside the program (a build or portable folder).\n"
            "\nExit codes:\n"
            "  0  every scene played (or the launcher was closed before Start)\n"
            "  1  the show could not run: no display to open a window on (a capture needs none),\n"
            "     no window, no launcher, a capture not written\n"
            "  2  a wrong command line, or a PATH that names nothing the player plays\n"
            "  3  the show played, but some scenes did not load (the log says why)\n"
            "  4  no scene loaded: nothing could be played\n",
            static_cast<int>(LAUNCHER_DEFAULT_WIDTH), static_cast<int>(LAUNCHER_DEFAULT_HEIGHT), CAPTURE_SIZE_RULE);
}

static int main_name_is(const char* name, const char* given, size_t length) {
    return name != nullptr && strlen(name) == length && strncmp(name, given, length) == 0;
}

static const MainOption* main_find(const char* name, size_t length) {
    for (const MainOption& option : MAIN_OPTIONS) {
        if (main_name_is(option.name, name, length) || main_name_is(option.short_name, name, length))
            return &option;
    }
    return nullptr;
}

static_assert(MISUSE_EXIT == MAIN_MISUSE, "a wrong command line exits as in the tools");

// A PATH: the user's own content.
static int main_path(MainOptions* options, const char* path) {
    if (options->path_count >= MAIN_PATHS_MAX) {
        fprintf(stderr, "tavrix: more than %d paths\n", MAIN_PATHS_MAX);
        return MAIN_MISUSE;
    }
    options->paths[options->path_count++] = path;
    return MAIN_GO_ON;
}

// One option at argv[*index]; "--name value" and "--name=value" both work. Anything that does not
// start with "-" is a PATH.
static int main_parse_one(int argc, char** argv, int* index, MainOptions* options) {
    const char* argument = argv[*index];
    if (argument[0] != '-' || argument[1] == '\0') return main_path(options, argument);
    const char* equals = strchr(argument, '=');
    size_t length = equals != nullptr ? static_cast<size_t>(equals - argument) : strlen(argument);
    const MainOption* option = main_find(argument, length);
    if (option == nullptr) return misuse_say("tavrix", "unknown option '%s'", argument);
    if (option->value == nullptr) {
        if (equals != nullptr) return misuse_say("tavrix", "option '%s' takes no value", option->name);
        return option->apply(options, nullptr);
    }
    if (equals != nullptr) return option->apply(options, equals + 1);
    if (*index + 1 >= argc) return misuse_say("tavrix", "option '%s' needs a value", option->name);
    *index += 1;
    return option->apply(options, argv[*index]);
}

static int main_parse(int argc, char** argv, MainOptions* options) {
    for (int i = 1; i < argc; i++) {
        int result = main_parse_one(argc, argv, &i, options);
        if (result != MAIN_GO_ON) return result;
    }
    return MAIN_GO_ON;
}

// 0 when the variable is unset or empty; the milliseconds; -1 when it is not a number in range.
static long main_frame_ms(void) {
    const char* text = getenv(MAIN_FRAME_MS_VARIABLE);
    if (text == nullptr || text[0] == '\0') return 0;
    char* end = nullptr;
    errno = 0;
    long ms = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || ms < 1 || ms > MAIN_FRAME_MS_MAX) {
        fprintf(stderr, "tavrix: %s must be a whole number of milliseconds from 1 to %ld, not '%s'\n",
                MAIN_FRAME_MS_VARIABLE, MAIN_FRAME_MS_MAX, text);
        return -1;
    }
    return ms;
}

// Own content's window: any WxH up to the desktop (when a display says its size).
static int main_check_own_size(const MainOptions* options) {
    int32_t desktop_width = 0;
    int32_t desktop_height = 0;
    window_desktop_size(&desktop_width, &desktop_height);
    if (window_size_check(options->width, options->height, desktop_width, desktop_height) == 0)
        return MAIN_GO_ON;
    char rule[96];
    window_size_rule(desktop_width, desktop_height, rule, sizeof rule);
    fprintf(stderr, "tavrix: --resolution takes %s, not '%s'\n", rule, options->resolution);
    return MAIN_MISUSE;
}

// Options that depend on each other, once all are read.
static int main_check(const MainOptions* options) {
    if (options->loop && options->once) {
        fprintf(stderr, "tavrix: choose one of --loop and --once\n");
        return MAIN_MISUSE;
    }
    if (options->capture == 0 && options->capture_only != nullptr) {
        fprintf(stderr, "tavrix: %s goes with --capture or --capture-frames\n", options->capture_only);
        return MAIN_MISUSE;
    }
    const char* refusal = capture_output_refusal(options->capture, options->capture_path, options->joinable);
    if (options->capture != 0 && refusal != nullptr) {
        fprintf(stderr, "tavrix: cannot capture to '%s': %s\n", options->capture_path, refusal);
        return MAIN_MISUSE;
    }
    if (options->resolution == nullptr) return MAIN_GO_ON;
    if (options->capture != 0) {
        if (capture_size_check(options->capture, options->width, options->height) == 0) return MAIN_GO_ON;
        fprintf(stderr, "tavrix: a capture takes a size from %s, not '%s'\n", CAPTURE_SIZE_RULE,
                options->resolution);
        return MAIN_MISUSE;
    }
    if (options->path_count > 0) return main_check_own_size(options);
    if (launcher_offers(options->width, options->height)) return MAIN_GO_ON;
    char sizes[96];
    main_resolutions(sizes, sizeof sizes);
    fprintf(stderr, "tavrix: unsupported resolution '%s': choose %s\n", options->resolution, sizes);
    return MAIN_MISUSE;
}

// A file an option names, looked for as the player opens it (a drive letter maps, case is matched
// loosely). Said at once: found missing later, the show would run without it or stop after its
// window had opened.
static int main_check_file(const char* option, const char* path) {
    char host[CONTENT_PATH_SIZE];
    struct stat info = {};
    int found = host_path_map(path, host, sizeof host);
    if (found == 1 && stat(host, &info) == 0 && S_ISREG(info.st_mode)) return MAIN_GO_ON;
    if (found == 1 && S_ISDIR(info.st_mode))
        fprintf(stderr, "tavrix: %s names a folder, not a file: %s\n", option, path);
    else
        fprintf(stderr, "tavrix: %s names no file: %s\n", option, path);
    return MAIN_MISUSE;
}

// The files of --archive and --music. The archive only when the bundled show plays from it: with
// PATHs the show is the user's and --archive is not read.
static int main_check_files(const MainOptions* options) {
    if (options->music != nullptr && main_check_file("--music", options->music) != MAIN_GO_ON) return MAIN_MISUSE;
    if (options->archive == nullptr || options->path_count > 0) return MAIN_GO_ON;
    return main_check_file("--archive", options->archive);
}

// The settings' content root for the file loader, and the fonts for the window and the launcher.
static void main_setup(void) {
    char root[TEXT_SIZE];
    settings_read(SETTINGS_LW_PATH, root);
    file_set_root(root);
    if (data_find(MAIN_FONT, main_data.font) == 0) window_set_font(main_data.font);
    if (data_find(MAIN_LAUNCHER_FONT, main_data.launcher_font) == 0)
        launcher_ui_set_font(main_data.launcher_font);
}

// Where the show's archive is, said in the log (where the launcher shows it too).
static void main_find_archive(void) {
    if (main_data.chosen_archive != nullptr) {
        text_copy(main_data.archive, sizeof main_data.archive, main_data.chosen_archive);
        log_message("Archive: %s", main_data.archive);
        return;
    }
    if (data_find(SHOW_ARCHIVE_NAME, main_data.archive) == 0) {
        log_message("Archive: %s", main_data.archive);
        return;
    }
    data_report_missing(SHOW_ARCHIVE_NAME);
    text_copy(main_data.archive, sizeof main_data.archive, SHOW_ARCHIVE_NAME);
}

// The show main has prepared: the bundled one (from the archive found or named), or the user's
// own content, whose playlist content_plan has filled.
static int main_show(void) {
    if (main_data.own) return show_run(&main_data.run);
    main_find_archive();
    return show_start_plan(main_data.archive, main_data.music, &main_data.run.plan, launcher_hide);
}

// What happened, from the show's result and its scenes.
static int main_outcome(int shown) {
    if (shown != 0) return MAIN_EXIT_FAILED;
    if (run_scenes_loaded() == 0) return MAIN_EXIT_NOTHING;
    return run_scenes_failed() > 0 ? MAIN_EXIT_SOME_FAILED : MAIN_EXIT_PLAYED;
}

// The slot of --scene N: scenes are numbered from the first played slot.
static int32_t main_first_slot(const MainOptions* options, int overlay) {
    return options->scene > 0 ? options->scene - 1 + (overlay ? 1 : 0) : 0;
}

// The user's own content: the playlist, the plan and the content root (--content, else inferred
// from the first scene, else the settings' LWPath, already set).
static int main_prepare_own(const MainOptions* options) {
    ContentPlan* plan = &main_data.content;
    if (content_plan(options->paths, options->path_count, plan) != 0) return MAIN_EXIT_USAGE;
    if (options->content != nullptr)
        file_set_root(options->content);
    else if (plan->root[0] != '\0')
        file_set_root(plan->root);
    if (plan->bundled) {
        main_data.chosen_archive = plan->archive;
        main_data.run.plan = RUN_PLAN_SHOW;
        return MAIN_GO_ON;
    }
    main_data.own = 1;
    ShowRun* run = &main_data.run;
    run->title = plan->title[0] != '\0' ? plan->title : SHOW_OWN_TITLE;
    run->music = options->music != nullptr ? options->music : (plan->music[0] != '\0' ? plan->music : nullptr);
    run->archive = plan->archive;
    run->plan = plan->plan;
    run->forgiving = 1;
    run->shutdown = launcher_hide;
    return MAIN_GO_ON;
}

// The plan's start and loop from the command line.
static int main_prepare(const MainOptions* options) {
    main_data.run.plan = RUN_PLAN_SHOW;
    main_data.music = options->music;
    main_data.chosen_archive = options->archive;
    if (options->path_count > 0 && main_prepare_own(options) != MAIN_GO_ON) return MAIN_EXIT_USAGE;
    RunPlan* plan = &main_data.run.plan;
    if (!main_data.own && options->range_given != nullptr) {
        fprintf(stderr, "tavrix: --range goes with your own content; the bundled show keeps its timing\n");
        return MAIN_EXIT_USAGE;
    }
    // Own content plays its range and loops as LightWave's play does, with the timeline in the
    // player; a capture plays it once unless --loop asks.
    if (main_data.own) plan->loop = options->loop || (!options->once && options->capture == 0);
    if (main_data.own) plan->range = options->range;
    plan->timeline = main_data.own && options->capture == 0;
    if (options->loop) plan->loop = 1;
    plan->first_slot = main_first_slot(options, plan->overlay);
    plan->start_ms = options->capture != 0 ? 0 : options->start_ms;
    // Own content is drawn as LightWave shades it; the bundled show as it was made.
    int32_t look = options->look >= 0 ? options->look : (main_data.own ? RENDER_LIGHTWAVE : RENDER_CLASSIC);
    render_select(look);
    return MAIN_GO_ON;
}

static int main_run_capture(const MainOptions* options) {
    CaptureSettings settings = {};
    settings.mode = options->capture;
    if (!text_copy(settings.path, sizeof settings.path, options->capture_path)) {
        fprintf(stderr, "tavrix: the output path is too long (at most %d characters)\n",
                CAPTURE_PATH_SIZE - 1);
        return MAIN_EXIT_USAGE;
    }
    settings.width = options->width;
    settings.height = options->height;
    settings.rate = options->rate;
    settings.duration_ms = options->duration_ms;
    settings.start_ms = options->start_ms;
    settings.joinable = options->joinable;
    // Frames come as fast as they are made, and nothing can be dropped on the capture's window.
    window_set_vsync(0);
    window_set_drop_callback(nullptr);
    // No display is needed: the window is an offscreen one unless the caller chose a driver.
    display_choose_offscreen();
    run_set_stats(options->stats);
    return capture_show(&settings, main_show) == 0 ? main_outcome(0) : MAIN_EXIT_FAILED;
}

// A path dropped on the show's window, planned as a PATH of the command line (app/drop.h): the
// same content root, music and --loop; the bundled show's archive plays only by its own rules.
static int main_prepare_drop(const char* path, ShowRun* run) {
    static ContentPlan kept; // the playing show's plan, put back when the drop is refused (8 KB+)
    kept = main_data.content;
    ShowRun kept_run = main_data.run;
    MainOptions options = *main_data.options;
    options.paths[0] = path;
    options.path_count = 1;
    int prepared = main_prepare_own(&options);
    if (prepared == MAIN_GO_ON && main_data.content.bundled) {
        log_message("Error : %s is the bundled show's archive, which plays alone (tavrix --archive %s)", path,
                    path);
        prepared = MAIN_MISUSE;
    }
    if (prepared != MAIN_GO_ON) {
        main_data.content = kept;
        main_data.run = kept_run;
        return -1;
    }
    if (options.loop) main_data.run.plan.loop = 1;
    screenshot_set_numbered(1); // one's own content now, also in the bundled show's window
    *run = main_data.run;
    return 0;
}

// Own content: a resizable window (1280 x 720 unless --resolution says), full screen on the
// desktop as it is only when asked, numbered PNG screenshots. The bundled show: its launcher's
// size, full screen with a display-mode change, Tavrix.tga.
static void main_window(const MainOptions* options, DisplaySettings* display) {
    int own = main_data.own;
    if (own && options->resolution == nullptr) {
        int32_t desktop_width = 0;
        int32_t desktop_height = 0;
        window_desktop_size(&desktop_width, &desktop_height);
        window_size_default(desktop_width, desktop_height, &display->width, &display->height);
    }
    if (own) display->fullscreen = options->fullscreen_given;
    window_set_fullscreen_desktop(own);
    screenshot_set_numbered(own);
    window_set_vsync(!options->no_vsync);
}

static int main_play(const MainOptions* options) {
    DisplaySettings* display = window_display_settings();
    display->width = options->width;
    display->height = options->height;
    display->fullscreen = options->fullscreen;
    main_window(options, display);
    drop_enable(main_prepare_drop, main_data.own ? main_data.run.archive : main_data.archive);
    reload_set_watching(1);
    return main_outcome(main_show());
}

// What the launcher shows in place of the progress after a show that did not go well.
static const char* main_launcher_outcome(int code) {
    static char text[32];
    if (code == MAIN_EXIT_PLAYED) return nullptr;
    if (code != MAIN_EXIT_SOME_FAILED) return code == MAIN_EXIT_NOTHING ? "nothing played" : "failed";
    snprintf(text, sizeof text, "%d scene%s failed", run_scenes_failed(), run_scenes_failed() == 1 ? "" : "s");
    return text;
}

// The launcher's last choices, where the command line does not make them.
static LauncherChoices main_remembered(const MainOptions* options) {
    LauncherChoices choices = {options->width, options->height, options->fullscreen};
    char value[TEXT_SIZE];
    int width = 0;
    int height = 0;
    settings_read(SETTINGS_RESOLUTION, value);
    if (options->resolution == nullptr && sscanf(value, "%dx%d", &width, &height) == 2 &&
        launcher_offers(width, height)) {
        choices.width = width;
        choices.height = height;
    }
    settings_read(SETTINGS_FULL_SCREEN, value);
    int given = options->windowed_given || options->fullscreen_given;
    if (!given && (strcmp(value, "0") == 0 || strcmp(value, "1") == 0))
        choices.fullscreen = value[0] == '1';
    return choices;
}

static void main_remember(const LauncherChoices* chosen) {
    char value[32];
    snprintf(value, sizeof value, "%dx%d", chosen->width, chosen->height);
    if (launcher_offers(chosen->width, chosen->height)) settings_write(SETTINGS_RESOLUTION, value);
    settings_write(SETTINGS_FULL_SCREEN, chosen->fullscreen ? "1" : "0");
}

// The launcher hands back the user's choices and stays on screen while the show loads and plays
// (disabled while the show's window is up); a show that could not run, or whose scenes did not
// all load, brings it back with the log that says why, until the user closes it.
static int main_play_with_launcher(const MainOptions* options) {
    LauncherChoices preselected = main_remembered(options);
    LauncherChoices chosen = {};
    int outcome = launcher_run(&preselected, &chosen);
    if (outcome < 0) return MAIN_EXIT_FAILED;
    if (outcome == LAUNCHER_CLOSED) return MAIN_EXIT_PLAYED;
    main_remember(&chosen);
    main_window(options, window_display_settings());
    drop_enable(nullptr, nullptr);
    window_set_launcher_enable(launcher_set_enabled);
    reload_set_watching(1);
    int code = main_outcome(main_show());
    window_set_launcher_enable(nullptr);
    launcher_finish(main_launcher_outcome(code));
    return code;
}

// The build names the entry point: main for the program, another name where a test runs the
// whole program in its own process.
#ifndef TAVRIX_MAIN
#define TAVRIX_MAIN main
#endif

int TAVRIX_MAIN(int argc, char** argv) {
    MainOptions options = {};
    options.launcher = 1;
    options.width = LAUNCHER_DEFAULT_WIDTH;
    options.height = LAUNCHER_DEFAULT_HEIGHT;
    options.fullscreen = 1;
    options.rate = CaptureRate{60, 1};
    options.look = -1;
    options.range = PlayRange{PLAY_RANGE_RENDER, 0.0f, 0.0f};
    int parsed = main_parse(argc, argv, &options);
    if (parsed == MAIN_GO_ON) parsed = main_check(&options);
    if (parsed == MAIN_GO_ON) parsed = main_check_files(&options);
    if (parsed == MAIN_DONE) return MAIN_EXIT_PLAYED;
    if (parsed == MAIN_MISUSE) return MAIN_EXIT_USAGE;
    long frame_ms = main_frame_ms();
    if (frame_ms < 0) return MAIN_EXIT_USAGE;
    main_data = {};
    main_data.options = &options;
    main_setup();
    if (main_prepare(&options) != MAIN_GO_ON) return MAIN_EXIT_USAGE;
    // The launcher's log keeps every line; own content's terminal keeps what the user acts on.
    quiet_set(main_data.own && !options.verbose);
    if (options.capture != 0) return main_run_capture(&options);
    if (no_display_refused()) return MAIN_EXIT_FAILED;
    if (frame_ms > 0) run_set_frame_ms(static_cast<int32_t>(frame_ms));
    run_set_stats(options.stats);
    // The user's own content starts at once; the launcher belongs to the bundled show.
    if (!options.launcher || main_data.own) return main_play(&options);
    return main_play_with_launcher(&options);
}
