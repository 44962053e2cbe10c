#include "app/content.h"

#include "app/playlist.h"
#include "app/showfile.h"
#include "app/unplayable.h"
#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "scene/object_alone.h"
#include "storage/archive.h"
#include "storage/file.h"
#include "storage/path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

namespace fs = std::filesystem;

enum ContentKind : int32_t {
    CONTENT_MISSING = -1, // cannot be opened (said where it is found)
    CONTENT_NONE = 0,
    CONTENT_SCENE = 1,
    CONTENT_SHOW_FILE = 2,
    CONTENT_FOLDER = 3,
    CONTENT_ARCHIVE = 4,
    CONTENT_OBJECT = 5, // an LWO2, LWO3 or LWOB object, found by its IFF header
};

// An object by its first 12 bytes (FORM, its size, the form's type), as the scene loader knows one.
static int content_is_object(char head[12], size_t got) {
    FileBuffer file = {};
    file.data = reinterpret_cast<uint8_t*>(head);
    file.size = static_cast<uint32_t>(got);
    return object_alone_is(&file);
}

// What a path on disk holds, from its first bytes (a show file by its name).
static int32_t content_kind(const char* path) {
    std::error_code error;
    if (fs::is_directory(path, error)) return CONTENT_FOLDER;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        log_message("Error : %s cannot be opened (%s)", path, strerror(errno));
        return CONTENT_MISSING;
    }
    char head[12] = {};
    size_t got = fread(head, 1, sizeof head, file);
    fclose(file);
    if (got >= 4 && memcmp(head, "DAT1", 4) == 0) return CONTENT_ARCHIVE;
    if (got >= 4 && memcmp(head, "LWSC", 4) == 0) return CONTENT_SCENE;
    if (content_is_object(head, got)) return CONTENT_OBJECT;
    if (strcasecmp(fs::path(path).filename().c_str(), SHOWFILE_NAME) == 0) return CONTENT_SHOW_FILE;
    const char* dot = strrchr(path, '.');
    return dot != nullptr && strcasecmp(dot, ".show") == 0 ? CONTENT_SHOW_FILE : CONTENT_NONE;
}

static int content_add(const char* path) {
    int status = playlist_add(path);
    if (status == 0) return 0;
    log_message("Error : %s cannot be played: %s", path,
                status == STATUS_PLAYLIST_FULL ? "a show holds 64 scenes at most" : "its path is too long");
    return STATUS_FAILED;
}

// The folder of the first scene, or its parent when it is a Scenes folder; "." and ".." taken
// first, so that "Objects/../Scenes/a.lws" is seen to lie in Scenes.
static void content_infer_root(ContentPlan* plan, const char* scene) {
    if (plan->root[0] != '\0') return;
    std::error_code error;
    fs::path folder = fs::absolute(scene, error).lexically_normal().parent_path();
    if (strcasecmp(folder.filename().c_str(), "Scenes") == 0) folder = folder.parent_path();
    text_copy(plan->root, sizeof plan->root, folder.c_str());
}

// A scene on disk gives the content root; one in an archive does not (the archive's own root
// is tried for what it names).
static int content_add_scene(ContentPlan* plan, const char* path) {
    if (plan->archive[0] == '\0') content_infer_root(plan, path);
    return content_add(path);
}

// An object plays alone, in a scene the loader makes for it (scene/object_alone.h); its path is
// made absolute, since the scene names it from wherever it is read. The content root is its
// folder, or the folder above when that is an Objects folder, as LightWave content is laid out.
static int content_add_object(ContentPlan* plan, const char* path) {
    std::error_code error;
    fs::path object = fs::absolute(path, error).lexically_normal();
    if (plan->root[0] == '\0') {
        fs::path folder = object.parent_path();
        if (strcasecmp(folder.filename().c_str(), "Objects") == 0) folder = folder.parent_path();
        text_copy(plan->root, sizeof plan->root, folder.c_str());
    }
    return content_add(error ? path : object.c_str());
}

// The scenes of a show file; its title, music, overlay and loop go into the plan (the first show
// file's, when there are several).
static int content_add_show(ContentPlan* plan, const ShowFile* show) {
    if (plan->title[0] == '\0') text_copy(plan->title, sizeof plan->title, show->title);
    if (plan->music[0] == '\0') text_copy(plan->music, sizeof plan->music, show->music);
    if (show->loop) plan->plan.loop = 1;
    if (show->overlay[0] != '\0') {
        if (playlist_count() > 0) {
            log_message("Error : the overlay of a show file must come first: %s", show->overlay);
            return STATUS_FAILED;
        }
        if (content_add(show->overlay) != 0) return STATUS_FAILED;
        plan->plan.overlay = 1;
    }
    for (int32_t i = 0; i < show->scene_count; i++) {
        if (content_add_scene(plan, show->scenes[i]) != 0) return STATUS_FAILED;
    }
    return 0;
}

// Reads the show file at path (on disk or, with an archive open, in it) with its paths put
// after base.
static int content_read_show(ContentPlan* plan, const char* path, const char* base) {
    FileBuffer file = {};
    char load_path[TEXT_SIZE];
    if (!text_copy(load_path, sizeof load_path, path)) {
        log_message("Error : the path of the show file %s is too long", path);
        return STATUS_FAILED;
    }
    if (file_load(&file, load_path) != 0) return STATUS_FAILED;
    ShowFile* show = static_cast<ShowFile*>(block_alloc(sizeof(ShowFile)));
    int status = show != nullptr ? showfile_read(show, file.data, file.size, path, base) : STATUS_NO_MEMORY;
    if (show == nullptr) log_message("Not enough memory for the show file %s", path);
    file_release(&file);
    if (status == 0) status = content_add_show(plan, show);
    block_free(show);
    return status;
}

static std::string content_folder_of(const char* path) {
    std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? std::string() : folder + "/";
}

// The scene files of a folder, in name order: named .lws (whatever the case), so that an
// editor's backup ("harbour.lws~") or an exporter's temporary copy of a scene is not played too.
static std::vector<std::string> content_scenes_in(const fs::path& folder) {
    std::vector<std::string> scenes;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (strcasecmp(it->path().extension().c_str(), ".lws") != 0 || !it->is_regular_file(error)) continue;
        if (content_kind(it->path().c_str()) == CONTENT_SCENE) scenes.push_back(it->path().string());
    }
    std::sort(scenes.begin(), scenes.end());
    return scenes;
}

static int content_add_folder(ContentPlan* plan, const char* path) {
    fs::path folder(path);
    std::error_code error;
    fs::path show = folder / SHOWFILE_NAME;
    if (fs::is_regular_file(show, error))
        return content_read_show(plan, show.c_str(), (folder.string() + "/").c_str());
    std::vector<std::string> scenes = content_scenes_in(folder);
    if (scenes.empty()) scenes = content_scenes_in(folder / "Scenes");
    if (scenes.empty()) {
        log_message("Error : %s holds no show file (%s) and no scene", path, SHOWFILE_NAME);
        return STATUS_FAILED;
    }
    for (const std::string& scene : scenes) {
        if (content_add_scene(plan, scene.c_str()) != 0) return STATUS_FAILED;
    }
    return 0;
}

// Where a member lies for the scene search: 0 at the archive's root, 1 in its Scenes folder
// (whatever the case, as the archive finds names), -1 elsewhere or not named .lws.
static int content_member_place(const char* stored) {
    char key[TEXT_SIZE];
    path_key(stored, key);
    const char* name = key[0] == '/' ? key + 1 : key;
    if (strcmp(path_extension(name), ".lws") != 0) return -1;
    if (strchr(name, '/') == nullptr) return 0;
    return strncmp(name, "scenes/", 7) == 0 && strchr(name + 7, '/') == nullptr ? 1 : -1;
}

// 1 when the member's text starts as a scene's.
static int content_member_is_scene(const char* stored) {
    void* block = nullptr;
    uint32_t size = 0;
    if (archive_extract(&block, stored, &size) != 0) return 0;
    int scene = size >= 4 && memcmp(block, "LWSC", 4) == 0;
    block_free(block);
    return scene;
}

// The bundled show's archive holds the scenes of the bundled playlist; any other archive plays its
// own scenes, which the bundled playlist would only find missing.
static int content_archive_is_bundled(void) {
    for (int i = 0; i < PLAYLIST_DEFAULT_COUNT; i++) {
        if (archive_contains(playlist_default_scene(i))) return 1;
    }
    return 0;
}

// The scenes at the root, else those of the Scenes folder, as a folder's are found. The whole
// member list is walked, so that damage before its end (where a show file might be) is said.
static int content_archive_scenes(ContentArchiveScenes* out) {
    std::vector<std::string> found[2];
    int32_t count = archive_member_count();
    for (int32_t i = 0; i < count; i++) {
        ArchiveMemberInfo member = {};
        int status = archive_member(i, &member);
        if (status != 0) return status;
        int place = content_member_place(member.name);
        if (place >= 0 && content_member_is_scene(member.name)) found[place].emplace_back(member.name);
    }
    std::vector<std::string>& scenes = found[0].empty() ? found[1] : found[0];
    std::sort(scenes.begin(), scenes.end());
    out->count = static_cast<int32_t>(scenes.size());
    for (int32_t i = 0; i < out->count && i < PLAYLIST_CAPACITY; i++)
        text_copy(out->scenes[i], sizeof out->scenes[i], scenes[static_cast<size_t>(i)].c_str());
    out->plays = out->count > 0 ? CONTENT_PLAYS_SCENES : CONTENT_PLAYS_NOTHING;
    return 0;
}

// The show file's member name, "\\tavrix.show", into member (TEXT_SIZE bytes).
static void content_show_member(char* member) { snprintf(member, TEXT_SIZE, "\\%s", SHOWFILE_NAME); }

// The bundled show's archive is walked too, so that damage is said rather than every scene of the
// bundled playlist found missing.
int content_archive_plays(ContentArchiveScenes* out) {
    if (out == nullptr) return STATUS_MISSING_ARGUMENT;
    memset(out, 0, sizeof *out);
    if (!archive_is_open()) return STATUS_FAILED;
    char member[TEXT_SIZE];
    content_show_member(member);
    if (archive_contains(member)) {
        out->plays = CONTENT_PLAYS_SHOW_FILE;
        return 0;
    }
    int status = content_archive_scenes(out);
    if (status != 0) {
        memset(out, 0, sizeof *out);
        return status;
    }
    if (content_archive_is_bundled()) {
        out->plays = CONTENT_PLAYS_BUNDLED;
        out->count = 0;
    }
    return 0;
}

static int content_add_archive_scenes(ContentPlan* plan, const char* path, const ContentArchiveScenes* found) {
    if (found->count > PLAYLIST_CAPACITY) {
        log_message("Error : %s cannot be played: a show holds %d scenes at most", path, PLAYLIST_CAPACITY);
        return STATUS_FAILED;
    }
    for (int32_t i = 0; i < found->count; i++) {
        if (content_add_scene(plan, found->scenes[i]) != 0) return STATUS_FAILED;
    }
    return 0;
}

// What the archive plays into the plan; said when it is nothing.
static int content_add_archive_plays(ContentPlan* plan, const char* path, const ContentArchiveScenes* found) {
    char member[TEXT_SIZE];
    content_show_member(member);
    switch (found->plays) {
    case CONTENT_PLAYS_SHOW_FILE:
        return content_read_show(plan, member, "\\");
    case CONTENT_PLAYS_BUNDLED:
        plan->bundled = 1;
        return 0;
    case CONTENT_PLAYS_SCENES:
        return content_add_archive_scenes(plan, path, found);
    default:
        log_message("Error : %s holds no show file (%s) and no scene", path, SHOWFILE_NAME);
        return STATUS_FAILED;
    }
}

// An archive plays its show file when it has one; the bundled playlist when it is the bundled
// show's; else its scenes.
static int content_add_archive(ContentPlan* plan, const char* path) {
    int opened = text_copy(plan->archive, sizeof plan->archive, path) ? archive_open(path) : STATUS_FAILED;
    if (opened != 0) {
        // archive_open says nothing when no block holds the archive.
        if (opened == STATUS_NO_MEMORY) log_message("Not enough memory for the archive %s", path);
        log_message("Error : %s cannot be opened as an archive", path);
        return STATUS_FAILED;
    }
    ContentArchiveScenes* found = static_cast<ContentArchiveScenes*>(block_alloc(sizeof(ContentArchiveScenes)));
    int status = found != nullptr ? content_archive_plays(found) : STATUS_NO_MEMORY;
    if (found == nullptr) log_message("Not enough memory for the scenes of the archive %s", path);
    if (status == STATUS_MEMBER_MISSING) log_message("Error : %s cannot be played: its member list is damaged", path);
    if (status == 0) status = content_add_archive_plays(plan, path, found);
    block_free(found);
    archive_close();
    return status;
}

static int content_add_path(ContentPlan* plan, const char* path, int count) {
    switch (content_kind(path)) {
    case CONTENT_SCENE:
        return content_add_scene(plan, path);
    case CONTENT_OBJECT:
        return content_add_object(plan, path);
    case CONTENT_SHOW_FILE:
        return content_read_show(plan, path, content_folder_of(path).c_str());
    case CONTENT_FOLDER:
        return content_add_folder(plan, path);
    case CONTENT_MISSING:
        return STATUS_FAILED;
    case CONTENT_ARCHIVE:
        if (count == 1) return content_add_archive(plan, path);
        log_message("Error : %s is an archive, which plays alone, not with other paths", path);
        return STATUS_FAILED;
    default:
        return unplayable_say(path);
    }
}

int content_plan(const char* const* paths, int count, ContentPlan* plan) {
    if (paths == nullptr || plan == nullptr) return STATUS_MISSING_ARGUMENT;
    memset(plan, 0, sizeof *plan);
    playlist_clear();
    for (int i = 0; i < count; i++) {
        if (paths[i] == nullptr || content_add_path(plan, paths[i], count) != 0) return STATUS_FAILED;
    }
    return 0;
}
