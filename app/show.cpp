#include "app/show.h"

#include "app/music.h"
#include "app/playlist.h"
#include "core/block.h"
#include "core/log.h"
#include "core/status.h"
#include "storage/archive.h"

const char* const SHOW_TITLE = "Moon Rise - Lumen Tide & Harbour Owls";
const char* const SHOW_PRODUCTION_LINE = "Moon Rise, a real-time LightWave show by Lumen Tide & Harbour Owls";
const char* const SHOW_MUSIC_PATH = "C:\\Demo\\music\\night-cruise.mp3";
const char* const SHOW_ARCHIVE_NAME = "Moonrise.TVX";
const char* const SHOW_OWN_TITLE = "Tavrix";

void show_prepare(const ShowRun* run) {
    if (run == nullptr) return;
    music_set_path(run->music != nullptr ? run->music : "");
    block_init();
    // archive_open says nothing when no block holds the archive; the show then looks for its files
    // on disk, and the user must know why they are not found.
    if (run->archive != nullptr && run->archive[0] != '\0' && archive_open(run->archive) == STATUS_NO_MEMORY)
        log_message("Not enough memory for the archive %s: its files are looked for on disk", run->archive);
}

int show_run(const ShowRun* run) {
    if (run == nullptr) return STATUS_MISSING_ARGUMENT;
    show_prepare(run);
    RunHooks hooks = {run->title, run->shutdown, run->plan, run->forgiving};
    int status = run_show(&hooks);
    return status == 0 ? 0 : -1;
}

int show_start_plan(const char* archive_path, const char* music, const RunPlan* plan,
                    void (*shutdown)(void)) {
    playlist_fill_default();
    ShowRun run = {SHOW_TITLE,
                   music != nullptr ? music : SHOW_MUSIC_PATH,
                   archive_path != nullptr ? archive_path : SHOW_ARCHIVE_NAME,
                   plan != nullptr ? *plan : RUN_PLAN_SHOW,
                   0,
                   shutdown};
    return show_run(&run);
}

int show_start(const char* archive_path, void (*shutdown)(void)) {
    return show_start_plan(archive_path, nullptr, nullptr, shutdown);
}
