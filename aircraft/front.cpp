// FRONT, one frame of the aircraft: every model point is placed in the
// world by the attitude and position, turned into the observer's eye axes
// and projected; then the shadows are drawn, dropped onto the ground, and
// the other polygons far to near by their mean vertex distance.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "aircraft/front.h"
#include "flight/matrix.h"
#include "input/sync.h"
#include "state/kex.h"
#include "video/graph.h"
#include "pc/state.h"

enum { CENTRE_COL = 320, CENTRE_ROW = 240 };
static const double GROUND_Z = -10.0;
static const double NEAREST_KEY = 0.01;  // mean distances below this are not drawn

int project_world(const double world[3], double* across, double* up, double* distance) {
    double d[3] = {world[0] - view_position.x, world[1] - view_position.y, world[2] - view_position.z}, e[3];
    xformpoint(view, d, e);
    return project_eye(e, across, up, distance);
}

int project_eye(const double e[3], double* across, double* up, double* distance) {
    double dist = sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    double s = dist * 0.0025;
    // At the eye there is no direction to project; nor is there for a
    // distance that is not finite (an infinite or NaN coordinate).
    if (!std::isfinite(dist) || !(s > 0.0)) return 1;
    *across = e[0] / s;
    *up = e[2] / s;
    *distance = dist;
    return 0;
}

// The eye-axes offsets of p from the screen centre at k = 1, in pixels:
// across (e0 / s) and up (e2 / s), and its distance; 1 when it has no
// direction from the eye.
int project_offsets(const POINT* p, int shadow_flag, double* across, double* up, double* distance) {
    double body[3] = {p->x, p->y, p->z};
    double d[3];
    xformpoint(xform, body, d);
    d[0] += position.x;
    d[1] += position.y;
    d[2] += position.z;
    if (shadow_flag) d[2] = GROUND_Z;
    return project_world(d, across, up, distance);
}

// Places p from its offsets at k = 1 (status 1: no direction from the eye).
static void place(POINT* p, int status, double across, double up, double dist) {
    if (status != 0) {
        p->dist = 0.0;
        p->col = CENTRE_COL;
        p->row = CENTRE_ROW;
        return;
    }
    p->dist = dist;
    if (zoom == 1.0) {
        p->col = trunc_int(across) + CENTRE_COL;
        p->row = CENTRE_ROW - trunc_int(up);
    } else {
        p->col = zoom_place((double)CENTRE_COL + across, zoom_col);
        p->row = zoom_place((double)CENTRE_ROW - up, zoom_row);
    }
}

int project(POINT* p, int shadow_flag) {
    double across = 0.0, up = 0.0, dist = 0.0;
    int status = project_offsets(p, shadow_flag, &across, &up, &dist);
    place(p, status, across, up, dist);
    return status;
}

// The model's offsets as last made, and what they were made from: the
// attitude, view, position and observer, and the number of points. They
// are kept from the camera's use to the frame's draw_front, and only while
// those are unchanged.
static OFFSETS offsets[MAX_POINTS];
enum { INPUTS = 9 + 9 + 3 + 3 + 1 };
static double made_from[INPUTS];
static int offsets_kept = 0;

static void projection_inputs(double* in) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            in[3 * r + c] = xform[r][c];
            in[9 + 3 * r + c] = view[r][c];
        }
    in[18] = position.x;
    in[19] = position.y;
    in[20] = position.z;
    in[21] = view_position.x;
    in[22] = view_position.y;
    in[23] = view_position.z;
    in[24] = no_points;
}

const OFFSETS* model_offsets(void) {
    double in[INPUTS];
    projection_inputs(in);
    if (offsets_kept && memcmp(in, made_from, sizeof in) == 0) return offsets;
    for (int i = 0; i < no_points && i < MAX_POINTS; i++) {
        OFFSETS* o = &offsets[i];
        o->across = o->up = o->dist = 0.0;
        o->status = project_offsets(&points[i], 0, &o->across, &o->up, &o->dist);
    }
    memcpy(made_from, in, sizeof in);
    offsets_kept = 1;
    return offsets;
}

void forget_offsets(void) { offsets_kept = 0; }

void project_model(void) {
    const OFFSETS* o = model_offsets();
    for (int i = 0; i < no_points; i++) place(&points[i], o[i].status, o[i].across, o[i].up, o[i].dist);
    offsets_kept = 0;
}

void draw_shadow(int i) {
    POINT buffer[SHADOW_MAX_POINTS];
    int index[SHADOW_MAX_POINTS];
    int n = polys[i].no_points;
    if (n <= 0 || n > SHADOW_MAX_POINTS) return;  // the loader refuses such shadows
    for (int j = 0; j < n; j++) {
        const POINT* from = &points[polys[i].verts[j]];
        buffer[j].x = from->x;
        buffer[j].y = from->y;
        buffer[j].z = from->z;
        // A shadow point without a projection leaves the shadow out.
        if (project(&buffer[j], 1) != 0) return;
        index[j] = j;
    }
    POLY shadow = {SHADOW_COLOR, n, index};
    drawpoly(&shadow, buffer);
}

// Mean vertex distance of polygon i, or 0 when it is not to be drawn: too
// near, or using a point that has no projection this frame (dist 0).
static double order_key(int i) {
    const POLY* poly = &polys[i];
    double sum = 0.0;
    for (int k = 0; k < poly->no_points; k++) {
        double dist = points[poly->verts[k]].dist;
        if (!(dist > 0.0)) return 0.0;
        sum += dist;
    }
    double key = sum / poly->no_points;
    return key < NEAREST_KEY ? 0.0 : key;
}

int painter_order(int* order) {
    double key[MAX_POLYS];
    int count = 0;
    for (int i = 0; i < no_polys; i++) {
        key[i] = polys[i].color == SHADOW_COLOR ? 0.0 : order_key(i);
        if (key[i] > 0.0) order[count++] = i;
    }
    // Far to near; the stable sort keeps equal keys in index order.
    std::stable_sort(order, order + count, [&key](int a, int b) { return key[a] > key[b]; });
    return count;
}

void drawinorder(void) {
    int order[MAX_POLYS];
    planemask(3);
    for (int i = 0; i < no_polys; i++)
        if (polys[i].color == SHADOW_COLOR) draw_shadow(i);
    int count = painter_order(order);
    for (int j = 0; j < count; j++) drawpoly(&polys[order[j]], points);
}

void draw_front(void) {
    project_model();
    drawinorder();
    input::sync();
    dumpscan();
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(offsets_kept);
PC_STATE(made_from);
PC_STATE(offsets);
