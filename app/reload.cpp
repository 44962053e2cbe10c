#include "app/reload.h"

#include "app/load_reason.h"
#include "app/playlist.h"
#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "image/texture.h"
#include "platform/clock.h"
#include "platform/watch.h"
#include "render/render.h"
#include "scene/scene_load.h"
#include "storage/archive.h"
#include "storage/file.h"

#include <cstring>
#include <filesystem>

static struct {
    int watching;   // 1: the playing scene's files are watched
    int watch_open; // the watch module was opened for this show
    int32_t reloads;
    int32_t message_until; // clock tick until which the message shows; 0: none
    char message[RELOAD_MESSAGE_LINES][TEXT_SIZE];
} reload;

void reload_set_watching(int on) {
    reload.watching = on ? 1 : 0;
}

int32_t reload_count(void) {
    return reload.reloads;
}

// A host path whose folder exists, watched quietly otherwise: a missing file in a missing folder
// is no fault of the show.
static void reload_watch_candidate(const char* host) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(host).parent_path();
    if (host[0] != '\0' && std::filesystem::is_directory(folder.empty() ? "." : folder, error))
        watch_add(host);
}

// A content path as the file loader finds it on disk, watched under its host path; a file that
// only the archive holds cannot change. A file missing now (a picture or an object left out, a
// scene that did not load) is watched where the loader looks for it, so that it loads when it
// comes.
static void reload_watch_path(const char* path) {
    char host[4096];
    char rooted[4096];
    if (file_locate(path, host, sizeof host) == 0) {
        watch_add(host);
        return;
    }
    if (archive_contains(path) || file_candidates(path, host, rooted, sizeof host) != 0) return;
    reload_watch_candidate(host);
    reload_watch_candidate(rooted);
}

static void reload_watch_scene(const PlaylistSlot* slot) {
    reload_watch_path(slot->path);
    const Scene* scene = slot->scene;
    if (!slot->loaded || scene == nullptr) return;
    for (const SceneItem* item = scene->objects; item != nullptr; item = item->next) {
        const ObjectRecord* object = item->object;
        if (object == nullptr || (object->is_null_object && !object->left_out)) continue;
        reload_watch_path(object->path);
        for (int32_t c = 0; object->textures != nullptr && c < object->texture_count; c++) {
            if (object->textures[c].path[0] != '\0') reload_watch_path(object->textures[c].path);
        }
    }
}

void reload_scene_changed(void) {
    if (!reload.watch_open) return;
    watch_clear();
    PlaylistSlot* slot = playlist_count() > 0 ? playlist_current_slot() : nullptr;
    if (slot != nullptr) reload_watch_scene(slot);
}

void reload_start(void) {
    reload.reloads = 0;
    reload.message_until = 0;
    if (reload.watching && watch_open() == 0) reload.watch_open = 1;
    reload_scene_changed();
}

void reload_stop(void) {
    if (reload.watch_open) watch_close();
    reload.watch_open = 0;
}

int reload_poll(void) {
    return reload.watch_open && watch_poll() == 1;
}

// The scene's pictures are passed over (retired) or looked up again (not) by registrations of
// the same name, so that a reload reads the pictures that changed on disk.
static void reload_retire(const Scene* scene, int retired) {
    for (const SceneItem* item = scene->objects; item != nullptr; item = item->next) {
        ObjectRecord* object = item->object;
        if (object == nullptr) continue;
        for (int32_t c = 0; object->textures != nullptr && c < object->texture_count; c++)
            texture_set_retired(&object->textures[c], retired);
    }
}

static void reload_show_failure(int32_t first) {
    memset(reload.message, 0, sizeof reload.message);
    text_copy(reload.message[0], TEXT_SIZE, "The scene could not be loaded again; it plays as it was:");
    load_reason_lines(first, reload.message + 1, RELOAD_MESSAGE_LINES - 1);
    // 0 means no message: a deadline that comes out as 0 is taken a millisecond later.
    reload.message_until = clock_tick_add(clock_ticks(), RELOAD_MESSAGE_MS);
    if (reload.message_until == 0) reload.message_until = 1;
}

// The new version takes the old one's place; a slot whose scene had failed starts it now.
static void reload_take(PlaylistSlot* slot, Scene* fresh) {
    render_upload_textures();
    // The version it replaces goes, and so does what a failed first load left.
    render_scene_release(slot->scene);
    if (slot->scene != nullptr) scene_release(slot->scene);
    block_free(slot->scene);
    slot->scene = fresh;
    slot->loaded = 1;
    reload.reloads++;
    reload.message_until = 0;
    reload_scene_changed();
}

int reload_scene(int32_t forgiving) {
    PlaylistSlot* slot = playlist_count() > 0 ? playlist_current_slot() : nullptr;
    if (slot == nullptr) return -1;
    log_message("");
    log_message("Loading %s again", slot->path);
    int32_t first = log_count();
    Scene* fresh = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    int had = slot->loaded && slot->scene != nullptr;
    if (had) reload_retire(slot->scene, 1);
    SceneLoadRequest request = {nullptr, forgiving};
    if (fresh != nullptr && scene_load(fresh, slot->path, &request) == 0) {
        reload_take(slot, fresh);
        return 0;
    }
    if (fresh == nullptr) log_message("Not enough memory for scene %s", slot->path);
    // What the failed load read goes at once: a file that keeps failing must not fill the memory.
    render_scene_release(fresh);
    if (fresh != nullptr) scene_release(fresh);
    block_free(fresh);
    if (had) reload_retire(slot->scene, 0);
    reload_show_failure(first);
    // The files stay watched as they were: one that is gone for the moment (an editor that moves
    // the old file away before it writes the new one) would not be found to be watched again.
    return -1;
}

// A message whose time is over is forgotten: 24.8 days on, the wrapped counter would otherwise
// put its deadline ahead again.
const char* reload_message(int line) {
    if (line < 0 || line >= RELOAD_MESSAGE_LINES || reload.message_until == 0) return "";
    if (clock_tick_diff(clock_ticks(), reload.message_until) >= 0) {
        reload.message_until = 0;
        return "";
    }
    return reload.message[line];
}

int reload_draw(int first_line) {
    int drawn = 0;
    for (int line = 0; line < RELOAD_MESSAGE_LINES; line++) {
        const char* text = reload_message(line);
        if (text[0] != '\0') log_overlay_text(8, first_line + drawn++, "%s", text);
    }
    return drawn;
}
