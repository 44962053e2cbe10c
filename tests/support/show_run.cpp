#include "tests/support/show_run.h"

#include "app/music.h"
#include "app/playlist.h"
#include "app/run.h"
#include "core/block.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "storage/file.h"

void show_run_begin(int width, int height, void (*capture)(void)) {
    file_set_root("");
    playlist_clear();
    music_set_path("");
    clock_set_virtual(SHOW_RUN_START);
    run_set_frame_ms(SHOW_RUN_FRAME_MS);
    run_set_stats(0);
    DisplaySettings* display = window_display_settings();
    display->width = width;
    display->height = height;
    display->fullscreen = 0;
    window_set_capture_callback(capture);
}

void show_run_end(void) {
    window_set_capture_callback(nullptr);
    run_set_frame_ms(0);
    run_set_stats(0);
    clock_set_real();
    playlist_clear();
    block_free_all();
}

void show_push_key(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}
