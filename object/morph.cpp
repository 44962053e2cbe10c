#include "object/morph.h"

#include <cstring>

// The blend reads count entries of the target's rest arrays, so a target made from a smaller
// mesh, or without the normals the object needs, would be read past its end.
int object_morph_fits(const ObjectRecord* object, const ObjectRecord* target) {
    if (object == nullptr || target == nullptr) return 0;
    if (object->point_count <= 0) return 1;
    if (object->points == nullptr) return 0;
    if (target->points == nullptr || target->point_count < object->point_count) return 0;
    if (!object->needs_normals) return 1;
    return object->normals != nullptr && target->normals != nullptr && target->normal_count >= object->normal_count;
}

static void morph_mix(float* out, const float* own, const float* target, int32_t count, float amount) {
    size_t values = 3 * static_cast<size_t>(count);
    for (size_t i = 0; i < values; i++) out[i] = amount * target[i] + (1.0f - amount) * own[i];
}

int object_morph_blend(const ObjectRecord* object, const ObjectRecord* target, float amount, float* points,
                       float* normals) {
    if (object == nullptr || target == nullptr || points == nullptr) return STATUS_MISSING_ARGUMENT;
    if (!object_morph_fits(object, target)) return STATUS_FAILED;
    if (object->point_count <= 0) return STATUS_OK;
    morph_mix(points, object->points, target->points, object->point_count, amount);
    if (object->needs_normals && normals != nullptr)
        morph_mix(normals, object->normals, target->normals, object->normal_count, amount);
    return STATUS_OK;
}

// The part of a scene's "group.form" name that a map named by its form alone is compared with.
static const char* morph_compared_name(const char* slot_name, const char* name) {
    const char* dot = strchr(name, '.');
    if (dot != nullptr && strchr(slot_name, '.') == nullptr) return dot + 1;
    return name;
}

void object_set_morph_weight(const ObjectRecord* object, const char* name, float weight, float* weights) {
    if (object == nullptr || name == nullptr || weights == nullptr) return;
    for (int32_t m = 0; m < object->morph_count && m < OBJECT_MORPH_CAPACITY; m++) {
        const MorphSlot* slot = &object->morphs[m];
        if (strcmp(slot->name, morph_compared_name(slot->name, name)) != 0) continue;
        weights[m] = weight;
        return;
    }
}

// The slots that move this frame: a weight of 0 adds nothing, so those slots are not visited.
struct MorphTerms {
    int count;
    const float* arrays[OBJECT_MORPH_CAPACITY];
    float weights[OBJECT_MORPH_CAPACITY];
};

static void morph_terms(const ObjectRecord* object, const float* weights, int normals, MorphTerms* terms) {
    terms->count = 0;
    for (int32_t m = 0; m < object->morph_count && m < OBJECT_MORPH_CAPACITY; m++) {
        const MorphSlot* slot = &object->morphs[m];
        const float* array = normals ? slot->normals : slot->deltas;
        if (weights[m] == 0.0f || array == nullptr) continue;
        terms->arrays[terms->count] = array;
        terms->weights[terms->count] = weights[m];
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

void object_apply_morphs(const ObjectRecord* object, const float* weights, float* points, float* normals) {
    if (object == nullptr || weights == nullptr || points == nullptr) return;
    if (object->morph_count <= 0 || object->point_count <= 0 || object->points == nullptr) return;
    MorphTerms terms;
    morph_terms(object, weights, 0, &terms);
    morph_sum(points, object->points, object->point_count, &terms);
    if (normals == nullptr || !object->needs_normals || object->normals == nullptr) return;
    morph_terms(object, weights, 1, &terms);
    morph_sum(normals, object->normals, object->normal_count, &terms);
}
