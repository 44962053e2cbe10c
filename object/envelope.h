// Envelopes: LightWave's animated values, and their evaluation at a time in seconds.
//
// Spans are TCB, Hermite, 1D Bezier, linear, stepped or BEZ2; behaviours before the first and
// after the last key are reset, constant, repeat, oscillate, offset repeat or linear. The
// evaluation keeps LightWave's single-precision constants and the order of its tests, quirks
// included (the wrap takes the remainder of the time itself), because content is authored
// against exactly this evaluation.
#pragma once

#include <cstdint>

enum EnvelopeShape : int32_t {
    SHAPE_TCB = 0,
    SHAPE_HERMITE = 1,
    SHAPE_BEZIER = 2,
    SHAPE_LINEAR = 3,
    SHAPE_STEPPED = 4,
    SHAPE_BEZ2 = 5,
};

enum EnvelopeBehavior : int32_t {
    BEHAVIOR_RESET = 0,
    BEHAVIOR_CONSTANT = 1,
    BEHAVIOR_REPEAT = 2,
    BEHAVIOR_OSCILLATE = 3,
    BEHAVIOR_OFFSET_REPEAT = 4,
    BEHAVIOR_LINEAR = 5,
};

struct EnvelopeKey {
    float value;
    float time;        // seconds
    int32_t shape;     // EnvelopeShape of the span that ends at this key
    float tension;
    float continuity;
    float bias;
    float param[4];    // Hermite/Bezier: 0 incoming, 1 outgoing tangent; BEZ2: in (t, v), out (t, v)
    EnvelopeKey* next; // null for the last key
    EnvelopeKey* prev; // null for the first key
};

struct Envelope {
    EnvelopeKey* keys; // first key; keys are in ascending time order
    int32_t key_count;
    int32_t pre_behavior;  // EnvelopeBehavior
    int32_t post_behavior; // EnvelopeBehavior
};

// Frees the envelope's keys (memory blocks, one a key, owned by the envelope) and empties it, so
// that it can be read again. Null: nothing.
void envelope_release(Envelope* envelope);

// The envelope's value at time (seconds). Pure; 0 for a null envelope or one without keys.
float envelope_evaluate(const Envelope* envelope, float time);
