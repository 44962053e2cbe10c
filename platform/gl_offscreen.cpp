#include "platform/gl_offscreen.h"

#include "core/log.h"

#include <SDL.h>

static struct {
    SDL_Window* window;
    SDL_GLContext context;
    int started_video; // 1 when the open initialised SDL's video and the close must end it
} offscreen;

static int gl_offscreen_fail(const char* what) {
    log_message("gl_offscreen: %s: %s", what, SDL_GetError());
    gl_offscreen_close();
    return -1;
}

int gl_offscreen_open(int width, int height) {
    return gl_offscreen_open_profile(width, height, 0);
}

int gl_offscreen_open_profile(int width, int height, int core) {
    if (width < 1 || height < 1) return -2;
    if (offscreen.window != nullptr) {
        log_message("gl_offscreen: a window is open already");
        return -1;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return gl_offscreen_fail("no video");
        offscreen.started_video = 1;
    }
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    if (core) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    offscreen.window = SDL_CreateWindow("tavrix offscreen", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (offscreen.window == nullptr) return gl_offscreen_fail("no window");
    offscreen.context = SDL_GL_CreateContext(offscreen.window);
    if (offscreen.context == nullptr) return gl_offscreen_fail("no OpenGL context");
    if (SDL_GL_MakeCurrent(offscreen.window, offscreen.context) != 0)
        return gl_offscreen_fail("context not current");
    return 0;
}

void gl_offscreen_close(void) {
    if (offscreen.context != nullptr) SDL_GL_DeleteContext(offscreen.context);
    if (offscreen.window != nullptr) SDL_DestroyWindow(offscreen.window);
    if (offscreen.started_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    offscreen = {};
}
