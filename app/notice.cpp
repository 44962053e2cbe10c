#include "app/notice.h"

#include "core/log.h"
#include "platform/clock.h"

#include <cstdarg>
#include <cstdio>

static struct {
    char texts[NOTICE_CAPACITY][NOTICE_TEXT_SIZE];
    int32_t said[NOTICE_CAPACITY]; // the tick each was said at
    int32_t count;                 // notices kept, at most NOTICE_CAPACITY
    int32_t next;                  // the slot the next notice takes (the oldest once full)
} notice = {};

void notice_reset(void) {
    notice = {};
}

void notice_say(int32_t tick, const char* format, ...) {
    char* text = notice.texts[notice.next];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, NOTICE_TEXT_SIZE, format, arguments);
    va_end(arguments);
    notice.said[notice.next] = tick;
    notice.next = (notice.next + 1) % NOTICE_CAPACITY;
    if (notice.count < NOTICE_CAPACITY) notice.count++;
    log_message("%s", text);
}

// Slot of the k-th kept notice, oldest first.
static int notice_slot(int k) {
    int oldest = (notice.next - notice.count + NOTICE_CAPACITY) % NOTICE_CAPACITY;
    return (oldest + k) % NOTICE_CAPACITY;
}

static int notice_up(int slot, int32_t tick) {
    int32_t age = clock_tick_diff(tick, notice.said[slot]);
    return age >= 0 && age < NOTICE_MS;
}

const char* notice_text(int32_t tick, int n) {
    int seen = 0;
    for (int k = 0; k < notice.count; k++) {
        int slot = notice_slot(k);
        if (!notice_up(slot, tick)) continue;
        if (seen++ == n) return notice.texts[slot];
    }
    return nullptr;
}

int notice_draw(int32_t tick, int first_line) {
    int lines = 0;
    for (const char* text = notice_text(tick, 0); text != nullptr; text = notice_text(tick, lines))
        log_overlay_text(8, first_line + lines++, "%s", text);
    return lines;
}
