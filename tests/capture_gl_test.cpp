// The capture modes as a user runs them: the tavrix program of this build as a child process with
// an argument vector, on a fixture show packed into Moonrise.TVX, its output checked with
// ffprobe and ffmpeg (also run with argument vectors) or read back directly.
#include "content/writer/lws_writer.h"
#include "content/writer/render_content.h"
#include "content/writer/tga_writer.h"
#include "tests/support/player_fixture.h"
#include "tests/support/rgb_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Slot s of the fixture show clears to (s / 10, 0.25, 0.5), so every frame tells its scene.
float backdrop_red(int slot) {
    return static_cast<float>(slot) / 10.0f;
}

std::string scene_text(int slot, int last_frame) {
    LwsWriter writer;
    lws_begin(&writer);
    lws_timing(&writer, 0, last_frame, 1, 30);
    lws_triple(&writer, "BackdropColor", backdrop_red(slot), 0.25f, 0.5f);
    lws_null_object(&writer, "Null");
    lws_camera(&writer, "Camera");
    return lws_finish(&writer);
}

// The program on PATH, as a shell would find it; "" when there is none.
std::string find_program(const std::string& name) {
    const char* path = getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        fs::path candidate = fs::path(folder) / name;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

// "key=value" lines of ffprobe's default writer without section wrappers.
std::map<std::string, std::string> probe_values(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

struct Rgb {
    int r, g, b;
};

struct Png : RgbPicture {
    Rgb at(int x, int y) const {
        const uint8_t* p = RgbPicture::at(x, y);
        return {p[0], p[1], p[2]};
    }
};

Png load_png(const std::string& path) {
    return Png{rgb_picture_load(path)};
}

bool near(Rgb pixel, float r, float g, float b) {
    auto close = [](int value, float wanted) {
        return std::abs(value - static_cast<int>(wanted * 255.0f + 0.5f)) <= 1;
    };
    return close(pixel.r, r) && close(pixel.g, g) && close(pixel.b, b);
}

bool row_is_backdrop(const Png& png, int y, int slot) {
    for (int x = 0; x < png.width; x++) {
        if (!near(png.at(x, y), backdrop_red(slot), 0.25f, 0.5f)) return false;
    }
    return true;
}

std::string frame_name(int frame) {
    char name[32];
    snprintf(name, sizeof name, "frame-%06d.png", frame);
    return name;
}

// 16-bit stereo samples of a WAV file written by the player (44-byte header).
std::vector<int16_t> wav_samples(const std::string& path) {
    std::vector<uint8_t> bytes = read_file_bytes(path);
    std::vector<int16_t> samples;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    return samples;
}

} // namespace

class CaptureTest : public PlayerTest {
  protected:
    // Slot 0 the overlay (10 s, never reached: the show is 5.5 s long), then 1 s and 0.5 s scenes
    // taking turns, and half a second of a 440 Hz tone as the music.
    void SetUp() override {
        PlayerTest::SetUp();
        if (IsSkipped()) return;
        dir.write("show/Demo/scns/0.lws", scene_text(0, 300));
        for (int slot = 1; slot <= 7; slot++)
            dir.write("show/Demo/scns/" + std::to_string(slot) + ".lws",
                      scene_text(slot, slot % 2 == 1 ? 30 : 15));
        dir.write("show/Demo/music/night-cruise.mp3",
                  read_file_bytes(TAVRIX_SOURCE_DIR "/tests/data/tone_440hz_44100_stereo.mp3"));
        pack_show();
    }

    ChildRun tool(const std::string& program, const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return child_run(all, {}, dir.path(), dir.path());
    }

    void write_program(const std::string& relative, const std::string& script) {
        std::string path = dir.write(relative, script);
        fs::permissions(path, fs::perms::owner_all);
    }
};

// The whole show at 10 fps: 1 s and 0.5 s scenes each also draw the frame on which they end, so
// 4 x 11 + 3 x 6 = 62 frames, and the capture ends with the show. Music for exactly those frames.
TEST_F(CaptureTest, FramesOfTheWholeShowWithItsMusicTheSameEveryRun) {
    std::vector<std::string> options = {"--fps", "10", "--resolution", "320x240", "--stats"};
    std::vector<std::string> first = options;
    first.insert(first.begin(), {"--capture-frames", "first"});
    ChildRun run = play(first);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("Captured 62 frames (6.20 s of the show)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Frames and music written to first"), std::string::npos) << run.err;
    for (int frame = 0; frame < 62; frame++)
        ASSERT_TRUE(file_exists(dir.at("first/" + frame_name(frame)))) << frame;
    EXPECT_FALSE(file_exists(dir.at("first/" + frame_name(62))));

    // Top row first, red, green, blue: the text of the statistics is at the top, the bottom
    // rows are the backdrop. Slot 1 plays frames 0 to 10, slot 2 starts with frame 11.
    Png picture = load_png(dir.at("first/" + frame_name(0)));
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 240);
    bool text_on_top = false;
    for (int y = 0; y < 20; y++) text_on_top = text_on_top || !row_is_backdrop(picture, y, 1);
    EXPECT_TRUE(text_on_top);
    for (int y = 200; y < 240; y++) ASSERT_TRUE(row_is_backdrop(picture, y, 1)) << "row " << y;
    EXPECT_TRUE(row_is_backdrop(load_png(dir.at("first/" + frame_name(10))), 239, 1));
    EXPECT_TRUE(row_is_backdrop(load_png(dir.at("first/" + frame_name(11))), 239, 2));
    EXPECT_TRUE(row_is_backdrop(load_png(dir.at("first/" + frame_name(61))), 239, 7));

    // 6.2 s of music, starting with frame 0: the half-second tone is heard from the start and
    // is over after its half second, then silence.
    std::vector<int16_t> music = wav_samples(dir.at("first/music.wav"));
    ASSERT_EQ(music.size(), 62u * 4410 * 2);
    size_t first_sound = music.size();
    size_t last_sound = 0;
    for (size_t i = 0; i < music.size(); i++) {
        if (music[i] == 0) continue;
        if (first_sound == music.size()) first_sound = i;
        last_sound = i;
    }
    EXPECT_LT(first_sound / 2, 44100u / 20);
    EXPECT_GT(last_sound / 2, 44100u * 45 / 100);
    EXPECT_LT(last_sound / 2, 44100u * 55 / 100);

    std::vector<std::string> second = options;
    second.insert(second.begin(), {"--capture-frames", "second"});
    ASSERT_EQ(play(second).exit_code, 0);
    for (int frame = 0; frame < 62; frame++) {
        ASSERT_EQ(read_file_bytes(dir.at("first/" + frame_name(frame))),
                  read_file_bytes(dir.at("second/" + frame_name(frame))))
            << frame;
    }
    EXPECT_EQ(read_file_bytes(dir.at("first/music.wav")), read_file_bytes(dir.at("second/music.wav")));
}

// The check: the first 3 seconds at 320 x 240 and 10 fps are 30 frames of H.264 and
// 3 seconds of AAC, and a second run decodes to the same frames. SDL_VIDEODRIVER is empty:
// the program chooses the offscreen driver itself.
TEST_F(CaptureTest, VideoOfTheFirstThreeSeconds) {
    std::string ffprobe = find_program("ffprobe");
    std::string ffmpeg = find_program("ffmpeg");
    if (ffprobe.empty() || ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed";
    for (const char* name : {"a.mp4", "b.mp4"}) {
        ChildRun run = play({"--capture", name, "--fps", "10", "--duration", "3", "--resolution", "320x240"},
                            {"SDL_VIDEODRIVER="});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.err.find(std::string("Video written to ") + name), std::string::npos) << run.err;
        EXPECT_FALSE(file_exists(dir.at(std::string(name) + ".part")));
    }
    ChildRun video = tool(ffprobe, {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                    "stream=codec_name,width,height,pix_fmt,nb_read_frames,avg_frame_rate",
                                    "-of", "default=noprint_wrappers=1", "a.mp4"});
    ASSERT_EQ(video.exit_code, 0) << video.err;
    std::map<std::string, std::string> v = probe_values(video.out);
    EXPECT_EQ(v["codec_name"], "h264");
    EXPECT_EQ(v["pix_fmt"], "yuv420p");
    EXPECT_EQ(v["width"], "320");
    EXPECT_EQ(v["height"], "240");
    EXPECT_EQ(v["avg_frame_rate"], "10/1");
    EXPECT_EQ(v["nb_read_frames"], "30");

    ChildRun audio = tool(ffprobe, {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                    "stream=codec_name,sample_rate,channels,duration", "-of",
                                    "default=noprint_wrappers=1", "a.mp4"});
    ASSERT_EQ(audio.exit_code, 0) << audio.err;
    std::map<std::string, std::string> a = probe_values(audio.out);
    EXPECT_EQ(a["codec_name"], "aac");
    EXPECT_EQ(a["sample_rate"], "44100");
    EXPECT_EQ(a["channels"], "2");
    EXPECT_NEAR(atof(a["duration"].c_str()), 3.0, 0.05) << audio.out;

    std::vector<std::string> hashes;
    for (const char* name : {"a.mp4", "b.mp4"}) {
        ChildRun decoded = tool(ffmpeg, {"-v", "error", "-i", name, "-map", "0:v:0", "-f", "framemd5", "-"});
        ASSERT_EQ(decoded.exit_code, 0) << decoded.err;
        hashes.push_back(decoded.out);
    }
    int frames = 0;
    std::istringstream lines(hashes[0]);
    for (std::string line; std::getline(lines, line);) frames += !line.empty() && line[0] != '#';
    EXPECT_EQ(frames, 30) << hashes[0];
    EXPECT_EQ(hashes[0], hashes[1]);
}

// Without ffmpeg, or with one that fails at either of its two runs, the capture says what went
// wrong, exits with 1 and leaves an earlier file of the output's name as it was.
TEST_F(CaptureTest, FfmpegMissingOrFailing) {
    write_program("dies/ffmpeg", "#!/bin/sh\necho 'fake ffmpeg: refusing' >&2\nexit 3\n");
    write_program("no-mux/ffmpeg", "#!/bin/sh\ncase \" $* \" in *' copy '*) echo 'fake ffmpeg: no mux' >&2; "
                                   "exit 4;; esac\ncat >/dev/null\nexit 0\n");
    struct Case {
        std::string path;
        std::string message;
        bool loads; // the show was loaded before the failure
    } cases[] = {
        {"/nonexistent-folder",
         "Cannot start ffmpeg: it is not installed or not on PATH (install the Debian package ffmpeg)",
         false},
        {dir.at("dies") + ":/usr/bin:/bin", "ffmpeg failed while encoding the video (exit status 3", true},
        {dir.at("no-mux") + ":/usr/bin:/bin", "ffmpeg failed while adding the music (exit status 4", true},
    };
    for (const Case& c : cases) {
        dir.write("old.mp4", "an earlier capture");
        ChildRun run =
            play({"--capture", "old.mp4", "--fps", "10", "--duration", "1", "--resolution", "320x240"},
                 {"PATH=" + c.path});
        EXPECT_EQ(run.exit_code, 1) << c.path << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.path << "\n" << run.err;
        EXPECT_EQ(run.err.find("Loading scene") != std::string::npos, c.loads) << c.path << "\n" << run.err;
        std::vector<uint8_t> old = read_file_bytes(dir.at("old.mp4"));
        EXPECT_EQ(std::string(old.begin(), old.end()), "an earlier capture") << c.path;
        EXPECT_FALSE(file_exists(dir.at("old.mp4.part"))) << c.path;
    }
}

TEST_F(CaptureTest, OptionsAndOutputsThatCannotBeUsed) {
    dir.write("a-file", "");
    struct Case {
        std::vector<std::string> arguments;
        int exit_code;
        std::string err;
    } cases[] = {
        {{"--capture", "x.mp4", "--fps", "0"}, 2, "--fps takes 1 to 1000 frames a second"},
        {{"--capture", "x.mp4", "--fps", "60fps"}, 2, "not '60fps'"},
        {{"--capture", "x.mp4", "--duration", "0"}, 2, "--duration takes seconds of show time"},
        {{"--capture", "x.mp4", "--resolution", "321x240"}, 2, "even sides for a video), not '321x240'"},
        {{"--capture-frames", "f", "--resolution", "8x8"}, 2, "from 16x16 to 8192x8192"},
        {{"--capture", "x.mp4", "--resolution", "wide"}, 2, "not 'wide'"},
        {{"--fps", "30"}, 2, "--fps goes with --capture or --capture-frames"},
        {{"--duration", "3", "--no-launcher"}, 2, "--duration goes with --capture"},
        {{"--capture", "x.mp4", "--capture-frames", "f"}, 2, "choose one of --capture and --capture-frames"},
        {{"--capture", ""}, 2, "a capture needs the name of its output"},
        {{"--capture", "x.avi"},
         2,
         "tavrix: cannot capture to 'x.avi': a video file's name ends in .mp4, .mkv, .mov or .webm\n"},
        {{"--capture", "moonrise"}, 2, "cannot capture to 'moonrise': a video file's name ends in .mp4"},
        {{"--capture", "x.webm", "--joinable"},
         2,
         "cannot capture to 'x.webm': a joinable video is H.264: .mp4, .mkv or .mov, not .webm"},
        {{"--joinable", "--no-launcher"}, 2, "--joinable goes with --capture"},
        {{"--capture", "no-such-folder/x.mp4"}, 1, "Cannot write file no-such-folder/x.mp4.part"},
        {{"--capture-frames", "a-file/frames"}, 1, "Cannot make the folder a-file/frames"},
    };
    for (const Case& c : cases) {
        ChildRun run = play(c.arguments);
        std::string name = c.arguments[0] + " " + c.arguments[1];
        EXPECT_EQ(run.exit_code, c.exit_code) << name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << name << " said:\n" << run.err;
        EXPECT_EQ(run.err.find("Loading scene"), std::string::npos) << name;
        if (c.exit_code == 2) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << name << " said:\n" << run.err;
        }
    }
    ChildRun help = play({"--help"});
    EXPECT_NE(help.out.find("--capture FILE.mp4"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--capture-frames DIR"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--joinable"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("not meant\nto be joined"), std::string::npos) << help.out;
}

// The container follows the extension, whatever its case; each holds the codecs it is known by.
TEST_F(CaptureTest, EachContainerHoldsItsCodecs) {
    std::string ffprobe = find_program("ffprobe");
    if (ffprobe.empty()) GTEST_SKIP() << "ffmpeg is not installed";
    struct Case {
        const char* name;
        const char* format; // ffprobe's format_name
        const char* video;
        const char* audio;
    } cases[] = {
        {"a.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac"},
        {"a.mkv", "matroska,webm", "h264", "aac"},
        {"A.MOV", "mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac"},
        {"a.webm", "matroska,webm", "vp9", "opus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildRun run =
            play({"--capture", c.name, "--fps", "10", "--duration", "1", "--resolution", "160x120"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        ChildRun probe =
            tool(ffprobe, {"-v", "error", "-count_frames", "-show_entries",
                           "format=format_name:stream=codec_type,codec_name,nb_read_frames,width", "-of",
                           "default=noprint_wrappers=1", c.name});
        ASSERT_EQ(probe.exit_code, 0) << probe.err;
        // The video stream comes first, so its values are the first of each name.
        EXPECT_NE(probe.out.find(std::string("codec_name=") + c.video + "\ncodec_type=video\nwidth=160\n"),
                  std::string::npos)
            << probe.out;
        EXPECT_NE(probe.out.find("nb_read_frames=10\n"), std::string::npos) << probe.out;
        EXPECT_NE(probe.out.find(std::string("codec_name=") + c.audio + "\ncodec_type=audio\n"),
                  std::string::npos)
            << probe.out;
        EXPECT_NE(probe.out.find(std::string("format_name=") + c.format + "\n"), std::string::npos)
            << probe.out;
    }
}

// An ordinary video has a key frame every 2 s and at no other frame, though the fixture show
// cuts to another scene every second or half second; a joinable one has nothing else.
TEST_F(CaptureTest, KeyFramesEveryTwoSecondsOrEveryFrameWhenJoinable) {
    std::string ffprobe = find_program("ffprobe");
    if (ffprobe.empty()) GTEST_SKIP() << "ffmpeg is not installed";
    struct Case {
        bool joinable;
        std::vector<int> key_frames;
    } cases[] = {{false, {0, 20, 40}}, {true, {}}};
    for (int frame = 0; frame < 50; frame++) cases[1].key_frames.push_back(frame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joinable ? "joinable" : "ordinary");
        std::vector<std::string> arguments = {"--capture",  "k.mp4", "--fps",        "10",
                                              "--duration", "5",     "--resolution", "160x120"};
        if (c.joinable) arguments.push_back("--joinable");
        ChildRun run = play(arguments);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        ChildRun frames = tool(ffprobe, {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                         "frame=key_frame", "-of", "default=noprint_wrappers=1", "k.mp4"});
        ASSERT_EQ(frames.exit_code, 0) << frames.err;
        // One key_frame line a frame; a frame's side data (x264's settings) has lines of its own.
        std::vector<int> keys;
        std::istringstream lines(frames.out);
        int frame = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("key_frame=", 0) != 0) continue;
            if (line == "key_frame=1") keys.push_back(frame);
            frame++;
        }
        EXPECT_EQ(frame, 50);
        EXPECT_EQ(keys, c.key_frames);
    }
}

// The player with its standard error stream on a pseudo-terminal, as a user at a terminal runs
// it: what that stream showed, and the exit code.
static ChildRun run_on_terminal(const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment, const std::string& folder) {
    ChildRun run = {-1, "", ""};
    int terminal = -1;
    int client = -1;
    if (openpty(&terminal, &client, nullptr, nullptr, nullptr) != 0) return run;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(client, 2);
        close(client);
        close(terminal);
        for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (chdir(folder.c_str()) == 0) execv(argv[0], argv.data());
        _exit(127);
    }
    close(client);
    char buffer[4096];
    // The terminal's reads end with EIO once the child and everything it started closed it.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
        run.err.append(buffer, static_cast<size_t>(got));
    close(terminal);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    return run;
}

// On a terminal the progress is one bar redrawn in place: the share done, the show time and the
// speed against real time, and no lines of tenths.
TEST_F(CaptureTest, ProgressBarOnATerminal) {
    std::vector<std::string> arguments = {tavrix,
                                          "--archive",
                                          dir.at("Moonrise.TVX"),
                                          "--capture-frames",
                                          "t",
                                          "--fps",
                                          "10",
                                          "--duration",
                                          "3",
                                          "--resolution",
                                          "64x48"};
    ChildRun run = run_on_terminal(arguments, environment, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(
        run.err.find(
            "\r\033[K[####################....................] 50 %  1.5 s of the show, frame 15 of 30, "),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(" x real time"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("] 100 %  3.0 s of the show, frame 30 of 30, "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(" %: "), std::string::npos) << run.err;
}

// Without a terminal the progress is a line for each tenth done, for a video and for frames
// alike, and no bar's control characters.
TEST_F(CaptureTest, ProgressLinesWithoutATerminal) {
    std::string ffmpeg = find_program("ffmpeg");
    for (const char* mode : {"--capture", "--capture-frames"}) {
        SCOPED_TRACE(mode);
        bool video = std::string(mode) == "--capture";
        if (video && ffmpeg.empty()) continue;
        ChildRun run =
            play({mode, video ? "p.mp4" : "p", "--fps", "10", "--duration", "3", "--resolution", "64x48"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        std::vector<std::string> progress;
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);) {
            if (line.find(" %: ") != std::string::npos) progress.push_back(line);
        }
        ASSERT_EQ(progress.size(), 10u) << run.err;
        for (size_t i = 0; i < progress.size(); i++) {
            std::string start = "Captured " + std::to_string(10 * (i + 1)) + " %: ";
            EXPECT_EQ(progress[i].rfind(start, 0), 0u) << progress[i];
            EXPECT_NE(progress[i].find(" s of the show, "), std::string::npos) << progress[i];
            EXPECT_NE(progress[i].find(" x real time"), std::string::npos) << progress[i];
        }
        EXPECT_EQ(progress[2].find("Captured 30 %: 0.9 s of the show, "), 0u) << progress[2];
        EXPECT_EQ(run.err.find('\r'), std::string::npos);
        EXPECT_EQ(run.err.find('\033'), std::string::npos);
    }
}

// --scene counts the show's scenes from 1 without the title overlay; --start counts from there.
TEST_F(CaptureTest, SceneAndStartBeginWhereTheySay) {
    struct Case {
        std::vector<std::string> range;
        int slot; // whose backdrop the first frame shows
        const char* said;
    } cases[] = {
        {{"--scene", "1"}, 1, nullptr},
        {{"--scene", "3"}, 3, nullptr},
        {{"--scene", "2", "--start", "0.6"}, 3, nullptr}, // scene 2 plays 0.5 s
        {{"--start", "2.1"}, 3, nullptr},
        {{"--scene", "9"}, 1, "Warning : the show has 7 scenes, not 9: it begins with the first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range[1]);
        std::vector<std::string> arguments = {"--capture-frames", "out", "--fps", "10", "--duration", "0.1"};
        arguments.insert(arguments.end(), c.range.begin(), c.range.end());
        ChildRun run = play(arguments);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_TRUE(row_is_backdrop(load_png(dir.at("out/" + frame_name(0))), 0, c.slot));
        EXPECT_EQ(run.err.find("Warning") != std::string::npos, c.said != nullptr) << run.err;
        if (c.said != nullptr) {
            EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        }
    }
}

// The hashes of a framemd5 listing, one per frame, without the frame times.
static std::vector<std::string> frame_hashes(const std::string& listing) {
    std::vector<std::string> hashes;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        hashes.push_back(line.substr(line.rfind(',') + 1));
    }
    return hashes;
}

// A scene of a turning, lit, smooth ball with a checkered picture: a video coder that lets frames
// refer to others codes the first frames of a part unlike the same frames in the whole, and the
// first frame drawn after frames passed over shows OpenGL state the passed frames did not set.
static void write_ball_show(TempDir* dir) {
    const uint8_t orange[3] = {230, 120, 20};
    const uint8_t teal[3] = {20, 120, 130};
    dir->write("show/Demo/images/checker.tga",
               tga_writer_encode(picture_checker(32, 32, 4, orange, teal), {}));
    ObjectSpec ball;
    ball.mesh = mesh_sphere(0.8f, 24, 16);
    ball.surfaces = {surface_named("Ball", 1, 1, 1, true)};
    ball.surfaces[0].blocks = {image_block("COLR", 1, "", 0, 0, 0.4f)};
    ball.clips = {"C:\\Demo\\images\\checker.tga"};
    dir->write("show/Demo/objs/ball.lwo", object_spec_bytes(ball));
    for (int slot = 1; slot <= 7; slot++) {
        LwsWriter w;
        scene_start(&w);
        lws_object(&w, "C:\\Demo\\objs\\ball.lwo");
        LwsEnvelopeText turn;
        turn.keys = {{0.0f, 0.0f}, {6.0f, 2.0f}};
        lws_motion(&w, "ObjectMotion", {lws_constant(0), lws_constant(0), lws_constant(3), turn});
        scene_light(&w, "Lamp", 1, 1, 0.9f, 0.8f, 1, placed_at(-2, 2, 0));
        scene_camera(&w);
        dir->write("show/Demo/scns/" + std::to_string(slot) + ".lws", lws_finish(&w));
    }
}

// A capture that starts later writes exactly the frames a whole capture has from that point, so
// parts captured apart join into the whole (ffmpeg's concat): as a joinable video (ffmpeg's
// framemd5 of the decoded frames, and two parts joined by concat without coding them again) and
// as PNG files, for the fixture show and for a turning textured ball.
TEST_F(CaptureTest, APartStartingLaterHasTheWholeCapturesFrames) {
    std::string ffmpeg = find_program("ffmpeg");
    if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed";
    // The frames of a capture, one text per frame: framemd5 hashes of a video, PNG bytes.
    auto decoded_frames = [&](const std::vector<std::string>& input) {
        std::vector<std::string> arguments = {"-v", "error"};
        arguments.insert(arguments.end(), input.begin(), input.end());
        arguments.insert(arguments.end(), {"-map", "0:v:0", "-f", "framemd5", "-"});
        ChildRun decoded = tool(ffmpeg, arguments);
        EXPECT_EQ(decoded.exit_code, 0) << decoded.err;
        return frame_hashes(decoded.out);
    };
    auto frames_of = [&](const std::vector<std::string>& range, bool video,
                         const std::string& name = "out.mp4") {
        std::vector<std::string> arguments = {"--fps", "10", "--resolution", "160x120"};
        arguments.push_back(video ? "--capture" : "--capture-frames");
        arguments.push_back(video ? name : "out");
        if (video) arguments.push_back("--joinable");
        arguments.insert(arguments.end(), range.begin(), range.end());
        fs::remove_all(dir.at("out"));
        ChildRun run = play(arguments);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        std::vector<std::string> frames;
        if (video) return decoded_frames({"-i", name});
        for (int f = 0; file_exists(dir.at("out/" + frame_name(f))); f++) {
            std::vector<uint8_t> bytes = read_file_bytes(dir.at("out/" + frame_name(f)));
            frames.emplace_back(bytes.begin(), bytes.end());
        }
        return frames;
    };
    struct Case {
        const char* show;
        bool ball;
        size_t whole_frames;
    } cases[] = {{"fixture", false, 62}, {"ball", true, 45}};
    for (const Case& c : cases) {
        if (c.ball) {
            write_ball_show(&dir);
            pack_show();
        }
        for (bool video : {true, false}) {
            SCOPED_TRACE(std::string(c.show) + (video ? ", video" : ", PNG files"));
            std::vector<std::string> whole = frames_of(
                c.ball ? std::vector<std::string>{"--duration", "4.5"} : std::vector<std::string>{}, video);
            std::vector<std::string> part = frames_of({"--start", "2.5", "--duration", "2"}, video);
            ASSERT_EQ(whole.size(), c.whole_frames);
            ASSERT_EQ(part.size(), 20u);
            EXPECT_TRUE(part == std::vector<std::string>(whole.begin() + 25, whole.begin() + 45));
            if (!video || !c.ball) continue;
            std::vector<std::string> first = frames_of({"--duration", "2.5"}, video, "first.mp4");
            frames_of({"--start", "2.5", "--duration", "2"}, video, "second.mp4");
            dir.write("parts.txt", "file 'first.mp4'\nfile 'second.mp4'\n");
            ChildRun joined = tool(ffmpeg, {"-v", "error", "-f", "concat", "-safe", "0", "-i", "parts.txt",
                                            "-c", "copy", "-y", "joined.mp4"});
            ASSERT_EQ(joined.exit_code, 0) << joined.err;
            EXPECT_EQ(first.size(), 25u);
            EXPECT_TRUE(decoded_frames({"-i", "joined.mp4"}) == whole);
        }
    }
}
