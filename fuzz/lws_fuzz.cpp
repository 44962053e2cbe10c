// Fuzz harness for the LWS reader: the input is the text of a scene file. Object lines resolve
// against a private folder (fuzz/scene_check.h) that holds a few tiny objects written once.
// After the read, the scene is initialised and every envelope it holds is evaluated at awkward
// times, then everything is released.
#include "fuzz/lws_mutator.h"
#include "fuzz/scene_check.h"
#include "scene/lws_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int ready = fuzz_scene_setup("/tmp/tavrix-lws-fuzz-XXXXXX", lwo2_cube_file());
    (void)ready;
    FileBuffer file;
    Scene* scene = fuzz_scene_begin(data, size, &file);
    if (scene == nullptr) return 0;
    fuzz_scene_read(scene, &file, lws_text_version(&file));
    fuzz_scene_end(scene);
    return 0;
}

MUTATOR_HOOKS(lws_mutator_mutate, lws_mutator_cross_over, 0)
