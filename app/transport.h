// Transport: the keys that move the show while it plays, turned into commands.
//
// Space pauses and resumes (the music with it), Left and Right move the show 5 s back and on,
// Page Up and Page Down go to the previous and the next scene, Home to the start (or, while the
// free camera looks, frames the scene: app/viewer_camera.h), R loads the playing scene again from
// disk, F switches full screen on and off, C goes to the next camera, F1 shows the list of keys,
// `,` and `.` step one frame back and on (pausing the play), T shows and hides the timeline.
// transport_command says what a key asks for; the run driver applies it to its show clock, and
// hands reloading and full screen to the modules that do them.
//
// This module keeps no state, knows nothing of where the show stands and moves nothing itself,
// so that what a key does is decided in one place and can be read without a show. It draws only
// the key list, where the driver places it.
#pragma once

#include <cstdint>

constexpr unsigned int TRANSPORT_KEY_SPACE = 0x20; // Windows virtual-key codes
constexpr unsigned int TRANSPORT_KEY_PAGE_UP = 0x21;
constexpr unsigned int TRANSPORT_KEY_PAGE_DOWN = 0x22;
constexpr unsigned int TRANSPORT_KEY_HOME = 0x24;
constexpr unsigned int TRANSPORT_KEY_LEFT = 0x25;
constexpr unsigned int TRANSPORT_KEY_RIGHT = 0x27;
constexpr unsigned int TRANSPORT_KEY_C = 0x43;
constexpr unsigned int TRANSPORT_KEY_F = 0x46;
constexpr unsigned int TRANSPORT_KEY_R = 0x52;
constexpr unsigned int TRANSPORT_KEY_F1 = 0x70;
constexpr unsigned int TRANSPORT_KEY_T = 0x54;
constexpr unsigned int TRANSPORT_KEY_COMMA = 0xBC; // VK_OEM_COMMA: the ',' key
constexpr unsigned int TRANSPORT_KEY_PERIOD = 0xBE; // VK_OEM_PERIOD: the '.' key
constexpr int32_t TRANSPORT_SEEK_MS = 5000;

// Every key of the show and what it does (the driver's L and S and the window's Escape too), for
// --help and the F1 list; ends with a row of nulls.
struct TransportKey {
    const char* key;  // "Page Up/Down"
    const char* does; // "the previous, the next scene"
};
extern const TransportKey TRANSPORT_KEYS[];

enum TransportAction : int32_t {
    TRANSPORT_NONE = 0,    // not a transport key
    TRANSPORT_PAUSE,       // pause, or resume a paused show
    TRANSPORT_SEEK_BY,     // move the show by amount milliseconds (back when negative)
    TRANSPORT_STEP_SCENE,  // go amount scenes on from the playing one (-1: the previous), to its start
    TRANSPORT_HOME,        // back to the start of the show
    TRANSPORT_RELOAD,      // load the playing scene again from disk
    TRANSPORT_FULL_SCREEN, // full screen on, or off again
    TRANSPORT_KEY_LIST,    // the list of keys on, or off again
    TRANSPORT_STEP_FRAME,  // pause on the frame amount frames on from the one shown (-1: back)
    TRANSPORT_TIMELINE,    // the timeline on, or off again
    TRANSPORT_NEXT_CAMERA, // the scene's next camera, after its last the free camera (app/viewer_camera.h)
};

struct TransportCommand {
    TransportAction action;
    int32_t amount; // TRANSPORT_SEEK_BY: milliseconds; TRANSPORT_STEP_SCENE: scenes;
                    // TRANSPORT_STEP_FRAME: frames; 0 otherwise
};

// What virtual_key asks for; TRANSPORT_NONE for a key that is not the transport's.
TransportCommand transport_command(unsigned int virtual_key);

// The key list in two columns from overlay text line first_line down, through log_overlay_text.
void transport_draw_keys(int first_line);
