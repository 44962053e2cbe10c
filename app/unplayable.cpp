#include "app/unplayable.h"

#include "core/block.h"
#include "core/log.h"
#include "core/status.h"
#include "core/text.h"
#include "image/texture.h"

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

// The names of ImageKind from IMAGE_TGA on, as tavrix-info names them.
static const char* const UNPLAYABLE_KINDS[] = {"TGA", "JPEG", "PNG",      "BMP",
                                               "GIF", "PSD",  "IFF ILBM", "IFF PBM"};

// The picture's kind into *kind and its size, as the registry decodes it for a surface; 0 when
// path is no picture the player reads. The decoders' lines are dropped: a file that is no picture
// is no fault here, the caller says what it is not.
static int unplayable_picture(const char* path, const char** kind, int32_t* width, int32_t* height) {
    TextureRecord* record = static_cast<TextureRecord*>(block_alloc(sizeof(TextureRecord)));
    if (record == nullptr || !text_copy(record->path, sizeof record->path, path)) {
        block_free(record);
        return 0;
    }
    LogHold hold;
    log_hold_begin(&hold);
    int status = texture_register(record);
    log_hold_end(&hold, 0);
    int picture = status == 0 && record->image_kind >= IMAGE_TGA && record->image_kind <= IMAGE_PBM;
    if (picture) {
        *kind = UNPLAYABLE_KINDS[record->image_kind - IMAGE_TGA];
        *width = record->width;
        *height = record->height;
    }
    texture_release(record);
    block_free(record);
    return picture;
}

// 1 when path starts as Modo's objects do: an IFF FORM of type LXOB. Modo saves its objects as
// .lxo, and some exports as .lwo, yet they are not LightWave objects.
static int unplayable_is_modo(const char* path) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return 0;
    char head[12] = {};
    size_t got = fread(head, 1, sizeof head, file);
    fclose(file);
    return got == sizeof head && memcmp(head, "FORM", 4) == 0 && memcmp(head + 8, "LXOB", 4) == 0;
}

int unplayable_say(const char* path) {
    struct stat info = {};
    const char* kind = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    if (path != nullptr && stat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
        log_message("Error : %s is empty: there is nothing in it to play", path);
    } else if (path != nullptr && unplayable_is_modo(path)) {
        log_message("Error : %s is a Modo object (LXOB), which the player does not read: it plays LightWave "
                    "objects (LWO2, LWO3, LWOB)",
                    path);
    } else if (path != nullptr && unplayable_picture(path, &kind, &width, &height)) {
        log_message(
            "Error : %s is a picture (%s, %d x %d pixels), not a scene: the player shows pictures on the "
            "surfaces of objects",
            path, kind, width, height);
        log_message("'tavrix-info %s' says what it holds", path);
    } else {
        log_message(
            "Error : %s is not a scene, an object, a show file, a folder or an archive the player reads",
            path != nullptr ? path : "");
    }
    return STATUS_FAILED;
}
