#include "app/transport.h"

#include "app/playlist.h"
#include "app/run.h"
#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "image/texture.h"
#include "platform/clock.h"
#include "platform/watch.h"
#include "platform/window.h"
#include "render/render.h"
#include "scene/scene_load.h"
#include "scene/view.h"
#include "storage/archive.h"
#include "storage/file.h"

#include <cstring>
#include <filesystem>

const TransportKey TRANSPORT_KEYS[] = {
    {"Space", "pause and resume (the music with the picture)"},
    {"Left, Right", "5 seconds back, on"},
    {"Page Up/Down", "the previous, the next scene"},
    {"Home", "back to the start"},
    {"R", "load the playing scene again from disk"},
    {"F", "full screen on and off"},
    {"L", "outlines on and off"},
    {"S", "save the frame as Tavrix.tga"},
    {"F1", "this list"},
    {"Escape", "end the show"},
    {nullptr, nullptr},
};

constexpr int TRANSPORT_MESSAGE_LINES = 3;
// Text lines start below the four that --stats may take.
constexpr int TRANSPORT_TEXT_LINE = 4;

static struct {
    int watching;   // 1: the playing scene's files are watched
    int watch_open; // the watch module was opened for this show
    int show_keys;  // F1: the key list is up
    int32_t reloads;
    int32_t message_until; // real-clock tick until which the message shows; 0: none
    char message[TRANSPORT_MESSAGE_LINES][TEXT_SIZE];
} transport;

void transport_set_watching(int on) {
    transport.watching = on ? 1 : 0;
}

int32_t transport_reload_count(void) {
    return transport.reloads;
}

// A host path whose folder exists, watched quietly otherwise: a missing file in a missing folder
// is no fault of the show.
static void transport_watch_candidate(const char* host) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(host).parent_path();
    if (host[0] != '\0' && std::filesystem::is_directory(folder.empty() ? "." : folder, error))
        watch_add(host);
}

// A content path as the file loader finds it on disk, watched under its host path; a file that
// only the archive holds cannot change. A file missing now (a picture or an object left out, a
// scene that did not load) is watched where the loader looks for it, so that it loads when it
// comes.
static void transport_watch_path(const char* path) {
    char host[4096];
    char rooted[4096];
    if (file_locate(path, host, sizeof host) == 0) {
        watch_add(host);
        return;
    }
    if (archive_contains(path) || file_candidates(path, host, rooted, sizeof host) != 0) return;
    transport_watch_candidate(host);
    transport_watch_candidate(rooted);
}

static void transport_watch_scene(const PlaylistSlot* slot) {
    transport_watch_path(slot->path);
    const Scene* scene = slot->scene;
    if (!slot->loaded || scene == nullptr) return;
    for (const SceneItem* item = scene->objects; item != nullptr; item = item->next) {
        const ObjectRecord* object = item->object;
        if (object == nullptr || (object->is_null_object && !object->left_out)) continue;
        transport_watch_path(object->path);
        for (int32_t c = 0; object->clips != nullptr && c < object->clip_count; c++) {
            if (object->clips[c].path[0] != '\0') transport_watch_path(object->clips[c].path);
        }
    }
}

void transport_scene_changed(void) {
    if (!transport.watch_open) return;
    watch_clear();
    PlaylistSlot* slot = playlist_count() > 0 ? playlist_current_slot() : nullptr;
    if (slot != nullptr) transport_watch_scene(slot);
}

void transport_start(void) {
    transport.show_keys = 0;
    transport.reloads = 0;
    transport.message_until = 0;
    if (transport.watching && watch_open() == 0) transport.watch_open = 1;
    transport_scene_changed();
}

void transport_stop(void) {
    if (transport.watch_open) watch_close();
    transport.watch_open = 0;
}

// The scene's pictures are passed over (retired) or looked up again (not) by registrations of
// the same name, so that a reload reads the pictures that changed on disk.
static void transport_retire(const Scene* scene, int retired) {
    for (const SceneItem* item = scene->objects; item != nullptr; item = item->next) {
        ObjectRecord* object = item->object;
        if (object == nullptr) continue;
        for (int32_t c = 0; object->clips != nullptr && c < object->clip_count; c++)
            texture_set_retired(&object->clips[c], retired);
    }
}

static void transport_show_failure(int32_t first) {
    memset(transport.message, 0, sizeof transport.message);
    text_copy(transport.message[0], TEXT_SIZE, "The scene could not be loaded again; it plays as it was:");
    int kept = 1;
    for (int32_t n = first; n < log_count() && kept < TRANSPORT_MESSAGE_LINES; n++) {
        const char* line = log_recent(n);
        if (line != nullptr && line[0] != '\0') text_copy(transport.message[kept++], TEXT_SIZE, line);
    }
    // 0 means no message: a deadline that comes out as 0 is taken a millisecond later.
    transport.message_until = clock_tick_add(clock_ticks(), TRANSPORT_MESSAGE_MS);
    if (transport.message_until == 0) transport.message_until = 1;
}

// The new version takes the old one's place at the same moment of its play.
static void transport_swap(PlaylistSlot* slot, Scene* fresh) {
    Scene* old = slot->scene;
    render_upload_textures();
    scene_release(old);
    slot->scene = fresh;
    slot->loaded = 1;
    run_slot_replaced(run_current_slot());
    transport.reloads++;
}

int transport_reload(void) {
    PlaylistSlot* slot = playlist_count() > 0 ? playlist_current_slot() : nullptr;
    if (slot == nullptr) return -1;
    log_message("");
    log_message("Loading %s again", slot->path);
    int32_t first = log_count();
    Scene* fresh = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    if (slot->loaded && slot->scene != nullptr) transport_retire(slot->scene, 1);
    if (fresh != nullptr && scene_load(fresh, slot->path, nullptr) == 0) {
        if (slot->loaded && slot->scene != nullptr) {
            transport_swap(slot, fresh);
        } else {
            // A slot that had failed: its scene starts now.
            render_upload_textures();
            slot->scene = fresh;
            slot->loaded = 1;
            transport.reloads++;
        }
        transport.message_until = 0;
        transport_scene_changed();
        return 0;
    }
    if (fresh == nullptr) log_message("Not enough memory for scene %s", slot->path);
    if (slot->loaded && slot->scene != nullptr) transport_retire(slot->scene, 0);
    transport_show_failure(first);
    // The files stay watched as they were: one that is gone for the moment (an editor that moves
    // the old file away before it writes the new one) would not be found to be watched again.
    return -1;
}

void transport_frame(void) {
    if (transport.watch_open && watch_poll() == 1) transport_reload();
}

static void transport_step_scene(int step) {
    int slot = run_current_slot() + step;
    if (slot < run_first_slot()) slot = run_first_slot();
    if (slot >= playlist_count()) {
        run_seek(run_show_length());
        return;
    }
    run_seek(run_slot_start(slot));
}

int transport_key(unsigned int virtual_key) {
    switch (virtual_key) {
    case TRANSPORT_KEY_SPACE:
        run_pause(!run_paused());
        return 1;
    case TRANSPORT_KEY_LEFT:
        run_seek(run_show_time() - TRANSPORT_SEEK_MS);
        return 1;
    case TRANSPORT_KEY_RIGHT:
        run_seek(run_show_time() + TRANSPORT_SEEK_MS);
        return 1;
    case TRANSPORT_KEY_PAGE_UP:
        transport_step_scene(-1);
        return 1;
    case TRANSPORT_KEY_PAGE_DOWN:
        transport_step_scene(1);
        return 1;
    case TRANSPORT_KEY_HOME:
        run_seek(0);
        return 1;
    case TRANSPORT_KEY_R:
        transport_reload();
        return 1;
    case TRANSPORT_KEY_F:
        window_set_fullscreen(!display_settings()->fullscreen);
        return 1;
    case TRANSPORT_KEY_F1:
        transport.show_keys = !transport.show_keys;
        return 1;
    default:
        return 0;
    }
}

// The key list in two columns: the overlay's font is proportional, so the column of what each
// key does starts after the widest key, measured.
static void transport_draw_keys(int first_line) {
    int widest = 0;
    for (const TransportKey* key = TRANSPORT_KEYS; key->key != nullptr; key++) {
        int width = window_text_width(key->key);
        if (width > widest) widest = width;
    }
    int gap = window_text_line_height() > 0 ? window_text_line_height() : 16;
    for (int i = 0; TRANSPORT_KEYS[i].key != nullptr; i++) {
        overlay_text(8, first_line + i, "%s", TRANSPORT_KEYS[i].key);
        overlay_text(8 + widest + gap, first_line + i, "%s", TRANSPORT_KEYS[i].does);
    }
}

void transport_draw(void) {
    int message = transport.message_until != 0 && clock_tick_diff(clock_ticks(), transport.message_until) < 0;
    if (!transport.show_keys && !message) return;
    render_set_overlay(1);
    int line = 0;
    if (message) {
        for (const char* text : transport.message) {
            if (text[0] != '\0') overlay_text(8, TRANSPORT_TEXT_LINE + line++, "%s", text);
        }
    }
    if (transport.show_keys) transport_draw_keys(TRANSPORT_TEXT_LINE + line);
}
