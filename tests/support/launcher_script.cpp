#include "tests/support/launcher_script.h"

#include "app/launcher.h"

#include <SDL.h>
#include <gtest/gtest.h>

static struct {
    std::vector<LauncherStep> steps;
    size_t next;
} script;

static int launcher_script_play(int, LauncherPointer* pointer) {
    if (script.next >= script.steps.size()) return 0;
    // Copies: an action may add steps, which moves the vector.
    LauncherStep step = script.steps[script.next++];
    *pointer = step.pointer;
    if (step.action) step.action();
    return script.next < script.steps.size();
}

void launcher_script_start(void) {
    script.steps.clear();
    script.next = 0;
    launcher_ui_set_input_hook(launcher_script_play);
}

void launcher_script_stop(void) {
    launcher_ui_set_input_hook(nullptr);
    script.steps.clear();
    script.next = 0;
}

void launcher_script_add(float x, float y, int down, std::function<void()> action) {
    script.steps.push_back({LauncherPointer{x, y, down}, std::move(action)});
}

void launcher_script_click(int32_t control) {
    float rect[4] = {};
    ASSERT_EQ(launcher_ui_control_rect(control, rect), 0) << control;
    // On the box or circle of a check box or radio button, in the middle of a button.
    float x = rect[0] + (control == LAUNCHER_START ? rect[2] * 0.5f : 8.0f);
    float y = rect[1] + rect[3] * 0.5f;
    for (int down : {0, 1, 0}) launcher_script_add(x, y, down);
}

void launcher_script_when(std::function<bool()> ready, std::function<void()> action) {
    launcher_script_add(-1, -1, 0, [ready, action] {
        if (ready())
            action();
        else
            launcher_script_when(ready, action);
    });
}

void launcher_script_push_close(void) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    SDL_PushEvent(&event);
}

void launcher_script_push_key(SDL_Keycode key, int elsewhere) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow()) + (elsewhere ? 100u : 0u);
    SDL_PushEvent(&event);
}

std::vector<std::string> launcher_script_lines(void) {
    std::vector<std::string> lines;
    for (int i = 0; i < launcher_ui_log_count(); i++) lines.emplace_back(launcher_ui_log_line(i));
    return lines;
}

bool launcher_script_has_line(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}
