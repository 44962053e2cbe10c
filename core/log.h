// Log and progress channel: every message of the player goes through log_message.
//
// The sink is the launcher: it registers a LauncherWindow whose calls append a line to its log
// list, set its progress text and repaint it at once (the show loads after the launcher's own
// loop has handed back the choices, so nothing else repaints it meanwhile). Every message also
// goes to the standard error stream, one line each, and loading progress is drawn there as a bar
// when that stream is a terminal. The channel keeps no file.
//
// log_overlay_text formats the short status texts that the run driver wants on top of the picture;
// they are drawn only when a drawer is registered (the window module does that when the show
// runs with statistics on, and always for the invalid-scene screen).
#pragma once

#include <cstdint>

// The launcher's side of the channel. Every function may be null.
struct LauncherWindow {
    void (*append_line)(void* user, const char* text);
    void (*set_progress_text)(void* user, const char* text);
    void (*repaint)(void* user);
    void* user;
};

// Messages are cut to this many characters after formatting.
constexpr int LOG_MESSAGE_MAX = 191;

// Stores the launcher (null: none). The record must outlive its registration.
void log_set_launcher_window(const LauncherWindow* window);
const LauncherWindow* log_launcher_window(void);

// Formats and sends one message. 0; -2 when format is null. "" is the blank separator line.
int log_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The progress value that shows "wait.." instead of a percentage: the upload of the textures,
// whose length nothing measures.
constexpr int LOG_PROGRESS_WAIT = 666;

// Shows a percentage (clamped to 0..100, "%d %%") or, for LOG_PROGRESS_WAIT, "wait..". Always 0; without a
// launcher only "wait.." and the terminal bar are shown.
int log_progress(int value);

// The terminal bar alone, percent filled (clamped to 0..100) with text after it, for long work
// run from the command line (a capture); the launcher is not told. The next message clears it.
// Nothing is drawn when the standard error stream is not a terminal.
void log_progress_bar(int percent, const char* text);

// Formats a status text for the picture at a horizontal pixel position and a text line.
void log_overlay_text(int x, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The drawer of overlay texts (null: texts are formatted and discarded).
typedef void (*OverlayDrawer)(int x, int line, const char* text);
void log_set_overlay_drawer(OverlayDrawer drawer);

// Standard-error echo of messages and the terminal progress bar: on by default.
void log_set_echo(int on);

// Which messages the standard error stream shows, when it shows any: the filter returns 1 for a
// message to be shown (timing 1 for a timing line, log_timing's), 0 to keep it off the terminal.
// The launcher and the recent lines (log_recent) get every message all the same, so that a
// program can keep its terminal to what its user acts on while the launcher's log says all.
// Null, the default: every message is shown.
typedef int (*LogEchoFilter)(const char* text, int timing);
void log_set_echo_filter(LogEchoFilter filter);

// Timing lines (how long a load took) go through log_timing: sent as log_message sends, unless
// log_set_timings(0) turned them off for a program whose output must read the same from run to
// run (a tool whose report tests compare). On by default, so the launcher's log keeps them.
void log_set_timings(int on);
int log_timing(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Messages sent so far (held ones count when they are sent on): a caller that compares the count before and
// after a call knows whether the call said why it failed, and adds a line of its own only when
// it did not. The newest LOG_RECENT_LINES messages can be read back by their number.
constexpr int LOG_RECENT_LINES = 32;
int32_t log_count(void);
// Message number (0 is the first message of the run), or null when it is no longer kept or was
// never sent.
const char* log_recent(int32_t number);

// A held stretch: messages are kept back instead of shown, so that a caller can say in one line
// of its own why something is left out (content the user named, in the forgiving mode) and drop
// the lines that said it, or send them on when all went well. Holds nest; the innermost one takes
// the messages, and what it sends on goes to the next one out. The record lives on the caller's
// stack from log_hold_begin to log_hold_end.
constexpr int LOG_HOLD_LINES = 8;
struct LogHold {
    char lines[LOG_HOLD_LINES][LOG_MESSAGE_MAX + 1];
    int32_t count; // messages held (beyond LOG_HOLD_LINES they are counted, not kept)
    LogHold* outer;
};
void log_hold_begin(LogHold* hold);
// Ends the hold; with send 1 the lines kept are sent on (followed by a line that counts those
// that were not kept), with 0 they are dropped.
void log_hold_end(LogHold* hold, int send);
// Why what was held failed: the first line kept that is not a warning ("Warning ..."), else the
// first line, else "".
const char* log_hold_reason(const LogHold* hold);
