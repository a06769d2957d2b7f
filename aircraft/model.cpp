// FRONT, the model store: the loader of an aircraft's .dat file and the
// release of its vertex blocks.
//
// The file is read value by value: the point count, the scale, the points
// (x y z each, multiplied by the scale), the polygon count, then per
// polygon its colour, its vertex count and its vertex indices. After each
// count, the scale, each colour and each vertex count the rest of the line
// is a comment. Integers are the model's 16-bit ints.
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "aircraft/front.h"
#include "pc/pc.h"
#include "state/kex.h"
#include "pc/state.h"

enum { READ_OK = 0, READ_FAILED = 1 };
// How far off its plane a polygon's vertex may lie, in model units, before the
// checker calls it not flat (a builder's rounding to hundredths stays within).
#define FLAT_TOLERANCE 0.02

// The file being read, for the reports of the data checker.
static const char* model_file = "";

// Why the load fails, reported at the read position; always READ_FAILED.
__attribute__((format(printf, 2, 3))) static int fail_at(FILE* f, const char* format, ...) {
    if (!reader_report) return READ_FAILED;
    char message[256];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    report_at(f, model_file, "%s", message);
    return READ_FAILED;
}

// A value that could not be read: the file ended, or the text there is not
// `kind`.
static int not_read(FILE* f, const char* what, const char* kind) {
    if (!reader_report) return READ_FAILED;
    int c;
    do c = getc(f);
    while (c != EOF && isspace(c));
    if (c == EOF) return fail_at(f, "the file ends before %s", what);
    ungetc(c, f);
    return fail_at(f, "%s is not %s", what, kind);
}

// An integer of the model: a decimal within the 16-bit range.
static int read_int(FILE* f, int* value, const char* what) {
    long long v;
    if (!read_decimal(f, &v)) return not_read(f, what, "an integer");
    if (v < -32768 || v > 32767) return fail_at(f, "%s %lld is outside -32768..32767", what, v);
    *value = (int)v;
    return READ_OK;
}

static int read_coordinate(FILE* f, double* value, const char* what) {
    if (read_real(f, value, DBL_MAX) != REAL_OK) return not_read(f, what, "a finite decimal number");
    return READ_OK;
}

// A point's three coordinates; *touched is 1 when the checker was told of
// text touching one of them.
static int read_point(FILE* f, POINT* p, const char* what, int* touched) {
    double* xyz[3] = {&p->x, &p->y, &p->z};
    *touched = 0;
    for (double* c : xyz) {
        if (read_coordinate(f, c, what) != READ_OK) return READ_FAILED;
        if (check_touching(f, model_file, what)) *touched = 1;
    }
    return READ_OK;
}

// The comment after a count, the scale, a colour or a vertex count.
static void end_line(FILE* f, const char* what) {
    check_comment(f, model_file, what);
    skip_rest_of_line(f);
}

static int read_int_line(FILE* f, int* value, const char* what) {
    if (read_int(f, value, what) != READ_OK) return READ_FAILED;
    end_line(f, what);
    return READ_OK;
}

// A count within 0..max, then the comment of its line.
static int read_count(FILE* f, int* value, const char* what, int max) {
    if (read_int(f, value, what) != READ_OK) return READ_FAILED;
    if (*value < 0) return fail_at(f, "%s %d is below 0", what, *value);
    if (*value > max) return fail_at(f, "%s %d is above %d", what, *value, max);
    end_line(f, what);
    return READ_OK;
}

// With the checker listening: a polygon whose vertices do not lie in one
// plane (its normal from the widest cross product about the first vertex).
// Shadows are dropped onto the ground, so only their outline counts.
static void check_flat(FILE* f, const POLY* poly, int index) {
    if (!reader_report || poly->no_points < 4 || poly->color == SHADOW_COLOR) return;
    const POINT& o = points[poly->verts[0]];
    double best = 0, normal[3] = {0, 0, 0};
    for (int i = 1; i < poly->no_points; i++)
        for (int j = i + 1; j < poly->no_points; j++) {
            const POINT &p = points[poly->verts[i]], &q = points[poly->verts[j]];
            double a[3] = {p.x - o.x, p.y - o.y, p.z - o.z}, b[3] = {q.x - o.x, q.y - o.y, q.z - o.z};
            double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            double size = sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            if (size > best) best = size, normal[0] = c[0] / size, normal[1] = c[1] / size, normal[2] = c[2] / size;
        }
    if (best == 0) return;
    for (int k = 1; k < poly->no_points; k++) {
        const POINT& p = points[poly->verts[k]];
        double off = (p.x - o.x) * normal[0] + (p.y - o.y) * normal[1] + (p.z - o.z) * normal[2];
        if (fabs(off) > FLAT_TOLERANCE) {
            report_at(f, model_file, "polygon %d is not flat: vertex %d lies %.3f off the plane of the others",
                      index + 1, poly->verts[k], off);
            return;
        }
    }
}

// Reads the points and polygons; the caller closes the file. polys[i].verts
// is set for the polygons that got a block, and the others are null.
static int read_model(FILE* f, int max_points, int max_polys) {
    double scale;
    if (read_count(f, &no_points, "the point count", max_points) != READ_OK) return READ_FAILED;
    if (read_coordinate(f, &scale, "the scale") != READ_OK) return READ_FAILED;
    end_line(f, "the scale");
    int touched = 0;
    for (int i = 0; i < no_points; i++) {
        POINT* p = &points[i];
        char what[64];
        snprintf(what, sizeof what, "point %d (of 0..%d)", i, no_points - 1);
        if (read_point(f, p, what, &touched) != READ_OK) return READ_FAILED;
        p->x *= scale;
        p->y *= scale;
        p->z *= scale;
        // A coordinate beyond the doubles' range after scaling could not be drawn.
        if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z))
            return fail_at(f, "%s is infinite after scaling", what);
    }
    if (no_points > 0 && !touched) expect_line_end(f, model_file, "the last point");
    if (read_count(f, &no_polys, "the polygon count", max_polys) != READ_OK) return READ_FAILED;
    for (int i = 0; i < no_polys; i++) {
        POLY* poly = &polys[i];
        int color, n;
        char what[96];
        snprintf(what, sizeof what, "the colour of polygon %d of %d", i + 1, no_polys);
        if (read_int_line(f, &color, what) != READ_OK) return READ_FAILED;
        snprintf(what, sizeof what, "the vertex count of polygon %d", i + 1);
        if (read_int(f, &n, what) != READ_OK) return READ_FAILED;
        poly->color = color;
        poly->no_points = n;
        // Shadows are projected through a buffer of SHADOW_MAX_POINTS.
        if (color == SHADOW_COLOR && n > SHADOW_MAX_POINTS)
            return fail_at(f, "shadow polygon %d has %d vertices, more than %d", i + 1, n, (int)SHADOW_MAX_POINTS);
        if (n <= 0) return fail_at(f, "polygon %d has %d vertices", i + 1, n);
        end_line(f, what);
        poly->verts = (int*)malloc((size_t)n * sizeof(int));
        if (!poly->verts) return READ_FAILED;
        snprintf(what, sizeof what, "a vertex index of polygon %d", i + 1);
        for (int k = 0; k < n; k++) {
            int v;
            if (read_int(f, &v, what) != READ_OK) return READ_FAILED;
            if (v < 0 || v >= no_points)
                return fail_at(f, "vertex index %d of polygon %d is not one of the points 0..%d", v, i + 1,
                               no_points - 1);
            poly->verts[k] = v;
        }
        expect_line_end(f, model_file, "the vertex indices");
        check_flat(f, poly, i);
    }
    if (reader_report) {
        int c;
        do c = getc(f);
        while (c != EOF && isspace(c));
        if (c != EOF) {
            ungetc(c, f);
            report_at(f, model_file, "text after the last polygon is never read (is the polygon count %d right?)",
                      no_polys);
        }
    }
    return READ_OK;
}

// Releases the blocks of polygons 0..no_polys - 1 and empties the store.
static void release_store(void) {
    forget_offsets();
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
    model_file = file;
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

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(model_file);
