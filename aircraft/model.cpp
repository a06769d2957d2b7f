// FRONT, the model store: the loader of an aircraft's .dat file and the
// release of its vertex blocks.
//
// The file is read value by value: the point count, the scale, the points
// (x y z each, multiplied by the scale), the polygon count, then per
// polygon its colour, its vertex count and its vertex indices. After each
// count, the scale, each colour and each vertex count the rest of the line
// is a comment. Integers are the model's 16-bit ints.
#include <cstdio>
#include <cstdlib>

#include "aircraft/front.h"
#include "pc/pc.h"
#include "state/kex.h"

enum { READ_OK = 0, READ_FAILED = 1 };

// An integer of the model: a decimal within the 16-bit range.
static int read_int(FILE* f, int* value) {
    long long v;
    if (!read_decimal(f, &v) || v < -32768 || v > 32767) return READ_FAILED;
    *value = (int)v;
    return READ_OK;
}

static int read_real(FILE* f, double* value) {
    return fscanf(f, "%lf", value) == 1 ? READ_OK : READ_FAILED;
}

static int read_int_line(FILE* f, int* value) {
    if (read_int(f, value) != READ_OK) return READ_FAILED;
    skip_rest_of_line(f);
    return READ_OK;
}

// Reads the points and polygons; the caller closes the file. polys[i].verts
// is set for the polygons that got a block, and the others are null.
static int read_model(FILE* f, int max_points, int max_polys) {
    double scale;
    if (read_int_line(f, &no_points) != READ_OK) return READ_FAILED;
    if (read_real(f, &scale) != READ_OK) return READ_FAILED;
    skip_rest_of_line(f);
    if (no_points > max_points) return READ_FAILED;
    for (int i = 0; i < no_points; i++) {
        POINT* p = &points[i];
        if (read_real(f, &p->x) != READ_OK || read_real(f, &p->y) != READ_OK ||
            read_real(f, &p->z) != READ_OK)
            return READ_FAILED;
        p->x *= scale;
        p->y *= scale;
        p->z *= scale;
    }
    if (read_int_line(f, &no_polys) != READ_OK) return READ_FAILED;
    if (no_polys > max_polys) return READ_FAILED;
    for (int i = 0; i < no_polys; i++) {
        POLY* poly = &polys[i];
        int color, n;
        if (read_int_line(f, &color) != READ_OK) return READ_FAILED;
        if (read_int_line(f, &n) != READ_OK) return READ_FAILED;
        poly->color = color;
        poly->no_points = n;
        // Shadows are projected through a buffer of SHADOW_MAX_POINTS.
        if (color == SHADOW_COLOR && n > SHADOW_MAX_POINTS) return READ_FAILED;
        if (n <= 0) return READ_FAILED;
        poly->verts = (int*)malloc((size_t)n * sizeof(int));
        if (!poly->verts) return READ_FAILED;
        for (int k = 0; k < n; k++) {
            int v;
            if (read_int(f, &v) != READ_OK) return READ_FAILED;
            if (v < 0 || v >= no_points) return READ_FAILED;
            poly->verts[k] = v;
        }
    }
    return READ_OK;
}

// Releases the blocks of polygons 0..no_polys - 1 and empties the store.
static void release_store(void) {
    for (int i = 0; i < no_polys && i < MAX_POLYS; i++) {
        free(polys[i].verts);
        polys[i].verts = nullptr;
    }
    no_polys = 0;
    no_points = 0;
}

int init_front(char* file, int max_points, int max_polys) {
    if (max_points > MAX_POINTS) max_points = MAX_POINTS;
    if (max_polys > MAX_POLYS) max_polys = MAX_POLYS;
    // A model still held (no free_front since its load) gives its blocks
    // back first; every block of the tables is null from here on.
    release_store();
    FILE* f = dos_fopen(file, "r");
    if (!f) return 1;
    int result = read_model(f, max_points, max_polys);
    fclose(f);
    if (result != READ_OK) {
        // Keep exactly the blocks this load allocated, for free_front: the
        // polygons before the first without one. No point is left to draw.
        int held = 0;
        while (held < no_polys && held < MAX_POLYS && polys[held].verts) held++;
        no_polys = held;
        no_points = 0;
        return 1;
    }
    clear_spans();
    return 0;
}

void free_front(void) { release_store(); }
