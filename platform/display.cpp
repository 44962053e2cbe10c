#include "platform/display.h"

#include "core/text.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

// SDL's drivers that open windows nobody sees: it falls back on them where nothing else starts.
static const char* const DISPLAY_UNSEEN_DRIVERS[] = {"offscreen", "dummy", "evdev"};

static int display_set(const char* text) {
    return text != nullptr && text[0] != '\0';
}

static int display_unseen(const char* driver) {
    for (const char* unseen : DISPLAY_UNSEEN_DRIVERS) {
        if (driver != nullptr && strcasecmp(driver, unseen) == 0) return 1;
    }
    return 0;
}

// What the environment says of the display, for the reason: the variables as they are.
static void display_environment(const DisplayFacts* facts, char* out, size_t size) {
    if (!display_set(facts->x11) && !display_set(facts->wayland))
        snprintf(out, size, "DISPLAY and WAYLAND_DISPLAY are not set");
    else if (display_set(facts->x11))
        snprintf(out, size, "DISPLAY is %s, but no window system answers there", facts->x11);
    else
        snprintf(out, size, "WAYLAND_DISPLAY is %s, but no compositor answers there", facts->wayland);
}

DisplayVerdict display_judge(const DisplayFacts* facts) {
    DisplayVerdict verdict = {};
    if (facts == nullptr) return verdict;
    int requested = display_set(facts->requested);
    if (facts->started && (requested || !display_unseen(facts->driver))) {
        verdict.found = 1;
        return verdict;
    }
    if (requested) {
        snprintf(verdict.reason, sizeof verdict.reason, "SDL_VIDEODRIVER is %s, which cannot start: %s",
                 facts->requested, display_set(facts->error) ? facts->error : "no reason given");
        return verdict;
    }
    display_environment(facts, verdict.reason, sizeof verdict.reason);
    return verdict;
}

DisplayVerdict display_probe(void) {
    DisplayFacts facts = {};
    facts.requested = getenv("SDL_VIDEODRIVER");
    facts.x11 = getenv("DISPLAY");
    facts.wayland = getenv("WAYLAND_DISPLAY");
    char driver[32] = "";
    char error[TEXT_SIZE] = "";
    if (!display_set(facts.requested) && !display_set(facts.x11) && !display_set(facts.wayland))
        return display_judge(&facts);
    facts.started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : 0;
    if (facts.started) {
        const char* current = SDL_GetCurrentVideoDriver();
        text_copy(driver, sizeof driver, current != nullptr ? current : "");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    } else {
        text_copy(error, sizeof error, SDL_GetError());
    }
    facts.driver = driver;
    facts.error = error;
    return display_judge(&facts);
}

void display_choose_offscreen(void) {
    if (!display_set(getenv("SDL_VIDEODRIVER"))) setenv("SDL_VIDEODRIVER", "offscreen", 1);
}
