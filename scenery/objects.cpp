// The objects' projection and their list for the status record.
#include "scenery/objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "aircraft/front.h"
#include "flight/matrix.h"
#include "state/kex.h"
#include "pc/state.h"

namespace {

const double NEAR = 1.0;        // eye depth (units) the polygons are clipped at
const double FAR_PIXELS = 1e4;  // screen places are held within this of the screen

PC_OBJECT_POLY list[PC_OBJECT_POLYS];
int listed = 0;

double hold(double v) { return v > FAR_PIXELS ? FAR_PIXELS : (v < -FAR_PIXELS ? -FAR_PIXELS : v); }

// A world point in the observer's eye axes (e[1]: its depth ahead).
void to_eye(const double w[3], double e[3]) {
    double d[3] = {w[0] - view_position.x, w[1] - view_position.y, w[2] - view_position.z};
    xformpoint(view, d, e);
}

// Its place on the screen from the eye axes, as objects_place gives it.
int place_eye(const double e[3], double* col, double* row, double* distance) {
    double across, up;
    if (project_eye(e, &across, &up, distance) != 0) return 1;
    double c = 320.0 + across, r = 240.0 - up;
    if (zoom != 1.0) {   // about the zoom centre, as zoom_place puts the aircraft
        c = zoom_col + zoom * (c - zoom_col);
        r = zoom_row + zoom * (r - zoom_row);
    }
    *col = hold(c);
    *row = hold(r);
    return 0;
}


}  // namespace

int objects_place(const double world[3], double* col, double* row, double* distance) {
    double e[3];
    to_eye(world, e);
    return place_eye(e, col, row, distance);
}

void objects_begin(void) { listed = 0; }

void objects_add(const double world[][3], int n, uint32_t colour) {
    if (n < 3 || n > 6 || listed == PC_OBJECT_POLYS) return;
    // Clipped to the eye depth NEAR (in the eye axes, where the view's
    // straight lines stay straight): a polygon reaching behind the
    // observer keeps only its part ahead.
    double eye[6][3], kept[PC_OBJECT_VERTS][3];
    for (int i = 0; i < n; i++) to_eye(world[i], eye[i]);
    int k = 0;
    for (int i = 0; i < n; i++) {
        const double* a = eye[i];
        const double* b = eye[(i + 1) % n];
        double da = a[1] - NEAR, db = b[1] - NEAR;
        if (da >= 0) memcpy(kept[k++], a, sizeof kept[0]);
        if ((da >= 0) != (db >= 0) && k < PC_OBJECT_VERTS) {
            double f = da / (da - db);
            for (int c = 0; c < 3; c++) kept[k][c] = a[c] + f * (b[c] - a[c]);
            k++;
        }
    }
    if (k < 3) return;
    PC_OBJECT_POLY* p = &list[listed];
    double sum = 0;
    for (int i = 0; i < k; i++) {
        double col, row, dist;
        if (place_eye(kept[i], &col, &row, &dist) != 0) return;
        p->col[i] = (float)col;
        p->row[i] = (float)row;
        sum += dist;
    }
    for (int i = k; i < PC_OBJECT_VERTS; i++) p->col[i] = p->row[i] = 0.0f;   // the record compares whole polygons
    p->colour = colour;
    p->count = k;
    p->distance = (float)(sum / k);
    listed++;
}

void objects_end(PC_OBJECTS* out) {
    std::stable_sort(list, list + listed,
                     [](const PC_OBJECT_POLY& a, const PC_OBJECT_POLY& b) { return a.distance > b.distance; });
    memcpy(out->poly, list, sizeof list[0] * (size_t)listed);
    out->count = listed;
    double here[3] = {position.x, position.y, position.z}, col, row, dist;
    out->aircraft_distance = objects_place(here, &col, &row, &dist) == 0 ? (float)dist : 0.0f;
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(listed);
PC_STATE(list);
