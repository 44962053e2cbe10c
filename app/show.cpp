#include "app/show.h"

#include "app/music.h"
#include "app/playlist.h"
#include "app/run.h"
#include "storage/archive.h"
#include "core/block.h"

const char* const SHOW_TITLE = "Moon Rise - Lumen Tide & Harbour Owls";
const char* const SHOW_PRODUCTION_LINE = "Moon Rise, a real-time LightWave show by Lumen Tide & Harbour Owls";
const char* const SHOW_MUSIC_PATH = "C:\\Demo\\music\\night-cruise.mp3";
const char* const SHOW_ARCHIVE_PATH = "Moonrise.TVX";

int show_start(void) {
    fill_default_playlist();
    music_set_path(SHOW_MUSIC_PATH);
    block_init();
    archive_open(SHOW_ARCHIVE_PATH);
    return run_show();
}
