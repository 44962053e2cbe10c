#include "platform/window.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"

#include <GL/glu.h>
#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_ttf.h>
#include <cstring>

// Where the font is when nobody named another: Debian's package fonts-dejavu-core, whose folder
// the build names (TAVRIX_FONT_DIR), as the programs ship no copy of a system font.
#ifndef TAVRIX_FONT_DIR
#define TAVRIX_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif
static const char* const WINDOW_FONT_DEFAULT = TAVRIX_FONT_DIR "/DejaVuSans-Bold.ttf";
constexpr int WINDOW_FONT_PIXELS = 16;
constexpr int WINDOW_FONT_LISTS = 256;  // one list per byte value; 255 stays empty
constexpr int WINDOW_FONT_GLYPHS = 255; // character codes 0..254: byte 255 draws nothing
// Largest glyph bitmap kept. Glyphs of a 16-pixel face are about 20 pixels on each side; a
// larger one (there is none in DejaVu Sans Bold) would be cut to this, never overrun the buffer.
constexpr int WINDOW_GLYPH_MAX = 64;

static DisplaySettings window_display;

static struct {
    SDL_Window* window;
    SDL_GLContext context;
    int video_up;     // the SDL video subsystem was initialised by window_run
    GLuint font_base; // first of the font's display lists; 0 without a font
    int font_height;  // one overlay line, in pixels
    int font_ascent;  // top of a line to its baseline
    int font_advance[WINDOW_FONT_LISTS]; // pixels the raster position moves on after each character
    int windowed_width;  // the client size a window returns to from full screen
    int windowed_height;
    WindowCallback created;
    WindowCallback frame;
    WindowCallback shutdown;
    WindowCallback capture;
    WindowKeyCallback key;
    WindowPointerCallback pointer; // null: none
    WindowDropCallback drop;       // null: none
    WindowLauncherEnable launcher_enable;
    int quit;
    int core; // an OpenGL 3.3 core context
    int fullscreen_desktop; // full screen without a display-mode change
    int vsync;              // swaps asked to wait for the display
    int32_t timer_ms;       // > 0: no vsync to be had, frames are paced this far apart by the clock
    Uint64 next_frame;      // timer pacing: the performance counter the next frame waits for
    int interval;           // the swap interval the driver took
    int font_ready; // the metrics below are the font's (with lists, or with the atlas in core)
    WindowFontAtlas atlas; // core contexts: the glyphs as a picture
    char font_path[4096]; // "" for WINDOW_FONT_DEFAULT
} window_state;

void window_set_font(const char* path) {
    if (path == nullptr || !text_copy(window_state.font_path, sizeof window_state.font_path, path))
        window_state.font_path[0] = '\0';
}

void window_set_core_profile(int core) {
    window_state.core = core ? 1 : 0;
}

void window_set_fullscreen_desktop(int on) {
    window_state.fullscreen_desktop = on ? 1 : 0;
}

void window_set_vsync(int on) {
    window_state.vsync = on ? 1 : 0;
}

int window_swap_interval(void) {
    return window_state.interval;
}

int window_desktop_size(int* width, int* height) {
    *width = 0;
    *height = 0;
    int started = !SDL_WasInit(SDL_INIT_VIDEO);
    if (started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
    SDL_DisplayMode desktop;
    int status = SDL_GetDesktopDisplayMode(0, &desktop) == 0 ? 0 : -1;
    if (status == 0) {
        *width = desktop.w;
        *height = desktop.h;
    }
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return status;
}

DisplaySettings* window_display_settings(void) {
    return &window_display;
}

int window_set_created_callback(WindowCallback callback) {
    if (callback == nullptr) return -2;
    window_state.created = callback;
    return 0;
}

int window_set_frame_callback(WindowCallback callback) {
    if (callback == nullptr) return -2;
    window_state.frame = callback;
    return 0;
}

int window_set_shutdown_callback(WindowCallback callback) {
    if (callback == nullptr) return -2;
    window_state.shutdown = callback;
    return 0;
}

int window_set_key_callback(WindowKeyCallback callback) {
    if (callback == nullptr) return -2;
    window_state.key = callback;
    return 0;
}

void window_request_quit(void) {
    window_state.quit = 1;
}

void window_set_capture_callback(WindowCallback callback) {
    window_state.capture = callback;
}

void window_set_pointer_callback(WindowPointerCallback callback) {
    window_state.pointer = callback;
}

void window_set_drop_callback(WindowDropCallback callback) {
    window_state.drop = callback;
}

WindowDropCallback window_drop_callback(void) {
    return window_state.drop;
}

void window_set_title(const char* title) {
    if (title == nullptr) return;
    text_copy(window_display.title, sizeof window_display.title, title);
    if (window_state.window != nullptr) SDL_SetWindowTitle(window_state.window, window_display.title);
}

void window_set_launcher_enable(WindowLauncherEnable enable) {
    window_state.launcher_enable = enable;
}

void window_drawable_size(int* width, int* height) {
    int w = 0;
    int h = 0;
    if (window_state.window != nullptr) SDL_GL_GetDrawableSize(window_state.window, &w, &h);
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

void window_set_projection(int width, int height) {
    if (height == 0) height = 1;
    glViewport(0, 0, width, height);
    window_display.width = width;
    window_display.height = height;
    if (window_state.core) return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The near plane is the single-precision 0.1f, widened to 0.10000000149011612: the depth
    // range that the stored scenes were lit and checked with.
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    gluPerspective(45.0, static_cast<double>(aspect), static_cast<double>(0.1f), 10000000.0);
}

// Windows-1252 code points of the bytes 0x80..0x9F; 0 where the character set has none.
static const Uint16 WINDOW_CP1252_HIGH[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                              0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

static Uint32 window_glyph_codepoint(int byte) {
    if (byte >= 0x80 && byte < 0xA0) return WINDOW_CP1252_HIGH[byte - 0x80];
    return static_cast<Uint32>(byte);
}

// Packs the top height rows of the glyph's 8-bit surface (index 0 background) into glBitmap rows,
// bottom row first.
static void window_glyph_pack(SDL_Surface* surface, int width, int height, uint8_t* bits) {
    int row_bytes = (width + 7) / 8;
    memset(bits, 0, static_cast<size_t>(row_bytes * height));
    SDL_LockSurface(surface);
    const uint8_t* pixels = static_cast<const uint8_t*>(surface->pixels);
    for (int row = 0; row < height; row++) {
        const uint8_t* source = pixels + (height - 1 - row) * surface->pitch;
        for (int x = 0; x < width; x++) {
            if (source[x] != 0) bits[row * row_bytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    SDL_UnlockSurface(surface);
}

// One display list per character: the glyph bitmap placed on the baseline at the raster
// position, which then moves on by the glyph's advance (also for blank glyphs such as the space,
// which have no bitmap). Characters the face lacks stay empty lists.
static void window_glyph_compile(TTF_Font* font, GLuint list, Uint32 codepoint) {
    static uint8_t bits[WINDOW_GLYPH_MAX * WINDOW_GLYPH_MAX / 8];
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0, advance = 0;
    int has_glyph = codepoint != 0 && TTF_GlyphIsProvided32(font, codepoint) &&
                    TTF_GlyphMetrics32(font, codepoint, &min_x, &max_x, &min_y, &max_y, &advance) == 0;
    SDL_Surface* surface = nullptr;
    if (has_glyph) surface = TTF_RenderGlyph32_Solid(font, codepoint, SDL_Color{255, 255, 255, 255});
    int width = 0;
    int height = 0;
    if (surface != nullptr && surface->format->BytesPerPixel == 1) {
        width = surface->w < WINDOW_GLYPH_MAX ? surface->w : WINDOW_GLYPH_MAX;
        height = surface->h < WINDOW_GLYPH_MAX ? surface->h : WINDOW_GLYPH_MAX;
        window_glyph_pack(surface, width, height, bits);
    }
    SDL_FreeSurface(surface);
    window_state.font_advance[list - window_state.font_base] = has_glyph ? advance : 0;
    glNewList(list, GL_COMPILE);
    if (has_glyph) {
        // The surface's top row is the face's ascent line and its left column the leftmost ink,
        // which lies left of the pen position for glyphs with a negative bearing.
        float origin_x = min_x < 0 ? static_cast<float>(-min_x) : 0.0f;
        float origin_y = static_cast<float>(height - window_state.font_ascent);
        glBitmap(width, height, origin_x, origin_y, static_cast<float>(advance), 0.0f, bits);
    }
    glEndList();
}

// One glyph into its atlas cell, top row first, with the metrics its display list would take.
static void window_glyph_cell(TTF_Font* font, int byte, Uint32 codepoint) {
    WindowGlyph* glyph = &window_state.atlas.glyphs[byte];
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0, advance = 0;
    int has_glyph = codepoint != 0 && TTF_GlyphIsProvided32(font, codepoint) &&
                    TTF_GlyphMetrics32(font, codepoint, &min_x, &max_x, &min_y, &max_y, &advance) == 0;
    *glyph = WindowGlyph{};
    window_state.font_advance[byte] = has_glyph ? advance : 0;
    if (!has_glyph) return;
    glyph->advance = advance;
    glyph->origin_x = min_x < 0 ? -min_x : 0;
    SDL_Surface* surface = TTF_RenderGlyph32_Solid(font, codepoint, SDL_Color{255, 255, 255, 255});
    if (surface == nullptr || surface->format->BytesPerPixel != 1) {
        SDL_FreeSurface(surface);
        return;
    }
    glyph->width = surface->w < WINDOW_ATLAS_CELL ? surface->w : WINDOW_ATLAS_CELL;
    glyph->height = surface->h < WINDOW_ATLAS_CELL ? surface->h : WINDOW_ATLAS_CELL;
    uint8_t* cell = window_state.atlas.pixels + (byte / 16) * WINDOW_ATLAS_CELL * WINDOW_ATLAS_SIDE +
                    (byte % 16) * WINDOW_ATLAS_CELL;
    SDL_LockSurface(surface);
    const uint8_t* pixels = static_cast<const uint8_t*>(surface->pixels);
    for (int y = 0; y < glyph->height; y++)
        for (int x = 0; x < glyph->width; x++)
            cell[y * WINDOW_ATLAS_SIDE + x] = pixels[y * surface->pitch + x] != 0 ? 255 : 0;
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
}

static void window_font_atlas_build(TTF_Font* font) {
    window_state.atlas.pixels =
        static_cast<uint8_t*>(block_alloc(static_cast<uint32_t>(WINDOW_ATLAS_SIDE * WINDOW_ATLAS_SIDE)));
    if (window_state.atlas.pixels == nullptr) {
        log_message("Not enough memory for the font's glyphs");
        return;
    }
    memset(window_state.font_advance, 0, sizeof window_state.font_advance);
    window_state.font_height = TTF_FontHeight(font);
    window_state.font_ascent = TTF_FontAscent(font);
    window_state.atlas.line_height = window_state.font_height;
    window_state.atlas.ascent = window_state.font_ascent;
    for (int byte = 0; byte < WINDOW_FONT_GLYPHS; byte++) window_glyph_cell(font, byte, window_glyph_codepoint(byte));
    window_state.font_ready = 1;
}

const WindowFontAtlas* window_font_atlas(void) {
    if (window_state.window == nullptr || window_state.atlas.pixels == nullptr) return nullptr;
    return &window_state.atlas;
}

static void window_font_build(TTF_Font* font) {
    window_state.font_ready = 1;
    memset(window_state.font_advance, 0, sizeof window_state.font_advance);
    window_state.font_height = TTF_FontHeight(font);
    window_state.font_ascent = TTF_FontAscent(font);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    for (int byte = 0; byte < WINDOW_FONT_GLYPHS; byte++) {
        window_glyph_compile(font, window_state.font_base + static_cast<GLuint>(byte),
                             window_glyph_codepoint(byte));
    }
    glPopClientAttrib();
}

// Builds the glyph lists. The face and the font library are closed again at once: the lists
// hold the bitmaps, so no font object outlives this call and release has only the lists to
// delete. Without the font file the show runs on without overlay texts.
static void window_font_create(void) {
    if (TTF_Init() != 0) {
        log_message("Cannot start the font library (%s)", TTF_GetError());
        return;
    }
    const char* path = window_state.font_path[0] != '\0' ? window_state.font_path : WINDOW_FONT_DEFAULT;
    TTF_Font* font = TTF_OpenFont(path, WINDOW_FONT_PIXELS);
    if (font == nullptr) {
        log_message("Cannot open the font %s (%s)", path, TTF_GetError());
    } else if (window_state.core) {
        window_font_atlas_build(font);
        TTF_CloseFont(font);
    } else {
        window_state.font_base = glGenLists(WINDOW_FONT_LISTS);
        if (window_state.font_base == 0)
            log_message("No display lists for the font");
        else
            window_font_build(font);
        TTF_CloseFont(font);
    }
    TTF_Quit();
}

static void window_font_release(void) {
    if (window_state.font_base != 0) glDeleteLists(window_state.font_base, WINDOW_FONT_LISTS);
    window_state.font_base = 0;
    block_free(window_state.atlas.pixels);
    window_state.atlas = WindowFontAtlas{};
    window_state.font_ready = 0;
}

void window_draw_text(int x, int line, const char* text) {
    if (text == nullptr || window_state.font_base == 0 || window_state.window == nullptr) return;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glPushAttrib(GL_ENABLE_BIT | GL_LIST_BIT | GL_TRANSFORM_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, viewport[2], 0.0, viewport[3], -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Window y runs upwards; lines are counted downwards from the top edge.
    glRasterPos2i(x, viewport[3] - line * window_state.font_height - window_state.font_ascent);
    glListBase(window_state.font_base);
    glCallLists(static_cast<GLsizei>(strlen(text)), GL_UNSIGNED_BYTE, text);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

// Everything window_run made, in reverse order; safe at any point of a failed set-up.
static void window_release(void) {
    if (window_state.context != nullptr) {
        SDL_GL_MakeCurrent(window_state.window, nullptr);
        SDL_GL_DeleteContext(window_state.context);
        window_state.context = nullptr;
    }
    if (window_state.window != nullptr) SDL_DestroyWindow(window_state.window);
    window_state.window = nullptr;
    if (window_state.video_up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    window_state.video_up = 0;
}

// (screen - size) / 2 by an arithmetic shift, rounding down: a window wider than the desktop
// gets a negative position, so that its middle stays on the desktop's middle.
static int window_centre(int screen, int size) {
    return (screen - size) >> 1;
}

// Double buffer, 8 bits per colour, and the deepest depth buffer the driver offers (32 bits were
// asked for; many X servers offer only 24). No version is requested for the classic backend (a
// compatibility context); the LightWave look asks for 3.3 core.
static int window_create_with_depth(int depth, int x, int y, Uint32 flags) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
    if (window_state.core) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    window_state.window =
        SDL_CreateWindow(window_display.title, x, y, window_display.width, window_display.height, flags);
    if (window_state.window == nullptr) return -1;
    window_state.context = SDL_GL_CreateContext(window_state.window);
    if (window_state.context != nullptr) return 0;
    SDL_DestroyWindow(window_state.window);
    window_state.window = nullptr;
    return -1;
}

// Where a display cannot wait for its refresh (an X server without it, a remote desktop), frames
// are paced by the clock at the display's rate instead, so that a still scene does not take every
// core; the offscreen and dummy drivers, which show nothing, are not paced at all.
constexpr int WINDOW_TIMER_RATE = 60; // frames a second when the display does not say its rate

static int32_t window_timer_ms(void) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0) return 0;
    SDL_DisplayMode mode = {};
    int rate = WINDOW_TIMER_RATE;
    if (SDL_GetWindowDisplayMode(window_state.window, &mode) == 0 && mode.refresh_rate > 0) rate = mode.refresh_rate;
    return 1000 / rate > 0 ? 1000 / rate : 1;
}

// Adaptive vsync first (-1), every refresh (1) where the driver has no adaptive swaps, else the
// clock.
static void window_pace(void) {
    window_state.interval = 0;
    window_state.timer_ms = 0;
    window_state.next_frame = 0;
    if (window_state.vsync) {
        if (SDL_GL_SetSwapInterval(-1) == 0) {
            window_state.interval = -1;
        } else if (SDL_GL_SetSwapInterval(1) == 0) {
            window_state.interval = 1;
        } else {
            window_state.timer_ms = window_timer_ms();
            if (window_state.timer_ms > 0)
                log_message("Vsync is not available here (%s): frames are paced %d ms apart by the clock",
                            SDL_GetError(), static_cast<int>(window_state.timer_ms));
        }
    }
    if (window_state.interval == 0) SDL_GL_SetSwapInterval(0);
}

// Timer pacing: waits for the next frame's time, which moves on from the last one (or from now,
// after a frame that took longer than the interval, so that late frames do not pile up).
static void window_wait_frame(void) {
    if (window_state.timer_ms <= 0) return;
    Uint64 frequency = SDL_GetPerformanceFrequency();
    Uint64 interval = frequency * static_cast<Uint64>(window_state.timer_ms) / 1000;
    Uint64 now = SDL_GetPerformanceCounter();
    if (window_state.next_frame > now) {
        SDL_Delay(static_cast<Uint32>((window_state.next_frame - now) * 1000 / frequency));
        window_state.next_frame += interval;
    } else {
        window_state.next_frame = now + interval;
    }
}

static int window_open(void) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log_message("Cannot start the video system (%s)", SDL_GetError());
        return -1;
    }
    window_state.video_up = 1;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    int x = 0;
    int y = 0;
    if (window_display.fullscreen) {
        flags |= SDL_WINDOW_BORDERLESS;
    } else {
        flags |= SDL_WINDOW_RESIZABLE;
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            x = window_centre(desktop.w, window_display.width);
            y = window_centre(desktop.h, window_display.height);
        }
    }
    static const int depths[] = {32, 24, 16};
    for (int depth : depths) {
        if (window_create_with_depth(depth, x, y, flags) == 0) {
            window_pace();
            return 0;
        }
    }
    log_message("Cannot create the %d x %d OpenGL window (%s)", window_display.width, window_display.height,
                SDL_GetError());
    return -1;
}

// Desktop full screen takes the desktop as it is. Otherwise a full-screen mode of the settings'
// size with the desktop's colour depth and refresh rate. The switch happens when the window is
// shown; where the mode cannot change (Xvfb, nested servers) the window is simply as large as the
// screen, so the viewport follows the drawable.
static void window_enter_fullscreen(void) {
    if (window_state.fullscreen_desktop) {
        SDL_SetWindowFullscreen(window_state.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window_state.window), &mode) == 0) {
        mode.w = window_display.width;
        mode.h = window_display.height;
        SDL_SetWindowDisplayMode(window_state.window, &mode);
    }
    SDL_SetWindowFullscreen(window_state.window, SDL_WINDOW_FULLSCREEN);
    SDL_ShowCursor(SDL_DISABLE);
}

static void window_leave_fullscreen(void) {
    SDL_SetWindowFullscreen(window_state.window, 0);
    SDL_ShowCursor(SDL_ENABLE);
}

// A window that opened full screen is borderless and of fixed size; as a window it gets what a
// windowed start gives it: a frame, a resizable border and the middle of the desktop.
static void window_become_windowed(void) {
    window_leave_fullscreen();
    SDL_SetWindowBordered(window_state.window, SDL_TRUE);
    SDL_SetWindowResizable(window_state.window, SDL_TRUE);
    SDL_SetWindowSize(window_state.window, window_state.windowed_width, window_state.windowed_height);
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window_state.window), &desktop) == 0) {
        SDL_SetWindowPosition(window_state.window, window_centre(desktop.w, window_state.windowed_width),
                              window_centre(desktop.h, window_state.windowed_height));
    }
}

int window_set_fullscreen(int on) {
    if (window_state.window == nullptr) return -1;
    on = on ? 1 : 0;
    if (on == window_display.fullscreen) return 0;
    if (on) {
        SDL_GetWindowSize(window_state.window, &window_state.windowed_width, &window_state.windowed_height);
        // The mode change takes the settings' size: the window's, not a stale one.
        window_display.width = window_state.windowed_width;
        window_display.height = window_state.windowed_height;
        window_enter_fullscreen();
    } else {
        window_become_windowed();
    }
    window_display.fullscreen = on;
    int width = 0;
    int height = 0;
    window_drawable_size(&width, &height);
    window_set_projection(width, height);
    return 0;
}

int window_text_width(const char* text) {
    if (text == nullptr || !window_state.font_ready || window_state.window == nullptr) return 0;
    int width = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; c++)
        width += window_state.font_advance[*c];
    return width;
}

int window_text_line_height(void) {
    if (!window_state.font_ready || window_state.window == nullptr) return 0;
    return window_state.font_height;
}

// In full screen the display settings follow the drawable only where it differs from them.
static void window_fit_drawable(void) {
    int width = 0;
    int height = 0;
    window_drawable_size(&width, &height);
    if (width <= 0 || height <= 0) return;
    if (width != window_display.width || height != window_display.height)
        window_set_projection(width, height);
}

static void window_resize(int width, int height) {
    if (window_display.fullscreen)
        window_fit_drawable();
    else
        window_set_projection(width, height);
}

struct WindowKeyName {
    SDL_Keycode sym;
    unsigned int virtual_key;
};

static const WindowKeyName WINDOW_KEYS[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},          {SDLK_RETURN, 0x0D},       {SDLK_KP_ENTER, 0x0D},
    {SDLK_LSHIFT, 0x10},    {SDLK_RSHIFT, 0x10},       {SDLK_LCTRL, 0x11},        {SDLK_RCTRL, 0x11},
    {SDLK_LALT, 0x12},      {SDLK_RALT, 0x12},         {SDLK_PAUSE, 0x13},        {SDLK_CAPSLOCK, 0x14},
    {SDLK_SPACE, 0x20},     {SDLK_PAGEUP, 0x21},       {SDLK_PAGEDOWN, 0x22},     {SDLK_END, 0x23},
    {SDLK_HOME, 0x24},      {SDLK_LEFT, 0x25},         {SDLK_UP, 0x26},           {SDLK_RIGHT, 0x27},
    {SDLK_DOWN, 0x28},      {SDLK_PRINTSCREEN, 0x2C},  {SDLK_INSERT, 0x2D},       {SDLK_DELETE, 0x2E},
    {SDLK_LGUI, 0x5B},      {SDLK_RGUI, 0x5C},         {SDLK_APPLICATION, 0x5D},  {SDLK_KP_0, 0x60},
    {SDLK_KP_1, 0x61},      {SDLK_KP_2, 0x62},         {SDLK_KP_3, 0x63},         {SDLK_KP_4, 0x64},
    {SDLK_KP_5, 0x65},      {SDLK_KP_6, 0x66},         {SDLK_KP_7, 0x67},         {SDLK_KP_8, 0x68},
    {SDLK_KP_9, 0x69},      {SDLK_KP_MULTIPLY, 0x6A},  {SDLK_KP_PLUS, 0x6B},      {SDLK_KP_MINUS, 0x6D},
    {SDLK_KP_PERIOD, 0x6E}, {SDLK_KP_DIVIDE, 0x6F},    {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
    {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB},       {SDLK_COMMA, 0xBC},        {SDLK_MINUS, 0xBD},
    {SDLK_PERIOD, 0xBE},    {SDLK_SLASH, 0xBF},        {SDLK_BACKQUOTE, 0xC0},    {SDLK_LEFTBRACKET, 0xDB},
    {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
};

// The Windows virtual-key code of a key, or 0 for a key that has none.
static unsigned int window_virtual_key(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<unsigned int>('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<unsigned int>('0' + (sym - SDLK_0));
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return 0x70u + static_cast<unsigned int>(sym - SDLK_F1);
    if (sym >= SDLK_F13 && sym <= SDLK_F24) return 0x7Cu + static_cast<unsigned int>(sym - SDLK_F13);
    for (const WindowKeyName& key : WINDOW_KEYS) {
        if (key.sym == sym) return key.virtual_key;
    }
    return 0;
}

static void window_key_down(SDL_Keycode sym) {
    if (sym == SDLK_ESCAPE) {
        window_state.quit = 1;
        return;
    }
    unsigned int virtual_key = window_virtual_key(sym);
    if (virtual_key != 0) window_state.key(virtual_key);
}

static void window_event(const SDL_WindowEvent* event) {
    switch (event->event) {
    case SDL_WINDOWEVENT_CLOSE:
        window_state.quit = 1;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        window_resize(event->data1, event->data2);
        break;
    // A minimised window has a 0 x 0 client area; the size comes back on restore.
    case SDL_WINDOWEVENT_MINIMIZED:
        window_resize(0, 0);
        break;
    case SDL_WINDOWEVENT_RESTORED: {
        int width = 0;
        int height = 0;
        window_drawable_size(&width, &height);
        window_resize(width, height);
        break;
    }
    default:
        break;
    }
}

// SDL's mouse state bits in the pointer record's order (left, middle, right).
static int32_t window_buttons(Uint32 state) {
    int32_t buttons = 0;
    if (state & SDL_BUTTON_LMASK) buttons |= 1 << (WINDOW_BUTTON_LEFT - 1);
    if (state & SDL_BUTTON_MMASK) buttons |= 1 << (WINDOW_BUTTON_MIDDLE - 1);
    if (state & SDL_BUTTON_RMASK) buttons |= 1 << (WINDOW_BUTTON_RIGHT - 1);
    return buttons;
}

// Window coordinates to the drawable's pixels: they differ on a display that scales windows.
static void window_pointer_place(int x, int y, WindowPointer* pointer) {
    int window_width = 0;
    int window_height = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_state.window, &window_width, &window_height);
    window_drawable_size(&width, &height);
    pointer->x = window_width > 0 ? x * width / window_width : x;
    pointer->y = window_height > 0 ? y * height / window_height : y;
}

static void window_mouse(const SDL_Event* event) {
    WindowPointer pointer = {};
    int x = 0;
    int y = 0;
    pointer.buttons = window_buttons(SDL_GetMouseState(&x, &y));
    pointer.shift = (SDL_GetModState() & KMOD_SHIFT) != 0 ? 1 : 0;
    if (event->type == SDL_MOUSEMOTION) {
        pointer.kind = WINDOW_POINTER_MOVE;
        x = event->motion.x;
        y = event->motion.y;
        pointer.dx = event->motion.xrel;
        pointer.dy = event->motion.yrel;
    } else if (event->type == SDL_MOUSEWHEEL) {
        pointer.kind = WINDOW_POINTER_WHEEL;
        pointer.wheel = static_cast<float>(event->wheel.y);
        if (event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED) pointer.wheel = -pointer.wheel;
    } else {
        pointer.kind = event->type == SDL_MOUSEBUTTONDOWN ? WINDOW_POINTER_DOWN : WINDOW_POINTER_UP;
        pointer.button = event->button.button;
        x = event->button.x;
        y = event->button.y;
    }
    window_pointer_place(x, y, &pointer);
    window_state.pointer(&pointer);
}

static int window_is_mouse(const SDL_Event* event, Uint32 id) {
    switch (event->type) {
    case SDL_MOUSEMOTION:
        return event->motion.windowID == id;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event->button.windowID == id;
    case SDL_MOUSEWHEEL:
        return event->wheel.windowID == id;
    default:
        return 0;
    }
}

static void window_dropped(const SDL_Event* event) {
    if (window_state.drop != nullptr && event->drop.file != nullptr) window_state.drop(event->drop.file);
    SDL_free(event->drop.file);
}

// Events of other windows (the disabled launcher) are dropped, as a disabled window's input was.
static void window_dispatch(const SDL_Event* event) {
    Uint32 id = SDL_GetWindowID(window_state.window);
    if (event->type == SDL_QUIT)
        window_state.quit = 1;
    else if (event->type == SDL_WINDOWEVENT && event->window.windowID == id)
        window_event(&event->window);
    else if (event->type == SDL_KEYDOWN && event->key.windowID == id)
        window_key_down(event->key.keysym.sym);
    else if (window_state.pointer != nullptr && window_is_mouse(event, id))
        window_mouse(event);
    else if (event->type == SDL_DROPFILE)
        window_dropped(event);
}

// One event per iteration; a frame only when none is waiting. No pacing and no waiting.
static void window_loop(void) {
    while (!window_state.quit) {
        SDL_Event event;
        if (SDL_PollEvent(&event)) {
            window_dispatch(&event);
            continue;
        }
        window_state.frame();
        if (window_state.capture != nullptr) window_state.capture();
        SDL_GL_SwapWindow(window_state.window);
        window_wait_frame();
    }
}

static void window_launcher(int enabled) {
    if (window_state.launcher_enable != nullptr) window_state.launcher_enable(enabled);
}

int window_run(void) {
    if (window_open() != 0) {
        window_release();
        return -1;
    }
    window_state.windowed_width = window_display.width;
    window_state.windowed_height = window_display.height;
    window_set_projection(window_display.width, window_display.height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window_state.window);
    window_font_create();
    window_state.created();
    window_launcher(0);
    if (window_display.fullscreen) window_enter_fullscreen();
    SDL_ShowWindow(window_state.window);
    window_state.quit = 0;
    if (window_display.fullscreen) window_fit_drawable();
    window_loop();
    if (window_display.fullscreen) window_leave_fullscreen();
    SDL_HideWindow(window_state.window);
    window_launcher(1);
    window_font_release();
    window_state.shutdown();
    window_release();
    return 0;
}
