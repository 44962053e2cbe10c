#include "image/texture.h"

#include "image/ilbm.h"
#include "image/jpeg.h"
#include "image/stb_picture.h"
#include "image/tga.h"
#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "storage/file.h"
#include "storage/path.h"

#include <cctype>
#include <cstring>

// The registry's working record: the accepted records, linked through next in registration order,
// and who lets their pictures go.
static struct {
    TextureRecord* first;
    TextureRemove remove;
} registry;

void texture_set_remove(TextureRemove remove) {
    registry.remove = remove;
}

void texture_normalize_path(char* path) {
    if (path == nullptr) return;
    for (char* c = path; *c != '\0'; c++) {
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    }
    if (path[0] != '\0' && path[1] == ':')
        path[0] = static_cast<char>(toupper(static_cast<unsigned char>(path[0])));
}

// The drive a path is read from, in capitals: its letter or Amiga volume ("Z", "WORK"), C for a
// path from the root (the loader gives it C:), "" for one relative to the current folder.
static void texture_drive(const char* path, char* drive) {
    int length = path_volume_length(path);
    if (length == 0) {
        text_copy(drive, PATH_VOLUME_MAX + 1, (path[0] == '\\' || path[0] == '/') ? "C" : "");
        return;
    }
    for (int i = 0; i < length - 1; i++) drive[i] = static_cast<char>(toupper(static_cast<unsigned char>(path[i])));
    drive[length - 1] = '\0';
}

int texture_init(void) {
    if (registry.first != nullptr) return STATUS_FAILED;
    registry.first = nullptr;
    return 0;
}

// The record that holds the picture a record shows: itself, or the end of its alias chain.
static TextureRecord* texture_root(TextureRecord* record) {
    while (record->alias != nullptr) record = record->alias;
    return record;
}

// Two names of one image are the same file whatever their case and separators, on the same
// drive; the loader may also have given an earlier record's path C: since it was registered. The
// record that holds the picture is returned; a picture whose holder is retired (its scene is being
// loaded again) is passed over, so that the new version reads the file again.
static TextureRecord* texture_find_image(const char* path) {
    char wanted[TEXT_SIZE];
    char earlier[TEXT_SIZE];
    path_key(path, wanted);
    char drive[PATH_VOLUME_MAX + 1];
    char other[PATH_VOLUME_MAX + 1];
    texture_drive(path, drive);
    for (TextureRecord* record = registry.first; record != nullptr; record = record->next) {
        if (record->retired || texture_root(record)->retired) continue;
        texture_drive(record->path, other);
        if (strcmp(drive, other) != 0) continue;
        path_key(record->path, earlier);
        if (strcmp(earlier, wanted) == 0) return texture_root(record);
    }
    return nullptr;
}

static int texture_is_linked(const TextureRecord* wanted) {
    for (const TextureRecord* record = registry.first; record != nullptr; record = record->next) {
        if (record == wanted) return 1;
    }
    return 0;
}

void texture_set_retired(TextureRecord* record, int retired) {
    if (record != nullptr) record->retired = retired ? 1 : 0;
}

int texture_is_registered(const TextureRecord* record) {
    return record != nullptr && texture_is_linked(record);
}

static void texture_append(TextureRecord* record) {
    if (registry.first == nullptr) {
        registry.first = record;
        return;
    }
    TextureRecord* tail = registry.first;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = record;
}

// The markers may stand anywhere in the path, folders included; the first found in this order wins.
static int32_t texture_scroll_kind(const char* path) {
    static const struct {
        const char* marker;
        int32_t kind;
    } MARKERS[] = {{"scup", SCROLL_UP}, {"scdn", SCROLL_DOWN}, {"scrt", SCROLL_RIGHT}, {"sclt", SCROLL_LEFT}};
    for (const auto& marker : MARKERS) {
        if (strstr(path, marker.marker) != nullptr) return marker.kind;
    }
    return SCROLL_NONE;
}

// For bytes without a signature: ".tga" is tested first, so "logo.tga.jpg" is a TGA file.
static int32_t texture_kind_by_name(const char* path) {
    if (strstr(path, ".tga") != nullptr) return IMAGE_TGA;
    if (strstr(path, ".jpg") != nullptr) return IMAGE_JPEG;
    return IMAGE_NONE;
}

// Every JPEG file starts with the start-of-image marker and the marker of its first segment.
static int32_t texture_kind_of(const FileBuffer* file, const char* path) {
    static const uint8_t JPEG_START[3] = {0xFF, 0xD8, 0xFF};
    if (file->size >= 3 && memcmp(file->data, JPEG_START, 3) == 0) return IMAGE_JPEG;
    int32_t kind = stb_picture_kind(file->data, file->size);
    if (kind == IMAGE_NONE) kind = ilbm_kind(file->data, file->size);
    if (kind == IMAGE_NONE) kind = texture_kind_by_name(path);
    return kind == IMAGE_NONE ? IMAGE_UNKNOWN : kind;
}

static int texture_decode(TextureRecord* record, const FileBuffer* file) {
    switch (record->image_kind) {
    case IMAGE_TGA:
        return tga_decode(record, file->data, file->size);
    case IMAGE_JPEG:
        return jpeg_decode_bytes(record, file->data, file->size);
    case IMAGE_ILBM:
    case IMAGE_PBM:
        return ilbm_decode(record, file->data, file->size);
    default:
        return stb_picture_decode(record, file->data, file->size);
    }
}

// Loads the file once (the loader rewrites the path), finds its kind and decodes it. The loader
// and the decoders say what is wrong; a line of the registry's own comes only when none did. Bytes
// of no kind are refused without a word: the clip reader says what the file is not.
static int texture_read(TextureRecord* record) {
    FileBuffer file = {};
    int32_t said = log_count();
    if (file_load(&file, record->path) != 0) {
        if (log_count() == said) log_message("Error while reading %s !", record->path);
        return STATUS_FAILED;
    }
    record->image_kind = texture_kind_of(&file, record->path);
    int status = record->image_kind == IMAGE_UNKNOWN ? STATUS_FAILED : texture_decode(record, &file);
    file_release(&file);
    if (status == 0) return 0;
    if (record->image_kind != IMAGE_UNKNOWN && log_count() == said)
        log_message("Error while reading %s !", record->path);
    return STATUS_FAILED;
}

static void texture_make_alias(TextureRecord* record, TextureRecord* earlier) {
    record->alias = earlier;
    record->picture = earlier->picture;
    record->scroll = earlier->scroll;
    record->width = earlier->width;
    record->height = earlier->height;
}

int texture_register(TextureRecord* record) {
    if (record == nullptr) return STATUS_MISSING_ARGUMENT;
    // Linking a record twice would cut the list behind it and then close it into a loop.
    if (texture_is_linked(record)) return 0;
    texture_normalize_path(record->path);
    record->next = nullptr;
    record->width = 0;
    record->height = 0;
    record->pixels = nullptr;
    record->alias = nullptr;
    record->picture = 0;
    record->retired = 0;
    TextureRecord* earlier = texture_find_image(record->path);
    if (earlier != nullptr) {
        texture_make_alias(record, earlier);
        texture_append(record);
        return 0;
    }
    record->scroll = texture_scroll_kind(record->path);
    record->image_kind = IMAGE_NONE;
    if (texture_read(record) != 0) return STATUS_FAILED;
    texture_append(record);
    return 0;
}

// The smallest picture numbers that no linked record holds, one at a time: a table of the numbers
// up to the count of linked records, which always has one free for every record still to number.
struct TextureNumbers {
    uint8_t* used; // memory block; index n is 1 when picture n is held
    int32_t size;
    int32_t next;
};

static int texture_numbers_open(TextureNumbers* numbers) {
    int32_t linked = 0;
    for (const TextureRecord* record = registry.first; record != nullptr; record = record->next) linked++;
    numbers->size = linked + 2;
    numbers->next = 1;
    numbers->used = static_cast<uint8_t*>(block_alloc(static_cast<uint32_t>(numbers->size)));
    if (numbers->used == nullptr) {
        log_message("Not enough memory for the numbers of %d pictures", linked);
        return STATUS_NO_MEMORY;
    }
    for (const TextureRecord* record = registry.first; record != nullptr; record = record->next) {
        if (record->picture > 0 && record->picture < numbers->size) numbers->used[record->picture] = 1;
    }
    return STATUS_OK;
}

static int32_t texture_numbers_take(TextureNumbers* numbers) {
    while (numbers->next < numbers->size && numbers->used[numbers->next]) numbers->next++;
    if (numbers->next >= numbers->size) return 0;
    numbers->used[numbers->next] = 1;
    return numbers->next;
}

// Records whose pixels are gone were handed out by an earlier call and keep their picture.
int texture_upload_all(TextureUpload upload) {
    if (upload == nullptr) return STATUS_MISSING_ARGUMENT;
    TextureNumbers numbers = {};
    if (texture_numbers_open(&numbers) != STATUS_OK) return STATUS_FAILED;
    int status = STATUS_OK;
    for (TextureRecord* record = registry.first; record != nullptr; record = record->next) {
        if (record->alias != nullptr || record->pixels == nullptr || record->picture != 0) continue;
        record->picture = texture_numbers_take(&numbers);
        if (upload(record->picture, record->width, record->height, record->pixels) != STATUS_OK)
            status = STATUS_FAILED;
    }
    block_free(numbers.used);
    for (TextureRecord* record = registry.first; record != nullptr; record = record->next) {
        if (record->alias != nullptr) record->picture = texture_root(record)->picture;
    }
    return status;
}

int texture_free_pixels(void) {
    for (TextureRecord* record = registry.first; record != nullptr; record = record->next) {
        if (record->pixels != nullptr) block_free(record->pixels);
        record->pixels = nullptr;
    }
    return 0;
}

static void texture_unlink(TextureRecord* record) {
    for (TextureRecord** link = &registry.first; *link != nullptr; link = &(*link)->next) {
        if (*link != record) continue;
        *link = record->next;
        return;
    }
}

// The first linked alias of holder takes its picture over; the others become aliases of it.
// Null when no record shows holder's picture any more.
static TextureRecord* texture_hand_over(TextureRecord* holder) {
    TextureRecord* heir = nullptr;
    for (TextureRecord* record = registry.first; record != nullptr; record = record->next) {
        if (record == holder || record->alias != holder) continue;
        if (heir == nullptr) {
            heir = record;
            heir->alias = nullptr;
            heir->pixels = holder->pixels;
            heir->image_kind = holder->image_kind;
            heir->picture = holder->picture;
        } else {
            record->alias = heir;
        }
    }
    return heir;
}

void texture_release(TextureRecord* record) {
    if (record == nullptr) return;
    int linked = texture_is_linked(record);
    int holds = record->alias == nullptr && !(linked && texture_hand_over(record) != nullptr);
    if (holds) {
        if (linked && record->picture != 0 && registry.remove != nullptr) registry.remove(record->picture);
        if (record->pixels != nullptr) block_free(record->pixels);
    }
    if (linked) texture_unlink(record);
    record->next = nullptr;
    record->alias = nullptr;
    record->pixels = nullptr;
    record->picture = 0;
}

int texture_delete_all(void) {
    TextureRecord* record = registry.first;
    while (record != nullptr) {
        TextureRecord* next = record->next;
        if (record->alias == nullptr && record->picture != 0 && registry.remove != nullptr)
            registry.remove(record->picture);
        if (record->pixels != nullptr) block_free(record->pixels);
        record->pixels = nullptr;
        record->picture = 0;
        record->next = nullptr;
        record = next;
    }
    registry.first = nullptr;
    return 0;
}
