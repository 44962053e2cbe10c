// The frame's shape (scene/frame_fit.h): a scene's picture aspect from FrameSize and PixelAspect (and
// LightWave 5's CustomSize, PixelAspectRatio and CustomPixelRatio as the readers take them), the
// frame's place between bars in a window of another shape, and the viewer's window sizes
// (app/window_size.h).
#include "app/window_size.h"
#include "scene/frame_fit.h"

#include "core/block.h"
#include "image/texture.h"
#include "scene/scene_load.h"
#include "tests/support/scene_text.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

TEST(FrameFitTest, ASceneIsAsWideAsItsFrameSizeTimesItsPixelAspect) {
    struct Case {
        const char* what;
        int32_t width, height;
        float pixel_aspect;
        double aspect;
    } cases[] = {
        {"no FrameSize: LightWave's default 640 x 480", 0, 0, 0.0f, 4.0 / 3.0},
        {"a frame without height: the default too", 640, 0, 1.0f, 4.0 / 3.0},
        {"640 x 480, square pixels", 640, 480, 1.0f, 4.0 / 3.0},
        {"1280 x 720", 1280, 720, 0.0f, 16.0 / 9.0},
        {"D1 NTSC: 720 x 480 of 0.9", 720, 480, 0.9f, 720.0 * 0.9f / 480.0},
        {"LightWave 5's custom preset without its ratio: square", 640, 400, -1.0f, 1.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Scene> scene = std::make_unique<Scene>();
        scene->frame_width = c.width;
        scene->frame_height = c.height;
        scene->pixel_aspect = c.pixel_aspect;
        EXPECT_DOUBLE_EQ(frame_fit_ratio(scene.get()), c.aspect);
    }
    EXPECT_DOUBLE_EQ(frame_fit_ratio(nullptr), 4.0 / 3.0);
    // An object shown alone has no frame of its own, whatever its scene's lines hold.
    std::unique_ptr<Scene> alone = std::make_unique<Scene>();
    alone->object_alone = 1;
    alone->frame_width = 640;
    alone->frame_height = 480;
    EXPECT_EQ(frame_fit_ratio(alone.get()), 0.0);
    FrameFitRect rect = frame_fit_rect(frame_fit_ratio(alone.get()), 300, 100);
    EXPECT_TRUE(frame_fit_fills(&rect, 300, 100));
}

TEST(FrameFitTest, TheFrameLiesInTheMiddleBetweenBarsOfTheWindowsOtherShape) {
    struct Case {
        const char* what;
        double aspect;
        int32_t width, height;
        FrameFitRect rect;
    } cases[] = {
        {"4:3 in a wide window: columns left and right", 4.0 / 3.0, 320, 120, {80, 0, 160, 120}},
        {"16:9 in a 4:3 window: rows below and above", 16.0 / 9.0, 160, 120, {0, 15, 160, 90}},
        {"4:3 in 800 x 600: the whole window", 4.0 / 3.0, 800, 600, {0, 0, 800, 600}},
        {"4:3 in 1024 x 768: the whole window", 4.0 / 3.0, 1024, 768, {0, 0, 1024, 768}},
        {"an odd bar: the extra column at the right", 4.0 / 3.0, 163, 120, {1, 0, 160, 120}},
        {"within half a pixel of the shape: filled", 4.0 / 3.0, 161, 121, {0, 0, 161, 121}},
        {"a line of a window keeps a pixel", 100.0, 16, 16, {0, 7, 16, 1}},
        {"a minimised window: left alone", 4.0 / 3.0, 0, 0, {0, 0, 0, 0}},
        {"no aspect: the whole window", std::numeric_limits<double>::quiet_NaN(), 300, 100, {0, 0, 300, 100}},
        {"an infinite aspect: the whole window",
         std::numeric_limits<double>::infinity(),
         300,
         100,
         {0, 0, 300, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameFitRect rect = frame_fit_rect(c.aspect, c.width, c.height);
        EXPECT_EQ(rect.x, c.rect.x);
        EXPECT_EQ(rect.y, c.rect.y);
        EXPECT_EQ(rect.width, c.rect.width);
        EXPECT_EQ(rect.height, c.rect.height);
        EXPECT_EQ(frame_fit_fills(&rect, c.width, c.height), rect.width == c.width && rect.height == c.height);
    }
}

class AspectReadTest : public ::testing::Test {
  protected:
    LogCapture log;
    Scene* scene = nullptr;
    std::string text;

    void TearDown() override {
        if (scene != nullptr) scene_release(scene);
        texture_delete_all();
        block_free_all();
    }
    void read(const std::string& scene_text) {
        if (scene != nullptr) scene_release(scene);
        block_free_all();
        log.clear();
        scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        text = scene_text;
        FileBuffer file = {};
        scene_text_file(&file, &text, "aspect.lws");
        ASSERT_EQ(scene_text_read(scene, &file, nullptr), 0);
    }
};

// LightWave 6 and later say PixelAspect; LightWave 5 picks a preset by PixelAspectRatio, or -1
// and the CustomPixelRatio line after it, and gives its frame as CustomSize.
TEST_F(AspectReadTest, PixelAspectAndTheFrameOfEveryVersionAreRead) {
    struct Case {
        const char* what;
        std::string text;
        int32_t width, height;
        float pixel_aspect;
        bool warned;
    } cases[] = {
        {"LightWave 6: FrameSize and PixelAspect", "LWSC\n3\n\nFrameSize 720 480\nPixelAspect 0.9\n", 720,
         480, 0.9f, false},
        {"LightWave 6: no PixelAspect", "LWSC\n3\n\nFrameSize 640 480\n", 640, 480, 0.0f, false},
        {"LightWave 6: PixelAspect 0 is damage", "LWSC\n3\n\nFrameSize 640 480\nPixelAspect 0\n", 640, 480,
         0.0f, true},
        {"LightWave 5: square pixels",
         "LWSC\n1\n\nFramesPerSecond 30\nCustomSize 640 400\nPixelAspectRatio 2\n", 640, 400, 1.0f, false},
        {"LightWave 5: D1 NTSC", "LWSC\n1\n\nFramesPerSecond 30\nCustomSize 720 486\nPixelAspectRatio 1\n",
         720, 486, 0.9f, false},
        {"LightWave 5: custom",
         "LWSC\n2\n\nFramesPerSecond 30\nCustomSize 640 480\nPixelAspectRatio -1\nCustomPixelRatio 1.2\n",
         640, 480, 1.2f, false},
        {"LightWave 5: a custom ratio without the custom preset",
         "LWSC\n1\n\nFramesPerSecond 30\nPixelAspectRatio 2\nCustomPixelRatio 3\n", 0, 0, 1.0f, false},
        {"LightWave 5: an unknown preset", "LWSC\n1\n\nFramesPerSecond 30\nPixelAspectRatio 9\n", 0, 0, 1.0f,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        read(c.text);
        EXPECT_EQ(scene->frame_width, c.width);
        EXPECT_EQ(scene->frame_height, c.height);
        EXPECT_FLOAT_EQ(scene->pixel_aspect, c.pixel_aspect);
        EXPECT_EQ(log.contains("Warning : "), c.warned);
    }
}

TEST(WindowSizeTest, AnySizeFromSixteenUpToTheDesktop) {
    struct Case {
        int32_t width, height, desktop_width, desktop_height;
        int status;
    } cases[] = {
        {300, 200, 1024, 768, 0},  {16, 16, 1024, 768, 0},  {1024, 768, 1024, 768, 0},
        {15, 200, 1024, 768, -1},  {300, 0, 1024, 768, -1}, {1025, 600, 1024, 768, -1},
        {800, 769, 1024, 768, -1}, {4000, 3000, 0, 0, 0}, // no display to ask: only the smallest size is
                                                          // checked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(window_size_check(c.width, c.height, c.desktop_width, c.desktop_height), c.status);
    }
    char rule[96];
    window_size_rule(1024, 768, rule, sizeof rule);
    EXPECT_STREQ(rule, "WxH from 16x16 up to the desktop's 1024x768");
}

TEST(WindowSizeTest, TheDefaultWindowIs1280x720OrItsShapeOnASmallerDesktop) {
    struct Case {
        int32_t desktop_width, desktop_height, width, height;
    } cases[] = {
        {1920, 1080, 1280, 720}, {1280, 720, 1280, 720}, {1024, 768, 1024, 576},
        {800, 600, 800, 450},    {0, 0, 1280, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.desktop_width) + "x" + std::to_string(c.desktop_height));
        int32_t width = 0;
        int32_t height = 0;
        window_size_default(c.desktop_width, c.desktop_height, &width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}
