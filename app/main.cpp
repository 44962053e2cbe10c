// Entry point and command line of the player.
//
// Options are rows of one table: each names its value (if it takes one) and a handler that
// writes the options record, so a new option is one row and one small function.
#include "app/launcher.h"
#include "app/run.h"
#include "app/show.h"
#include "platform/window.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Milliseconds per frame of the virtual clock; unset: the real clock.
static const char* const MAIN_FRAME_MS_VARIABLE = "TAVRIX_FRAME_MS";
constexpr long MAIN_FRAME_MS_MAX = 60000;

struct MainOptions {
    int launcher; // 1: the launcher runs first
    int width;
    int height;
    int fullscreen;
    int stats;
};

enum MainResult {
    MAIN_GO_ON = 0,  // parsed, keep going
    MAIN_DONE = 1,   // the option did its work (help, version): exit 0
    MAIN_MISUSE = 2, // a usage error, reported: exit 2
};

struct MainOption {
    const char* name;
    const char* value; // name of its value in the help, or null for a switch
    int (*apply)(MainOptions* options, const char* value);
    const char* help;
};

static void main_usage(FILE* out);

static int main_help(MainOptions*, const char*) {
    main_usage(stdout);
    return MAIN_DONE;
}

static int main_version(MainOptions*, const char*) {
    printf("tavrix %s\n", TAVRIX_VERSION);
    return MAIN_DONE;
}

static int main_no_launcher(MainOptions* options, const char*) {
    options->launcher = 0;
    return MAIN_GO_ON;
}

static int main_windowed(MainOptions* options, const char*) {
    options->fullscreen = 0;
    return MAIN_GO_ON;
}

static int main_stats(MainOptions* options, const char*) {
    options->stats = 1;
    return MAIN_GO_ON;
}

static int main_resolution(MainOptions* options, const char* value) {
    static const int offered[][2] = {{640, 480}, {800, 600}, {1024, 768}};
    for (const int* size : offered) {
        char name[16];
        snprintf(name, sizeof name, "%dx%d", size[0], size[1]);
        if (strcmp(value, name) != 0) continue;
        options->width = size[0];
        options->height = size[1];
        return MAIN_GO_ON;
    }
    fprintf(stderr, "tavrix: unsupported resolution '%s' (choose 640x480, 800x600 or 1024x768)\n", value);
    return MAIN_MISUSE;
}

static const MainOption MAIN_OPTIONS[] = {
    {"--help", nullptr, main_help, "show this text and exit"},
    {"--version", nullptr, main_version, "show the version and exit"},
    {"--no-launcher", nullptr, main_no_launcher, "start the show at once, without the launcher"},
    {"--resolution", "WxH", main_resolution, "640x480, 800x600 (default) or 1024x768"},
    {"--windowed", nullptr, main_windowed, "play in a window centred on the desktop, not full screen"},
    {"--stats", nullptr, main_stats, "draw the frame rate, the scene's name and the mode over the picture"},
};

static void main_usage(FILE* out) {
    fprintf(out, "Usage: tavrix [OPTION]...\n"
                 "Plays the Moonrise show: LightWave scenes in an OpenGL window, with music.\n\n");
    for (const MainOption& option : MAIN_OPTIONS) {
        char left[40];
        snprintf(left, sizeof left, "%s%s%s", option.name, option.value ? " " : "",
                 option.value ? option.value : "");
        fprintf(out, "  %-22s %s\n", left, option.help);
    }
    fprintf(out,
            "\nKeys during the show: Escape ends it, L toggles outlines, S saves the frame as Tavrix.tga.\n"
            "\nEnvironment:\n"
            "  TAVRIX_FRAME_MS=N      a virtual clock that moves on N milliseconds (1 to 60000) per\n"
            "                         frame: the show plays the same way at any speed\n"
            "  TAVRIX_DRIVE_C=DIR     the folder that stands for the drive C: of content paths\n"
            "                         (any drive letter); without it a drive is the root folder\n");
}

static const MainOption* main_find(const char* name, size_t length) {
    for (const MainOption& option : MAIN_OPTIONS) {
        if (strlen(option.name) == length && strncmp(option.name, name, length) == 0) return &option;
    }
    return nullptr;
}

static int main_misuse(const char* format, const char* text) {
    fprintf(stderr, format, text);
    main_usage(stderr);
    return MAIN_MISUSE;
}

// One option at argv[*index]; "--name value" and "--name=value" both work.
static int main_parse_one(int argc, char** argv, int* index, MainOptions* options) {
    const char* argument = argv[*index];
    const char* equals = strchr(argument, '=');
    size_t length = equals != nullptr ? static_cast<size_t>(equals - argument) : strlen(argument);
    const MainOption* option = main_find(argument, length);
    if (option == nullptr) return main_misuse("tavrix: unknown option '%s'\n", argument);
    if (option->value == nullptr) {
        if (equals != nullptr) return main_misuse("tavrix: option '%s' takes no value\n", option->name);
        return option->apply(options, nullptr);
    }
    if (equals != nullptr) return option->apply(options, equals + 1);
    if (*index + 1 >= argc) return main_misuse("tavrix: option '%s' needs a value\n", option->name);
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

int main(int argc, char** argv) {
    MainOptions options = {1, 800, 600, 1, 0};
    int parsed = main_parse(argc, argv, &options);
    if (parsed == MAIN_DONE) return 0;
    if (parsed == MAIN_MISUSE) return 2;
    long frame_ms = main_frame_ms();
    if (frame_ms < 0) return 2;
    if (frame_ms > 0) run_set_frame_ms(static_cast<int32_t>(frame_ms));
    run_set_stats(options.stats);
    if (!options.launcher) {
        DisplaySettings* display = display_settings();
        display->width = options.width;
        display->height = options.height;
        display->fullscreen = options.fullscreen;
        return show_start() == 0 ? 0 : 1;
    }
    launcher_preselect(options.width, options.height, options.fullscreen);
    return launcher_run() == 0 ? 0 : 1;
}
