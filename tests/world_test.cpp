// LightWave's gradient backdrop and fog: the lines of both scene formats read into the scene,
// evaluated into the frame (envelopes at the time, distances x the unit scale), and the look's
// formulas for the gradient's colour and the fog's amount.
#include "render/look_world.h"
#include "scene/frame.h"

#include "tests/support/scene_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void expect_color(const float* got, std::vector<float> want, float tolerance = 1e-3f) {
    for (int i = 0; i < 3; i++) EXPECT_NEAR(got[i], want[static_cast<size_t>(i)], tolerance) << "channel " << i;
}

} // namespace

class WorldTest : public SceneFixture {
  protected:
    Scene* load_text(const std::string& text) {
        std::string path = dir.write("world" + std::to_string(scenes.size()) + ".lws", text);
        Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        scenes.push_back(scene);
        if (scene_load(scene, path.c_str(), nullptr) == 0) return scene;
        ADD_FAILURE() << "scene did not load";
        return nullptr;
    }
};

TEST_F(WorldTest, BackdropAndFogLinesOfBothFormats) {
    const std::string lws6 = "LWSC\n3\n\nFirstFrame 1\nLastFrame 60\nFramesPerSecond 30\n"
                             "SolidBackdrop 0\nBackdropColor 0 0 0\nZenithColor 0 0 1\nSkyColor 0.5 0.75 1\n"
                             "GroundColor 0.25 0.2 0.1\nNadirColor 0.1 0.05 0\nSkySqueezeAmount 4\n"
                             "GroundSqueezeAmount 0.5\nFogType 2\nFogMinDistance 1.5\nFogMaxDistance 20\n"
                             "FogMinAmount 0.1\nFogMaxAmount 0.9\nFogColor 0.5 0.5 0.6\nBackdropFog 1\n";
    const std::string lws5 = "LWSC\n1\n\nFirstFrame 1\nLastFrame 60\nFramesPerSecond 30\nSolidBackdrop 0\n"
                             "ZenithColor 0 0 255\nSkyColor 127.5 191.25 255\nGroundColor 63.75 51 25.5\n"
                             "NadirColor 25.5 12.75 0\nFogType 2\nFogColor 127.5 127.5 153\n\n";
    const std::string plain = "LWSC\n3\n\nFirstFrame 1\nLastFrame 60\nSolidBackdrop 1\nFogType 0\n";
    struct Case {
        const char* name;
        const std::string* text;
        int gradient, fog_type, backdrop_fog;
        float sky_squeeze, fog_min_distance, fog_max_amount;
        std::vector<float> sky, fog;
    } cases[] = {
        {"LightWave 6+", &lws6, 1, FOG_NONLINEAR1, 1, 4.0f, 1.5f, 0.9f, {0.5f, 0.75f, 1.0f}, {0.5f, 0.5f, 0.6f}},
        {"LightWave 5 (0..255)", &lws5, 1, FOG_NONLINEAR1, 0, 2.0f, 0.0f, 1.0f, {0.5f, 0.75f, 1.0f},
         {0.5f, 0.5f, 0.6f}},
        // Without the lines (or with the solid backdrop): Layout's new-scene values, fog off.
        {"solid, no fog", &plain, 0, FOG_OFF, 0, 2.0f, 0.0f, 1.0f, {0.4706f, 0.7059f, 0.9412f},
         {0.5098f, 0.5098f, 0.549f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = load_text(*c.text);
        ASSERT_NE(scene, nullptr);
        const SceneWorld& w = scene->world;
        EXPECT_EQ(w.gradient, c.gradient);
        EXPECT_EQ(w.fog_type, c.fog_type);
        EXPECT_EQ(w.backdrop_fog, c.backdrop_fog);
        EXPECT_FLOAT_EQ(w.sky_squeeze, c.sky_squeeze);
        EXPECT_FLOAT_EQ(w.fog_min_distance, c.fog_min_distance);
        EXPECT_FLOAT_EQ(w.fog_max_amount, c.fog_max_amount);
        expect_color(w.sky_color, c.sky);
        expect_color(w.fog_color, c.fog);
        ASSERT_EQ(evaluate(scene), 0);
        EXPECT_EQ(frame_record->world.gradient, c.gradient);
        EXPECT_EQ(frame_record->world.fog_type, c.fog_type);
        expect_color(frame_record->world.sky, c.sky);
    }
}

TEST_F(WorldTest, FogEnvelopesAreEvaluatedAndDistancesScaled) {
    // GridSize 0.5 makes a unit scale of 20 (10 / GridSize): distances follow the positions.
    const std::string text = "LWSC\n3\n\nFirstFrame 0\nLastFrame 60\nFramesPerSecond 10\nGridSize 0.5\n"
                             "FogType 1\nFogMinDistance 2\nFogMaxDistance (envelope)\n{ Envelope\n  2\n"
                             "  Key 10 0 0 0 0 0 0 0 0\n  Key 30 1 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n"
                             "FogBogus 1\nFogType 7\n";
    Scene* scene = load_text(text);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->world.fog_type, FOG_OFF); // 7 is not a fog type: said and read as none
    EXPECT_FALSE(log.lines.empty());
    ASSERT_NE(scene->world.fog_max_distance_envelope, nullptr);
    ASSERT_EQ(evaluate(scene, 0.5f), 0);
    EXPECT_FLOAT_EQ(frame_record->world.fog_min_distance, 2.0f * scene->unit_scale);
    EXPECT_NEAR(frame_record->world.fog_max_distance, 20.0f * scene->unit_scale, 1e-3f);
}

TEST(WorldFormula, GradientAtKnownDirections) {
    FrameWorld w = {};
    const float zenith[3] = {0, 0, 1}, sky[3] = {1, 1, 1}, ground[3] = {0.5f, 0.25f, 0}, nadir[3] = {0, 0, 0};
    for (int i = 0; i < 3; i++) {
        w.zenith[i] = zenith[i];
        w.sky[i] = sky[i];
        w.ground[i] = ground[i];
        w.nadir[i] = nadir[i];
    }
    w.sky_squeeze = 2.0f;
    w.ground_squeeze = 1.0f;
    struct Case {
        const char* name;
        float dir[3];
        std::vector<float> want;
    } cases[] = {
        {"straight up: zenith", {0, 3, 0}, {0, 0, 1}},
        {"straight down: nadir", {0, -1, 0}, {0, 0, 0}},
        {"level: the sky colour", {0, 0, -1}, {1, 1, 1}},
        {"just below level: the ground colour", {0, -1e-6f, -1}, {0.5f, 0.25f, 0}},
        // 30 degrees up: sin 0.5, squeeze 2: 1 - 0.5^2 = 0.75 of the way to the zenith.
        {"30 degrees up", {0.0f, 0.5f, -0.8660254f}, {0.25f, 0.25f, 1.0f}},
        // 30 degrees down, squeeze 1: half way to the nadir.
        {"30 degrees down", {0.8660254f, -0.5f, 0.0f}, {0.25f, 0.125f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float got[3];
        look_world_gradient(&w, c.dir, got);
        expect_color(got, c.want);
    }
}

TEST(WorldFormula, FogAmountByDistanceAndType) {
    FrameWorld w = {};
    w.fog_min_distance = 10.0f;
    w.fog_max_distance = 20.0f;
    w.fog_min_amount = 0.2f;
    w.fog_max_amount = 0.8f;
    struct Case {
        int type;
        float distance, want;
    } cases[] = {
        {FOG_OFF, 15.0f, 0.0f},       {FOG_LINEAR, 5.0f, 0.2f},     {FOG_LINEAR, 15.0f, 0.5f},
        {FOG_LINEAR, 40.0f, 0.8f},    {FOG_NONLINEAR1, 15.0f, 0.65f}, {FOG_NONLINEAR2, 15.0f, 0.725f},
        {FOG_NONLINEAR2, 20.0f, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.distance);
        w.fog_type = c.type;
        EXPECT_NEAR(look_world_fog_amount(&w, c.distance), c.want, 1e-5f);
    }
}
