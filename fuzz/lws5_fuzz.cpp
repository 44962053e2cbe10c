// Fuzz harness for the LightWave 5 scene reader: the input is the text of a scene of version 1,
// or of version 2 when its second line starts with "2". Object lines resolve against a private
// folder (fuzz/scene_check.h) whose "a.lwo" is an LWOB cube. After the read, the scene is
// initialised and every envelope it holds is evaluated at awkward times, then everything is
// released.
#include "content/writer/lwob_writer.h"
#include "fuzz/lws_mutator.h"
#include "fuzz/scene_check.h"

#include <cstring>

// 2 when the text's second line starts with "2", as a scene of the interim version does.
static int32_t fuzz_version(const uint8_t* data, size_t size) {
    const void* end = memchr(data, '\n', size);
    if (end == nullptr) return 1;
    size_t next = static_cast<size_t>(static_cast<const uint8_t*>(end) - data) + 1;
    return next < size && data[next] == '2' ? 2 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int ready = fuzz_scene_setup("/tmp/tavrix-lws5-fuzz-XXXXXX", lwob_cube_file());
    (void)ready;
    FileBuffer file;
    Scene* scene = fuzz_scene_begin(data, size, &file);
    if (scene == nullptr) return 0;
    fuzz_scene_read(scene, &file, fuzz_version(data, size));
    fuzz_scene_end(scene);
    return 0;
}

MUTATOR_HOOKS(lws_mutator_mutate, lws_mutator_cross_over, 0)
