// Pictures to PNG files (8-bit RGB, no alpha) with libpng.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "host/png.h"

#include "pc/vga.h"

// Encodes 0xRRGGBB pixels as an 8-bit RGB PNG through libpng, one row at a time; the screen writer
// below renders into its own buffer and hands it to this encoder. Zero means success, and a
// failure once the file is open closes and removes it.
int png_write_rgb(const char* path, const uint32_t* pixels, int w, int h) {
    if (!path || !pixels || w <= 0 || h <= 0) return 1;
    FILE* f = fopen(path, "wb");
    if (!f) return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_bytep row = (png_bytep)malloc((size_t)w * 3);
    if (!png || !info || !row) {
        png_destroy_write_struct(&png, &info);
        free(row);
        fclose(f);
        remove(path);
        return 1;
    }
    // libpng reports errors by jumping back here; nothing below owns
    // anything that needs unwinding.
    if (setjmp(png_jmpbuf(png))) {
        // Reached by a jump from the libpng calls below; png, info and row are not reassigned
        // after setjmp, so their values still hold here.
        png_destroy_write_struct(&png, &info);
        free(row);
        fclose(f);
        remove(path);
        return 1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; y++) {
        const uint32_t* src = pixels + (size_t)y * w;
        for (int x = 0; x < w; x++) {
            // 0x123456 becomes the bytes 0x12, 0x34, 0x56; the top eight bits are dropped.
            row[3 * x] = (png_byte)(src[x] >> 16);
            row[3 * x + 1] = (png_byte)(src[x] >> 8);
            row[3 * x + 2] = (png_byte)src[x];
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    free(row);
    // Closing flushes buffered data, so a full disk may show only here.
    if (fclose(f) != 0) {
        remove(path);
        return 1;
    }
    return 0;
}

int vga_write_png(const char* path) {
    static uint32_t picture[SCREEN_W * SCREEN_H];
    int w, h;
    // Rows must lie w pixels apart, as the encoder steps by w.
    vga_render(picture, &w, &h);
    return png_write_rgb(path, picture, w, h);
}
