// Reading a screenshot back: a PNG file as 0xRRGGBB pixels.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test_pc {

struct PICTURE {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;   // empty when the file could not be read
    uint32_t at(int x, int y) const { return rgb[(size_t)y * (size_t)w + (size_t)x]; }
};

inline PICTURE read_png(const std::string& path) {
    PICTURE p;
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return p;
    p.w = (int)image.width;
    p.h = (int)image.height;
    p.rgb.resize((size_t)p.w * (size_t)p.h);
    for (size_t i = 0; i < p.rgb.size(); i++)
        p.rgb[i] = (uint32_t)bytes[3 * i] << 16 | (uint32_t)bytes[3 * i + 1] << 8 | bytes[3 * i + 2];
    return p;
}

}  // namespace test_pc
