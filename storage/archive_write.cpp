#include "storage/archive_write.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "storage/archive.h"
#include "storage/pak.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// One member on its way into the image.
struct ArchivePlan {
    char key[TEXT_SIZE]; // the normalised name: the reader's idea of which names are equal
    const ArchiveSource* source;
    uint8_t* stream; // PAK1 stream (a block), or null when the member is stored
    uint32_t stream_length;
};

// Entry fields before the name; the player reads next, method, length and offset.
constexpr uint32_t ARCHIVE_WRITE_ENTRY_HEADER = 20;
constexpr uint64_t ARCHIVE_WRITE_LIMIT = INT32_MAX;

static void archive_write_plans_free(ArchivePlan* plans, int32_t count) {
    for (int32_t i = 0; i < count; i++) block_free(plans[i].stream);
    block_free(plans);
}

// Sorted plans with the members packed where that pays. 0; -1 (duplicate names); -5.
static int archive_write_plan(const ArchiveSource* sources, int32_t count, ArchivePlan* plans) {
    for (int32_t i = 0; i < count; i++) {
        text_copy(plans[i].key, sizeof plans[i].key, sources[i].name);
        archive_normalize_name(plans[i].key);
        plans[i].source = &sources[i];
    }
    std::sort(plans, plans + count, [](const ArchivePlan& a, const ArchivePlan& b) {
        int order = strcmp(a.key, b.key);
        return order != 0 ? order < 0 : strcmp(a.source->name, b.source->name) < 0;
    });
    for (int32_t i = 1; i < count; i++) {
        if (strcmp(plans[i - 1].key, plans[i].key) != 0) continue;
        log_message("Two members named alike (%s, %s) in archive", plans[i - 1].source->name,
                    plans[i].source->name);
        return -1;
    }
    for (int32_t i = 0; i < count; i++) {
        ArchivePlan* plan = &plans[i];
        int status = pak_pack(plan->source->data, plan->source->size, &plan->stream, &plan->stream_length);
        if (status == -5) return -5;
        if (status == 0 && plan->stream_length >= plan->source->size) {
            block_free(plan->stream);
            plan->stream = nullptr;
        }
        log_progress(static_cast<int>((static_cast<int64_t>(i) + 1) * 100 / count));
    }
    return 0;
}

static uint32_t archive_write_data_length(const ArchivePlan* plan) {
    return plan->stream != nullptr ? plan->stream_length : plan->source->size;
}

static uint64_t archive_write_size(const ArchivePlan* plans, int32_t count) {
    uint64_t size = 8;
    for (int32_t i = 0; i < count; i++) {
        size += ARCHIVE_WRITE_ENTRY_HEADER + strlen(plans[i].source->name) + 1;
        size += archive_write_data_length(&plans[i]);
    }
    return size;
}

static uint8_t* archive_put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; i++) at[i] = static_cast<uint8_t>(value >> (8 * i));
    return at + 4;
}

// Each entry is followed by its name and then its data, so `next` spans all three.
static void archive_write_entries(const ArchivePlan* plans, int32_t count, uint8_t* image) {
    uint8_t* at = image;
    memcpy(at, "DAT1", 4);
    at = archive_put32(at + 4, static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; i++) {
        const ArchivePlan* plan = &plans[i];
        uint32_t name_size = static_cast<uint32_t>(strlen(plan->source->name)) + 1;
        uint32_t length = archive_write_data_length(plan);
        uint32_t data_offset = static_cast<uint32_t>(at - image) + ARCHIVE_WRITE_ENTRY_HEADER + name_size;
        uint8_t* entry = at;
        at = archive_put32(at, ARCHIVE_WRITE_ENTRY_HEADER + name_size + length);
        at = archive_put32(at, plan->stream != nullptr ? 1 : 0);
        at = archive_put32(at, length);
        at = archive_put32(at, 0);
        at = archive_put32(at, data_offset);
        memcpy(at, plan->source->name, name_size);
        const uint8_t* data = plan->stream != nullptr ? plan->stream : plan->source->data;
        if (length > 0) memcpy(image + data_offset, data, length);
        at = entry + ARCHIVE_WRITE_ENTRY_HEADER + name_size + length;
    }
}

int archive_write_image(const ArchiveSource* sources, int32_t count, uint8_t** image, uint32_t* size) {
    if (image != nullptr) *image = nullptr;
    if (size != nullptr) *size = 0;
    if (image == nullptr || size == nullptr || count < 0 || (sources == nullptr && count > 0)) return -2;
    // One plan more than needed, so that an empty archive still gets a block to work in.
    uint64_t plans_size = sizeof(ArchivePlan) * (static_cast<uint64_t>(count) + 1);
    ArchivePlan* plans = plans_size <= UINT32_MAX
                             ? static_cast<ArchivePlan*>(block_alloc(static_cast<uint32_t>(plans_size)))
                             : nullptr;
    int status = plans != nullptr ? archive_write_plan(sources, count, plans) : -5;
    uint64_t total = status == 0 ? archive_write_size(plans, count) : 0;
    if (status == 0 && total > ARCHIVE_WRITE_LIMIT) {
        log_message("Archive would be %llu bytes, more than 2 GB", static_cast<unsigned long long>(total));
        status = -1;
    }
    uint8_t* block = status == 0 ? static_cast<uint8_t*>(block_alloc(static_cast<uint32_t>(total))) : nullptr;
    if (status == 0 && block == nullptr) status = -5;
    if (status == 0) archive_write_entries(plans, count, block);
    if (plans != nullptr) archive_write_plans_free(plans, count);
    if (status == -5) log_message("Not enough memory");
    if (status != 0) return status;
    *image = block;
    *size = static_cast<uint32_t>(total);
    return 0;
}

// Writes all of image to a temporary file beside path, then puts it in path's place.
static int archive_write_bytes(const char* path, const uint8_t* image, uint32_t size) {
    char temporary[4096];
    if (snprintf(temporary, sizeof temporary, "%s.part", path) >= static_cast<int>(sizeof temporary))
        return -4;
    FILE* file = fopen(temporary, "wb");
    if (file == nullptr) return -4;
    int written = fwrite(image, 1, size, file) == size;
    written = (fclose(file) == 0) && written;
    if (written && rename(temporary, path) == 0) return 0;
    remove(temporary);
    return -4;
}

int archive_write_file(const char* path, const ArchiveSource* sources, int32_t count) {
    if (path == nullptr) return -2;
    uint8_t* image = nullptr;
    uint32_t size = 0;
    int status = archive_write_image(sources, count, &image, &size);
    if (status != 0) return status;
    status = archive_write_bytes(path, image, size);
    block_free(image);
    if (status != 0) log_message("Cannot write archive file (%s)", path);
    return status;
}
