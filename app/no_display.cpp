#include "app/no_display.h"

#include "platform/display.h"

#include <cstdio>

int no_display_refused(void) {
    DisplayVerdict verdict = display_probe();
    if (verdict.found) return 0;
    fprintf(stderr,
            "tavrix: there is no display to open a window on (%s).\n"
            "--capture FILE.mp4 or --capture-frames DIR render the show without one.\n",
            verdict.reason);
    return 1;
}
