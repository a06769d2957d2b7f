// Pictures to PNG files (8-bit RGB, no alpha) with libpng.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "host/picture/png.h"

#include "host/output.h"

namespace {

// The picture through libpng into f; 0 on success. libpng reports errors
// by jumping back here; nothing in this function owns anything that needs
// unwinding.
int write_picture(png_structp png, png_infop info, FILE* f, const uint32_t* pixels, int w, int h,
                  png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return 1;
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; y++) {
        const uint32_t* src = pixels + (size_t)y * w;
        for (int x = 0; x < w; x++) {
            row[3 * x] = (png_byte)(src[x] >> 16);
            row[3 * x + 1] = (png_byte)(src[x] >> 8);
            row[3 * x + 2] = (png_byte)src[x];
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return 0;
}

}  // namespace

int png_write_rgb(const char* path, const uint32_t* pixels, int w, int h) {
    if (!path || !pixels || w <= 0 || h <= 0) return 1;
    // Through a temporary file: a failure leaves an old picture as it was
    // and never removes what it did not create.
    OUTPUT out;
    if (output_open(&out, path) != 0) return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_bytep row = (png_bytep)malloc((size_t)w * 3);
    int failed = !png || !info || !row || write_picture(png, info, out.file, pixels, w, h, row) != 0;
    png_destroy_write_struct(&png, &info);
    free(row);
    if (failed) {
        output_discard(&out);
        return 1;
    }
    return output_close(&out) == 0 ? 0 : 1;
}

