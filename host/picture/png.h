// Pictures of the emulated screen as PNG files (libpng).
#pragma once
#include <cstdint>

// A w x h picture of 0xRRGGBB pixels as a PNG file; 0 on success.
int png_write_rgb(const char* path, const uint32_t* rgb, int w, int h);
