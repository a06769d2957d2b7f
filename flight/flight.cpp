// The flight model. It keeps no state of its own: each step's turn angles
// come afresh from the inputs and the attitude. On the ground means
// position.z <= -9.9 (the drag doubling alone tests strictly below -9.9).
#include "flight/flight.h"

#include <cmath>

#include "aircraft/front.h"
#include "flight/air.h"
#include "flight/camera.h"
#include "flight/matrix.h"
#include "flight/real.h"
#include "pc/pc.h"
#include "state/kex.h"
#include "scenery/back.h"
#include "pc/state.h"

static const double GROUND_LEVEL = -9.9;

double air_here[3];            // the air at the aircraft this step, units a step
static int air_known = 0;      // air_here holds the last step's air (0 after a restart)

// The air at the start of the step. A change of the air along the nose
// changes the airspeed at once (the aircraft's inertia keeps its motion
// over the ground).
static void air_step_start(void) {
    double before[3] = {air_here[0], air_here[1], air_here[2]};
    air_velocity(position.x, position.y, position.z, (double)pc_time_ns() * 1e-9, air_here);
    if (!air_known) {
        air_known = 1;
        return;
    }
    double change = (air_here[0] - before[0]) * xform[0][1] + (air_here[1] - before[1]) * xform[1][1] +
                    (air_here[2] - before[2]) * xform[2][1];
    if (change != 0) speed -= change;   // still air leaves every bit of the flight as calm's
}

// Roll from the vertical air's difference between the wingtips: the rate
// at which the wing turns until strip theory's roll damping cancels the
// difference, (right - left) / span, a gain of 1.
static double air_roll(void) {
    double half = 0;
    for (int i = 0; i < no_points; i++) half = fmax(half, fabs(points[i].x));
    if (!(half > 0)) return 0;
    double t = (double)pc_time_ns() * 1e-9;
    double right = air_vertical(position.x + xform[0][0] * half, position.y + xform[1][0] * half,
                                position.z + xform[2][0] * half, t);
    double left = air_vertical(position.x - xform[0][0] * half, position.y - xform[1][0] * half,
                               position.z - xform[2][0] * half, t);
    return -(right - left) / (2 * half);   // a rising right wing is a negative roll
}

// The move through the air: in the air along the nose at the airspeed and
// with the air; on the wheels along the nose at the airspeed less the
// headwind, never backwards (standing in a headwind, the airspeed is the
// headwind).
static void air_move(void) {
    // Still air (--wind 0) adds nothing, so its flight is calm's bit for bit.
    if (position.z > GROUND_LEVEL) {
        moveplane();
        if (air_here[0] != 0) position.x += air_here[0];
        if (air_here[1] != 0) position.y += air_here[1];
        if (air_here[2] != 0) position.z += air_here[2];
        return;
    }
    double headwind = -(air_here[0] * xform[0][1] + air_here[1] * xform[1][1] + air_here[2] * xform[2][1]);
    double ground = speed;
    if (headwind != 0) {
        ground = speed - headwind;
        if (ground < 0) ground = 0, speed = headwind;
    }
    position.x += xform[0][1] * ground;
    position.y += xform[1][1] * ground;
    position.z += xform[2][1] * ground;
}

void flyplane(void) {
    if (air.on) air_step_start();
    double myspeed = (speed - best_speed) * (speed - best_speed);
    double signed_drag;
    if (speed > best_speed)
        signed_drag = drag * myspeed + drag_floor;
    else
        signed_drag = lowdrag * myspeed + drag_floor;
    if (position.z < GROUND_LEVEL) signed_drag = 2.0 * signed_drag;  // rolling
    if (speed < 0) signed_drag = -signed_drag;  // drag always opposes the motion

    speed = speed + inertia * (thrust - signed_drag - xform[2][1] * gthrust);
    if (chase_mode && speed < 0.001) speed = 0.001;

    double yroll = ajoy * aspeed * speed + atrim * keyrate;
    double diffspeed = stall - speed;
    double xchange, zroll;
    if (diffspeed > 0 && position.z > GROUND_LEVEL) {
        // Stalled: sink, and pitch and yaw more the slower it flies.
        position.z = position.z - sdrop * diffspeed;
        xchange = (gstall * diffspeed + gtrim) * xform[2][2];
        zroll = (zstall * diffspeed + ztrim) * xform[2][0];
    } else {
        // Gravity pitch: none with level wings, gtrim at 90 degrees of bank,
        // twice gtrim inverted.
        double temp = 1 - fabs(xform[2][0]);
        if (xform[2][2] < 0) temp = -temp;
        xchange = temp * gtrim;
        zroll = xform[2][0] * ztrim;
    }

    if (position.z > GROUND_LEVEL)
        zroll += rudder * rspeed * 0.1 + rtrim * keyrate;
    else  // ground steering grows with speed and thrust
        zroll += rudder * rspeed * (0.05 + thrust) * 40.0 * speed + rtrim * keyrate;

    double xroll = ejoy * espeed * speed + gtrim - xchange + etrim * keyrate;

    if (position.z > GROUND_LEVEL) {
        yroll += xform[2][0] * dihedral;
        yroll -= (rtrim * keyrate + rudder * rspeed * speed) * rcouple;
        if (air.on) {
            double roll = air_roll();
            if (roll != 0) yroll += roll;
        }
    }

    appendz(xform, zroll);
    appendx(xform, xroll);
    appendy(xform, yroll);

    atrim = etrim = rtrim = 0;
    if (air.on)
        air_move();
    else
        moveplane();
}

void moveplane(void) {
    position.x += xform[0][1] * speed;
    position.y += xform[1][1] * speed;
    position.z += xform[2][1] * speed;
}

void init_flight(void) {
    atrim = etrim = rtrim = 0;
    thrust = 0;
    speed = 0;
    air_known = 0;

    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) xform[i][j] = (i == j) ? 1.0 : 0.0;
    appendz(xform, -0.157);  // nose about 9 degrees right of straight ahead

    position.x = 0.0;
    position.y = 15.0;
    position.z = -10.0;
    if (real_active) real_reset();

    findpix();
    findbackline();
    draw_back(backline + 879, pix);
    draw_front();

    // After the picture, so that it still shows the old observer: one left
    // in the air by the chase view goes back to the origin.
    if (chase_mode || view_position.z != 0) {
        chase_mode = 0;
        view_position.x = view_position.y = view_position.z = 0;
    }
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(air_known);
PC_STATE(air_here);
