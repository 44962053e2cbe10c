// Fuzz harness for the LWS reader: the input is the text of a scene file. Object lines resolve
// against a private folder (the current directory and drive C:) that holds a few tiny objects
// written once, so "a.lwo" and "Sub/b.lwo" load and every other path fails like a missing file.
// After the read, the scene is initialised and every envelope it holds is evaluated at awkward
// times, then everything is released.
#include "content/writer/lwo2_writer.h"
#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "image/texture.h"
#include "scene/lws.h"
#include "scene/scene_load.h"
#include "storage/file.h"
#include "fuzz/lws_mutator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

static std::string fuzz_folder;

static void fuzz_remove_folder(void) {
    std::error_code error;
    fs::remove_all(fuzz_folder, error);
}

static void fuzz_write_cube(const std::string& path) {
    std::vector<uint8_t> bytes = lwo2_cube_file();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

static int fuzz_setup(void) {
    char pattern[] = "/tmp/tavrix-lws-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    fuzz_folder = pattern;
    atexit(fuzz_remove_folder);
    fs::create_directories(fuzz_folder + "/Sub");
    fuzz_write_cube(fuzz_folder + "/a.lwo");
    fuzz_write_cube(fuzz_folder + "/Sub/b.lwo");
    if (chdir(fuzz_folder.c_str()) != 0) abort();
    setenv("TAVRIX_DRIVE_C", fuzz_folder.c_str(), 1);
    file_set_root("");
    log_set_echo(0);
    return 1;
}

static void fuzz_progress(int percent) {
    (void)percent;
}

static void fuzz_evaluate(const Envelope* envelope) {
    static const float times[] = {-1e9f, -3.0f, 0.0f, 0.3f, 1.0f, 2.5f, 1e9f};
    volatile float sink = 0.0f;
    for (float time : times) sink = sink + envelope_evaluate(envelope, time);
}

static void fuzz_evaluate_scene(const Scene* scene) {
    fuzz_evaluate(scene->zoom_envelope);
    for (int32_t i = 0; i < scene->item_count; i++) {
        const SceneItem* item = scene->item_table[i];
        for (int32_t c = 0; c < item->channel_count; c++) fuzz_evaluate(&item->channels[c]);
        for (int32_t m = 0; m < item->morf_form_count; m++) fuzz_evaluate(item->morf_forms[m].envelope);
        fuzz_evaluate(item->morph_amount_envelope);
        fuzz_evaluate(item->dissolve_envelope);
        if (item->light != nullptr) fuzz_evaluate(item->light->intensity_envelope);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int ready = fuzz_setup();
    (void)ready;
    if (size > UINT32_MAX) return 0;
    Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    if (scene == nullptr) return 0;
    text_copy(scene->path, sizeof scene->path, "fuzz.lws");
    FileBuffer file = {};
    text_copy(file.path, sizeof file.path, "fuzz.lws");
    file.data = const_cast<uint8_t*>(data); // the reader only reads
    file.size = static_cast<uint32_t>(size);
    lws_set_source(scene, &file);
    if (lws_read(fuzz_progress) == 0) scene_init(scene);
    fuzz_evaluate_scene(scene);
    scene_release(scene);
    lws_set_source(nullptr, nullptr);
    texture_delete_all(); // it links clip records of the blocks about to go
    block_free_all();
    return 0;
}

MUTATOR_HOOKS(lws_mutator_mutate, lws_mutator_cross_over, 0)
