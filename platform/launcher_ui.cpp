#include "platform/launcher_ui.h"

#include "core/log.h"
#include "core/status.h"
#include "core/text.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <cfloat>
#include <imgui.h>

// A sans-serif face close to the dialog's Arial 8 pt at 2 pixels per dialog unit; without it
// the toolkit's own font is used.
// Where the font is when nobody named another: Debian's package fonts-dejavu-core, whose folder
// the build names (TAVRIX_FONT_DIR), as the programs ship no copy of a system font.
#ifndef TAVRIX_FONT_DIR
#define TAVRIX_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif
static const char* const LAUNCHER_UI_FONT_DEFAULT = TAVRIX_FONT_DIR "/DejaVuSans.ttf";
constexpr float LAUNCHER_UI_FONT_PIXELS = 13.0f;

struct LauncherUiControl {
    int32_t checked;
    int32_t shown;
    int32_t enabled;
    char text[TEXT_SIZE];
};

static struct {
    const DialogTemplate* dialog;
    LauncherCommand command;
    SDL_Window* window;
    SDL_GLContext context;
    ImGuiContext* imgui;
    GLuint picture; // texture of the template's picture, 0 without one
    int video_up;
    int visible;
    int enabled;
    int quit;
    int frames;
    int drawing;       // inside a frame: repaints asked for meanwhile are dropped
    int32_t pending;   // id of the button clicked in the last frame, 0 for none
    Uint32 wake_event; // an event of our own that only wakes the loop
    LauncherUiControl controls[LAUNCHER_UI_CONTROLS];
    char log[LAUNCHER_UI_LOG_LINES][TEXT_SIZE];
    int log_first; // oldest line of the ring
    int log_count;
    int log_scroll; // a line was added: bring the newest into view
    LauncherInputHook hook;
    LauncherPointer pointer;
    LauncherWindow sink;
    char font[4096]; // the font file; "" for LAUNCHER_UI_FONT_DEFAULT
} ui;

void launcher_ui_set_font(const char* path) {
    if (path == nullptr || !text_copy(ui.font, sizeof ui.font, path)) ui.font[0] = '\0';
}

static int launcher_ui_find(int32_t id) {
    if (ui.dialog == nullptr || id == 0) return -1;
    for (int i = 0; i < ui.dialog->control_count; i++) {
        if (ui.dialog->controls[i].id == id) return i;
    }
    return -1;
}

static void launcher_ui_append(void*, const char* text) {
    int slot = (ui.log_first + ui.log_count) % LAUNCHER_UI_LOG_LINES;
    if (ui.log_count == LAUNCHER_UI_LOG_LINES)
        ui.log_first = (ui.log_first + 1) % LAUNCHER_UI_LOG_LINES;
    else
        ui.log_count++;
    text_copy(ui.log[slot], sizeof ui.log[slot], text);
    ui.log_scroll = 1;
}

static void launcher_ui_progress(void*, const char* text) {
    if (ui.dialog == nullptr) return;
    int index = launcher_ui_find(ui.dialog->progress_id);
    if (index >= 0) text_copy(ui.controls[index].text, sizeof ui.controls[index].text, text);
}

static void launcher_ui_sink_repaint(void*) {
    launcher_ui_repaint();
}

static ImVec2 launcher_ui_px(float x_dlu, float y_dlu) {
    return ImVec2(x_dlu * LAUNCHER_UI_PX_PER_DLU_X, y_dlu * LAUNCHER_UI_PX_PER_DLU_Y);
}

int launcher_ui_control_rect(int32_t id, float rect[4]) {
    int index = launcher_ui_find(id);
    if (index < 0 || rect == nullptr) return -1;
    const DialogControl* control = &ui.dialog->controls[index];
    ImVec2 at = launcher_ui_px(control->x, control->y);
    ImVec2 size = launcher_ui_px(control->width, control->height);
    rect[0] = at.x;
    rect[1] = at.y;
    rect[2] = size.x;
    rect[3] = size.y;
    return 0;
}

static void launcher_ui_check_radio(int index) {
    for (int i = 0; i < ui.dialog->control_count; i++) {
        if (ui.dialog->controls[i].kind == DIALOG_RADIO) ui.controls[i].checked = i == index;
    }
}

static void launcher_ui_draw_picture(ImVec2 at, ImVec2 size) {
    if (ui.picture == 0) return;
    ImGui::SetCursorPos(at);
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(ui.picture)), size);
}

// Check boxes and radio buttons sit vertically centred in their rectangle.
static ImVec2 launcher_ui_centred_row(ImVec2 at, ImVec2 size) {
    float frame = ImGui::GetFrameHeight();
    return ImVec2(at.x, at.y + (size.y - frame) * 0.5f);
}

static void launcher_ui_draw_group_box(const char* text, ImVec2 at, ImVec2 size) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImVec2 origin = ImGui::GetWindowPos();
    float half_line = ImGui::GetFontSize() * 0.5f;
    ImVec2 top_left(origin.x + at.x, origin.y + at.y + half_line);
    ImVec2 bottom_right(origin.x + at.x + size.x, origin.y + at.y + size.y);
    draw->AddRect(top_left, bottom_right, ImGui::GetColorU32(ImGuiCol_Border));
    ImVec2 caption = ImGui::CalcTextSize(text);
    ImVec2 caption_at(origin.x + at.x + (size.x - caption.x) * 0.5f, origin.y + at.y);
    // The caption interrupts the frame's top edge.
    draw->AddRectFilled(ImVec2(caption_at.x - 3.0f, caption_at.y),
                        ImVec2(caption_at.x + caption.x + 3.0f, caption_at.y + caption.y),
                        ImGui::GetColorU32(ImGuiCol_WindowBg));
    draw->AddText(caption_at, ImGui::GetColorU32(ImGuiCol_Text), text);
}

static void launcher_ui_draw_text(const char* text, ImVec2 at, ImVec2 size, int disabled) {
    ImVec2 extent = ImGui::CalcTextSize(text);
    ImGui::SetCursorPos(ImVec2(at.x + (size.x - extent.x) * 0.5f, at.y + (size.y - extent.y) * 0.5f));
    if (disabled) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(text);
    if (disabled) ImGui::PopStyleColor();
}

static void launcher_ui_draw_log(ImVec2 at, ImVec2 size) {
    ImGui::SetCursorPos(at);
    ImGui::BeginChild("log", size, true, ImGuiWindowFlags_HorizontalScrollbar);
    for (int i = 0; i < ui.log_count; i++) ImGui::TextUnformatted(launcher_ui_log_line(i));
    if (ui.log_scroll) ImGui::SetScrollHereY(1.0f);
    ui.log_scroll = 0;
    ImGui::EndChild();
}

static void launcher_ui_draw_control(int index) {
    const DialogControl* control = &ui.dialog->controls[index];
    LauncherUiControl* state = &ui.controls[index];
    ImVec2 at = launcher_ui_px(control->x, control->y);
    ImVec2 size = launcher_ui_px(control->width, control->height);
    bool checked = state->checked != 0;
    switch (control->kind) {
    case DIALOG_CHECK_BOX:
        ImGui::SetCursorPos(launcher_ui_centred_row(at, size));
        if (ImGui::Checkbox(state->text, &checked)) state->checked = checked ? 1 : 0;
        break;
    case DIALOG_RADIO:
        ImGui::SetCursorPos(launcher_ui_centred_row(at, size));
        if (ImGui::RadioButton(state->text, checked)) launcher_ui_check_radio(index);
        break;
    case DIALOG_BUTTON:
        ImGui::SetCursorPos(at);
        if (ImGui::Button(state->text, size)) ui.pending = control->id;
        break;
    case DIALOG_PICTURE:
        launcher_ui_draw_picture(at, size);
        break;
    case DIALOG_GROUP_BOX:
        launcher_ui_draw_group_box(state->text, at, size);
        break;
    case DIALOG_TEXT:
        launcher_ui_draw_text(state->text, at, size, !state->enabled);
        break;
    case DIALOG_LOG_LIST:
        launcher_ui_draw_log(at, size);
        break;
    default:
        break;
    }
}

static void launcher_ui_draw_dialog(void) {
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::BeginDisabled(!ui.enabled);
    for (int i = 0; i < ui.dialog->control_count; i++) {
        if (!ui.controls[i].shown) continue;
        ImGui::PushID(i);
        // Static texts show their disabled state as grey text; other controls refuse input.
        int greyed = !ui.controls[i].enabled && ui.dialog->controls[i].kind != DIALOG_TEXT;
        ImGui::BeginDisabled(greyed);
        launcher_ui_draw_control(i);
        ImGui::EndDisabled();
        ImGui::PopID();
    }
    ImGui::EndDisabled();
    ImGui::End();
}

static void launcher_ui_wake(void) {
    SDL_Event event{};
    event.type = ui.wake_event;
    SDL_PushEvent(&event);
}

static void launcher_ui_input(void) {
    ImGuiIO& io = ImGui::GetIO();
    // Two frames can fall into one tick of the performance counter; the toolkit wants time to pass.
    if (io.DeltaTime <= 0.0f) io.DeltaTime = 1.0e-6f;
    if (ui.hook != nullptr) {
        if (ui.hook(ui.frames, &ui.pointer)) launcher_ui_wake();
        io.MousePos = ImVec2(ui.pointer.x, ui.pointer.y);
        io.MouseDown[0] = ui.pointer.down != 0;
    }
    if (!ui.enabled) {
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        for (bool& down : io.MouseDown) down = false;
    }
}

static void launcher_ui_frame(void) {
    if (ui.window == nullptr || !ui.visible || ui.drawing) return;
    ui.drawing = 1;
    SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous_context = SDL_GL_GetCurrentContext();
    SDL_GL_MakeCurrent(ui.window, ui.context);
    ImGui::SetCurrentContext(ui.imgui);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    launcher_ui_input();
    ImGui::NewFrame();
    launcher_ui_draw_dialog();
    ImGui::Render();
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(ui.window, &width, &height);
    glViewport(0, 0, width, height);
    ImVec4 background = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    glClearColor(background.x, background.y, background.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(ui.window);
    ui.frames++;
    if (previous_context != nullptr && previous_context != ui.context)
        SDL_GL_MakeCurrent(previous_window, previous_context);
    ui.drawing = 0;
}

void launcher_ui_repaint(void) {
    launcher_ui_frame();
}

// Escape closes a dialog as its close box does, and the launcher with it.
static int launcher_ui_escape(const SDL_Event* event) {
    return event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_ESCAPE &&
           event->key.windowID == SDL_GetWindowID(ui.window) && ui.enabled;
}

static void launcher_ui_event(const SDL_Event* event) {
    if (event->type == SDL_QUIT) {
        ui.quit = 1;
    } else if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE &&
               event->window.windowID == SDL_GetWindowID(ui.window)) {
        ui.quit = 1;
    } else if (launcher_ui_escape(event)) {
        ui.quit = 1;
    } else if (event->type != ui.wake_event) {
        ImGui::SetCurrentContext(ui.imgui);
        ImGui_ImplSDL2_ProcessEvent(event);
    }
}

// A click needs a frame that sees the button go down and one that sees it come up, and both
// events may arrive in one batch: every wake-up draws twice.
static void launcher_ui_settle(void) {
    launcher_ui_frame();
    launcher_ui_frame();
}

static void launcher_ui_dispatch(void) {
    int32_t id = ui.pending;
    ui.pending = 0;
    if (id != 0 && ui.command != nullptr) ui.command(id);
}

void launcher_ui_run(void) {
    if (ui.window == nullptr) return;
    ui.quit = 0;
    launcher_ui_settle();
    launcher_ui_dispatch();
    while (!ui.quit) {
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0) {
            log_message("The launcher cannot wait for events (%s)", SDL_GetError());
            return;
        }
        launcher_ui_event(&event);
        while (!ui.quit && SDL_PollEvent(&event)) launcher_ui_event(&event);
        if (ui.quit) return;
        launcher_ui_settle();
        launcher_ui_dispatch();
    }
}

void launcher_ui_quit(void) {
    ui.quit = 1;
}

static void launcher_ui_set_icon(const DialogImage* icon) {
    if (icon->rgba == nullptr || icon->width <= 0 || icon->height <= 0) return;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon->rgba), icon->width, icon->height, 32,
                                           icon->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(ui.window, surface);
    SDL_FreeSurface(surface);
}

static void launcher_ui_upload_picture(const DialogImage* picture) {
    if (picture->rgba == nullptr || picture->width <= 0 || picture->height <= 0) return;
    glGenTextures(1, &ui.picture);
    glBindTexture(GL_TEXTURE_2D, ui.picture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture->width, picture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 picture->rgba);
}

static int launcher_ui_make_window(const DialogTemplate* dialog) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
    ui.video_up = 1;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    ImVec2 size = launcher_ui_px(dialog->width, dialog->height);
    ui.window = SDL_CreateWindow(dialog->caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 static_cast<int>(size.x), static_cast<int>(size.y),
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (ui.window == nullptr) return -1;
    ui.context = SDL_GL_CreateContext(ui.window);
    if (ui.context == nullptr) return -1;
    // Repaints come once per log message while scenes load: never wait for the display.
    SDL_GL_SetSwapInterval(0);
    return 0;
}

static void launcher_ui_start_toolkit(void) {
    ui.imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(ui.imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The show hides the cursor in full screen; the launcher's frames must not show it again.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0.0f, 0.0f);
    style.WindowBorderSize = 0.0f;
    style.WindowRounding = 0.0f;
    const char* path = ui.font[0] != '\0' ? ui.font : LAUNCHER_UI_FONT_DEFAULT;
    SDL_RWops* font = SDL_RWFromFile(path, "rb");
    if (font != nullptr) {
        SDL_RWclose(font);
        io.Fonts->AddFontFromFileTTF(path, LAUNCHER_UI_FONT_PIXELS);
    }
    ImGui_ImplSDL2_InitForOpenGL(ui.window, ui.context);
    ImGui_ImplOpenGL2_Init();
}

static void launcher_ui_reset_controls(const DialogTemplate* dialog) {
    for (int i = 0; i < dialog->control_count; i++) {
        const DialogControl* control = &dialog->controls[i];
        ui.controls[i] = LauncherUiControl{};
        ui.controls[i].shown = (control->flags & DIALOG_HIDDEN) == 0;
        ui.controls[i].enabled = (control->flags & DIALOG_DISABLED) == 0;
        text_copy(ui.controls[i].text, sizeof ui.controls[i].text, control->text);
    }
    ui.log_first = 0;
    ui.log_count = 0;
    ui.pending = 0;
    ui.pointer = LauncherPointer{-1.0f, -1.0f, 0};
}

int launcher_ui_open(const DialogTemplate* dialog, LauncherCommand command) {
    if (dialog == nullptr || dialog->controls == nullptr || dialog->control_count > LAUNCHER_UI_CONTROLS)
        return -2;
    launcher_ui_close();
    if (launcher_ui_make_window(dialog) != 0) {
        log_message("Cannot open the launcher window (%s)", SDL_GetError());
        launcher_ui_close();
        return -1;
    }
    ui.dialog = dialog;
    ui.command = command;
    if (ui.wake_event == 0) ui.wake_event = SDL_RegisterEvents(1);
    launcher_ui_reset_controls(dialog);
    launcher_ui_start_toolkit();
    launcher_ui_set_icon(&dialog->icon);
    launcher_ui_upload_picture(&dialog->picture);
    ui.enabled = 1;
    ui.visible = 1;
    ui.frames = 0;
    ui.sink = LauncherWindow{launcher_ui_append, launcher_ui_progress, launcher_ui_sink_repaint, nullptr};
    log_set_launcher_window(&ui.sink);
    SDL_ShowWindow(ui.window);
    launcher_ui_frame();
    return 0;
}

static void launcher_ui_stop_toolkit(void) {
    if (ui.imgui == nullptr) return;
    SDL_GL_MakeCurrent(ui.window, ui.context);
    ImGui::SetCurrentContext(ui.imgui);
    if (ui.picture != 0) glDeleteTextures(1, &ui.picture);
    ui.picture = 0;
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(ui.imgui);
    ui.imgui = nullptr;
}

void launcher_ui_close(void) {
    if (log_launcher_window() == &ui.sink) log_set_launcher_window(nullptr);
    launcher_ui_stop_toolkit();
    if (ui.context != nullptr) {
        SDL_GL_MakeCurrent(ui.window, nullptr);
        SDL_GL_DeleteContext(ui.context);
    }
    ui.context = nullptr;
    if (ui.window != nullptr) SDL_DestroyWindow(ui.window);
    ui.window = nullptr;
    if (ui.video_up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ui.video_up = 0;
    ui.visible = 0;
    ui.dialog = nullptr;
    ui.command = nullptr;
}

void launcher_ui_set_checked(int32_t id, int checked) {
    int index = launcher_ui_find(id);
    if (index < 0) return;
    if (ui.dialog->controls[index].kind == DIALOG_RADIO && checked)
        launcher_ui_check_radio(index);
    else
        ui.controls[index].checked = checked ? 1 : 0;
}

int launcher_ui_checked(int32_t id) {
    int index = launcher_ui_find(id);
    return index < 0 ? 0 : ui.controls[index].checked;
}

void launcher_ui_show(int32_t id, int shown) {
    int index = launcher_ui_find(id);
    if (index >= 0) ui.controls[index].shown = shown ? 1 : 0;
}

int launcher_ui_shown(int32_t id) {
    int index = launcher_ui_find(id);
    return index < 0 ? 0 : ui.controls[index].shown;
}

void launcher_ui_enable(int32_t id, int enabled) {
    int index = launcher_ui_find(id);
    if (index >= 0) ui.controls[index].enabled = enabled ? 1 : 0;
}

void launcher_ui_set_text(int32_t id, const char* text) {
    int index = launcher_ui_find(id);
    if (index >= 0 && text != nullptr)
        text_copy(ui.controls[index].text, sizeof ui.controls[index].text, text);
}

const char* launcher_ui_text(int32_t id) {
    int index = launcher_ui_find(id);
    return index < 0 ? "" : ui.controls[index].text;
}

void launcher_ui_reveal(void) {
    if (ui.window == nullptr) return;
    SDL_ShowWindow(ui.window);
    SDL_RaiseWindow(ui.window);
    ui.visible = 1;
    ui.log_scroll = 1;
}

void launcher_ui_hide(void) {
    if (ui.window != nullptr) SDL_HideWindow(ui.window);
    ui.visible = 0;
}

void launcher_ui_set_enabled(int enabled) {
    ui.enabled = enabled ? 1 : 0;
    if (ui.enabled && ui.window != nullptr && ui.visible) SDL_RaiseWindow(ui.window);
}

int launcher_ui_is_open(void) {
    return ui.window != nullptr;
}

int launcher_ui_visible(void) {
    return ui.window != nullptr && ui.visible;
}

int launcher_ui_enabled(void) {
    return ui.enabled;
}

int launcher_ui_log_count(void) {
    return ui.log_count;
}

const char* launcher_ui_log_line(int index) {
    if (index < 0 || index >= ui.log_count) return nullptr;
    return ui.log[(ui.log_first + index) % LAUNCHER_UI_LOG_LINES];
}

int launcher_ui_frame_count(void) {
    return ui.frames;
}

void launcher_ui_set_input_hook(LauncherInputHook hook) {
    ui.hook = hook;
}
