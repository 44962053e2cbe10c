// What the two scene harnesses share: a private folder of tiny objects that object lines resolve
// against, the scene record and file of one input, its read as scene_load reads a scene text, and
// the evaluation of every envelope a read scene holds at awkward times before it is released.
#pragma once

#include "content/writer/lwo2_writer.h"
#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "image/texture.h"
#include "scene/scene_load.h"
#include "storage/file.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

inline std::string& fuzz_scene_folder(void) {
    static std::string folder;
    return folder;
}

inline void fuzz_scene_remove_folder(void) {
    std::error_code error;
    std::filesystem::remove_all(fuzz_scene_folder(), error);
}

inline void fuzz_scene_write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The folder (named from pattern, a mkdtemp pattern) is the current directory and drives C: and
// D:, so "a.lwo" (first_object), "Sub/b.lwo" and "D:\Sub\b.lwo" (an LWO2 cube) load and every
// other path fails like a missing file, never reaching the machine's own files. Removed at exit.
inline int fuzz_scene_setup(const char* pattern, const std::vector<uint8_t>& first_object) {
    std::string name = pattern;
    if (mkdtemp(name.data()) == nullptr) abort();
    fuzz_scene_folder() = name;
    atexit(fuzz_scene_remove_folder);
    std::filesystem::create_directories(name + "/Sub");
    fuzz_scene_write(name + "/a.lwo", first_object);
    fuzz_scene_write(name + "/Sub/b.lwo", lwo2_cube_file());
    if (chdir(name.c_str()) != 0) abort();
    setenv("TAVRIX_DRIVE_C", name.c_str(), 1);
    setenv("TAVRIX_DRIVE_D", name.c_str(), 1);
    file_set_root("");
    log_set_echo(0);
    return 1;
}

inline void fuzz_scene_progress(int percent) {
    (void)percent;
}

// The input read into scene as a scene of version by scene_load's reader choice and object
// loader, with the progress called and the strict rules of the bundled show; then initialised.
inline void fuzz_scene_read(Scene* scene, const FileBuffer* file, int32_t version) {
    SceneObjectRules rules = {file->path, 0};
    LwsRead read = {};
    read.scene = scene;
    read.file = file;
    read.version = version;
    read.progress = fuzz_scene_progress;
    read.loader = scene_object_loader(&rules);
    if (scene_read(&read) == 0) scene_init(scene);
}

// A scene record and file of the input; null when the input is too large or no block is left.
inline Scene* fuzz_scene_begin(const uint8_t* data, size_t size, FileBuffer* file) {
    if (size > UINT32_MAX) return nullptr;
    Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    if (scene == nullptr) return nullptr;
    text_copy(scene->path, sizeof scene->path, "fuzz.lws");
    *file = FileBuffer{};
    text_copy(file->path, sizeof file->path, "fuzz.lws");
    file->data = const_cast<uint8_t*>(data); // the readers only read
    file->size = static_cast<uint32_t>(size);
    return scene;
}

inline void fuzz_scene_evaluate(const Envelope* envelope) {
    static const float times[] = {-1e9f, -3.0f, 0.0f, 0.3f, 1.0f, 2.5f, 1e9f};
    volatile float sink = 0.0f;
    for (float time : times) sink = sink + envelope_evaluate(envelope, time);
}

// Every envelope of the scene evaluated, then the scene released with every block.
inline void fuzz_scene_end(Scene* scene) {
    fuzz_scene_evaluate(scene->zoom_envelope);
    for (int32_t i = 0; i < scene->item_count; i++) {
        const SceneItem* item = scene->item_table[i];
        for (int32_t c = 0; c < item->channel_count; c++) fuzz_scene_evaluate(&item->channels[c]);
        for (int32_t m = 0; m < item->morf_form_count; m++) fuzz_scene_evaluate(item->morf_forms[m].envelope);
        fuzz_scene_evaluate(item->morph_amount_envelope);
        fuzz_scene_evaluate(item->dissolve_envelope);
        if (item->light != nullptr) fuzz_scene_evaluate(item->light->intensity_envelope);
    }
    // Every bone follows an object item of the scene and names a parent bone of the table.
    for (int32_t b = 0; b < scene->bone_count; b++) {
        const SceneBone* bone = scene->bone_table[b];
        if (bone->object_index < 1 || bone->object_index > scene->item_count) __builtin_trap();
        if (scene->item_table[bone->object_index - 1]->object == nullptr) __builtin_trap();
        if (bone->parent_bone < 0 || bone->parent_bone > scene->bone_count || bone->parent_bone == b + 1)
            __builtin_trap();
        for (int32_t c = 0; c < bone->channel_count; c++) fuzz_scene_evaluate(&bone->channels[c]);
    }
    scene_release(scene);
    texture_delete_all(); // it links clip records of the blocks about to go
    block_free_all();
}
