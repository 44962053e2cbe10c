#include "core/log.h"

#include "core/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

static struct {
    const LauncherWindow* launcher;
    OverlayDrawer overlay_drawer;
    int echo_off;        // zero-initialised state means echo on
    int timings_off;     // and timing lines on
    LogEchoFilter echo_filter; // null: every message goes to the terminal
    int bar_shown;       // a progress bar is on the terminal's current line
    int32_t count;       // messages sent
    char recent[LOG_RECENT_LINES][LOG_MESSAGE_MAX + 1]; // message n is in recent[n % LOG_RECENT_LINES]
    LogHold* hold;       // the innermost hold, or null
} log_state;

int32_t log_count(void) { return log_state.count; }

const char* log_recent(int32_t number) {
    if (number < 0 || number >= log_state.count || number < log_state.count - LOG_RECENT_LINES) return nullptr;
    return log_state.recent[number % LOG_RECENT_LINES];
}

void log_hold_begin(LogHold* hold) {
    if (hold == nullptr) return;
    hold->count = 0;
    hold->outer = log_state.hold;
    log_state.hold = hold;
}

void log_hold_end(LogHold* hold, int send) {
    if (hold == nullptr || log_state.hold != hold) return;
    log_state.hold = hold->outer;
    if (!send) return;
    int32_t kept = hold->count < LOG_HOLD_LINES ? hold->count : LOG_HOLD_LINES;
    for (int32_t i = 0; i < kept; i++) log_message("%s", hold->lines[i]);
    if (hold->count > kept) log_message("(and %d more lines)", hold->count - kept);
}

const char* log_hold_reason(const LogHold* hold) {
    int32_t kept = hold->count < LOG_HOLD_LINES ? hold->count : LOG_HOLD_LINES;
    for (int32_t i = 0; i < kept; i++) {
        if (hold->lines[i][0] != '\0' && strncmp(hold->lines[i], "Warning", 7) != 0) return hold->lines[i];
    }
    return kept > 0 ? hold->lines[0] : "";
}

// 1 when a hold took the message.
static int log_held(const char* message) {
    LogHold* hold = log_state.hold;
    if (hold == nullptr) return 0;
    if (hold->count < LOG_HOLD_LINES) text_copy(hold->lines[hold->count], LOG_MESSAGE_MAX + 1, message);
    if (hold->count < INT32_MAX) hold->count++;
    return 1;
}

void log_set_launcher_window(const LauncherWindow* window) { log_state.launcher = window; }

const LauncherWindow* log_launcher_window(void) { return log_state.launcher; }

void log_set_echo(int on) { log_state.echo_off = on ? 0 : 1; }

void log_set_timings(int on) { log_state.timings_off = on ? 0 : 1; }

void log_set_echo_filter(LogEchoFilter filter) { log_state.echo_filter = filter; }

static void log_repaint(const LauncherWindow* window) {
    if (window->repaint != nullptr) window->repaint(window->user);
}

static void log_echo_line(const char* text, int timing) {
    if (log_state.echo_off) return;
    if (log_state.echo_filter != nullptr && !log_state.echo_filter(text, timing)) return;
    if (log_state.bar_shown) {
        fputs("\r\033[K", stderr);
        log_state.bar_shown = 0;
    }
    fprintf(stderr, "%s\n", text);
}

__attribute__((format(printf, 2, 0))) static void log_send(int timing, const char* format, va_list args) {
    char message[LOG_MESSAGE_MAX + 1];
    vsnprintf(message, sizeof message, format, args);
    if (log_held(message)) return;
    text_copy(log_state.recent[log_state.count % LOG_RECENT_LINES], LOG_MESSAGE_MAX + 1, message);
    if (log_state.count < INT32_MAX) log_state.count++;
    log_echo_line(message, timing);
    const LauncherWindow* window = log_state.launcher;
    if (window != nullptr) {
        if (window->append_line != nullptr) window->append_line(window->user, message);
        log_repaint(window);
    }
}

int log_message(const char* format, ...) {
    if (format == nullptr) return -2;
    va_list args;
    va_start(args, format);
    log_send(0, format, args);
    va_end(args);
    return 0;
}

int log_timing(const char* format, ...) {
    if (format == nullptr) return -2;
    if (log_state.timings_off) return 0;
    va_list args;
    va_start(args, format);
    log_send(1, format, args);
    va_end(args);
    return 0;
}

static void log_draw_bar(int percent, const char* text) {
    if (log_state.echo_off || !isatty(fileno(stderr))) return;
    char bar[41];
    int filled = percent * 40 / 100;
    for (int i = 0; i < 40; i++) bar[i] = i < filled ? '#' : '.';
    bar[40] = '\0';
    fprintf(stderr, "\r\033[K[%s] %s", bar, text);
    fflush(stderr);
    log_state.bar_shown = 1;
}

int log_progress(int value) {
    char text[32];
    const LauncherWindow* window = log_state.launcher;
    if (value == LOG_PROGRESS_WAIT) {
        text_copy(text, sizeof text, "wait..");
        log_draw_bar(100, text);
    } else {
        if (value < 0) value = 0;
        if (value > 100) value = 100;
        snprintf(text, sizeof text, "%d %%", value);
        log_draw_bar(value, text);
        if (window == nullptr) return 0;
    }
    if (window != nullptr) {
        if (window->set_progress_text != nullptr) window->set_progress_text(window->user, text);
        log_repaint(window);
    }
    return 0;
}

void log_progress_bar(int percent, const char* text) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    log_draw_bar(percent, text != nullptr ? text : "");
}

void log_set_overlay_drawer(OverlayDrawer drawer) { log_state.overlay_drawer = drawer; }

void log_overlay_text(int x, int line, const char* format, ...) {
    if (format == nullptr) return;
    char text[LOG_MESSAGE_MAX + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (log_state.overlay_drawer != nullptr) log_state.overlay_drawer(x, line, text);
}
