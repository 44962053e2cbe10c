#include "app/show.h"

#include "app/music.h"
#include "app/playlist.h"
#include "core/block.h"
#include "storage/archive.h"

const char* const SHOW_TITLE = "Moon Rise - Lumen Tide & Harbour Owls";
const char* const SHOW_PRODUCTION_LINE = "Moon Rise, a real-time LightWave show by Lumen Tide & Harbour Owls";
const char* const SHOW_MUSIC_PATH = "C:\\Demo\\music\\night-cruise.mp3";
const char* const SHOW_ARCHIVE_NAME = "Moonrise.TVX";

int show_start(const char* archive_path, void (*shutdown)(void)) {
    fill_default_playlist();
    music_set_path(SHOW_MUSIC_PATH);
    block_init();
    archive_open(archive_path != nullptr ? archive_path : SHOW_ARCHIVE_NAME);
    RunHooks hooks = {SHOW_TITLE, shutdown, RUN_PLAN_SHOW};
    return run_show(&hooks) == 0 ? 0 : -1;
}
