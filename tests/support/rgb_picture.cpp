#include "tests/support/rgb_picture.h"

#include <stb_image.h>

RgbPicture rgb_picture_load(const std::string& path) {
    RgbPicture picture;
    int channels = 0;
    uint8_t* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (pixels == nullptr) return RgbPicture();
    picture.rgb.assign(pixels, pixels + static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
    stbi_image_free(pixels);
    return picture;
}
