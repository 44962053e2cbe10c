#include "object/envelope.h"

#include "core/block.h"

#include <cmath>

// Single-precision constants of the evaluation, kept bit for bit because content was tuned
// against them.
static constexpr float ENVELOPE_THIRD = 0.33333334f;    // multiplied, never divided by 3
static constexpr float ENVELOPE_FLAT_HANDLE = 0.00001f; // BEZ2 handle times at or below count as 0
static constexpr float ENVELOPE_STEEP = 100000.0f;      // tangent factor for such a handle
static constexpr float ENVELOPE_BEZ2_TOLERANCE = 0.0001f;
// A float parameter in [0, 1] has 24 bits; after 32 halvings the interval cannot shrink any
// further where it matters, and a curve that never comes within the tolerance would otherwise
// be bisected for ever.
static constexpr int ENVELOPE_BEZ2_HALVINGS = 32;

// Last key of the list, walking at most key_count keys so that a damaged list cannot hold us.
static const EnvelopeKey* envelope_last(const Envelope* envelope) {
    const EnvelopeKey* key = envelope->keys;
    for (int32_t i = 1; i < envelope->key_count && key->next != nullptr; i++) key = key->next;
    return key;
}

// Wraps u into [lo, hi): lo plus the remainder of u itself (not of u - lo) modulo hi - lo.
// count receives the number of whole ranges moved, negated, as LightWave counts them. It stays a
// double so that absurd times never overflow an integer conversion.
static float envelope_wrap(float u, float lo, float hi, double* count) {
    float r = hi - lo;
    if (r == 0.0f) {
        *count = 0.0;
        return lo;
    }
    float start = lo + u;
    float w = static_cast<float>(start - static_cast<double>(r) * std::floor(static_cast<double>(u / r)));
    double h = w > u ? 0.5 : -0.5;
    *count = -std::trunc(static_cast<double>((w - u) / r) + h);
    return w;
}

static float envelope_outgoing(const EnvelopeKey* key0, const EnvelopeKey* key1) {
    const EnvelopeKey* p = key0->prev;
    float dt = key1->time - key0->time;
    float d = key1->value - key0->value;
    switch (key0->shape) {
    case SHAPE_TCB: {
        float a = (1.0f - key0->tension) * (1.0f + key0->continuity) * (1.0f + key0->bias);
        float b = (1.0f - key0->tension) * (1.0f - key0->continuity) * (1.0f - key0->bias);
        if (p == nullptr) return b * d;
        return (dt / (key1->time - p->time)) * (a * (key0->value - p->value) + b * d);
    }
    case SHAPE_HERMITE:
    case SHAPE_BEZIER:
        if (p == nullptr) return key0->param[1];
        return key0->param[1] * (dt / (key1->time - p->time));
    case SHAPE_LINEAR:
        if (p == nullptr) return d;
        return (dt / (key1->time - p->time)) * (key0->value - p->value + d);
    case SHAPE_BEZ2:
        if (std::fabs(key0->param[2]) > ENVELOPE_FLAT_HANDLE) return dt * key0->param[3] / key0->param[2];
        return dt * key0->param[3] * ENVELOPE_STEEP;
    default:
        return 0.0f;
    }
}

static float envelope_incoming(const EnvelopeKey* key0, const EnvelopeKey* key1) {
    const EnvelopeKey* n = key1->next;
    float dt = key1->time - key0->time;
    float d = key1->value - key0->value;
    switch (key1->shape) {
    case SHAPE_TCB: {
        float a = (1.0f - key1->tension) * (1.0f - key1->continuity) * (1.0f + key1->bias);
        float b = (1.0f - key1->tension) * (1.0f + key1->continuity) * (1.0f - key1->bias);
        if (n == nullptr) return a * d;
        return (dt / (n->time - key0->time)) * (b * (n->value - key1->value) + a * d);
    }
    case SHAPE_HERMITE:
    case SHAPE_BEZIER:
        if (n == nullptr) return key1->param[0];
        return key1->param[0] * (dt / (n->time - key0->time));
    case SHAPE_LINEAR:
        if (n == nullptr) return d;
        return (dt / (n->time - key0->time)) * (n->value - key1->value + d);
    case SHAPE_BEZ2:
        if (std::fabs(key1->param[0]) > ENVELOPE_FLAT_HANDLE) return dt * key1->param[1] / key1->param[0];
        return dt * key1->param[1] * ENVELOPE_STEEP;
    default:
        return 0.0f;
    }
}

static float envelope_bezier(float x0, float x1, float x2, float x3, float s) {
    float c = 3.0f * (x1 - x0);
    float b = 3.0f * (x2 - x1) - c;
    float a = x3 - x0 - c - b;
    float s2 = s * s;
    float s3 = s2 * s;
    return a * s3 + b * s2 + c * s + x0;
}

// Bisection for the curve parameter whose x is time; the last s when the tolerance is not met.
static float envelope_bez2_parameter(float x0, float x1, float x2, float x3, float time) {
    float lo = 0.0f;
    float hi = 1.0f;
    float s = 0.5f;
    for (int i = 0; i < ENVELOPE_BEZ2_HALVINGS; i++) {
        s = lo + (hi - lo) * 0.5f;
        float v = envelope_bezier(x0, x1, x2, x3, s);
        if (std::fabs(time - v) <= ENVELOPE_BEZ2_TOLERANCE) return s;
        if (v > time) {
            hi = s;
        } else {
            lo = s;
        }
    }
    return s;
}

static float envelope_bez2(const EnvelopeKey* key0, const EnvelopeKey* key1, float time) {
    float x1 = key0->shape == SHAPE_BEZ2 ? key0->time + key0->param[2]
                                         : key0->time + (key1->time - key0->time) * ENVELOPE_THIRD;
    float x2 = key1->time + key1->param[0];
    float s = envelope_bez2_parameter(key0->time, x1, x2, key1->time, time);
    float y1 = key0->shape == SHAPE_BEZ2 ? key0->value + key0->param[3]
                                         : key0->value + envelope_outgoing(key0, key1) * ENVELOPE_THIRD;
    return envelope_bezier(key0->value, y1, key1->value + key1->param[1], key1->value, s);
}

// Result of a behaviour that ends the evaluation at once, or the time to evaluate at.
struct EnvelopeStep {
    int done;
    float value;  // when done
    float time;   // otherwise: the time to look up
    float offset; // otherwise: added to the span's value (offset repeat)
};

// The shared part of the pre- and post-behaviours: repeat, oscillate, offset repeat.
static EnvelopeStep envelope_behave(int32_t behavior, float time, const EnvelopeKey* first,
                                    const EnvelopeKey* last) {
    EnvelopeStep step = {0, 0.0f, time, 0.0f};
    double count = 0.0;
    switch (behavior) {
    case BEHAVIOR_RESET:
        step.done = 1;
        break;
    case BEHAVIOR_REPEAT:
        step.time = envelope_wrap(time, first->time, last->time, &count);
        break;
    case BEHAVIOR_OSCILLATE:
        step.time = envelope_wrap(time, first->time, last->time, &count);
        if (std::fmod(count, 2.0) != 0.0) step.time = last->time - first->time - step.time;
        break;
    case BEHAVIOR_OFFSET_REPEAT:
        step.time = envelope_wrap(time, first->time, last->time, &count);
        step.offset = static_cast<float>(count) * (last->value - first->value);
        break;
    default:
        // Unknown behaviours keep the time; the span search then extends the end span.
        break;
    }
    return step;
}

static EnvelopeStep envelope_before(const Envelope* envelope, float time, const EnvelopeKey* first,
                                    const EnvelopeKey* last) {
    if (envelope->pre_behavior == BEHAVIOR_CONSTANT) return {1, first->value, time, 0.0f};
    if (envelope->pre_behavior == BEHAVIOR_LINEAR) {
        const EnvelopeKey* next = first->next;
        float slope = envelope_outgoing(first, next) / (next->time - first->time);
        return {1, slope * (time - first->time) + first->value, time, 0.0f};
    }
    return envelope_behave(envelope->pre_behavior, time, first, last);
}

static EnvelopeStep envelope_after(const Envelope* envelope, float time, const EnvelopeKey* first,
                                   const EnvelopeKey* last) {
    if (envelope->post_behavior == BEHAVIOR_CONSTANT) return {1, last->value, time, 0.0f};
    if (envelope->post_behavior == BEHAVIOR_LINEAR) {
        const EnvelopeKey* prev = last->prev;
        float slope = envelope_incoming(prev, last) / (last->time - prev->time);
        return {1, slope * (time - last->time) + last->value, time, 0.0f};
    }
    return envelope_behave(envelope->post_behavior, time, first, last);
}

// The key that starts the span holding time. Never goes past the span that ends at last, so a
// time left beyond the keys (unknown behaviour, unordered keys) extends the end span instead.
static const EnvelopeKey* envelope_span(const EnvelopeKey* first, const EnvelopeKey* last, float time) {
    const EnvelopeKey* key0 = first;
    while (key0->next != last && time > key0->next->time) key0 = key0->next;
    return key0;
}

static float envelope_span_value(const EnvelopeKey* key0, const EnvelopeKey* key1, float time, float offset) {
    if (time == key0->time) return key0->value + offset;
    if (time == key1->time) return key1->value + offset;
    float t = (time - key0->time) / (key1->time - key0->time);
    switch (key1->shape) {
    case SHAPE_TCB:
    case SHAPE_HERMITE:
    case SHAPE_BEZIER: {
        float out = envelope_outgoing(key0, key1);
        float in = envelope_incoming(key0, key1);
        float t2 = t * t;
        float t3 = t * t2;
        float h2 = 3.0f * t2 - t3 - t3;
        float h1 = 1.0f - h2;
        float h4 = t3 - t2;
        float h3 = h4 - t2 + t;
        return h1 * key0->value + h2 * key1->value + h3 * out + h4 * in + offset;
    }
    case SHAPE_LINEAR:
        return key0->value + t * (key1->value - key0->value) + offset;
    case SHAPE_STEPPED:
        return key0->value + offset;
    case SHAPE_BEZ2:
        return envelope_bez2(key0, key1, time) + offset;
    default:
        return offset;
    }
}

void envelope_release(Envelope* envelope) {
    if (envelope == nullptr) return;
    EnvelopeKey* key = envelope->keys;
    while (key != nullptr) {
        EnvelopeKey* next = key->next;
        block_free(key);
        key = next;
    }
    *envelope = Envelope{};
}

float envelope_evaluate(const Envelope* envelope, float time) {
    if (envelope == nullptr || envelope->keys == nullptr || envelope->key_count <= 0) return 0.0f;
    const EnvelopeKey* first = envelope->keys;
    if (envelope->key_count == 1 || first->next == nullptr) return first->value;
    const EnvelopeKey* last = envelope_last(envelope);

    EnvelopeStep step = {0, 0.0f, time, 0.0f};
    if (time < first->time) {
        step = envelope_before(envelope, time, first, last);
    } else if (time > last->time) {
        step = envelope_after(envelope, time, first, last);
    }
    if (step.done) return step.value;
    const EnvelopeKey* key0 = envelope_span(first, last, step.time);
    return envelope_span_value(key0, key0->next, step.time, step.offset);
}
