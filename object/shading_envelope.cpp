#include "object/shading_envelope.h"

#include "core/block.h"
#include "core/log.h"
#include "object/lwo_ids.h"
#include "object/shading_read.h"

#include <cstdio>

// SPAN's parameters the evaluation uses: TCB's tension, continuity and bias, or the tangents of
// Hermite, Bezier and BEZ2 spans (EnvelopeKey.param).
constexpr int ENVELOPE_SPAN_PARAMS = 4;

// One ENVL chunk being read: its envelope, its latest key (what SPAN applies to) and whether a
// key came before the one read before it.
struct EnvelopeRead {
    ObjectEnvelope* slot;
    EnvelopeKey* last;
    int unordered;
};

// reason is formatted with the four characters of id.
static void shading_envelope_damaged(const LwoReader* reader, uint32_t index, const char* reason, uint32_t id) {
    char name[5] = {static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8),
                    static_cast<char>(id), '\0'};
    for (char& c : name)
        if (c != '\0' && (c < ' ' || c > '~')) c = '?';
    char detail[96];
    snprintf(detail, sizeof detail, reason, name);
    log_message("Warning : %s: envelope %u is damaged (%s); the channels it animates keep their values",
                reader->file->path, index, detail);
}

static int32_t shading_envelope_shape(uint32_t id) {
    switch (id) {
    case ID_TCB:
        return SHAPE_TCB;
    case ID_HERM:
        return SHAPE_HERMITE;
    case ID_BEZI:
        return SHAPE_BEZIER;
    case ID_LINE:
        return SHAPE_LINEAR;
    case ID_STEP:
        return SHAPE_STEPPED;
    case ID_BEZ2:
        return SHAPE_BEZ2;
    default:
        return -1;
    }
}

// KEY: time and value, appended after the latest key (its span TCB until a SPAN says otherwise).
static int shading_envelope_key(const LwoReader* reader, Cursor* data, EnvelopeRead* read) {
    float time = iff_f32(data);
    float value = iff_f32(data);
    if (data->failed) return 0;
    EnvelopeKey* key = static_cast<EnvelopeKey*>(block_alloc(sizeof(EnvelopeKey)));
    if (key == nullptr) {
        log_message("Not enough memory for %s", reader->file->path);
        return STATUS_FAILED;
    }
    *key = EnvelopeKey{};
    key->time = time;
    key->value = value;
    key->shape = SHAPE_TCB;
    key->prev = read->last;
    Envelope* envelope = &read->slot->envelope;
    if (read->last != nullptr) {
        read->last->next = key;
        read->unordered |= time < read->last->time;
    } else {
        envelope->keys = key;
    }
    read->last = key;
    envelope->key_count++;
    return 0;
}

// SPAN: the interpolation of the span that ends at the latest key; an unknown one keeps TCB.
static void shading_envelope_span(Cursor* data, EnvelopeRead* read) {
    int32_t shape = shading_envelope_shape(iff_u32(data));
    float params[ENVELOPE_SPAN_PARAMS] = {};
    for (int i = 0; i < ENVELOPE_SPAN_PARAMS && iff_left(data) >= 4; i++) params[i] = iff_f32(data);
    cursor_skip(data, iff_left(data)); // parameters beyond those the evaluation uses
    EnvelopeKey* key = read->last;
    if (data->failed || key == nullptr || shape < 0) return;
    key->shape = shape;
    if (shape == SHAPE_TCB) {
        key->tension = params[0];
        key->continuity = params[1];
        key->bias = params[2];
    } else {
        for (int i = 0; i < ENVELOPE_SPAN_PARAMS; i++) key->param[i] = params[i];
    }
}

// One sub-chunk; CHAN, NAME and others are stepped over.
static int shading_envelope_sub(const LwoReader* reader, IffChunk* sub, EnvelopeRead* read) {
    Cursor* data = &sub->data;
    switch (sub->id) {
    case ID_TYPE:
        read->slot->type = iff_u16(data) & 0xFF;
        return 0;
    case ID_PRE:
        read->slot->envelope.pre_behavior = iff_u16(data);
        return 0;
    case ID_POST:
        read->slot->envelope.post_behavior = iff_u16(data);
        return 0;
    case ID_KEY:
        return shading_envelope_key(reader, data, read);
    case ID_SPAN:
        shading_envelope_span(data, read);
        return 0;
    default:
        cursor_skip(data, iff_left(data));
        return 0;
    }
}

// The sub-chunks after the index; 1 when one is damaged, STATUS_FAILED without memory.
static int shading_envelope_subs(const LwoReader* reader, Cursor* data, uint32_t index, EnvelopeRead* read) {
    IffChunk sub;
    int next;
    while ((next = shading_read_next(data, &sub)) == 1) {
        if (shading_envelope_sub(reader, &sub, read) != 0) return STATUS_FAILED;
        if (!sub.data.failed) continue;
        shading_envelope_damaged(reader, index, "the %s sub-chunk ends in the middle of a value", sub.id);
        return 1;
    }
    if (next == 0) return 0;
    shading_envelope_damaged(reader, index, "a sub-chunk runs past the end of its %s chunk", ID_ENVL);
    return 1;
}

int shading_envelope_read(LwoReader* reader) {
    ObjectRecord* object = reader->object;
    Cursor data = reader->chunk.data;
    cursor_skip(&reader->chunk.data, iff_left(&reader->chunk.data));
    if (reader->envelopes_read >= object->envelope_count || object->envelopes == nullptr) return 0;
    ObjectEnvelope* slot = &object->envelopes[reader->envelopes_read++];
    uint32_t index = lwo_vx(&data);
    if (data.failed) {
        log_message("Warning : %s: an ENVL chunk is too short for its index; it is left out", reader->file->path);
        return 0;
    }
    // Index 0 stands for "no envelope" and a repeated index could never be named: both are left out.
    if (index == 0 || shading_envelope_find(object, index) != nullptr) return 0;
    EnvelopeRead read = {slot, nullptr, 0};
    int status = shading_envelope_subs(reader, &data, index, &read);
    if (status == 1) envelope_release(&slot->envelope);
    if (status != 0) return status == 1 ? 0 : status;
    if (read.unordered)
        log_message("Warning : %s: envelope %u has keys out of time order, kept as given", reader->file->path, index);
    slot->index = index;
    return 0;
}

const ObjectEnvelope* shading_envelope_find(const ObjectRecord* object, uint32_t index) {
    if (object == nullptr || object->envelopes == nullptr || index == 0) return nullptr;
    for (int32_t e = 0; e < object->envelope_count; e++)
        if (object->envelopes[e].index == index) return &object->envelopes[e];
    return nullptr;
}

static float* shading_envelope_value(SurfaceShading* shading, int32_t channel) {
    float* const VALUES[CHANNEL_COUNT] = {shading->color,         &shading->diffuse,      &shading->luminosity,
                                          &shading->specular,     &shading->glossiness,   &shading->reflection,
                                          &shading->transparency, &shading->translucency, &shading->bump};
    return VALUES[channel];
}

// The colour's components: red from the envelope COLR names, green and blue from the two after it
// when they are typed as a colour's.
static void shading_envelope_color(const ObjectRecord* object, SurfaceShading* shading, float time) {
    uint32_t index = shading->envelopes[CHANNEL_COLOR];
    for (uint32_t k = 0; k < 3; k++) {
        const ObjectEnvelope* found = shading_envelope_find(object, index + k);
        if (found == nullptr || (k > 0 && found->type != ENVELOPE_TYPE_RED + static_cast<int32_t>(k))) continue;
        shading->color[k] = envelope_evaluate(&found->envelope, time);
    }
}

void shading_envelope_apply(const ObjectRecord* object, SurfaceShading* shading, float time) {
    if (object == nullptr || shading == nullptr || object->envelopes == nullptr) return;
    if (shading->envelopes[CHANNEL_COLOR] != 0) shading_envelope_color(object, shading, time);
    for (int32_t c = CHANNEL_COLOR + 1; c < CHANNEL_COUNT; c++) {
        const ObjectEnvelope* found = shading_envelope_find(object, shading->envelopes[c]);
        if (found != nullptr) *shading_envelope_value(shading, c) = envelope_evaluate(&found->envelope, time);
    }
    const ObjectEnvelope* vertex_color = shading_envelope_find(object, shading->vertex_color_envelope);
    if (vertex_color != nullptr) shading->vertex_color_intensity = envelope_evaluate(&vertex_color->envelope, time);
}

int shading_envelope_animates(const ObjectRecord* object, const SurfaceShading* shading, int32_t channel) {
    if (shading == nullptr || channel < 0 || channel >= CHANNEL_COUNT) return 0;
    return shading_envelope_find(object, shading->envelopes[channel]) != nullptr;
}

void shading_envelope_release(ObjectRecord* object) {
    if (object == nullptr || object->envelopes == nullptr) return;
    for (int32_t e = 0; e < object->envelope_count; e++) envelope_release(&object->envelopes[e].envelope);
    block_free(object->envelopes);
    object->envelopes = nullptr;
}
