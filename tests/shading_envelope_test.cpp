#include "object/shading_envelope.h"

#include "content/writer/corpus_locate.h"
#include "object/object_load.h"
#include "object/surface.h"
#include "tests/support/object_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Build = std::function<void(Lwo2Writer&)>;

class ShadingEnvelopeTest : public ObjectFixture {
  protected:
    // A square tagged "A", the ENVL chunks envelopes writes, and surface "A" built by add.
    static std::vector<uint8_t> file(const Build& envelopes, const Build& add) {
        Lwo2Writer w;
        w.tags({"A"}).layer().points(lwo2_square_points()).polygons({{0, 1, 2, 3}});
        envelopes(w);
        w.begin_chunk("SURF").s0("A").s0("");
        add(w);
        w.end_chunk();
        return w.finish();
    }

    // ENVL index with the behaviours, then keys of (time, value) each followed by the SPAN given.
    static void envelope(Lwo2Writer& w, uint32_t index, uint16_t pre, uint16_t post,
                         const std::vector<std::pair<float, float>>& keys, const Build& spans) {
        w.begin_chunk("ENVL").vx(index).begin_sub("PRE ").u2(pre).end_sub();
        for (const auto& [time, value] : keys) w.begin_sub("KEY ").f4(time).f4(value).end_sub();
        spans(w);
        w.begin_sub("POST").u2(post).end_sub().end_chunk();
    }

    // The luminosity's envelope of the brief's shape: 0 at 0 s, 1 at 1 s (linear), 0.5 at 2 s.
    static void luminosity_envelope(Lwo2Writer& w) {
        w.begin_chunk("ENVL").vx(7).begin_sub("TYPE").u2(0x0400).end_sub().begin_sub("PRE ").u2(1).end_sub();
        w.begin_sub("KEY ").f4(0).f4(0).end_sub().begin_sub("SPAN").id4("TCB ").f4(0).f4(0).f4(0).end_sub();
        w.begin_sub("KEY ").f4(1).f4(1).end_sub().begin_sub("SPAN").id4("LINE").end_sub();
        w.begin_sub("KEY ").f4(2).f4(0.5f).end_sub().begin_sub("SPAN").id4("STEP").end_sub();
        w.begin_sub("POST").u2(1).end_sub().begin_sub("NAME").s0("A.Luminosity").end_sub().end_chunk();
    }

    static void luminosity(Lwo2Writer& w, uint32_t index) { w.begin_sub("LUMI").f4(0.25f).vx(index).end_sub(); }

    SurfaceShading at(float time) const {
        SurfaceShading shading = object.surfaces[0].shading;
        shading_envelope_apply(&object, &shading, time);
        return shading;
    }
};

TEST_F(ShadingEnvelopeTest, AnEnvelopeOfThreeKeysIsReadAndAnimatesTheChannelThatNamesIt) {
    ASSERT_EQ(load(file(luminosity_envelope, [](Lwo2Writer& w) { luminosity(w, 7); })), 0);
    ASSERT_EQ(object.envelope_count, 1);
    const ObjectEnvelope* found = shading_envelope_find(&object, 7);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->type, 0);
    const Envelope& e = found->envelope;
    ASSERT_EQ(e.key_count, 3);
    EXPECT_EQ(e.pre_behavior, BEHAVIOR_CONSTANT);
    EXPECT_EQ(e.post_behavior, BEHAVIOR_CONSTANT);
    // Each SPAN belongs to the key just before it: the span that ends there.
    EXPECT_EQ(e.keys->shape, SHAPE_TCB);
    EXPECT_EQ(e.keys->next->shape, SHAPE_LINEAR);
    EXPECT_EQ(e.keys->next->next->shape, SHAPE_STEPPED);
    EXPECT_EQ(e.keys->next->next->prev, e.keys->next);
    EXPECT_TRUE(shading_envelope_animates(&object, &object.surfaces[0].shading, CHANNEL_LUMINOSITY));
    EXPECT_FALSE(shading_envelope_animates(&object, &object.surfaces[0].shading, CHANNEL_DIFFUSE));

    struct Case {
        float time;
        float luminosity;
    } cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {1.5f, 1.0f}, {2.0f, 0.5f}, {9.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_FLOAT_EQ(envelope_evaluate(&e, c.time), c.luminosity);
        SurfaceShading shading = at(c.time);
        EXPECT_FLOAT_EQ(shading.luminosity, c.luminosity);
        EXPECT_FLOAT_EQ(shading.diffuse, object.surfaces[0].shading.diffuse) << "a channel without envelope";
    }
    // The record keeps the file's value: the frame's values are worked out on a copy.
    EXPECT_FLOAT_EQ(object.surfaces[0].shading.luminosity, 0.25f);
    EXPECT_EQ(object_release(&object), 0);
    EXPECT_EQ(object.envelopes, nullptr);
    EXPECT_EQ(block_held_count(), 0);
}

TEST_F(ShadingEnvelopeTest, SpansKeepTheirParametersAndTheColourTakesItsThreeEnvelopes) {
    Build envelopes = [](Lwo2Writer& w) {
        // The colour as LightWave writes it: red, green, blue at 1, 2, 3, typed 0x0A..0x0C.
        for (uint16_t k = 0; k < 3; k++) {
            w.begin_chunk("ENVL").vx(1u + k).begin_sub("TYPE").u2(static_cast<uint16_t>(0x040A + k)).end_sub();
            w.begin_sub("KEY ").f4(0).f4(0.1f * k).end_sub().begin_sub("KEY ").f4(1).f4(0.5f + 0.1f * k).end_sub();
            w.begin_sub("SPAN").id4("LINE").end_sub().end_chunk();
        }
        envelope(w, 4, 2, 3, {{0, 1}, {2, 3}}, [](Lwo2Writer& s) {
            s.begin_sub("SPAN").id4("TCB ").f4(0.5f).f4(-0.25f).f4(0.75f).end_sub();
        });
        envelope(w, 5, 0, 0, {{0, 1}, {2, 3}}, [](Lwo2Writer& s) {
            s.begin_sub("SPAN").id4("BEZ2").f4(-0.1f).f4(0.2f).f4(0.3f).f4(0.4f).f4(9).end_sub();
        });
        envelope(w, 6, 0, 0, {{0, 1}, {2, 3}}, [](Lwo2Writer& s) { s.begin_sub("SPAN").id4("WHAT").end_sub(); });
    };
    ASSERT_EQ(load(file(envelopes, [](Lwo2Writer& w) {
                  w.begin_sub("COLR").f4(0.9f).f4(0.9f).f4(0.9f).vx(1).end_sub();
                  w.begin_sub("SPEC").f4(0.5f).vx(4).end_sub();
              })),
              0);
    ASSERT_EQ(object.envelope_count, 6);
    const EnvelopeKey* tcb = shading_envelope_find(&object, 4)->envelope.keys->next;
    EXPECT_EQ(shading_envelope_find(&object, 4)->envelope.pre_behavior, BEHAVIOR_REPEAT);
    EXPECT_EQ(shading_envelope_find(&object, 4)->envelope.post_behavior, BEHAVIOR_OSCILLATE);
    EXPECT_EQ(tcb->shape, SHAPE_TCB);
    EXPECT_FLOAT_EQ(tcb->tension, 0.5f);
    EXPECT_FLOAT_EQ(tcb->continuity, -0.25f);
    EXPECT_FLOAT_EQ(tcb->bias, 0.75f);
    const EnvelopeKey* bez2 = shading_envelope_find(&object, 5)->envelope.keys->next;
    EXPECT_EQ(bez2->shape, SHAPE_BEZ2);
    EXPECT_EQ(std::vector<float>(bez2->param, bez2->param + 4), (std::vector<float>{-0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(shading_envelope_find(&object, 6)->envelope.keys->next->shape, SHAPE_TCB) << "an unknown span";
    EXPECT_EQ(shading_envelope_find(&object, 2)->type, ENVELOPE_TYPE_GREEN);

    SurfaceShading half = at(0.5f);
    EXPECT_FLOAT_EQ(half.color[0], 0.25f);
    EXPECT_FLOAT_EQ(half.color[1], 0.35f);
    EXPECT_FLOAT_EQ(half.color[2], 0.45f);
    EXPECT_FLOAT_EQ(half.specular, envelope_evaluate(&shading_envelope_find(&object, 4)->envelope, 0.5f));
}

TEST_F(ShadingEnvelopeTest, NamesWithoutAnUsableEnvelopeKeepTheChannelsValue) {
    struct Case {
        const char* what;
        Build envelopes;
        uint32_t named;
        const char* warning; // "" for none
    } cases[] = {
        {"no ENVL chunk at all", [](Lwo2Writer&) {}, 7, ""},
        {"an envelope of another index", luminosity_envelope, 8, ""},
        {"a KEY sub-chunk cut short",
         [](Lwo2Writer& w) { w.begin_chunk("ENVL").vx(7).begin_sub("KEY ").f4(0).end_sub().end_chunk(); }, 7,
         "Warning : fixture.lwo: envelope 7 is damaged (the KEY  sub-chunk ends in the middle of a value); the "
         "channels it animates keep their values"},
        {"a sub-chunk running past its chunk",
         [](Lwo2Writer& w) {
             w.begin_chunk("ENVL").vx(7).begin_sub("KEY ").f4(0).f4(1).end_sub().id4("KEY ").u2(400).f4(1);
             w.end_chunk();
         },
         7, "Warning : fixture.lwo: envelope 7 is damaged (a sub-chunk runs past the end of its ENVL chunk); the "
            "channels it animates keep their values"},
        {"an ENVL of index 0", [](Lwo2Writer& w) { envelope(w, 0, 0, 0, {{0, 1}}, [](Lwo2Writer&) {}); }, 0, ""},
        {"an ENVL without even its index", [](Lwo2Writer& w) { w.begin_chunk("ENVL").u1(1).end_chunk(); }, 7,
         "Warning : fixture.lwo: an ENVL chunk is too short for its index; it is left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        ASSERT_EQ(load(file(c.envelopes, [&c](Lwo2Writer& w) { luminosity(w, c.named); })), 0);
        EXPECT_EQ(shading_envelope_find(&object, c.named), nullptr);
        EXPECT_FLOAT_EQ(at(1.0f).luminosity, 0.25f);
        if (c.warning[0] == '\0') {
            EXPECT_TRUE(log.lines.empty()) << log.lines[0];
        } else {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0], c.warning);
        }
        object_release(&object);
        EXPECT_EQ(block_held_count(), 0);
    }
}

TEST_F(ShadingEnvelopeTest, KeysOutOfTimeOrderAreKeptAsGivenAndARepeatedIndexKeepsTheFirst) {
    Build envelopes = [](Lwo2Writer& w) {
        envelope(w, 7, 1, 1, {{1, 1}, {0, 0}}, [](Lwo2Writer&) {});
        envelope(w, 7, 1, 1, {{0, 5}}, [](Lwo2Writer&) {});
    };
    ASSERT_EQ(load(file(envelopes, [](Lwo2Writer& w) { luminosity(w, 7); })), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Warning : fixture.lwo: envelope 7 has keys out of time order, kept as given");
    const ObjectEnvelope* found = shading_envelope_find(&object, 7);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->envelope.key_count, 2);
    EXPECT_FLOAT_EQ(found->envelope.keys->time, 1.0f);
}

// LightWave's own files: a colour animated by its three envelopes (named Color.R, G, B, typed
// 0x0A..0x0C), whose keys hold the colour itself, and a vertex colour's envelope that no base
// channel names.
TEST_F(ShadingEnvelopeTest, CorpusFilesGiveTheirEnvelopes) {
    std::string corpus = corpus_locate_dir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    struct Case {
        const char* file;
        const char* surface;
        int32_t envelopes;
        bool colour_animated;
    } cases[] = {
        {"blender/LWO2/naming/box1.lwo", "surf0", 3, true},
        {"blender/LWO2/naming/box1.lwo", "surf1", 3, false},
        {"LWO/LWO2/transparency.lwo", "Default", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", " + c.surface);
        reset();
        std::string path = corpus + "/" + c.file;
        ASSERT_EQ(object_load(&object, path.c_str(), 1.0f), 0);
        EXPECT_EQ(object.envelope_count, c.envelopes);
        const SurfaceShading& s = object.surfaces[surface_find(&object, c.surface)].shading;
        EXPECT_EQ(shading_envelope_animates(&object, &s, CHANNEL_COLOR) != 0, c.colour_animated);
        for (float time : {0.0f, 2.5f}) {
            SurfaceShading animated = s;
            shading_envelope_apply(&object, &animated, time);
            for (int k = 0; k < 3; k++) EXPECT_NEAR(animated.color[k], s.color[k], 1e-6f) << k;
        }
        EXPECT_FALSE(log.contains("envelope")) << "LightWave's envelopes are read without a word";
    }
}
