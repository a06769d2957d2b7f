// The real flight model. Each surface (the two wing halves, the tailplane,
// the fin) takes the air's velocity at its own place, body velocity plus
// omega x r, so the damping and stability derivatives come from the
// geometry: roll damping from the wing halves, pitch damping from the
// tailplane, yaw damping and weathercock stability from the fin, the
// dihedral effect from the halves' tilted normals. Past its maximum a
// surface's lift falls and its drag grows, each wing half on its own, so a
// stalled, yawing aircraft can autorotate.
#include "flight/real.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "flight/air.h"
#include "pc/pc.h"
#include "scenery/back.h"
#include "state/kex.h"
#include "state/units.h"
#include "pc/state.h"

static const double PI = 3.14159265358979323846;
static const double DEG = PI / 180.0;
static const double GROUND_Z = -10.0 * UNIT_M;  // m
static const double SLIP_SPEED = 0.1;           // m/s below which friction eases to nothing
static const double POST_STALL_DRAG = 1.2;      // drag growth past the stall, per sin^2 alpha
static const double POST_STALL_AFT = 0.25;      // chords the wing's force moves aft, fully stalled
static const double TAIL_SPAN_EFFICIENCY = 0.8;  // of the tailplane and the fin, as the fleet's wings have

// ---------------------------------------------------------------- the file

namespace {
struct KEY {
    const char* name;
    int count;
    size_t offset;
    double low, high;
};
}  // namespace

#define AT(field) offsetof(FDM, field)
static const KEY keys_table[] = {
    {"mass", 1, AT(mass), 0.01, 1000},
    {"cg", 3, AT(cg), -100, 100},
    {"inertia", 3, AT(inertia), 1e-6, 1e4},
    {"wing_area", 1, AT(wing_area), 1e-3, 100},
    {"span", 1, AT(span), 0.01, 50},
    {"chord", 1, AT(chord), 0.005, 20},
    {"wing_at", 2, AT(wing_at), -100, 100},
    {"dihedral", 1, AT(dihedral), -30, 30},
    {"lift_slope", 1, AT(lift_slope), 0.1, 10},
    {"alpha0", 1, AT(alpha0), -20, 20},
    {"cl_max", 1, AT(cl_max), 0.1, 3},
    {"cl_min", 1, AT(cl_min), -3, -0.05},
    {"stall_drop", 1, AT(stall_drop), 0, 50},
    {"cd0", 1, AT(cd0), 0.001, 2},
    {"induced_k", 1, AT(induced_k), 0, 2},
    {"cm0", 1, AT(cm0), -1, 1},
    {"tail_area", 1, AT(tail_area), 0, 100},
    {"tail_at", 2, AT(tail_at), -100, 100},
    {"tail_slope", 1, AT(tail_slope), 0, 10},
    {"tail_incidence", 1, AT(tail_incidence), -20, 20},
    {"downwash", 1, AT(downwash), 0, 1},
    {"fin_area", 1, AT(fin_area), 0, 100},
    {"fin_at", 2, AT(fin_at), -100, 100},
    {"fin_slope", 1, AT(fin_slope), 0, 10},
    {"aileron", 2, AT(aileron), 0, 90},
    {"elevator", 2, AT(elevator), 0, 90},
    {"rudder", 2, AT(rudder), 0, 90},
    {"thrust_static", 1, AT(thrust_static), 0, 1e4},
    {"thrust_zero", 1, AT(thrust_zero), 0.1, 500},
    {"wheel_stiffness", 1, AT(wheel_stiffness), 1, 1e7},
    {"wheel_damping", 1, AT(wheel_damping), 0, 1e6},
    {"roll_friction", 2, AT(roll_friction), 0, 2},
    {"side_friction", 1, AT(side_friction), 0, 5},
    {"landing_sink", 1, AT(landing_sink), 0.01, 50},
    {"landing_tilt", 1, AT(landing_tilt), 0, 90},
};
#undef AT
enum { KEY_COUNT = sizeof keys_table / sizeof keys_table[0] };

static const char* skip_blanks_in(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\r') p++;
    return p;
}

// A number at p, ended by a blank or the line's end; within [low, high].
// 1 and *p past it, or 0.
static int take_number(const char** p, double low, double high, double* out) {
    const char* s = skip_blanks_in(*p);
    if (!(*s == '-' || *s == '+' || *s == '.' || (*s >= '0' && *s <= '9'))) return 0;
    char* end;
    double v = strtod(s, &end);
    if (end == s || !(*end == 0 || *end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')) return 0;
    if (!std::isfinite(v) || v < low || v > high) return 0;
    *out = v;
    *p = end;
    return 1;
}

static int take_word(const char** p, char* word, size_t size) {
    const char* s = skip_blanks_in(*p);
    size_t n = 0;
    while ((*s >= 'a' && *s <= 'z') || (*s >= 'A' && *s <= 'Z') || *s == '_' || (n > 0 && *s >= '0' && *s <= '9')) {
        if (n + 1 >= size) return 0;
        word[n++] = *s++;
    }
    word[n] = 0;
    *p = s;
    return n > 0;
}

// Reads one line into buf (at most size - 1 chars; the rest of a longer
// line is dropped as comment). 0 at the end of the file.
static int read_line(FILE* f, char* buf, int size) {
    if (!fgets(buf, size, f)) return 0;
    size_t n = strlen(buf);
    if (n > 0 && buf[n - 1] != '\n') {
        int c;
        do c = getc(f);
        while (c != EOF && c != '\n');
    }
    return 1;
}

int read_fdm(const char* file, FDM* d) {
    FILE* f = dos_fopen(file, "r");
    if (!f) return 1;
    memset(d, 0, sizeof *d);
    int seen[KEY_COUNT] = {0};
    int bad = 0, line_no = 0;
    char buf[512];
    while (read_line(f, buf, sizeof buf)) {
        line_no++;
        const char* p = skip_blanks_in(buf);
        if (*p == '#' || *p == '\n' || *p == 0) continue;
        char word[32];
        if (!take_word(&p, word, sizeof word)) {
            report_line(file, line_no, "a line that does not start with a name");
            bad = 1;
            continue;
        }
        if (strcmp(word, "wheel") == 0 || strcmp(word, "point") == 0) {
            int wheel = word[0] == 'w';
            double v[4] = {0, 0, 0, 0};
            char name[FDM_NAME_SIZE] = "";
            if (!wheel && !take_word(&p, name, sizeof name)) {
                report_line(file, line_no, "point needs a name (at most %d letters) before its x y z", FDM_NAME_SIZE - 1);
                bad = 1;
                continue;
            }
            int got = 0, need = wheel ? 4 : 3;
            while (got < need && take_number(&p, got == 3 ? -90 : -100, got == 3 ? 90 : 100, &v[got])) got++;
            if (got < need) {
                report_line(file, line_no, "%s needs %s", word,
                           wheel ? "x y z (units, -100..100) and a steering angle (degrees, -90..90)"
                                 : "x y z (units, -100..100)");
                bad = 1;
                continue;
            }
            if (wheel) {
                if (d->wheels >= FDM_MAX_WHEELS) {
                    report_line(file, line_no, "more than %d wheels", FDM_MAX_WHEELS);
                    bad = 1;
                    continue;
                }
                FDM_WHEEL* w = &d->wheel[d->wheels++];
                for (int k = 0; k < 3; k++) w->at[k] = v[k];
                w->steer = v[3];
            } else {
                if (d->points >= FDM_MAX_POINTS) {
                    report_line(file, line_no, "more than %d hard points", FDM_MAX_POINTS);
                    bad = 1;
                    continue;
                }
                FDM_POINT* h = &d->point[d->points++];
                snprintf(h->name, sizeof h->name, "%s", name);
                for (int k = 0; k < 3; k++) h->at[k] = v[k];
            }
            continue;
        }
        int k = 0;
        while (k < KEY_COUNT && strcmp(keys_table[k].name, word) != 0) k++;
        if (k == KEY_COUNT) {
            report_line(file, line_no, "%s is no value of a flight description", word);
            bad = 1;
            continue;
        }
        const KEY* key = &keys_table[k];
        if (seen[k]) {
            report_line(file, line_no, "%s is given twice", word);
            bad = 1;
            continue;
        }
        double* field = (double*)((char*)d + key->offset);
        int got = 0;
        while (got < key->count && take_number(&p, key->low, key->high, &field[got])) got++;
        if (got < key->count) {
            report_line(file, line_no, "%s takes %d number%s from %g to %g", word, key->count, key->count > 1 ? "s" : "",
                       key->low, key->high);
            bad = 1;
            continue;
        }
        seen[k] = 1;
    }
    fclose(f);
    for (int k = 0; k < KEY_COUNT; k++)
        if (!seen[k]) {
            report_line(file, line_no, "%s is missing", keys_table[k].name);
            bad = 1;
        }
    if (d->wheels == 0) {
        report_line(file, line_no, "no wheel: the aircraft would have nothing to stand on");
        bad = 1;
    }
    return bad ? 2 : 0;
}

// ---------------------------------------------------------------- the curves

double real_lift_coefficient(double alpha, double slope, double alpha0, double cl_max, double cl_min, double drop) {
    double ae = alpha - alpha0;
    double lin = slope * ae;
    if (lin > cl_max) {
        double flat = sin(2.0 * alpha);  // a flat plate's lift, far past the stall
        double fall = cl_max - drop * (ae - cl_max / slope);
        return fall > flat ? fall : flat;
    }
    if (lin < cl_min) {
        double flat = sin(2.0 * alpha);
        double fall = cl_min + drop * (cl_min / slope - ae);
        return fall < flat ? fall : flat;
    }
    return lin;
}

// The angle at which a surface at alpha stalled (upright or inverted), or
// 0 when it has not.
static int stalled(const REAL_SURFACE* s, double alpha, double* edge) {
    double ae = alpha - s->alpha0;
    if (s->slope * ae > s->cl_max) *edge = s->alpha0 + s->cl_max / s->slope;
    else if (s->slope * ae < s->cl_min) *edge = s->alpha0 + s->cl_min / s->slope;
    else return 0;
    return 1;
}

// Extra drag past the stall: grows with sin^2 alpha from the stall angle on.
static double stall_drag(const REAL_SURFACE* s, double alpha) {
    double edge;
    if (!stalled(s, alpha, &edge)) return 0;
    double extra = POST_STALL_DRAG * (sin(alpha) * sin(alpha) - sin(edge) * sin(edge));
    return extra > 0 ? extra : 0;
}

// How far the force of a stalled wing moves aft of its quarter chord: the
// flow leaves the upper surface, and the centre of pressure goes back
// towards mid-chord as the air meets the wing at right angles. In chords.
static double stall_aft(const REAL_SURFACE* s, double alpha) {
    double edge;
    if (!stalled(s, alpha, &edge)) return 0;
    double e2 = sin(edge) * sin(edge);
    double sep = (sin(alpha) * sin(alpha) - e2) / (1.0 - e2);
    return sep > 0 ? POST_STALL_AFT * sep : 0;
}

// ---------------------------------------------------------------- set-up

// The induced drag factor of a tail surface, 1 / (pi e A), from its lift
// slope: a = 2 pi A / (A + 2) gives the aspect ratio A. Its lift is the
// aircraft's too, and costs drag as the wing's does.
static double tail_induced_k(double slope) {
    if (slope <= 0) return 0;
    double aspect = slope < 2 * PI - 0.01 ? 2 * slope / (2 * PI - slope) : 2 * (2 * PI - 0.01) / 0.01;
    return 1.0 / (PI * TAIL_SPAN_EFFICIENCY * aspect);
}

static void body_offset(const REAL_AIRCRAFT* a, const double at_units[3], double r[3]) {
    for (int k = 0; k < 3; k++) r[k] = (at_units[k] - a->cg_m[k]) * UNIT_M;
}

void real_prepare(REAL_AIRCRAFT* a, const FDM* d) {
    memset(a, 0, sizeof *a);
    a->d = *d;
    for (int k = 0; k < 3; k++) a->cg_m[k] = d->cg[k];
    a->body.mass = d->mass;
    for (int k = 0; k < 3; k++) a->body.inertia[k] = d->inertia[k];
    double g = d->dihedral * DEG;
    for (int side = 0; side < 2; side++) {  // 0 right half, 1 left half
        REAL_SURFACE* s = &a->surface[side];
        double sign = side == 0 ? 1.0 : -1.0;
        double at[3] = {0, d->wing_at[0], d->wing_at[1]};
        body_offset(a, at, s->r);
        s->r[0] = sign * d->span / 4.0;
        s->n[0] = -sign * sin(g), s->n[1] = 0, s->n[2] = cos(g);
        s->area = d->wing_area / 2.0;
        s->slope = d->lift_slope;
        s->alpha0 = d->alpha0 * DEG;
        s->cl_max = d->cl_max, s->cl_min = d->cl_min, s->drop = d->stall_drop;
        s->cd0 = d->cd0, s->k = d->induced_k;
        s->chord = d->chord;
        s->control = 0;
        s->shift = -sign * d->aileron[0] * DEG * d->aileron[1];  // roll right: the right half loses lift
    }
    REAL_SURFACE* t = &a->surface[2];
    double tat[3] = {0, d->tail_at[0], d->tail_at[1]};
    body_offset(a, tat, t->r);
    t->n[2] = 1;
    t->area = d->tail_area, t->slope = d->tail_slope;
    t->k = tail_induced_k(d->tail_slope);
    t->cl_max = 0.9, t->cl_min = -0.9, t->drop = 2.0;
    t->incidence = d->tail_incidence * DEG;
    t->control = 1;
    t->shift = -d->elevator[0] * DEG * d->elevator[1];  // nose up: the tail pushes down
    t->downwash = 1;
    REAL_SURFACE* fin = &a->surface[3];
    double fat[3] = {0, d->fin_at[0], d->fin_at[1]};
    body_offset(a, fat, fin->r);
    fin->n[0] = 1;
    fin->area = d->fin_area, fin->slope = d->fin_slope;
    fin->k = tail_induced_k(d->fin_slope);
    fin->cl_max = 0.9, fin->cl_min = -0.9, fin->drop = 2.0;
    fin->control = 2;
    fin->shift = d->rudder[0] * DEG * d->rudder[1];  // nose left: the fin pushes the tail right
    double R[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double origin[3] = {0, 0, -10.0};
    real_place(a, origin, R);
}

void real_place(REAL_AIRCRAFT* a, const double origin[3], const double R[3][3]) {
    memcpy(a->s.R, R, sizeof a->s.R);
    rb_orthonormalize(a->s.R);
    double cg[3], cg_w[3];
    for (int k = 0; k < 3; k++) cg[k] = a->cg_m[k] * UNIT_M;
    rb_mat_vec(a->s.R, cg, cg_w);
    for (int k = 0; k < 3; k++) {
        a->s.x[k] = origin[k] * UNIT_M + cg_w[k];
        a->s.v[k] = 0;
        a->s.L[k] = 0;
        a->s.dv[k] = a->s.dL[k] = 0;
    }
    // Standing on its wheels when one is within a centimetre of the ground:
    // no touch-down then.
    a->wheels_down = 0;
    for (int w = 0; w < a->d.wheels; w++) {
        double r[3], rw[3];
        body_offset(a, a->d.wheel[w].at, r);
        rb_mat_vec(a->s.R, r, rw);
        if (a->s.x[2] + rw[2] < GROUND_Z + 0.01) a->wheels_down = 1;
    }
    a->crashed = 0;
    a->reason[0] = 0;
}

void real_origin(const REAL_AIRCRAFT* a, double origin[3]) {
    double cg[3], cg_w[3];
    for (int k = 0; k < 3; k++) cg[k] = a->cg_m[k] * UNIT_M;
    rb_mat_vec(a->s.R, cg, cg_w);
    for (int k = 0; k < 3; k++) origin[k] = (a->s.x[k] - cg_w[k]) / UNIT_M;
}

void real_air(const REAL_AIRCRAFT* a, REAL_AIR* out) {
    double vw[3], vb[3];
    for (int k = 0; k < 3; k++) vw[k] = a->s.v[k] - a->wind[k];
    rb_mat_t_vec(a->s.R, vw, vb);
    out->airspeed = sqrt(rb_dot(vb, vb));
    out->alpha = atan2(-vb[2], vb[1]);
    out->beta = out->airspeed > 1e-9 ? asin(vb[0] / out->airspeed) : 0;
    out->forward = vb[1];
}

// ---------------------------------------------------------------- forces

// Whether the world point (units) lies on the runway: inside its corners.
static int on_runway(double x, double y) {
    int pos = 0, neg = 0;
    for (int i = 0; i < 4; i++) {
        const POINT& p = runpoints[i];
        const POINT& q = runpoints[(i + 1) % 4];
        double c = (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
        if (c > 0) pos = 1;
        if (c < 0) neg = 1;
    }
    return !(pos && neg) && (pos || neg);
}

static void add_at(const double r[3], const double f_body[3], double force_body[3], double moment[3]) {
    double m[3];
    rb_cross(r, f_body, m);
    for (int k = 0; k < 3; k++) force_body[k] += f_body[k], moment[k] += m[k];
}

static void wheel_forces(const REAL_AIRCRAFT* a, const RB_STATE* at, const double omega[3], double force_w[3],
                         double moment[3]) {
    const FDM& d = a->d;
    for (int w = 0; w < d.wheels; w++) {
        double r[3], rw[3];
        body_offset(a, d.wheel[w].at, r);
        rb_mat_vec(at->R, r, rw);
        double depth = GROUND_Z - (at->x[2] + rw[2]);
        if (depth <= 0) continue;
        double wr[3], vrot[3], vp[3];
        rb_cross(omega, r, wr);
        rb_mat_vec(at->R, wr, vrot);
        for (int k = 0; k < 3; k++) vp[k] = at->v[k] + vrot[k];
        double normal = d.wheel_stiffness * depth - d.wheel_damping * vp[2];
        if (normal <= 0) continue;
        // Rolling direction: the nose on the ground, turned by the steering.
        double fx = at->R[0][1], fy = at->R[1][1];
        double len = sqrt(fx * fx + fy * fy);
        if (len < 1e-6) fx = at->R[0][2], fy = at->R[1][2], len = sqrt(fx * fx + fy * fy);
        if (len < 1e-9) fx = 0, fy = 1, len = 1;
        fx /= len, fy /= len;
        double rx = fx, ry = fy;
        if (d.wheel[w].steer != 0) {  // turned towards the left for turn > 0
            double turn = d.wheel[w].steer * DEG * a->c.rudder;
            double cx = cos(turn), sx = sin(turn);
            rx = cx * fx - sx * fy, ry = sx * fx + cx * fy;
        }
        double sxd = ry, syd = -rx;                             // to its right
        double vf = vp[0] * rx + vp[1] * ry, vs = vp[0] * sxd + vp[1] * syd;
        double px = (at->x[0] + rw[0]) / UNIT_M, py = (at->x[1] + rw[1]) / UNIT_M;
        double mu = a->on_runway_only || on_runway(px, py) ? d.roll_friction[0] : d.roll_friction[1];
        double ff = -mu * normal * vf / (fabs(vf) > SLIP_SPEED ? fabs(vf) : SLIP_SPEED);
        double fs = -d.side_friction * normal * vs / (fabs(vs) > SLIP_SPEED ? fabs(vs) : SLIP_SPEED);
        double F[3] = {ff * rx + fs * sxd, ff * ry + fs * syd, normal};
        double Fb[3], m[3];
        rb_mat_t_vec(at->R, F, Fb);
        rb_cross(r, Fb, m);
        for (int k = 0; k < 3; k++) force_w[k] += F[k], moment[k] += m[k];
    }
}

// The body's velocity through the air at a surface (body axes, m/s): with
// the air on, the air at the surface's own place and the step's emulated
// time; else the aircraft's, vb.
static void surface_air(const RB_STATE* at, const double r[3], const double vb[3], double out[3]) {
    if (!air.on) {
        for (int k = 0; k < 3; k++) out[k] = vb[k];
        return;
    }
    double rw[3], v[3], vw[3];
    rb_mat_vec(at->R, r, rw);
    air_velocity((at->x[0] + rw[0]) / UNIT_M, (at->x[1] + rw[1]) / UNIT_M, (at->x[2] + rw[2]) / UNIT_M,
                 (double)pc_time_ns() * 1e-9, v);
    for (int k = 0; k < 3; k++) vw[k] = at->v[k] - v[k] / MS_TO_UNITS_PER_STEP;
    rb_mat_t_vec(at->R, vw, out);
}

void real_forces(const RB_STATE* at, const double omega[3], void* context, double force[3], double moment[3]) {
    const REAL_AIRCRAFT* a = (const REAL_AIRCRAFT*)context;
    const FDM& d = a->d;
    double vw[3], vb[3];
    for (int k = 0; k < 3; k++) vw[k] = at->v[k] - a->wind[k];
    rb_mat_t_vec(at->R, vw, vb);
    double fb[3] = {0, 0, 0};
    for (int k = 0; k < 3; k++) moment[k] = 0;
    double controls[3] = {a->c.aileron, a->c.elevator, a->c.rudder};
    double wing_alpha = atan2(-vb[2], vb[1]);
    for (int i = 0; i < REAL_SURFACES; i++) {
        const REAL_SURFACE* s = &a->surface[i];
        if (s->area <= 0) continue;
        double wr[3], v[3];
        rb_cross(omega, s->r, wr);
        double here[3];   // the body's velocity through the air at the surface
        surface_air(at, s->r, vb, here);
        for (int k = 0; k < 3; k++) v[k] = -(here[k] + wr[k]);  // the air's velocity past the surface
        // The chord is the body's nose; lift and drag lie in the plane of
        // chord and normal.
        double u = -v[1], wn = -rb_dot(v, s->n);
        double vp2 = u * u + wn * wn;
        if (vp2 < 1e-12) continue;
        double vp = sqrt(vp2);
        double sa = -wn / vp, ca = u / vp;
        double alpha = atan2(sa, ca);
        double eff = alpha + s->incidence;
        if (s->control >= 0) eff += s->shift * controls[s->control];
        if (s->downwash) eff -= d.downwash * (wing_alpha - d.alpha0 * DEG);
        if (eff > PI) eff -= 2 * PI;
        if (eff < -PI) eff += 2 * PI;
        double cl = real_lift_coefficient(eff, s->slope, s->alpha0, s->cl_max, s->cl_min, s->drop);
        double cd = s->cd0 + s->k * cl * cl + stall_drag(s, eff);
        double qs = 0.5 * AIR_DENSITY * vp2 * s->area;
        double f[3];
        for (int k = 0; k < 3; k++) {
            double chord = k == 1 ? 1.0 : 0.0;
            double lift_dir = sa * chord + ca * s->n[k];
            double drag_dir = -ca * chord + sa * s->n[k];
            f[k] = qs * (cl * lift_dir + cd * drag_dir);
        }
        double at[3] = {s->r[0], s->r[1] - s->chord * stall_aft(s, eff), s->r[2]};
        add_at(at, f, fb, moment);
    }
    double airspeed2 = rb_dot(vb, vb);
    moment[0] += 0.5 * AIR_DENSITY * airspeed2 * d.wing_area * d.chord * d.cm0;
    // The propeller: its thrust falls linearly to nothing at thrust_zero.
    double u = vb[1] > 0 ? vb[1] : 0;
    double fall = 1.0 - u / d.thrust_zero;
    if (fall < 0) fall = 0;
    fb[1] += d.thrust_static * a->c.throttle * fall;
    rb_mat_vec(at->R, fb, force);
    force[2] -= d.mass * GRAVITY;
    wheel_forces(a, at, omega, force, moment);
}

// ---------------------------------------------------------------- a step

static int state_finite(const RB_STATE* s) {
    const double* p = (const double*)s;
    for (size_t k = 0; k < sizeof *s / sizeof(double); k++)
        if (!std::isfinite(p[k])) return 0;
    return 1;
}

static int crash(REAL_AIRCRAFT* a, const char* text) {
    a->crashed = 1;
    snprintf(a->reason, sizeof a->reason, "%s", text);
    return GROUND_CRASH;
}

int real_step(REAL_AIRCRAFT* a, double dt) {
    a->iterations = rb_step(&a->s, &a->body, dt, real_forces, a);
    if (!state_finite(&a->s)) return crash(a, "the flight left the numbers behind");
    for (int h = 0; h < a->d.points; h++) {
        double r[3], rw[3];
        body_offset(a, a->d.point[h].at, r);
        rb_mat_vec(a->s.R, r, rw);
        if (a->s.x[2] + rw[2] < GROUND_Z) {
            char text[64];
            snprintf(text, sizeof text, "%s struck the ground", a->d.point[h].name);
            return crash(a, text);
        }
    }
    int down = 0;
    for (int w = 0; w < a->d.wheels; w++) {
        double r[3], rw[3];
        body_offset(a, a->d.wheel[w].at, r);
        rb_mat_vec(a->s.R, r, rw);
        if (a->s.x[2] + rw[2] < GROUND_Z) down = 1;
    }
    if (down && !a->wheels_down) {
        a->touch_sink = -a->s.v[2];
        double up = a->s.R[2][2] > 1 ? 1 : (a->s.R[2][2] < -1 ? -1 : a->s.R[2][2]);
        a->touch_tilt = acos(up) / DEG;
        char text[80];
        if (a->touch_sink > a->d.landing_sink) {
            snprintf(text, sizeof text, "sink %.1f m/s over the %.1f limit", a->touch_sink, a->d.landing_sink);
            a->wheels_down = 1;
            return crash(a, text);
        }
        if (a->touch_tilt > a->d.landing_tilt) {
            snprintf(text, sizeof text, "tilted %.0f deg over the %.0f limit", a->touch_tilt, a->d.landing_tilt);
            a->wheels_down = 1;
            return crash(a, text);
        }
    }
    a->wheels_down = down;
    return down ? GROUND_WHEELS : GROUND_NONE;
}

// ---------------------------------------------------------------- the flight

int real_active = 0;
REAL_AIRCRAFT real_aircraft;
REAL_CONTROLS real_keys;
int real_frame_steps = 0;
void (*real_step_hook)(const REAL_AIRCRAFT* a) = nullptr;
double real_full_aileron = 0, real_full_elevator = 0, real_full_rudder = 0;

static const double KEY_NUDGE = 0.25;   // of full deflection, each nudge
static const double KEY_DECAY_S = 0.3;  // the nudge's deflection falls by 1/e in this time
static uint64_t clock_ns = 0;
static uint64_t accumulated = 0;        // ns x PHYSICS_HZ, less than 1e9
static int frame_contact = 0;

void real_clock_restart(void) {
    clock_ns = pc_time_ns();
    accumulated = 0;
}

void real_reset(void) {
    double origin[3] = {position.x, position.y, position.z};
    real_place(&real_aircraft, origin, xform);
    memset(&real_keys, 0, sizeof real_keys);
    memset(&real_aircraft.c, 0, sizeof real_aircraft.c);
    frame_contact = 0;
    real_clock_restart();
}

static double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

static double stick(double value, double full) { return full != 0 ? value / full : 0.0; }

void real_controls(double dt, int first_step_of_frame) {
    if (first_step_of_frame) {
        real_keys.aileron = clamp(real_keys.aileron + atrim * KEY_NUDGE, -1, 1);
        real_keys.elevator = clamp(real_keys.elevator + etrim * KEY_NUDGE, -1, 1);
        real_keys.rudder = clamp(real_keys.rudder + rtrim * KEY_NUDGE, -1, 1);
    }
    REAL_CONTROLS* c = &real_aircraft.c;
    c->aileron = clamp(stick(ajoy * aspeed, real_full_aileron) + real_keys.aileron, -1, 1);
    c->elevator = clamp(stick(ejoy * espeed, real_full_elevator) + real_keys.elevator, -1, 1);
    c->rudder = clamp(stick(rudder * rspeed, real_full_rudder) + real_keys.rudder, -1, 1);
    double full_power = (iiface == 2 ? 10.0 : 8.0) * power;
    c->throttle = full_power > 0 ? clamp(thrust / full_power, 0, 1) : 0;
    double decay = exp(-dt / KEY_DECAY_S);
    real_keys.aileron *= decay;
    real_keys.elevator *= decay;
    real_keys.rudder *= decay;
}

static void write_globals(void) {
    double origin[3];
    real_origin(&real_aircraft, origin);
    position.x = origin[0], position.y = origin[1], position.z = origin[2];
    memcpy(xform, real_aircraft.s.R, sizeof real_aircraft.s.R);
    REAL_AIR air;
    real_air(&real_aircraft, &air);
    speed = air.forward / UNIT_M / 60.0;
}

void real_flyplane(void) {
    uint64_t now = pc_time_ns();
    uint64_t elapsed = now > clock_ns ? now - clock_ns : 0;
    if (elapsed > 1000000000ull) elapsed = 1000000000ull;  // a frame adds at most a second
    clock_ns = now;
    accumulated += elapsed * (uint64_t)PHYSICS_HZ;
    int steps = (int)(accumulated / 1000000000ull);
    accumulated -= (uint64_t)steps * 1000000000ull;
    const double dt = 1.0 / PHYSICS_HZ;
    frame_contact = 0;
    int k;
    for (k = 0; k < steps; k++) {
        real_controls(dt, k == 0);
        if (air.on) {   // the air at the centre of gravity: the airspeed's, the body's
            double v[3];
            const double* x = real_aircraft.s.x;
            air_velocity(x[0] / UNIT_M, x[1] / UNIT_M, x[2] / UNIT_M, (double)pc_time_ns() * 1e-9, v);
            for (int c = 0; c < 3; c++) real_aircraft.wind[c] = v[c] / MS_TO_UNITS_PER_STEP;
        }
        int r = real_step(&real_aircraft, dt);
        if (real_step_hook) real_step_hook(&real_aircraft);
        if (r == GROUND_CRASH) {
            frame_contact = 2;
            k++;
            break;
        }
        if (r == GROUND_WHEELS) frame_contact = 1;
    }
    if (steps == 0) real_controls(0, 1);  // the nudges still count
    real_frame_steps = k;
    atrim = etrim = rtrim = 0;
    write_globals();
}

int real_contact(void) { return frame_contact; }

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(accumulated);
PC_STATE(clock_ns);
PC_STATE(frame_contact);
PC_STATE(real_aircraft);
PC_STATE(real_keys);
PC_STATE(real_full_aileron);
PC_STATE(real_full_elevator);
PC_STATE(real_full_rudder);
PC_STATE(real_frame_steps);
PC_STATE(real_active);
