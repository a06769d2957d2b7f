// The field's objects in the air: the windsock and the thermals' marks.
//
// The sock hangs from the top of its pole along the air's velocity there
// (wind, gusts and thermals), so it moves with each gust: a cone of five
// red and white stripes whose length and lift grow with the speed, slack
// and drooping in light air, straight out at SOCK_FULL_MS and above.
#include <algorithm>
#include <cmath>

#include "flight/air.h"
#include "pc/pc.h"
#include "scenery/objects.h"
#include "state/kex.h"
#include "state/units.h"

const double windsock_pole[3] = {-14.0, 26.0, -10.0};   // before the runway, to the pilot's front left

namespace {

const double PI = 3.14159265358979323846;
const double POLE_H = 1.8 / UNIT_M, POLE_W = 0.05 / UNIT_M;
const double SOCK_L = 0.9 / UNIT_M, SOCK_R = 0.14 / UNIT_M;
const double SOCK_FULL_MS = 7.0;        // the sock flies straight out from this speed
const double DROOP_CALM = 80.0 * PI / 180.0;
const int STRIPES = 5;
const uint32_t POLE = 0xaaaaaa, RED = 0xff5555, WHITE = 0xffffff, MOUTH = 0xaa0000, RING = 0xffff55;
const double RING_W_M = 3.0, POST_H_M = 12.0, POST_W_M = 1.5, MARK_RANGE_M = 600.0, MARK_LIFT_MS = 0.2;
const int RING_SEGMENTS = 12;

void add(double out[3], const double a[3], double k, const double b[3]) {
    for (int c = 0; c < 3; c++) out[c] = a[c] + k * b[c];
}

// A unit vector across the line of sight from the observer to p and across
// `along`; vertical when they are parallel.
void across_sight(const double p[3], const double along[3], double out[3]) {
    double s[3] = {p[0] - view_position.x, p[1] - view_position.y, p[2] - view_position.z};
    out[0] = along[1] * s[2] - along[2] * s[1];
    out[1] = along[2] * s[0] - along[0] * s[2];
    out[2] = along[0] * s[1] - along[1] * s[0];
    double n = sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (!(n > 1e-9)) {
        out[0] = out[1] = 0, out[2] = 1;
        return;
    }
    for (int c = 0; c < 3; c++) out[c] /= n;
}

// A band of width 2 r0 .. 2 r1 from a to b, facing the observer.
void band(const double a[3], const double b[3], double r0, double r1, uint32_t colour) {
    double along[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, side[3];
    across_sight(a, along, side);
    double q[4][3];
    add(q[0], a, r0, side);
    add(q[1], b, r1, side);
    add(q[2], b, -r1, side);
    add(q[3], a, -r0, side);
    objects_add(q, 4, colour);
}

void windsock(double t) {
    const double* base = windsock_pole;
    double top[3] = {base[0], base[1], base[2] + POLE_H};
    band(base, top, POLE_W / 2, POLE_W / 2, POLE);

    double v[3];
    air_velocity(top[0], top[1], top[2], t, v);
    double vx = v[0] / MS_TO_UNITS_PER_STEP, vy = v[1] / MS_TO_UNITS_PER_STEP;
    double ms = sqrt(vx * vx + vy * vy);
    double dx = 0, dy = -1;   // still air: it hangs towards the pilot
    if (ms > 1e-6) dx = vx / ms, dy = vy / ms;
    double lift = ms >= SOCK_FULL_MS ? 1.0 : ms / SOCK_FULL_MS;
    double droop = (1.0 - lift) * DROOP_CALM;
    double length = SOCK_L * (0.6 + 0.4 * lift);
    // The mouth's ring, seen where the sock points at or away from the eye.
    double axis[3] = {dx * cos(droop), dy * cos(droop), -sin(droop)};
    double u[3], w[3];
    across_sight(top, axis, u);
    w[0] = axis[1] * u[2] - axis[2] * u[1];
    w[1] = axis[2] * u[0] - axis[0] * u[2];
    w[2] = axis[0] * u[1] - axis[1] * u[0];
    // The ring's six directions, the same each frame.
    static double ring_cos[6], ring_sin[6];
    static int ring_ready = 0;
    if (!ring_ready) {
        for (int k = 0; k < 6; k++) ring_cos[k] = cos(2 * PI * k / 6), ring_sin[k] = sin(2 * PI * k / 6);
        ring_ready = 1;
    }
    double ring[6][3];
    for (int k = 0; k < 6; k++)
        for (int c = 0; c < 3; c++) ring[k][c] = top[c] + SOCK_R * (ring_cos[k] * u[c] + ring_sin[k] * w[c]);
    objects_add(ring, 6, MOUTH);
    // The stripes, the slack ones sagging more towards the tip.
    double a[3] = {top[0], top[1], top[2]};
    for (int s = 0; s < STRIPES; s++) {
        double bend = droop + (1.0 - lift) * 0.25 * s / STRIPES;
        if (bend > PI / 2) bend = PI / 2;
        double step[3] = {dx * cos(bend), dy * cos(bend), -sin(bend)}, b[3];
        add(b, a, length / STRIPES, step);
        double r0 = SOCK_R * (1.0 - 0.5 * s / STRIPES), r1 = SOCK_R * (1.0 - 0.5 * (s + 1) / STRIPES);
        band(a, b, r0, r1, s % 2 ? WHITE : RED);
        for (int c = 0; c < 3; c++) a[c] = b[c];
    }
}

// A ring on the ground where each living thermal's rising air ends, and a
// post at its core that the pilot's low eye can see from afar, at the
// thermal's image in the repeating field nearest the observer; the nearest
// first, as many as the list holds.
void thermal_marks(double t) {
    double centre[AIR_MAX_THERMALS][2], strength[AIR_MAX_THERMALS], radius[AIR_MAX_THERMALS];
    double range[AIR_MAX_THERMALS];
    int n = air_thermals_at(t, centre, strength, AIR_MAX_THERMALS, radius), order[AIR_MAX_THERMALS], shown = 0;
    double ox = view_position.x * UNIT_M, oy = view_position.y * UNIT_M;
    for (int i = 0; i < n; i++) {
        centre[i][0] -= AIR_FIELD_M * floor((centre[i][0] - ox) / AIR_FIELD_M + 0.5);
        centre[i][1] -= AIR_FIELD_M * floor((centre[i][1] - oy) / AIR_FIELD_M + 0.5);
        range[i] = hypot(centre[i][0] - ox, centre[i][1] - oy);
        if (strength[i] >= MARK_LIFT_MS && range[i] <= MARK_RANGE_M) order[shown++] = i;
    }
    std::sort(order, order + shown, [&](int a, int b) { return range[a] < range[b]; });
    for (int j = 0; j < shown; j++) {
        int i = order[j];
        double c[3] = {centre[i][0] / UNIT_M, centre[i][1] / UNIT_M, -10.0};
        double post[3] = {c[0], c[1], c[2] + POST_H_M / UNIT_M};
        band(c, post, POST_W_M / UNIT_M / 2, POST_W_M / UNIT_M / 2, RING);
        double inner = (radius[i] - RING_W_M / 2) / UNIT_M, outer = (radius[i] + RING_W_M / 2) / UNIT_M;
        for (int k = 0; k < RING_SEGMENTS; k++) {
            double a0 = 2 * PI * k / RING_SEGMENTS, a1 = 2 * PI * (k + 1) / RING_SEGMENTS;
            double q[4][3] = {{c[0] + inner * cos(a0), c[1] + inner * sin(a0), c[2]},
                              {c[0] + outer * cos(a0), c[1] + outer * sin(a0), c[2]},
                              {c[0] + outer * cos(a1), c[1] + outer * sin(a1), c[2]},
                              {c[0] + inner * cos(a1), c[1] + inner * sin(a1), c[2]}};
            objects_add(q, 4, RING);
        }
    }
}

}  // namespace

void field_objects(PC_OBJECTS* out, void (*more)(void)) {
    objects_begin();
    double t = (double)pc_time_ns() * 1e-9;
    if (air.on) {
        windsock(t);   // first: the list always has room for it
        if (air_thermal_aid) thermal_marks(t);
    }
    if (more) more();
    objects_end(out);
}

void field_ring(double x, double y, double inner, double outer, uint32_t colour) {
    const double z = -10.0;
    for (int k = 0; k < RING_SEGMENTS * 2; k++) {
        double a0 = PI * k / RING_SEGMENTS, a1 = PI * (k + 1) / RING_SEGMENTS;
        double q[4][3] = {{x + inner * cos(a0), y + inner * sin(a0), z},
                          {x + outer * cos(a0), y + outer * sin(a0), z},
                          {x + outer * cos(a1), y + outer * sin(a1), z},
                          {x + inner * cos(a1), y + inner * sin(a1), z}};
        objects_add(q, 4, colour);
    }
}

void field_bar(const double a[3], const double b[3], double width, uint32_t colour) {
    band(a, b, width / 2, width / 2, colour);
}
