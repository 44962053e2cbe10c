// The launcher driven in code: a script gives the pointer's position and button for each frame
// the launcher draws (the toolkit then sees it as the mouse); a step may also run an action in its
// frame, with the launcher's context current (push window events, look at controls, add steps).
#pragma once

#include "platform/launcher_ui.h"

#include <SDL.h>
#include <functional>
#include <string>
#include <vector>

struct LauncherStep {
    LauncherPointer pointer;
    std::function<void()> action;
};

// Empties the script and makes it the launcher's input (launcher_script_stop gives the mouse back).
void launcher_script_start(void);
void launcher_script_stop(void);

void launcher_script_add(float x, float y, int down, std::function<void()> action = nullptr);
// Hover, press and release a control: a click as the toolkit sees one.
void launcher_script_click(int32_t control);
// A step that runs action once ready() holds, waiting as many frames as that takes.
void launcher_script_when(std::function<bool()> ready, std::function<void()> action);
// Asks the launcher's window to close, as its close box does.
void launcher_script_push_close(void);
// A key pressed in the launcher's window, or in another window when elsewhere is 1.
void launcher_script_push_key(SDL_Keycode key, int elsewhere = 0);

// The launcher's log list, oldest line first.
std::vector<std::string> launcher_script_lines(void);
bool launcher_script_has_line(const std::vector<std::string>& lines, const std::string& part);
