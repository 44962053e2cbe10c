#include "object/shading_clip.h"

#include "core/log.h"
#include "core/text.h"
#include "image/texture.h"
#include "object/lwo_ids.h"
#include "object/object_alloc.h"
#include "object/surface.h"
#include "storage/search.h"

#include <cstdio>
#include <cstring>

// ISEQ flags: bit 0 the sequence loops.
constexpr uint8_t SHADING_SEQUENCE_LOOP = 1;
// Frame numbers of more digits than this are not written by LightWave (a damaged count).
constexpr int SHADING_SEQUENCE_DIGITS = 9;

// The clips' sequence table, made when the first sequence needs it. 0; STATUS_FAILED.
static int shading_clip_sequences(LwoReader* reader) {
    ObjectRecord* object = reader->object;
    if (object->sequences != nullptr) return STATUS_OK;
    int failed = 0;
    object->sequences = static_cast<ShadingSequence*>(object_alloc(
        static_cast<uint32_t>(object->texture_count), sizeof(ShadingSequence), reader->file->path, &failed));
    return failed ? STATUS_FAILED : STATUS_OK;
}

// XREF: the U4 index of the clip cloned, then the clone's name. The clip shows the image of the
// clip it clones, read before it: a clone of itself, of a clip not read yet or of one without an
// image has none (warned), so no chain of clones can loop.
static int shading_clip_clone(LwoReader* reader, Cursor* data, TextureRecord* record, uint32_t index) {
    ObjectRecord* object = reader->object;
    uint32_t source = iff_u32(data);
    char name[TEXT_SIZE];
    iff_text(data, name);
    if (data->failed || record->path[0] != '\0') return STATUS_OK;
    const TextureRecord* cloned = nullptr;
    if (source != index && source > 0 && source <= static_cast<uint32_t>(object->texture_count))
        cloned = &object->textures[source - 1];
    if (cloned == nullptr || cloned->path[0] == '\0') {
        log_message("Warning : %s: clip %u clones clip %u, which has no image before it; the clip has none",
                    reader->file->path, index, source);
        return STATUS_OK;
    }
    text_copy(record->name, sizeof record->name, cloned->name);
    text_copy(record->path, sizeof record->path, cloned->path);
    // The clone's image is the cloned record's: registering the same path makes it an alias.
    if (texture_is_registered(cloned) && texture_register(record) != 0) return STATUS_OK;
    if (object->sequences == nullptr || object->sequences[source - 1].count == 0) return STATUS_OK;
    object->sequences[index - 1] = object->sequences[source - 1];
    object->sequences[index - 1].shared = 1;
    return STATUS_OK;
}

// A lack of memory is no fault of the content: it ends the load, whatever image it was for.
static int shading_clip_hold_out_of_memory(const LogHold* hold) {
    for (int32_t i = 0; i < hold->count && i < LOG_HOLD_LINES; i++)
        if (strncmp(hold->lines[i], "Not enough memory", 17) == 0) return 1;
    return 0;
}

int shading_clip_register_quiet(LwoReader* reader, TextureRecord* record, const char* image) {
    char name[TEXT_SIZE];
    text_copy(name, sizeof name, image);
    text_copy(record->name, sizeof record->name, name);
    LogHold hold;
    log_hold_begin(&hold);
    surface_clip_convert_name(name);
    int found = search_locate(name, reader->file->path, &SEARCH_IMAGES) >= 0;
    text_copy(record->path, sizeof record->path, name);
    int status = found ? texture_register(record) : STATUS_FAILED;
    int memory = status != 0 && shading_clip_hold_out_of_memory(&hold);
    log_hold_end(&hold, memory);
    if (memory) return STATUS_FAILED;
    return status == 0 ? STATUS_OK : SHADING_CLIP_IMAGE_MISSING;
}

struct ShadingSequenceHeader {
    int digits;
    int loop;
    int32_t offset;
    int32_t start;
    int32_t end;
    char prefix[TEXT_SIZE];
    char suffix[TEXT_SIZE];
};

// ISEQ: num_digits U1, flags U1, offset I2, reserved U2, start I2, end I2, prefix FNAM0, suffix S0.
// Start and end are the frames the sequence covers; the image a frame shows is numbered the frame
// plus the offset, written with num_digits digits between prefix and suffix.
static void shading_clip_sequence_header(Cursor* data, ShadingSequenceHeader* header) {
    header->digits = cursor_u8(data);
    header->loop = (cursor_u8(data) & SHADING_SEQUENCE_LOOP) != 0;
    header->offset = static_cast<int16_t>(iff_u16(data));
    iff_u16(data);
    header->start = static_cast<int16_t>(iff_u16(data));
    header->end = static_cast<int16_t>(iff_u16(data));
    iff_text(data, header->prefix);
    iff_text(data, header->suffix);
    if (header->digits > SHADING_SEQUENCE_DIGITS) header->digits = SHADING_SEQUENCE_DIGITS;
}

// Registers every frame's image; a missing one shows the frame before it (the first present one
// for those before it). Returns the number of frames missing, or STATUS_FAILED without memory.
static int32_t shading_clip_sequence_frames(LwoReader* reader, const ShadingSequenceHeader* header,
                                            ShadingSequence* sequence, char* first_missing) {
    int32_t missing = 0;
    TextureRecord* shown = nullptr;
    for (int32_t k = 0; k < sequence->count; k++) {
        // Prefix and suffix may fill a text each: the name is cut to a text as any name is.
        char name[3 * TEXT_SIZE];
        int32_t number = header->start + k + header->offset;
        snprintf(name, sizeof name, "%s%0*d%s", header->prefix, header->digits, number, header->suffix);
        int status = shading_clip_register_quiet(reader, &sequence->records[k], name);
        if (status == STATUS_FAILED) return STATUS_FAILED;
        if (status == STATUS_OK) {
            shown = &sequence->records[k];
        } else if (missing++ == 0) {
            text_copy(first_missing, TEXT_SIZE, name);
        }
        sequence->frames[k] = shown;
    }
    for (int32_t k = sequence->count - 1; k >= 0; k--)
        if (sequence->frames[k] == nullptr)
            sequence->frames[k] = k + 1 < sequence->count ? sequence->frames[k + 1] : nullptr;
    return missing;
}

static int32_t shading_clip_sequence_count(LwoReader* reader, const ShadingSequenceHeader* header,
                                           uint32_t index) {
    int32_t count = header->end - header->start + 1;
    if (count > SHADING_SEQUENCE_LIMIT) {
        log_message("Warning : %s: clip %u is a sequence of %d images, the first %d are shown",
                    reader->file->path, index, count, SHADING_SEQUENCE_LIMIT);
        count = SHADING_SEQUENCE_LIMIT;
    }
    if (count <= 0)
        log_message("Warning : %s: clip %u is a sequence from frame %d to %d, which holds none",
                    reader->file->path, index, header->start, header->end);
    return count;
}

static int shading_clip_sequence_allocate(LwoReader* reader, ShadingSequence* sequence, int32_t count) {
    int failed = 0;
    const char* path = reader->file->path;
    sequence->count = count;
    sequence->frames = static_cast<TextureRecord**>(
        object_alloc(static_cast<uint32_t>(count), sizeof(TextureRecord*), path, &failed));
    sequence->records = static_cast<TextureRecord*>(
        object_alloc(static_cast<uint32_t>(count), sizeof(TextureRecord), path, &failed));
    if (!failed) return STATUS_OK;
    shading_sequence_release(sequence);
    return STATUS_FAILED;
}

// The clip record shows the sequence's first image (an alias of its record), as a still would.
static void shading_clip_sequence_finish(LwoReader* reader, ShadingSequence* sequence, TextureRecord* record,
                                         uint32_t index, int32_t missing, const char* first_missing) {
    if (sequence->frames[0] == nullptr) {
        // The name last: a long path may cut the line, never what it says.
        log_message(
            "Warning : %s: clip %u: none of the %d images of its sequence can be used, the clip has none; "
            "the first: %s",
            reader->file->path, index, sequence->count, first_missing);
        shading_sequence_release(sequence);
        return;
    }
    if (missing > 0)
        log_message(
            "Warning : %s: clip %u: %d of the %d images of its sequence are missing, each shows the one "
            "before it; the first: %s",
            reader->file->path, index, missing, sequence->count, first_missing);
    text_copy(record->name, sizeof record->name, sequence->frames[0]->name);
    text_copy(record->path, sizeof record->path, sequence->frames[0]->path);
    texture_register(record);
}

static int shading_clip_sequence(LwoReader* reader, Cursor* data, TextureRecord* record, uint32_t index) {
    ShadingSequenceHeader header = {};
    shading_clip_sequence_header(data, &header);
    if (data->failed || record->path[0] != '\0') return STATUS_OK;
    int32_t count = shading_clip_sequence_count(reader, &header, index);
    if (count <= 0) return STATUS_OK;
    if (shading_clip_sequences(reader) != 0) return STATUS_FAILED;
    ShadingSequence* sequence = &reader->object->sequences[index - 1];
    shading_sequence_release(sequence);
    if (shading_clip_sequence_allocate(reader, sequence, count) != 0) return STATUS_FAILED;
    sequence->first = header.start;
    sequence->loop = header.loop;
    char first_missing[TEXT_SIZE] = "";
    int32_t missing = shading_clip_sequence_frames(reader, &header, sequence, first_missing);
    if (missing < 0) return STATUS_FAILED;
    shading_clip_sequence_finish(reader, sequence, record, index, missing, first_missing);
    return STATUS_OK;
}

int shading_clip_attribute(LwoReader* reader, const IffChunk* sub, TextureRecord* record, uint32_t index) {
    Cursor data = sub->data;
    if (sub->id == ID_XREF) return shading_clip_clone(reader, &data, record, index);
    if (sub->id == ID_ISEQ) return shading_clip_sequence(reader, &data, record, index);
    return STATUS_OK;
}
