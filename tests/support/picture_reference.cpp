#include "tests/support/picture_reference.h"

#include "tests/support/child_process.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

typedef std::vector<uint8_t> Bytes;

std::string reference_program(const std::string& name) {
    const char* path = getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::filesystem::path candidate = std::filesystem::path(folder) / name;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
    }
    return "";
}

// Rows come top first from both programs; the registry's layout starts at the bottom.
static Bytes reference_flip(const Bytes& top_first, int width, int height) {
    size_t row = static_cast<size_t>(width) * 4;
    Bytes out(top_first.size());
    for (int y = 0; y < height; y++) {
        std::copy(top_first.begin() + static_cast<long>(y * row),
                  top_first.begin() + static_cast<long>((y + 1) * row),
                  out.begin() + static_cast<long>((height - 1 - y) * row));
    }
    return out;
}

bool reference_ffmpeg(const std::string& file, int width, int height, bool sixteen,
                      const std::string& scratch_dir, ReferencePicture* out) {
    std::string ffmpeg = reference_program("ffmpeg");
    if (ffmpeg.empty()) return false;
    ChildRun run = child_run({ffmpeg, "-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo",
                              "-pix_fmt", sixteen ? "rgba64be" : "rgba", "-"},
                             {}, "", scratch_dir);
    size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (run.exit_code != 0 || run.out.size() != pixels * (sixteen ? 8 : 4)) return false;
    Bytes rgba(pixels * 4);
    for (size_t i = 0; i < rgba.size(); i++) {
        // Big-endian samples: the high byte comes first.
        rgba[i] = static_cast<uint8_t>(run.out[sixteen ? i * 2 : i]);
    }
    out->width = width;
    out->height = height;
    out->rgba = reference_flip(rgba, width, height);
    return true;
}

bool reference_ffmpeg_run(const std::vector<std::string>& arguments, const std::string& scratch_dir) {
    std::string ffmpeg = reference_program("ffmpeg");
    if (ffmpeg.empty()) return false;
    std::vector<std::string> all = {ffmpeg, "-v", "error", "-y"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return child_run(all, {}, "", scratch_dir).exit_code == 0;
}

// The header of a binary PPM: "P6", width, height, maxval, one whitespace byte.
static bool reference_ppm_header(const std::string& text, int* width, int* height, int* maxval,
                                 size_t* data) {
    std::istringstream in(text);
    std::string magic;
    if (!(in >> magic >> *width >> *height >> *maxval) || magic != "P6") return false;
    *data = static_cast<size_t>(in.tellg()) + 1;
    return *width > 0 && *height > 0 && *maxval > 0 && *maxval < 65536;
}

bool reference_ilbmtoppm(const std::string& file, const std::vector<std::string>& options,
                         const std::string& scratch_dir, ReferencePicture* out) {
    std::string program = reference_program("ilbmtoppm");
    if (program.empty()) return false;
    std::vector<std::string> arguments = {program};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(file);
    ChildRun run = child_run(arguments, {}, "", scratch_dir);
    int width = 0, height = 0, maxval = 0;
    size_t data = 0;
    if (run.exit_code != 0 || !reference_ppm_header(run.out, &width, &height, &maxval, &data)) return false;
    size_t sample_bytes = maxval > 255 ? 2 : 1;
    size_t samples = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    if (run.out.size() < data + samples * sample_bytes) return false;
    Bytes rgba;
    for (size_t i = 0; i < samples; i++) {
        const uint8_t* at = reinterpret_cast<const uint8_t*>(run.out.data()) + data + i * sample_bytes;
        unsigned value = sample_bytes == 2 ? (at[0] << 8) | at[1] : at[0];
        rgba.push_back(static_cast<uint8_t>((value * 255 + static_cast<unsigned>(maxval) / 2) /
                                            static_cast<unsigned>(maxval)));
        if (i % 3 == 2) rgba.push_back(255);
    }
    out->width = width;
    out->height = height;
    out->rgba = reference_flip(rgba, width, height);
    return true;
}

std::vector<uint8_t> reference_ppm(const ReferencePicture& picture) {
    std::string header =
        "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    Bytes out(header.begin(), header.end());
    size_t row = static_cast<size_t>(picture.width) * 4;
    for (int y = picture.height - 1; y >= 0; y--) {
        for (int x = 0; x < picture.width; x++) {
            const uint8_t* pixel =
                picture.rgba.data() + static_cast<size_t>(y) * row + static_cast<size_t>(x) * 4;
            out.insert(out.end(), pixel, pixel + 3);
        }
    }
    return out;
}
