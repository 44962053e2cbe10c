#include "object/morph.h"

#include <cstring>

int object_set_opacity(ObjectRecord* object, float value) {
    if (object == nullptr) return STATUS_MISSING_ARGUMENT;
    object->opacity = value;
    return STATUS_OK;
}

// The blend reads count entries of the target's rest arrays, so a target made from a smaller
// mesh, or without the normals the object needs, would be read past its end.
static int morph_target_fits(const ObjectRecord* object, const ObjectRecord* target) {
    if (object->point_count <= 0) return 1;
    if (object->base_points == nullptr || object->points == nullptr) return 0;
    if (target->base_points == nullptr || target->point_count < object->point_count) return 0;
    if (!object->needs_normals) return 1;
    return object->base_normals != nullptr && object->normals != nullptr && target->base_normals != nullptr &&
           target->normal_count >= object->normal_count;
}

static void morph_mix(float* out, const float* own, const float* target, int32_t count, float amount) {
    size_t values = 3 * static_cast<size_t>(count);
    for (size_t i = 0; i < values; i++) out[i] = amount * target[i] + (1.0f - amount) * own[i];
}

int object_morph_blend(ObjectRecord* object, const ObjectRecord* target, float amount) {
    if (object == nullptr || target == nullptr) return STATUS_MISSING_ARGUMENT;
    if (!morph_target_fits(object, target)) return STATUS_FAILED;
    if (object->point_count <= 0) return STATUS_OK;
    morph_mix(object->points, object->base_points, target->base_points, object->point_count, amount);
    if (object->needs_normals)
        morph_mix(object->normals, object->base_normals, target->base_normals, object->normal_count, amount);
    return STATUS_OK;
}

// The part of a scene's "group.form" name that a map named by its form alone is compared with.
static const char* morph_compared_name(const char* slot_name, const char* name) {
    const char* dot = strchr(name, '.');
    if (dot != nullptr && strchr(slot_name, '.') == nullptr) return dot + 1;
    return name;
}

void object_set_morph_weight(ObjectRecord* object, const char* name, float weight) {
    if (object == nullptr || name == nullptr) return;
    for (int32_t m = 0; m < object->morph_count && m < OBJECT_MORPH_CAPACITY; m++) {
        MorphSlot* slot = &object->morphs[m];
        if (strcmp(slot->name, morph_compared_name(slot->name, name)) != 0) continue;
        slot->weight = weight;
        return;
    }
}

// The slots that move this frame: a weight of 0 adds nothing, so those slots are not visited.
struct MorphTerms {
    int count;
    const float* arrays[OBJECT_MORPH_CAPACITY];
    float weights[OBJECT_MORPH_CAPACITY];
};

static void morph_terms(const ObjectRecord* object, int normals, MorphTerms* terms) {
    terms->count = 0;
    for (int32_t m = 0; m < object->morph_count && m < OBJECT_MORPH_CAPACITY; m++) {
        const MorphSlot* slot = &object->morphs[m];
        const float* array = normals ? slot->normals : slot->deltas;
        if (slot->weight == 0.0f || array == nullptr) continue;
        terms->arrays[terms->count] = array;
        terms->weights[terms->count] = slot->weight;
        terms->count++;
    }
}

// out = base + (the sum of the terms, in slot order), per coordinate.
static void morph_sum(float* out, const float* base, int32_t count, const MorphTerms* terms) {
    size_t values = 3 * static_cast<size_t>(count);
    if (terms->count == 0) {
        memcpy(out, base, values * sizeof(float));
        return;
    }
    for (size_t i = 0; i < values; i++) {
        float sum = 0.0f;
        for (int m = 0; m < terms->count; m++) sum += terms->arrays[m][i] * terms->weights[m];
        out[i] = base[i] + sum;
    }
}

void object_apply_morphs(ObjectRecord* object) {
    if (object == nullptr || object->morph_count <= 0 || object->point_count <= 0) return;
    if (object->points == nullptr || object->base_points == nullptr) return;
    MorphTerms terms;
    morph_terms(object, 0, &terms);
    morph_sum(object->points, object->base_points, object->point_count, &terms);
    if (!object->needs_normals || object->normals == nullptr || object->base_normals == nullptr) return;
    morph_terms(object, 1, &terms);
    morph_sum(object->normals, object->base_normals, object->normal_count, &terms);
}
