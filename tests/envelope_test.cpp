#include "object/envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

EnvelopeKey key(float value, float time, int shape = SHAPE_LINEAR) {
    EnvelopeKey k = {};
    k.value = value;
    k.time = time;
    k.shape = shape;
    return k;
}

EnvelopeKey tcb(float value, float time, float tension, float continuity, float bias) {
    EnvelopeKey k = key(value, time, SHAPE_TCB);
    k.tension = tension;
    k.continuity = continuity;
    k.bias = bias;
    return k;
}

EnvelopeKey with_params(EnvelopeKey k, float p0, float p1, float p2 = 0.0f, float p3 = 0.0f) {
    k.param[0] = p0;
    k.param[1] = p1;
    k.param[2] = p2;
    k.param[3] = p3;
    return k;
}

// An envelope over its own copy of the keys, linked both ways as the reader links them.
struct TestEnvelope {
    std::vector<EnvelopeKey> keys;
    Envelope envelope = {};

    explicit TestEnvelope(std::vector<EnvelopeKey> list, int pre = BEHAVIOR_CONSTANT,
                          int post = BEHAVIOR_CONSTANT)
        : keys(std::move(list)) {
        for (size_t i = 0; i < keys.size(); i++) {
            keys[i].prev = i > 0 ? &keys[i - 1] : nullptr;
            keys[i].next = i + 1 < keys.size() ? &keys[i + 1] : nullptr;
        }
        envelope.keys = keys.empty() ? nullptr : keys.data();
        envelope.key_count = static_cast<int32_t>(keys.size());
        envelope.pre_behavior = pre;
        envelope.post_behavior = post;
    }
    TestEnvelope(const TestEnvelope&) = delete;
    TestEnvelope& operator=(const TestEnvelope&) = delete;

    float at(float time) const { return envelope_evaluate(&envelope, time); }
};

} // namespace

TEST(EnvelopeTest, EmptyAndOneKeyEnvelopes) {
    EXPECT_EQ(envelope_evaluate(nullptr, 1.0f), 0.0f);
    TestEnvelope none({});
    EXPECT_EQ(none.at(3.0f), 0.0f);
    for (int behavior = -1; behavior <= 6; behavior++) {
        TestEnvelope one({key(4.5f, 2.0f, SHAPE_BEZ2)}, behavior, behavior);
        for (float time : {-100.0f, 0.0f, 2.0f, 2.5f, 1e9f})
            EXPECT_EQ(one.at(time), 4.5f) << behavior << " " << time;
    }
}

// Keys at 0 s (0) and 2 s (10), linear, at 3.5 s: the wrap takes the remainder of the time.
TEST(EnvelopeTest, PostBehaviours) {
    struct Case {
        int behavior;
        float expected;
    } cases[] = {
        {BEHAVIOR_RESET, 0.0f},     {BEHAVIOR_CONSTANT, 10.0f},      {BEHAVIOR_REPEAT, 7.5f},
        {BEHAVIOR_OSCILLATE, 2.5f}, {BEHAVIOR_OFFSET_REPEAT, 17.5f}, {BEHAVIOR_LINEAR, 17.5f},
    };
    for (const Case& c : cases) {
        TestEnvelope e({key(0.0f, 0.0f), key(10.0f, 2.0f)}, BEHAVIOR_CONSTANT, c.behavior);
        EXPECT_FLOAT_EQ(e.at(3.5f), c.expected) << c.behavior;
    }
}

TEST(EnvelopeTest, RepeatWrapsTheTimeItselfNotTheTimeSinceTheFirstKey) {
    // r = 2, w = 1 + 4 - 2 x floor(4 / 2) = 1: the first key, not the middle of the span.
    TestEnvelope e({key(0.0f, 1.0f), key(2.0f, 3.0f)}, BEHAVIOR_CONSTANT, BEHAVIOR_REPEAT);
    EXPECT_EQ(e.at(4.0f), 0.0f);
}

// Keys 2 at 1 s and 10 at 3 s, linear, at 0.5 s.
TEST(EnvelopeTest, PreBehaviours) {
    struct Case {
        int behavior;
        float expected;
    } cases[] = {
        {BEHAVIOR_RESET, 0.0f},
        {BEHAVIOR_CONSTANT, 2.0f},
        {BEHAVIOR_REPEAT, 4.0f},         // wrapped to 1.5 s
        {BEHAVIOR_OFFSET_REPEAT, -4.0f}, // 1.5 s, one range back: -8
        {BEHAVIOR_LINEAR, 0.0f},         // slope 4 per second from the first key
        // Odd count: time = 3 - 1 - 1.5 = 0.5 s, before the first key again, where the first span
        // goes on as a line. Kept as LightWave evaluates it.
        {BEHAVIOR_OSCILLATE, 0.0f},
    };
    for (const Case& c : cases) {
        TestEnvelope e({key(2.0f, 1.0f), key(10.0f, 3.0f)}, c.behavior, BEHAVIOR_CONSTANT);
        EXPECT_FLOAT_EQ(e.at(0.5f), c.expected) << c.behavior;
    }
}

TEST(EnvelopeTest, ExactKeyTimesGiveTheKeyValueForEveryShape) {
    for (int shape = SHAPE_TCB; shape <= SHAPE_BEZ2 + 2; shape++) {
        EnvelopeKey k0 = with_params(key(1.0f, 0.0f, shape), 0.3f, -2.0f, 0.2f, 0.7f);
        EnvelopeKey k1 = with_params(key(5.0f, 1.0f, shape), -0.2f, 0.4f, 0.1f, -1.0f);
        EnvelopeKey k2 = with_params(key(3.0f, 2.0f, shape), 0.5f, 0.5f, 0.3f, 0.3f);
        TestEnvelope e({k0, k1, k2}, BEHAVIOR_CONSTANT, BEHAVIOR_OFFSET_REPEAT);
        EXPECT_EQ(e.at(0.0f), 1.0f) << shape;
        EXPECT_EQ(e.at(1.0f), 5.0f) << shape;
        EXPECT_EQ(e.at(2.0f), 3.0f) << shape;
        // 3 s wraps to 1 s, one range on: 5 + (3 - 1).
        EXPECT_EQ(e.at(3.0f), 7.0f) << shape;
    }
}

TEST(EnvelopeTest, SteppedSpanHoldsItsFirstKey) {
    TestEnvelope e({key(1.0f, 0.0f), key(5.0f, 1.0f, SHAPE_STEPPED), key(9.0f, 2.0f)});
    for (float time : {0.01f, 0.5f, 0.999f}) EXPECT_EQ(e.at(time), 1.0f) << time;
    EXPECT_FLOAT_EQ(e.at(1.5f), 7.0f); // the next span is linear again
}

// Hermite basis at t = 0.5: h1 = h2 = 0.5, h3 = 0.125, h4 = -0.125.
TEST(EnvelopeTest, TangentsWithAndWithoutNeighbours) {
    struct Case {
        const char* what;
        std::vector<EnvelopeKey> keys;
        float time;
        float expected;
    } cases[] = {
        // TCB 0, 1, 0 at 0, 1, 2 s: out b x d = 1 without a previous key, in 0.5 x (-1 + 1).
        {"tcb first span", {tcb(0, 0, 0, 0, 0), tcb(1, 1, 0, 0, 0), tcb(0, 2, 0, 0, 0)}, 0.5f, 0.625f},
        {"tcb bias without previous key",
         {tcb(0, 0, 0, 0, 0.5f), tcb(1, 1, 0, 0, 0), tcb(0, 2, 0, 0, 0)},
         0.5f,
         0.5625f},
        {"tcb last span", {tcb(0, 0, 0, 0, 0), tcb(1, 1, 0, 0, 0), tcb(0, 2, 0, 0, 0)}, 1.5f, 0.625f},
        // out of key 1 = 0.5 x (1.5 x 1 + 0.5 x -1) = 0.5; in = a x d = -1 without a next key.
        {"tcb continuity with previous key",
         {tcb(0, 0, 0, 0, 0), tcb(1, 1, 0, 0.5f, 0), tcb(0, 2, 0, 0, 0)},
         1.5f,
         0.6875f},
        {"hermite alone",
         {with_params(key(0, 0, SHAPE_HERMITE), 0, 2), with_params(key(0, 1, SHAPE_HERMITE), -1, 0)},
         0.5f,
         0.375f},
        // in of key 1 scaled by 1 / (3 - 0); out of key 0 unscaled without a previous key.
        {"hermite with next key",
         {with_params(key(0, 0, SHAPE_HERMITE), 0, 2), with_params(key(0, 1, SHAPE_HERMITE), -3, 0),
          key(0, 3, SHAPE_HERMITE)},
         0.5f,
         0.375f},
        // out of key 1 scaled by 2 / (3 - 0): 3 x 2/3 = 2.
        {"bezier with previous key",
         {key(0, 0, SHAPE_BEZIER), with_params(key(0, 1, SHAPE_BEZIER), 0, 3), key(0, 3, SHAPE_BEZIER)},
         2.0f,
         0.25f},
        // A linear key's out tangent is its span's difference: 2; the Hermite key brings in 0.
        {"linear into hermite", {key(0, 0, SHAPE_LINEAR), key(2, 1, SHAPE_HERMITE)}, 0.5f, 1.25f},
    };
    for (const Case& c : cases) {
        TestEnvelope e(c.keys);
        EXPECT_FLOAT_EQ(e.at(c.time), c.expected) << c.what;
    }
}

TEST(EnvelopeTest, Bez2SpanFollowsItsHandles) {
    // Handles a third of the span along the time axis make x(s) = s, found at the first halving.
    EnvelopeKey k0 = with_params(key(0.0f, 0.0f, SHAPE_BEZ2), 0, 0, 1.0f / 3.0f, 0.5f);
    EnvelopeKey k1 = with_params(key(1.0f, 1.0f, SHAPE_BEZ2), -1.0f / 3.0f, 0.0f);
    TestEnvelope e({k0, k1});
    EXPECT_NEAR(e.at(0.5f), 0.6875f, 1e-6f); // bezier(0, 0.5, 1, 1) at s = 0.5
}

// A BEZ2 key whose handle time is not above 0.00001 gives its tangent the factor 100000.
TEST(EnvelopeTest, Bez2FlatHandleUsesTheFactor100000) {
    struct Case {
        float handle_time;
        float expected; // Hermite span into a key with no tangent: 0.125 x out at t = 0.5
    } cases[] = {
        {0.0f, 12.5f},     // out = 1 x 0.001 x 100000
        {0.00001f, 12.5f}, // not above the limit
        {0.00002f, 6.25f}, // out = 1 x 0.001 / 0.00002
        {-0.00002f, -6.25f},
    };
    for (const Case& c : cases) {
        EnvelopeKey k0 = with_params(key(0.0f, 0.0f, SHAPE_BEZ2), 0, 0, c.handle_time, 0.001f);
        TestEnvelope e({k0, key(0.0f, 1.0f, SHAPE_HERMITE)});
        EXPECT_NEAR(e.at(0.5f), c.expected, 1e-3f) << c.handle_time;
    }
    // The incoming side, seen through the linear post-behaviour of a BEZ2 last key.
    EnvelopeKey last = with_params(key(0.0f, 1.0f, SHAPE_BEZ2), 0.0f, 0.001f);
    TestEnvelope e({key(0.0f, 0.0f), last}, BEHAVIOR_CONSTANT, BEHAVIOR_LINEAR);
    EXPECT_NEAR(e.at(2.0f), 100.0f, 1e-3f);
}

// What the evaluation leaves open gets a bounded answer: every call returns.
TEST(EnvelopeTest, UnknownBehavioursExtendTheEndSpans) {
    for (int behavior : {-1, 6, 99}) {
        TestEnvelope e({key(0.0f, 0.0f), key(10.0f, 2.0f)}, behavior, behavior);
        EXPECT_FLOAT_EQ(e.at(3.0f), 15.0f) << behavior;
        EXPECT_FLOAT_EQ(e.at(-1.0f), -5.0f) << behavior;
    }
}

TEST(EnvelopeTest, AwkwardKeysAndTimesReturn) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float times[] = {-1e30f, -1000.3f, -2.0f, -1.5f, 0.0f, 5.5f, 1e7f, 1e30f, inf, -inf, nan};
    // Negative key times under oscillation send the time past the last key (the quirk above).
    TestEnvelope negative({key(0.0f, -2.0f), key(4.0f, -1.0f, SHAPE_TCB), key(1.0f, -0.5f, SHAPE_BEZ2)},
                          BEHAVIOR_OSCILLATE, BEHAVIOR_OSCILLATE);
    TestEnvelope offset({key(0.0f, -2.0f), key(4.0f, -1.0f)}, BEHAVIOR_OFFSET_REPEAT, BEHAVIOR_OFFSET_REPEAT);
    TestEnvelope equal({key(1.0f, 1.0f), key(2.0f, 1.0f, SHAPE_TCB), key(3.0f, 1.0f, SHAPE_BEZ2)},
                       BEHAVIOR_REPEAT, BEHAVIOR_OSCILLATE);
    TestEnvelope unordered({key(0.0f, 3.0f), key(1.0f, 1.0f, SHAPE_BEZ2), key(2.0f, 2.0f, SHAPE_TCB)},
                           BEHAVIOR_LINEAR, BEHAVIOR_REPEAT);
    // A BEZ2 span a million seconds long: single precision cannot come within 0.0001 s of most
    // times, so the bisection has to give up.
    TestEnvelope stall({key(0.0f, 0.0f), with_params(key(1.0f, 1e6f, SHAPE_BEZ2), -1e5f, 0.0f)});
    for (const TestEnvelope* e : {&negative, &offset, &equal, &unordered, &stall}) {
        for (float time : times) (void)e->at(time);
    }
    EXPECT_EQ(equal.at(1.0f), 1.0f);
    EXPECT_EQ(equal.at(5.0f), 1.0f); // the range is 0: the wrap gives the first key
    float far = stall.at(123456.789f);
    EXPECT_TRUE(far >= 0.0f && far <= 1.0f) << far;
}
