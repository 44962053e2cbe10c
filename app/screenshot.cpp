#include "app/screenshot.h"

#include "app/notice.h"
#include "core/block.h"
#include "core/status.h"
#include "core/text.h"
#include "platform/png.h"
#include "render/render.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

const char* const SCREENSHOT_SHOW_NAME = "Tavrix.tga";

static struct {
    int numbered;
    char last[SCREENSHOT_PATH_SIZE];
} screenshot;

void screenshot_set_numbered(int on) {
    screenshot.numbered = on ? 1 : 0;
}

const char* screenshot_last_path(void) {
    return screenshot.last;
}

// The current folder's full path with "tavrix-NNNN.png" after it, into path. 0; -1 with the
// reason in why.
static int screenshot_name(int number, char* path, size_t size, const char** why) {
    char folder[SCREENSHOT_PATH_SIZE];
    if (getcwd(folder, sizeof folder) == nullptr) {
        *why = errno == ERANGE ? "the current folder's path is too long" : strerror(errno);
        return STATUS_FAILED;
    }
    int written =
        snprintf(path, size, "%s%stavrix-%04d.png", folder, strcmp(folder, "/") == 0 ? "" : "/", number);
    if (written > 0 && static_cast<size_t>(written) < size) return STATUS_OK;
    *why = "the current folder's path is too long";
    return STATUS_FAILED;
}

// Makes the first numbered file that does not exist yet (O_EXCL: made by this call or not at
// all), empty, and names it in path. 0; -1 with errno's reason in why.
static int screenshot_claim(char* path, size_t size, const char** why) {
    for (int number = 1; number <= SCREENSHOT_NUMBER_MAX; number++) {
        if (screenshot_name(number, path, size, why) != STATUS_OK) return STATUS_FAILED;
        int file = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (file >= 0) {
            close(file);
            return STATUS_OK;
        }
        if (errno != EEXIST) {
            *why = strerror(errno);
            return STATUS_FAILED;
        }
    }
    *why = "every number up to 99999 is taken";
    return STATUS_FAILED;
}

// The finished frame as a PNG, top row first.
static int screenshot_write_png(const char* path, int width, int height) {
    uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;
    uint8_t* pixels =
        bytes <= UINT32_MAX ? static_cast<uint8_t*>(block_alloc(static_cast<uint32_t>(bytes))) : nullptr;
    if (pixels == nullptr) return STATUS_NO_MEMORY;
    int status = render_read_pixels_top_first(width, height, RENDER_PIXELS_RGB, pixels);
    if (status == STATUS_OK) status = png_write_rgb(path, width, height, pixels);
    block_free(pixels);
    return status;
}

static int screenshot_numbered(int width, int height, int32_t tick) {
    char path[SCREENSHOT_PATH_SIZE];
    const char* why = "";
    if (screenshot_claim(path, sizeof path, &why) != STATUS_OK) {
        notice_say(tick, "Screenshot not saved: %s", why);
        return STATUS_FAILED;
    }
    int status = screenshot_write_png(path, width, height);
    if (status != STATUS_OK) {
        unlink(path); // the claimed file stays empty otherwise
        notice_say(tick, "Screenshot not saved: %s could not be written%s", path,
                   status == STATUS_NO_MEMORY ? " (not enough memory)" : "");
        return status;
    }
    text_copy(screenshot.last, sizeof screenshot.last, path);
    notice_say(tick, "Screenshot saved: %s", path);
    return STATUS_OK;
}

int screenshot_take(int width, int height, int32_t tick) {
    if (screenshot.numbered) return screenshot_numbered(width, height, tick);
    return render_save_screenshot(SCREENSHOT_SHOW_NAME, width, height);
}
