// Entry point and command line of the player.
#include "platform/log.h"

#include <cstdio>
#include <cstring>

static void main_usage(FILE* out) {
    fprintf(out,
            "Usage: tavrix [--help] [--version]\n"
            "Plays the Moonrise show: LightWave scenes in an OpenGL window, with music.\n"
            "\n"
            "  --help       show this text and exit\n"
            "  --version    show the version and exit\n");
}

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0) {
            main_usage(stdout);
            return 0;
        }
        if (strcmp(argv[i], "--version") == 0) {
            printf("tavrix %s\n", TAVRIX_VERSION);
            return 0;
        }
        fprintf(stderr, "tavrix: unknown option '%s'\n", argv[i]);
        main_usage(stderr);
        return 2;
    }
    log_message("Tavrix %s: the launcher, the window and the bundled show are not built yet.", TAVRIX_VERSION);
    return 0;
}
