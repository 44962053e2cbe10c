#include "app/drop.h"

#include "app/content.h"
#include "app/notice.h"
#include "app/playlist.h"
#include "app/run.h"
#include "core/log.h"
#include "core/text.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "storage/archive.h"
#include "storage/file.h"

#include <cstring>

static struct {
    DropPrepare prepare;
    const char* archive;                     // the playing show's archive, null or "" for none
    char dropped_archive[CONTENT_PATH_SIZE]; // the archive of the show a drop started
    char root[CONTENT_PATH_SIZE];            // the content root before the drop was planned
    char path[CONTENT_PATH_SIZE];            // the path dropped
    Playlist old;                            // the playlist before the drop was planned
    int32_t count;
} drop;

void drop_enable(DropPrepare prepare, const char* archive) {
    drop.prepare = prepare;
    drop.archive = archive;
    window_set_drop_callback(drop_receive);
}

int32_t drop_count(void) {
    return drop.count;
}

// The show as it was: its slots with their loaded scenes, the slot playing, the root, the archive.
static void drop_put_back(void) {
    playlist_clear();
    for (int i = 0; i < drop.old.count; i++) {
        if (playlist_add(drop.old.slots[i].path) != 0) continue;
        PlaylistSlot* slot = playlist_slot(playlist_count() - 1);
        slot->scene = drop.old.slots[i].scene;
        slot->loaded = drop.old.slots[i].loaded;
    }
    playlist_set_current(drop.old.current);
    file_set_root(drop.root);
    if (drop.archive != nullptr && drop.archive[0] != '\0') archive_open(drop.archive);
}

// The first line logged since message first that says why ("Error : " left off), or a general one.
static const char* drop_reason(int32_t first) {
    static const char* const ERROR_MARK = "Error : ";
    for (int32_t n = first; n < log_count(); n++) {
        const char* line = log_recent(n);
        if (line == nullptr || line[0] == '\0') continue;
        return strncmp(line, ERROR_MARK, strlen(ERROR_MARK)) == 0 ? line + strlen(ERROR_MARK) : line;
    }
    return "it is nothing the player plays";
}

// The new playlist is in place: the old one's scenes go, the new show's music and archive come,
// its scenes load and play.
static void drop_play(const ShowRun* run) {
    run_stop_playlist(&drop.old);
    show_prepare(run);
    text_copy(drop.dropped_archive, sizeof drop.dropped_archive, run->archive != nullptr ? run->archive : "");
    drop.archive = drop.dropped_archive;
    RunHooks hooks = {run->title, nullptr, run->plan, run->forgiving};
    run_start_playlist(&hooks);
    drop.count++;
    notice_say(clock_ticks(), "Playing %s", drop.path);
}

void drop_receive(const char* path) {
    if (path == nullptr) return;
    if (drop.prepare == nullptr) {
        notice_say(clock_ticks(), "Dropped files are not played while the launcher's show plays");
        return;
    }
    text_copy(drop.path, sizeof drop.path, path);
    log_message("");
    log_message("Dropped on the window: %s", drop.path);
    drop.old = *playlist_get();
    text_copy(drop.root, sizeof drop.root, file_root());
    // The new content is planned as on the command line, where no archive is open yet.
    archive_close();
    int32_t first = log_count();
    ShowRun run = {};
    if (drop.prepare(drop.path, &run) != 0) {
        notice_say(clock_ticks(), "Not played: %s", drop_reason(first));
        drop_put_back();
        return;
    }
    drop_play(&run);
}
