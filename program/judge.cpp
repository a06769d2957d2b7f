// The judge: each task kind's detection and scoring, fed the flight state
// after every step. It only reads the flight's globals.
#include "program/judge.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "pc/pc.h"
#include "program/contact.h"
#include "state/kex.h"
#include "pc/state.h"

// Filled by task_load and kept from flight to flight, while judge holds one flight's progress and
// is cleared by judge_new_flight. Each step then goes from judge_step, which copies the flight's
// globals into a JUDGE_FRAME, to judge_frame, which has ground_track turn it into events and hands
// both to the task kind's function.
TASK task;
int task_on = 0;
JUDGE judge;

namespace {

const double PI = 3.14159265358979323846;
// A tenth of a unit above the ground at z = -10, so an aircraft resting or rolling there does not
// pass for a flying one.
const double GROUND_LEVEL = -9.9;   // above it the aircraft flies
const double STOPPED = 0.01;        // units a step
const double DEG = 180.0 / PI;
// A loop or roll is whole this near a full turn (the steps' sum of a full
// turn may fall short of it by a rounding).
const double FULL_TURN_SLACK = 0.5 / DEG;
// The restart_count last seen by the judge; a difference from it tells judge_step that the flight
// was restarted in between.
int restarts_seen = 0;

double metres(double units) { return units * UNIT_M; }
// The ground lies at z = -10, so that is height 0.
double height_m(double z) { return metres(z + 10.0); }
// Dot products of unit vectors can come out a rounding beyond 1, for which asin and acos give NaN.
double clamp1(double v) { return v > 1 ? 1 : (v < -1 ? -1 : v); }
// The heading of a direction, degrees: 0 along +y, 90 along +x.
double heading_of(const double v[3]) { return atan2(v[0], v[1]) * DEG; }
// An angle's difference, -180..180.
double wrap(double d) {
    while (d > 180) d -= 360;
    while (d < -180) d += 360;
    return d;
}
double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void tell(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Stores the text twice: in event, for judge_take_event, and in the result lines for the report. A
// second call in the same step replaces the event, so the taker sees the later text, while both go
// into the result lines.
void tell(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(judge.event, sizeof judge.event, format, args);
    va_end(args);
    judge.event_new = 1;
    if (judge.lines < 8) snprintf(judge.result[judge.lines++], sizeof judge.result[0], "%s", judge.event);
    else {   // the report keeps the first seven and the last
        snprintf(judge.result[7], sizeof judge.result[0], "%s", judge.event);
    }
}

// The first call wins: later ones neither print nor change anything. The score must be final
// before the call, since it is printed here, and judge_frame judges no further step once over is
// set.
void end_task(const char* why) {
    if (judge.over) return;
    judge.over = 1;
    tell("%s: score %g", why, judge.score);
}

// ---------------------------------------------------------------- spot

void spot_frame(const JUDGE_FRAME*, int ev) {
    // The score is zeroed before end_task prints it; the comma expression keeps that order.
    if (ev & TRACK_CRASH) return (void)(tell("Crashed: 0"), judge.score = 0, end_task("Spot landing over"));
    // TRACK_AIRBORNE comes only from an aircraft that was rolling after a touchdown, so the first
    // take-off does not count as a bounce.
    if ((ev & TRACK_AIRBORNE) && judge.count) {
        judge.score = 0;
        tell("Bounced: 0");
        return end_task("Spot landing over");
    }
    if (ev & TRACK_TOUCHDOWN) judge.count = 1;
    if ((ev & TRACK_STOPPED) && judge.count) {
        TASK_OBJECT spot = {};
        for (int k = 0; k < task.count; k++)
            if (task.objects[k].kind == TASK_SPOT_MARK) spot = task.objects[k];
        // ground_track has already stored this step's position in last_x and last_y, so this is
        // where the aircraft stands. The distance is from the spot mark, while the points come
        // from the circles.
        double dx = judge.g.last_x - spot.x, dy = judge.g.last_y - spot.y;
        double r;
        int points = circle_points(&task, judge.g.last_x, judge.g.last_y, &r);
        double off = metres(sqrt(dx * dx + dy * dy));
        judge.score = points > 0 ? points : 0;
        if (points >= 0) tell("Stopped %.1f m from the spot, in the %g m ring: +%d", off, r, points);
        else tell("Stopped %.1f m from the spot, outside the rings: 0", off);
        end_task("Spot landing over");
    }
}

// ---------------------------------------------------------------- touch-and-go

void touch_and_go_frame(const JUDGE_FRAME*, int ev) {
    if (ev & TRACK_CRASH) return end_task("Crashed, the task ends");
    // Judged at the lift-off, by the touch point kept since the touchdown. A touch outside the
    // circles is still counted and numbered but adds no points.
    if (ev & TRACK_AIRBORNE) {
        judge.count++;
        double r;
        int points = circle_points(&task, judge.g.touch_x, judge.g.touch_y, &r);
        if (points >= 0) {
            judge.score += points;
            tell("Touch-and-go %d in the %g m circle: +%d", judge.count, r, points);
        } else {
            tell("Touch-and-go %d outside the circles: 0", judge.count);
        }
    }
    if (ev & TRACK_STOPPED) tell("Stopped: no touch-and-go");
}

// ---------------------------------------------------------------- limbo

void limbo_frame(const JUDGE_FRAME* f, int ev, double x0, double y0) {
    // A crash costs time, not points: judge_time_left takes the penalty off. The gates are skipped
    // because the driver restarts the flight before it calls the judge, so the line from the last
    // position would not be a flown path.
    if (ev & TRACK_CRASH) {
        judge.penalty_s += task.penalty_s;
        tell("Crashed: the relaunch costs %g s", task.penalty_s);
        return;
    }
    for (int k = 0; k < task.count; k++) {
        const TASK_OBJECT* o = &task.objects[k];
        if (o->kind != TASK_GATE) continue;
        // The crossing is found on the line between two steps, but the height is the one at the
        // step's end, in units above the ground.
        int pass = gate_pass(o, x0, y0, f->x, f->y, f->z + 10.0);
        if (pass == 1) {
            judge.count++;
            judge.score += task.points;
            tell("Under the ribbon %d: +%d", judge.count, task.points);
        } else if (pass == 2) {
            tell("Over the ribbon: 0");
        }
    }
}

// ---------------------------------------------------------------- duration

void duration_frame(const JUDGE_FRAME* f, int ev) {
    if (ev & TRACK_CRASH) {
        judge.score = 0;
        return end_task("Crashed");
    }
    if (!judge.climbed && height_m(f->z) >= task.ceiling_m) {
        judge.climbed = 1;
        tell("At the ceiling, %g m: throttle 1 starts the glide", task.ceiling_m);
    }
    // Throttle 1 means no thrust; the 0.05 leaves room for rounding. The test of glide_s keeps a
    // second glide from starting after the touchdown has ended the first.
    if (judge.climbed && !judge.gliding && f->throttle < 1.05 && judge.glide_s == 0) {
        judge.gliding = 1;
        tell("The glide starts");
    }
    if (judge.gliding) {
        if (f->throttle >= 1.05) {
            judge.score = 0;
            judge.gliding = 0;
            tell("The motor ran in the glide: 0");
            return end_task("Duration over");
        }
        // The step that starts the glide and the one that touches down are both counted in the
        // time.
        judge.glide_s += f->seconds;
        if (ev & TRACK_TOUCHDOWN) judge.gliding = 0;
    }
    if ((ev & TRACK_STOPPED) && judge.glide_s > 0) {
        double off = fabs(judge.glide_s - task.target_s);
        double top = task.points > 0 ? task.points : 100;
        // One point is lost for each whole second off, early or late: with 100 points and a target
        // of 120 s, a glide of 117.4 s is 2.6 s off and gives 98. The result does not go below 0,
        // and circle points come on top.
        double s = top - floor(off);
        if (s < 0) s = 0;
        double r;
        int circle = circle_points(&task, judge.g.touch_x, judge.g.touch_y, &r);
        tell("Glide %.1f s, %.1f s off the target %g s: %g", judge.glide_s, off, task.target_s, s);
        if (circle > 0) {
            s += circle;
            tell("Landed in the %g m circle: +%d", r, circle);
        }
        judge.score = s;
        end_task("Duration over");
    }
}

// ---------------------------------------------------------------- circuit

const TASK_OBJECT* pylon(int n) {
    for (int k = 0; k < task.count; k++)
        if (task.objects[k].kind == TASK_PYLON && n-- == 0) return &task.objects[k];
    return nullptr;
}

// The runway: 30 m across the field, 6 m deep, 4.5 m ahead of the pilot.
int on_runway(double x, double y) { return x >= -100.0 && x <= 100.0 && y >= 30.0 && y <= 70.0; }

// The circuit starts over marker 1 with next_pylon 0 and legs 0. Legs 1 to 3 end at markers 2 to
// 4, then next_pylon wraps to 0 and leg 4 ends over marker 1 again. After that only the landing
// counts.
void circuit_frame(const JUDGE_FRAME* f, int ev) {
    if (ev & TRACK_CRASH) return end_task("Crashed, the circuit ends");
    if (judge.legs == 4) {
        if ((ev & TRACK_STOPPED)) {
            if (on_runway(judge.g.touch_x, judge.g.touch_y)) {
                judge.score += task.landing_points;
                tell("Landed on the runway: +%d", task.landing_points);
            } else {
                tell("Landed off the runway: 0");
            }
            end_task("Circuit over");
        }
        return;
    }
    // On the ground before the start nothing is measured, even beside marker 1.
    if (!judge.g.airborne && judge.next_pylon == 0) return;
    // The marker the leg came from, one back around the four: 0 gives 3, and 1 gives 0.
    int from = (judge.next_pylon + 3) % 4;
    const TASK_OBJECT* target = pylon(judge.next_pylon);
    const TASK_OBJECT* a = pylon(from);
    auto near = [&](const TASK_OBJECT* p) { return metres(hypot(f->x - p->x, f->y - p->y)) <= task.radius_m; };
    // On a leg, away from its markers (where the turns are): its height and line.
    if ((judge.legs > 0 || judge.next_pylon > 0) && !near(a) && !near(target)) {
        double err = height_m(f->z) - task.height_m;
        judge.leg_sq += err * err;
        judge.leg_n += 1;
        double lx = target->x - a->x, ly = target->y - a->y, len = sqrt(lx * lx + ly * ly);
        if (len > 0) {
            // The cross product divided by the leg's length is the distance from the straight line
            // between the markers. The largest one is kept, whereas the height error is averaged
            // as squares.
            double dev = metres(fabs((f->x - a->x) * ly - (f->y - a->y) * lx) / len);
            if (dev > judge.leg_dev) judge.leg_dev = dev;
        }
    }
    double dx = f->x - target->x, dy = f->y - target->y;
    if (metres(sqrt(dx * dx + dy * dy)) > task.radius_m) return;
    if (judge.legs > 0 || judge.next_pylon > 0) {
        double rms = judge.leg_n > 0 ? sqrt(judge.leg_sq / judge.leg_n) : 0;
        // The two errors are added in metres and a point goes for each whole step_m: 3 m of height
        // and 4 m of line with a step of 2 m make 3.5 steps, so 3 points go and 7 remain.
        int s = 10 - (int)floor((rms + judge.leg_dev) / task.step_m);
        if (s < 0) s = 0;
        judge.legs++;
        judge.score += s;
        tell("Leg %d: %d of 10, height %.1f m off, line %.1f m off", judge.legs, s, rms, judge.leg_dev);
    } else {
        tell("Over marker 1: the circuit starts");
    }
    // Also done at the start, so that each leg begins with its own sums.
    judge.leg_sq = judge.leg_n = judge.leg_dev = 0;
    judge.next_pylon = (judge.next_pylon + 1) % 4;
}

// ---------------------------------------------------------------- pattern

void graded(int m, int g, const char* what, double off) {
    judge.graded[m] = 1;
    double points = g * task.k[m];
    judge.score += points;
    // Subtracting 32 makes a lower-case ASCII letter a capital, so the manoeuvre names must begin
    // with one.
    if (what) tell("%c%s: %d of 10, %s: %.0f deg off, x%g", manoeuvre_name(m)[0] - 32, manoeuvre_name(m) + 1, g,
                   what, off, task.k[m]);
    else tell("%c%s: %d of 10, x%g", manoeuvre_name(m)[0] - 32, manoeuvre_name(m) + 1, g, task.k[m]);
}

// Loop: the nose turns through a full circle about the wing's axis. Its
// errors: the heading it leaves on against the one it came in on, and how
// far its height and length differ (a round loop is as high as long).
void loop_piece(const JUDGE_FRAME* f, double pitch) {
    // Follows the last level heading until the loop is 10 degrees under way, then stays fixed as
    // the entry heading.
    if (!judge.loop_tracking) judge.loop_heading = judge.heading_level;
    judge.loop_acc += pitch;
    // The distance along the entry heading, with 0 along +y as in heading_of; its range becomes
    // the loop's length.
    double along = f->x * sin(judge.loop_heading / DEG) + f->y * cos(judge.loop_heading / DEG);
    // The extremes are taken from 10 degrees on, so that the straight flight before the loop does
    // not add to its length.
    if (fabs(judge.loop_acc) > 10.0 / DEG) {
        if (!judge.loop_tracking) {
            judge.loop_tracking = 1;
            judge.loop_zmin = judge.loop_zmax = f->z;
            judge.loop_smin = judge.loop_smax = along;
        }
        judge.loop_zmin = fmin(judge.loop_zmin, f->z);
        judge.loop_zmax = fmax(judge.loop_zmax, f->z);
        judge.loop_smin = fmin(judge.loop_smin, along);
        judge.loop_smax = fmax(judge.loop_smax, along);
    }
    // Whole from 359.5 degrees, in either direction, as the sum is signed.
    if (fabs(judge.loop_acc) >= 2 * PI - FULL_TURN_SLACK) {
        double heading_off = fabs(wrap(heading_of(f->nose) - judge.loop_heading));
        double h = judge.loop_zmax - judge.loop_zmin, w = judge.loop_smax - judge.loop_smin;
        // Equal height and length give 45 degrees and so no error; a loop twice as high as long
        // gives 63.4, an error of about 37 degrees.
        double round_off = 2.0 * fabs(atan2(h, w) * DEG - 45.0);
        if (!judge.graded[MANOEUVRE_LOOP]) {
            int g = grade(heading_off + round_off, task.degrees);
            if (round_off >= heading_off) graded(MANOEUVRE_LOOP, g, "not round", round_off);
            else graded(MANOEUVRE_LOOP, g, "heading", heading_off);
        }
        // Cleared even when the loop was graded before, so that the next turn is summed from zero.
        judge.loop_acc = 0;
        judge.loop_tracking = 0;
    }
}

// Roll: the wings turn through a full circle about the nose. Its errors:
// the heading change, and the wings' bank where it ends.
void roll_piece(const JUDGE_FRAME* f, double roll) {
    // Not rolling yet: the heading it will be judged against.
    if (fabs(judge.roll_acc) < 5.0 / DEG && fabs(roll) < 0.2 / DEG) judge.roll_heading = judge.heading_level;
    judge.roll_acc += roll;
    if (fabs(judge.roll_acc) >= 2 * PI - FULL_TURN_SLACK) {
        double heading_off = fabs(wrap(heading_of(f->nose) - judge.roll_heading));
        // The height part of the wing's direction is the sine of its bank, 0 with the wings level.
        double bank_off = fabs(asin(clamp1(f->wing[2])) * DEG);
        if (!judge.graded[MANOEUVRE_ROLL]) {
            int g = grade(heading_off + bank_off, task.degrees);
            if (heading_off >= bank_off) graded(MANOEUVRE_ROLL, g, "heading", heading_off);
            else graded(MANOEUVRE_ROLL, g, "wings", bank_off);
        }
        judge.roll_acc = 0;
    }
}

// Inverted pass: at least 2 s upside down and near level. Its errors: the
// heading change, and the mean of the wings' and nose's tilt from level.
void inverted_piece(const JUDGE_FRAME* f) {
    double pitch = asin(clamp1(f->nose[2])) * DEG;
    // The up axis may lean up to about 37 degrees from straight down, and the nose up to 30
    // degrees from the horizon. Beyond either the pass ends.
    int inverted = f->up[2] < -0.8 && fabs(pitch) < 30;
    if (inverted) {
        // A time of 0 means that a new pass begins, so its heading and error sum start here.
        if (judge.inv_s == 0) {
            judge.inv_heading = heading_of(f->nose);
            judge.inv_err = 0;
        }
        judge.inv_s += f->seconds;
        double tilt = acos(clamp1(-f->up[2])) * DEG;
        // Weighted by the step's time, so the mean does not depend on the frame rate: 2 s at 4
        // degrees and 1 s at 10 give 18 / 3 = 6.
        judge.inv_err += (tilt + fabs(pitch)) * f->seconds;
        return;
    }
    // Graded on the first step that is no longer inverted; that step's heading is the one compared
    // with the entry. A shorter pass is dropped and its time set back to 0.
    if (judge.inv_s >= 2.0 && !judge.graded[MANOEUVRE_INVERTED]) {
        double heading_off = fabs(wrap(heading_of(f->nose) - judge.inv_heading));
        double level_off = judge.inv_err / judge.inv_s;
        int g = grade(heading_off + level_off, task.degrees);
        if (heading_off >= level_off) graded(MANOEUVRE_INVERTED, g, "heading", heading_off);
        else graded(MANOEUVRE_INVERTED, g, "not level", level_off);
    }
    judge.inv_s = 0;
}

// Stall turn: a vertical line up, the nose turned over (not pulled over
// the top as in a loop), a vertical line down, out the way it came. Its
// errors: each line's tilt from vertical, and the turn's from 180 degrees.
void stall_turn_piece(const JUDGE_FRAME* f, double pitch_step) {
    double pitch = asin(clamp1(f->nose[2])) * DEG;
    // Phase 0 waits for the climb, 1 follows the line up and the turn, 2 the line down. st_up and
    // st_down keep the steepest pitch of each line.
    switch (judge.st_phase) {
    case 0:
        if (pitch > 70) {
            judge.st_phase = 1;
            judge.st_heading = judge.heading_level;
            judge.st_up = pitch;
            judge.st_pitch = 0;
        }
        break;
    case 1:
        judge.st_up = fmax(judge.st_up, pitch);
        judge.st_pitch += pitch_step;
        // In a stall turn the nose comes down by yaw, so the pitch about the wings stays small.
        // More than 90 degrees of it, either way, means it was pulled or pushed over.
        if (fabs(judge.st_pitch) > PI / 2) judge.st_phase = 0;   // pulled over: a loop
        else if (pitch < -70) {
            judge.st_phase = 2;
            judge.st_down = pitch;
        } else if (pitch < 30 && judge.st_pitch < -20 / DEG) {
            // Pushed or levelled out about the wings: no turn over. The
            // turn itself swings the nose through the horizon by the
            // rudder, about the up axis, which pitches it little.
            judge.st_phase = 0;
        }
        break;
    case 2:
        judge.st_down = fmin(judge.st_down, pitch);
        if (pitch > -30) {
            judge.st_phase = 0;
            if (judge.graded[MANOEUVRE_STALL_TURN]) break;
            // Going out exactly opposite to the entry heading gives 0; in at 0 and out at 170
            // gives 10.
            double turn_off = fabs(180.0 - fabs(wrap(heading_of(f->nose) - judge.st_heading)));
            // Lines of 85 up and -80 down give 5 + 10 = 15. With a turn error of 10 the sum is 25,
            // which at 10 degrees a point is graded 8.
            double lines_off = (90 - judge.st_up) + (90 + judge.st_down);
            int g = grade(turn_off + lines_off, task.degrees);
            if (turn_off >= lines_off) graded(MANOEUVRE_STALL_TURN, g, "turn", turn_off);
            else graded(MANOEUVRE_STALL_TURN, g, "lines", lines_off);
        }
        break;
    }
}

// Measures how far the aircraft turned in the step, offers that to the four manoeuvre pieces side
// by side, and ends the task when the wanted ones are graded. One movement can feed several pieces
// at once.
void pattern_frame(const JUDGE_FRAME* f, int ev) {
    // Drops what was half flown but keeps the grades and the score, so the task goes on after the
    // restart. Clearing have_prev keeps the jump in attitude from counting as a turn.
    if (ev & TRACK_CRASH) {
        judge.have_prev = 0;
        judge.loop_acc = judge.roll_acc = 0;
        judge.loop_tracking = 0;
        judge.inv_s = 0;
        judge.st_phase = 0;
        return;
    }
    double pitch = 0, roll = 0, axis[3];
    if (judge.have_prev) {
        // The cross product of the old and new nose is the step's turn as an axis, with the sine
        // as its length; its part along the wing is the pitch, positive for nose up. The roll is
        // found likewise from the wing about the nose. asin holds for steps below 90 degrees.
        cross(judge.prev_nose, f->nose, axis);
        pitch = asin(clamp1(dot(axis, f->wing)));
        cross(judge.prev_wing, f->wing, axis);
        roll = asin(clamp1(dot(axis, f->nose)));
    }
    // Level and upright: the manoeuvres' entry heading, and a loop or roll
    // begun and given up starts again.
    double elevation = asin(clamp1(f->nose[2])) * DEG;
    int level = fabs(elevation) < 15 && f->up[2] > 0.9;
    if (level) {
        judge.level_s += f->seconds;
        // Half a second level and hardly any pitch in the step are both needed; otherwise a loop
        // just begun, or one passing through level, would lose its sum.
        if (judge.level_s >= 0.5 && fabs(pitch) < 0.2 / DEG) judge.loop_acc = 0, judge.loop_tracking = 0;
        if (judge.level_s >= 0.5 && fabs(roll) < 0.2 / DEG) judge.roll_acc = 0;
    } else {
        judge.level_s = 0;
    }
    if (judge.g.airborne) {
        loop_piece(f, pitch);
        roll_piece(f, roll);
        inverted_piece(f);
        stall_turn_piece(f, pitch);
    }
    // After the pieces: a manoeuvre's entry is the heading before it began.
    if (level) judge.heading_level = heading_of(f->nose);
    // Kept on the ground too, so that the first step in the air has a proper predecessor.
    memcpy(judge.prev_nose, f->nose, sizeof judge.prev_nose);
    memcpy(judge.prev_wing, f->wing, sizeof judge.prev_wing);
    judge.have_prev = 1;
    int all = 1;
    // Manoeuvres with a factor of 0 or less are not waited for.
    for (int m = 0; m < MANOEUVRES; m++) all &= task.k[m] <= 0 || judge.graded[m];
    if (all) end_task("Pattern flown");
}

}  // namespace

// Turns one step into at most one event and keeps the airborne and rolling state between steps.
// Touchdown sets rolling; it ends with a lift-off, reported as TRACK_AIRBORNE, or a standstill,
// reported as TRACK_STOPPED. A take-off from rest gives no event.
int ground_track(GROUND* g, const JUDGE_FRAME* f) {
    int ev = 0;
    // Both forget the track, so no touchdown or stop is carried over to the new start, but a
    // restart without a crash reports nothing.
    if (f->contact == CRASHED || f->restarted) {
        *g = GROUND{};
        return f->contact == CRASHED ? TRACK_CRASH : 0;
    }
    // With no earlier position the step counts as 1 unit, well above STOPPED, so the first step
    // cannot look like a standstill.
    double step = g->have_last ? hypot(f->x - g->last_x, f->y - g->last_y) : 1.0;
    // LANDED can come again while the aircraft rolls; only the first one after flight is a
    // touchdown and sets the touch point.
    if (f->contact == LANDED && g->airborne) {
        g->airborne = 0;
        g->rolling = 1;
        g->touch_x = f->x;
        g->touch_y = f->y;
        ev |= TRACK_TOUCHDOWN;
    } else if (f->z > GROUND_LEVEL && f->contact == NO_CONTACT) {
        if (g->rolling) ev |= TRACK_AIRBORNE;
        g->rolling = 0;
        g->airborne = 1;
    } else if (g->rolling && step < STOPPED) {
        g->rolling = 0;
        ev |= TRACK_STOPPED;
    }
    g->last_x = f->x;
    g->last_y = f->y;
    g->have_last = 1;
    return ev;
}

// The smallest circle around the point decides, not the one with the most points: 15 units from
// the centre of circles of 20 and 40, the one of 20 counts. The edge belongs to the circle.
// Returns -1 outside them all, which differs from a circle worth 0; m may be null and otherwise
// gets the radius in metres.
int circle_points(const TASK* t, double x, double y, double* m) {
    int best = -1;
    double best_r = 1e300;
    for (int k = 0; k < t->count; k++) {
        const TASK_OBJECT* o = &t->objects[k];
        if (o->kind != TASK_CIRCLE) continue;
        double dx = x - o->x, dy = y - o->y;
        if (dx * dx + dy * dy <= o->r * o->r && o->r < best_r) {
            best_r = o->r;
            best = o->points;
        }
    }
    if (m) *m = best >= 0 ? metres(best_r) : 0;
    return best;
}

// Returns 0 for no pass, 1 under the ribbon, 2 over it or level with it. The heading is in
// radians, and positions, width and height share one unit.
int gate_pass(const TASK_OBJECT* gate, double x0, double y0, double x1, double y1, double height) {
    double ux = sin(gate->heading), uy = cos(gate->heading);   // the pass's direction
    double d0 = (x0 - gate->x) * ux + (y0 - gate->y) * uy;
    double d1 = (x1 - gate->x) * ux + (y1 - gate->y) * uy;
    // Only a crossing in the gate's direction counts. A step ending exactly on the line counts,
    // and the next one starts at 0 and does not, so a pass is not counted twice.
    if (!(d0 < 0 && d1 >= 0)) return 0;
    // The share of the step flown at the crossing: from -2 to 6 it is -2 / -8 = 0.25. The test
    // above makes the divisor negative, never 0.
    double t = d0 / (d0 - d1);
    double cx = x0 + t * (x1 - x0), cy = y0 + t * (y1 - y0);
    double across = (cx - gate->x) * uy - (cy - gate->y) * ux;
    if (fabs(across) > gate->w / 2) return 0;
    return height < gate->h ? 1 : 2;
}

// A point is lost for each whole `degrees` of error: 29 at 10 degrees a point gives 8. The grade
// stays within 0 to 10.
int grade(double error_degrees, double degrees) {
    if (!std::isfinite(error_degrees)) return 0;
    // 45 degrees as the sum of a track's steps may come out a rounding short.
    int g = 10 - (int)floor(error_degrees / degrees + 1e-6);
    return g < 0 ? 0 : (g > 10 ? 10 : g);
}

int task_load(const char* text, size_t length, const char* file, char* why, size_t why_size) {
    // Off before the read, so a text that fails leaves no task on, whatever the read has put into
    // task by then.
    task_on = 0;
    if (task_read(text, length, file, &task, why, why_size) != 0) return 1;
    task_on = 1;
    return 0;
}

// Must run before a flight's first step: it clears the last flight's progress and takes over the
// restart count, so that earlier restarts are not seen as new. A task that names no aircraft is
// for all; names are compared without regard to case.
void judge_new_flight(const char* aircraft) {
    judge = JUDGE{};
    restarts_seen = restart_count;
    if (!task_on) return;
    judge.active = !task.aircraft[0] || strcasecmp(task.aircraft, aircraft) == 0;
    if (!judge.active) tell("%s is for the %s: this flight is not judged", task_title(task.kind), task.aircraft);
    else tell("%s: the task begins", task_title(task.kind));
}

void judge_frame(const JUDGE_FRAME* f) {
    if (!judge.active || judge.over) return;
    // Copied first, because ground_track overwrites them with this step's position and the limbo
    // needs both ends of the step.
    double x0 = judge.g.last_x, y0 = judge.g.last_y;
    int had_last = judge.g.have_last;
    int ev = ground_track(&judge.g, f);
    judge.elapsed += f->seconds;
    switch (task.kind) {
    case TASK_SPOT: spot_frame(f, ev); break;
    case TASK_TOUCH_AND_GO: touch_and_go_frame(f, ev); break;
    case TASK_LIMBO:
        // Without an earlier position there is no path to test against the gates, but a crash must
        // still bring its penalty.
        if (had_last || (ev & TRACK_CRASH)) limbo_frame(f, ev, x0, y0);
        break;
    case TASK_DURATION: duration_frame(f, ev); break;
    case TASK_CIRCUIT: circuit_frame(f, ev); break;
    case TASK_PATTERN: pattern_frame(f, ev); break;
    }
    // Comes after the task's own function, so what is achieved in the last step still counts. The
    // test of time_s is needed because judge_time_left also gives 0 when there is no limit.
    if (!judge.over && task.time_s > 0 && judge_time_left() <= 0) end_task("Time up");
}

void judge_step(int contact, double seconds) {
    if (!task_on) return;
    JUDGE_FRAME f;
    f.x = position.x;
    f.y = position.y;
    f.z = position.z;
    // The columns of xform are the aircraft's axes in world directions: wing, nose and up.
    for (int r = 0; r < 3; r++) {
        f.wing[r] = xform[r][0];
        f.nose[r] = xform[r][1];
        f.up[r] = xform[r][2];
    }
    // Thrust in throttle steps, counted from 1: no thrust gives 1, and thrust of twice power gives
    // 3.
    f.throttle = power != 0 ? thrust / power + 1.0 : 1.0;
    f.contact = contact;
    f.restarted = restart_count != restarts_seen;
    restarts_seen = restart_count;
    f.seconds = seconds;
    judge_frame(&f);
}

// Hands out each event once, then null until the next. The pointer leads into judge, where the
// next event overwrites the text.
const char* judge_take_event(void) {
    if (!task_on || !judge.event_new) return nullptr;
    judge.event_new = 0;
    return judge.event;
}

// Penalties count like time flown: of 180 s, with 100 flown and 30 of penalty, 50 are left. The
// result is never negative.
double judge_time_left(void) {
    if (task.time_s <= 0) return 0;
    double left = task.time_s - judge.elapsed - judge.penalty_s;
    return left > 0 ? left : 0;
}

void judge_status_line(char* out, size_t size) {
    out[0] = 0;
    if (!task_on) return;
    if (!judge.active) {
        snprintf(out, size, "%s: not judged", task_title(task.kind));
        return;
    }
    char left[24] = "";
    if (task.time_s > 0) {
        // Rounded up, so 61.2 s shows as 1:02, and 0:00 appears only when no time is left.
        int s = (int)ceil(judge_time_left());
        snprintf(left, sizeof left, "  %d:%02d left", s / 60, s % 60);
    }
    snprintf(out, size, "%s%s  Score %g%s", task_title(task.kind), left, judge.score, judge.over ? "  Over" : "");
}

void judge_report(double best) {
    if (!task_on) return;
    dos_printf("\nTask: %s (%s)", task_title(task.kind), task.name);
    if (!judge.active) {
        dos_printf("\n  not judged: the task is for the %s", task.aircraft);
        return;
    }
    for (int k = 1; k < judge.lines; k++) dos_printf("\n  %s", judge.result[k]);
    dos_printf("\n  Score %g", judge.score);
    // A negative best means there is none to show.
    if (best >= 0) dos_printf(", best so far %g", best);
    dos_printf("\n");
}

// The count tells whether there is anything to use: the pointer is set even when no task is on.
int judge_objects(const TASK_OBJECT** objects) {
    *objects = task.objects;
    return task_on ? task.count : 0;
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(restarts_seen);
PC_STATE(judge);
PC_STATE(task);
PC_STATE(task_on);
