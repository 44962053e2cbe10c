// Scene text written in a test, read as scene_load reads the text of a scene file: the reader of
// its version, scene_load's object loader (objects looked for from the current folder), no file
// opened for the scene itself.
#pragma once

#include "core/text.h"
#include "scene/scene_load.h"
#include "storage/file.h"

#include <cstdint>
#include <string>

// file over text (which must outlive it), named path.
inline void scene_text_file(FileBuffer* file, std::string* text, const char* path) {
    *file = FileBuffer{};
    text_copy(file->path, sizeof file->path, path);
    file->data = reinterpret_cast<uint8_t*>(text->data());
    file->size = static_cast<uint32_t>(text->size());
}

// Reads file into scene by the rules of forgiving (0 strict, 1 forgiving); the reader's status.
inline int scene_text_read(Scene* scene, const FileBuffer* file, SceneProgress progress,
                           int32_t forgiving = 0) {
    SceneObjectRules rules = {file->path, forgiving};
    LwsRead read = {};
    read.scene = scene;
    read.file = file;
    read.version = lws_text_version(file);
    read.progress = progress;
    read.loader = scene_object_loader(&rules);
    return scene_read(&read);
}
