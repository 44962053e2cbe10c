// Display probe: whether the machine has a display that a window can be opened on, told before
// any window opens, so that a program run without one can say so at once instead of waiting in
// a window nobody sees.
//
// There is no display when neither DISPLAY nor WAYLAND_DISPLAY is set and SDL_VIDEODRIVER names
// no driver (SDL is not even started then: its Wayland driver would complain on the terminal
// where XDG_RUNTIME_DIR is unset, as it is over ssh). Otherwise SDL decides, as it decides for the
// window itself: its video system is started and stopped again, and there is no display when it
// cannot start, or when it could only start a driver that shows nothing ("offscreen", "dummy",
// "evdev") that the user did not ask for. A driver the user named by SDL_VIDEODRIVER is the
// user's choice, a window nobody sees included (tests, and a capture, which names "offscreen"
// itself), and so is a console's "kmsdrm", which needs neither variable.
//
// It opens no window and keeps nothing started.
#pragma once

#include "core/status.h"

#include <cstdint>

// What the decision is made from; every text may be null (unset).
struct DisplayFacts {
    const char* requested; // SDL_VIDEODRIVER as the user set it
    const char* x11;       // DISPLAY
    const char* wayland;   // WAYLAND_DISPLAY
    int32_t started;       // 1: SDL's video system started
    const char* driver;    // the driver it started, when it did
    const char* error;     // SDL's error, when it did not
};

struct DisplayVerdict {
    int32_t found;          // 1: a window can be shown
    char reason[TEXT_SIZE]; // why not, when found is 0: "DISPLAY and WAYLAND_DISPLAY are not set"
};

// The verdict on facts: a pure function of them.
DisplayVerdict display_judge(const DisplayFacts* facts);

// The facts of this machine (SDL's video system started and stopped again), judged.
DisplayVerdict display_probe(void);

// For a program that shows nothing (a capture, a tool that draws into a picture): SDL_VIDEODRIVER
// becomes "offscreen" unless it names a driver already (the user's choice stands), so that SDL
// needs no display and probes none (its Wayland driver complains on the terminal where
// XDG_RUNTIME_DIR is unset). Before SDL's video starts.
void display_choose_offscreen(void);
