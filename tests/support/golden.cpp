#include "tests/support/golden.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

std::string golden_path(const std::string& name) {
    return std::string(TAVRIX_SOURCE_DIR) + "/tests/golden/" + name + ".png";
}

// PNG rows run top first, OpenGL's bottom first.
static std::vector<uint8_t> golden_flip(int width, int height, const std::vector<uint8_t>& rows) {
    size_t stride = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> flipped(rows.size());
    for (int y = 0; y < height; y++) {
        memcpy(&flipped[static_cast<size_t>(y) * stride], &rows[static_cast<size_t>(height - 1 - y) * stride],
               stride);
    }
    return flipped;
}

static bool golden_write(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> top_first = golden_flip(width, height, rgb);
    return stbi_write_png(path.c_str(), width, height, 3, top_first.data(), width * 3) != 0;
}

static std::string golden_actual_path(const std::string& name) {
    const char* base = getenv("TAVRIX_TEST_TMP");
    return std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/" + name + ".actual.png";
}

// How the frame differs: how many pixels, by how much at most, and where first (x, y from the
// bottom left, as OpenGL counts).
static std::string golden_describe(int width, const std::vector<uint8_t>& want,
                                   const std::vector<uint8_t>& got) {
    size_t pixels = 0;
    size_t first = 0;
    int largest = 0;
    for (size_t i = 0; i < want.size(); i += 3) {
        int d = 0;
        for (size_t c = 0; c < 3; c++) d = std::max(d, std::abs(int(want[i + c]) - int(got[i + c])));
        if (d == 0) continue;
        if (pixels++ == 0) first = i / 3;
        largest = std::max(largest, d);
    }
    return std::to_string(pixels) + " pixels differ, by up to " + std::to_string(largest) + ", first at (" +
           std::to_string(first % static_cast<size_t>(width)) + ", " +
           std::to_string(first / static_cast<size_t>(width)) + ")";
}

GoldenResult golden_compare(const std::string& name, int width, int height, const std::vector<uint8_t>& rgb) {
    std::string path = golden_path(name);
    const char* update = getenv("TAVRIX_UPDATE_GOLDEN");
    if (update != nullptr && strcmp(update, "1") == 0) {
        if (!golden_write(path, width, height, rgb)) return {false, "cannot write " + path};
        return {true, "wrote " + path};
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    uint8_t* pixels = stbi_load(path.c_str(), &w, &h, &channels, 3);
    if (pixels == nullptr) return {false, "cannot read " + path + " (TAVRIX_UPDATE_GOLDEN=1 writes it)"};
    std::vector<uint8_t> golden(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    stbi_image_free(pixels);
    if (w != width || h != height) {
        return {false, path + " is " + std::to_string(w) + " x " + std::to_string(h) + ", the frame " +
                           std::to_string(width) + " x " + std::to_string(height)};
    }
    std::vector<uint8_t> want = golden_flip(width, height, golden);
    if (want == rgb) return {true, ""};
    std::string actual = golden_actual_path(name);
    golden_write(actual, width, height, rgb);
    return {false, name + ": " + golden_describe(width, want, rgb) + "; the frame is in " + actual};
}
