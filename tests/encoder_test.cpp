// The encoder's choices made without running ffmpeg: the container an output's extension names,
// the outputs it refuses, and the argument vectors of its two ffmpeg runs for each container,
// ordinary and joinable.
#include "platform/encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> values_of(const EncoderArguments& arguments) {
    std::vector<std::string> values;
    for (int i = 0; i < arguments.count; i++) values.emplace_back(arguments.values[i]);
    return values;
}

// The value that follows option in the vector; "" when the option is not there, "(last)" when
// nothing follows it.
std::string value_after(const std::vector<std::string>& values, const std::string& option) {
    for (size_t i = 0; i < values.size(); i++) {
        if (values[i] == option) return i + 1 < values.size() ? values[i + 1] : "(last)";
    }
    return "";
}

} // namespace

TEST(EncoderContainer, FollowsTheExtension) {
    struct Case {
        const char* path;
        int container;
    } cases[] = {
        {"moonrise.mp4", ENCODER_MP4},
        {"moonrise.mkv", ENCODER_MKV},
        {"moonrise.mov", ENCODER_MOV},
        {"moonrise.webm", ENCODER_WEBM},
        {"/videos/night.show.webm", ENCODER_WEBM},
        {"take.mkv/part1.mp4", ENCODER_MP4}, // the file's own extension, not its folder's
        {"MOONRISE.MP4", ENCODER_MP4},       // read without regard to case, as ffmpeg does
        {"Night.WebM", ENCODER_WEBM},
        {"moonrise.avi", -1},
        {"moonrise", -1},
        {"take.mp4/moonrise", -1},
        {"moonrise.mp4.part", -1},
        {"moonrise.mp4 ", -1},
        {"moonrise.mp", -1},
        {"moonrise.mp44", -1},
        {"", -1},
        {nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path != nullptr ? c.path : "(null)");
        EXPECT_EQ(encoder_container_of(c.path), c.container);
    }
}

TEST(EncoderContainer, OutputsThatCannotBeMade) {
    const std::string extension = std::string("a video file's name ends in ") + ENCODER_EXTENSIONS;
    struct Case {
        const char* path;
        int joinable;
        std::string refusal; // "" when the output can be made
    } cases[] = {
        {"a.mp4", 0, ""},          {"a.mp4", 1, ""},
        {"a.mkv", 1, ""},          {"a.mov", 1, ""},
        {"a.webm", 0, ""},         {"a.webm", 1, "a joinable video is H.264: .mp4, .mkv or .mov, not .webm"},
        {"a.avi", 0, extension},   {"a", 1, extension},
        {"", 0, "no output path"}, {nullptr, 0, "no output path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path != nullptr ? c.path : "(null)") + (c.joinable ? " joinable" : ""));
        EncoderSettings settings = {c.path, 320, 240, 10, 1, c.joinable};
        const char* refusal = encoder_refusal(&settings);
        EXPECT_EQ(refusal != nullptr ? std::string(refusal) : "", c.refusal);
        if (!c.refusal.empty()) {
            EXPECT_EQ(encoder_start(&settings), -2);
        }
    }
    EXPECT_NE(encoder_refusal(nullptr), nullptr);
}

TEST(EncoderArgumentsTest, KeyFramesEveryTwoSeconds) {
    struct Case {
        int64_t num, den, frames;
    } cases[] = {
        {60, 1, 120},      {25, 1, 50}, {30000, 1001, 60}, {60000, 1001, 120}, {2997, 100, 60},
        {24000, 1001, 48}, {1, 1, 2},   {1000, 1, 2000},   {0, 1, 0},          {60, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encoder_key_frames(c.num, c.den), c.frames) << c.num << "/" << c.den;
    }
}

// What each container gets from the two runs: the first codes the frames read from the pipe into
// a temporary file of the codec's own container, the second copies them and codes the music
// into the output's container.
TEST(EncoderArgumentsTest, EachContainerOrdinaryAndJoinable) {
    struct Case {
        const char* path;
        int joinable;
        const char* codec;
        bool crf;                // a constant quality (rate factor)
        const char* qp;          // "" for none
        const char* key_frames;  // -g
        const char* video_muxer; // of the temporary video
        const char* audio;
        const char* muxer;
        bool faststart;
    } cases[] = {
        {"out.mp4", 0, "libx264", true, "", "60", "mp4", "aac", "mp4", true},
        {"out.mkv", 0, "libx264", true, "", "60", "mp4", "aac", "matroska", false},
        {"out.mov", 0, "libx264", true, "", "60", "mp4", "aac", "mov", true},
        {"out.webm", 0, "libvpx-vp9", true, "", "60", "webm", "libopus", "webm", false},
        {"out.mp4", 1, "libx264", false, ENCODER_QP, "1", "mp4", "aac", "mp4", true},
        {"OUT.MKV", 1, "libx264", false, ENCODER_QP, "1", "mp4", "aac", "matroska", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.joinable ? " joinable" : ""));
        EncoderSettings settings = {c.path, 320, 240, 30000, 1001, c.joinable};
        EncoderArguments arguments;
        ASSERT_EQ(encoder_video_arguments(&settings, "/tmp/t/video.x", &arguments), 0);
        ASSERT_EQ(arguments.values[arguments.count], nullptr);
        std::vector<std::string> video = values_of(arguments);
        EXPECT_EQ(video.front(), "ffmpeg");
        EXPECT_EQ(video.back(), "file:/tmp/t/video.x");
        EXPECT_EQ(value_after(video, "-i"), "pipe:0");
        EXPECT_EQ(value_after(video, "-pixel_format"), "rgb24");
        EXPECT_EQ(value_after(video, "-video_size"), "320x240");
        EXPECT_EQ(value_after(video, "-framerate"), "30000/1001");
        EXPECT_EQ(value_after(video, "-c:v"), c.codec);
        EXPECT_EQ(value_after(video, "-pix_fmt"), "yuv420p");
        EXPECT_EQ(!value_after(video, "-crf").empty(), c.crf);
        EXPECT_EQ(value_after(video, "-qp"), c.qp);
        EXPECT_EQ(value_after(video, "-g"), c.key_frames);
        EXPECT_EQ(value_after(video, "-f"), "rawvideo"); // the input's
        EXPECT_EQ(video[video.size() - 2], c.video_muxer);
        if (!c.joinable) {
            // Exactly every 2 s: none added where a scene cuts (x264), none earlier (libvpx).
            if (std::string(c.codec) == "libx264") {
                EXPECT_EQ(value_after(video, "-sc_threshold"), "0");
            } else {
                EXPECT_EQ(value_after(video, "-keyint_min"), c.key_frames);
                EXPECT_EQ(value_after(video, "-b:v"), "0"); // constant quality, no bit-rate target
                EXPECT_EQ(value_after(video, "-row-mt"), "1");
            }
        }

        ASSERT_EQ(
            encoder_mux_arguments(&settings, "/tmp/t/video.x", "/tmp/t/music.wav", "-out.part", &arguments),
            0);
        std::vector<std::string> mux = values_of(arguments);
        EXPECT_EQ(mux.front(), "ffmpeg");
        EXPECT_EQ(value_after(mux, "-i"), "file:/tmp/t/video.x");
        EXPECT_NE(std::find(mux.begin(), mux.end(), "file:/tmp/t/music.wav"), mux.end());
        EXPECT_EQ(value_after(mux, "-c:v"), "copy");
        EXPECT_EQ(value_after(mux, "-c:a"), c.audio);
        EXPECT_EQ(value_after(mux, "-f"), c.muxer);
        EXPECT_EQ(value_after(mux, "-movflags") == "+faststart", c.faststart);
        EXPECT_EQ(mux.back(), "file:-out.part"); // a name starting with '-' stays a file name
    }
}

TEST(EncoderArgumentsTest, RefusedWithoutAContainer) {
    EncoderSettings settings = {"out.avi", 320, 240, 10, 1, 0};
    EncoderArguments arguments;
    EXPECT_EQ(encoder_video_arguments(&settings, "v", &arguments), -2);
    EXPECT_EQ(arguments.count, 0);
    EXPECT_EQ(encoder_mux_arguments(&settings, "v", "m", "t", &arguments), -2);
    EXPECT_EQ(encoder_video_arguments(nullptr, "v", &arguments), -2);
    settings.path = "out.mp4";
    EXPECT_EQ(encoder_mux_arguments(&settings, "v", nullptr, "t", &arguments), -2);
}
