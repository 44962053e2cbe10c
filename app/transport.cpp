#include "app/transport.h"

#include "core/log.h"
#include "platform/window.h"

const TransportKey TRANSPORT_KEYS[] = {
    {"Space", "pause and resume (the music with the picture)"},
    {"Left, Right", "5 seconds back, on"},
    {"Page Up/Down", "the previous, the next scene"},
    {"Home", "back to the start; with the free camera: frame the scene"},
    {"C", "the next camera of the scene, then the free camera"},
    {"Mouse", "free camera: left drag turns, middle or Shift drag pans, wheel nearer, farther"},
    {"R", "load the playing scene again from disk"},
    {"F", "full screen on and off (own content: on the desktop as it is)"},
    {", and .", "one frame back, on (the play pauses there)"},
    {"T", "the timeline on and off (drag it to move)"},
    {"L", "outlines on and off"},
    {"S", "save the frame: tavrix-0001.png ... (own content), Tavrix.tga (the show)"},
    {"F1", "this list"},
    {"Escape", "end the show"},
    {nullptr, nullptr},
};

TransportCommand transport_command(unsigned int virtual_key) {
    switch (virtual_key) {
    case TRANSPORT_KEY_SPACE:
        return {TRANSPORT_PAUSE, 0};
    case TRANSPORT_KEY_LEFT:
        return {TRANSPORT_SEEK_BY, -TRANSPORT_SEEK_MS};
    case TRANSPORT_KEY_RIGHT:
        return {TRANSPORT_SEEK_BY, TRANSPORT_SEEK_MS};
    case TRANSPORT_KEY_PAGE_UP:
        return {TRANSPORT_STEP_SCENE, -1};
    case TRANSPORT_KEY_PAGE_DOWN:
        return {TRANSPORT_STEP_SCENE, 1};
    case TRANSPORT_KEY_HOME:
        return {TRANSPORT_HOME, 0};
    case TRANSPORT_KEY_R:
        return {TRANSPORT_RELOAD, 0};
    case TRANSPORT_KEY_F:
        return {TRANSPORT_FULL_SCREEN, 0};
    case TRANSPORT_KEY_F1:
        return {TRANSPORT_KEY_LIST, 0};
    case TRANSPORT_KEY_COMMA:
        return {TRANSPORT_STEP_FRAME, -1};
    case TRANSPORT_KEY_PERIOD:
        return {TRANSPORT_STEP_FRAME, 1};
    case TRANSPORT_KEY_T:
        return {TRANSPORT_TIMELINE, 0};
    case TRANSPORT_KEY_C:
        return {TRANSPORT_NEXT_CAMERA, 0};
    default:
        return {TRANSPORT_NONE, 0};
    }
}

// The overlay's font is proportional, so the column of what each key does starts after the
// widest key, measured.
void transport_draw_keys(int first_line) {
    int widest = 0;
    for (const TransportKey* key = TRANSPORT_KEYS; key->key != nullptr; key++) {
        int width = window_text_width(key->key);
        if (width > widest) widest = width;
    }
    int gap = window_text_line_height() > 0 ? window_text_line_height() : 16;
    for (int i = 0; TRANSPORT_KEYS[i].key != nullptr; i++) {
        log_overlay_text(8, first_line + i, "%s", TRANSPORT_KEYS[i].key);
        log_overlay_text(8 + widest + gap, first_line + i, "%s", TRANSPORT_KEYS[i].does);
    }
}
