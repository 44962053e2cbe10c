// A quiet terminal for the user's own content: the standard error stream shows warnings, errors,
// the progress bar and what a run made, not the lines that follow a show's loading step by step
// ("Loading scene 1 of 2 (...)", "0.004000 seconds", "Initializing window..", "Drawing..",
// "Removing from memory..", "Done." ...), which bury the lines a user acts on. --verbose shows
// them again. The launcher's log and the recent lines keep every line: the bundled show's launcher
// shows them all, as it always has.
//
// It only chooses lines for the terminal (core/log.h's echo filter); it changes no message.
#pragma once

// 1: the terminal leaves out the load-time lines; 0 (the default): it shows every line.
void quiet_set(int on);

// 1 when the quiet terminal shows text (timing 1: a timing line, which it never shows).
int quiet_shows(const char* text, int timing);
