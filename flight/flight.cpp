// The flight model. It keeps no state of its own: each step's turn angles
// come afresh from the inputs and the attitude. On the ground means
// position.z <= -9.9 (the drag doubling alone tests strictly below -9.9).
#include "flight/flight.h"

#include <cmath>

#include "aircraft/front.h"
#include "flight/camera.h"
#include "flight/matrix.h"
#include "flight/real.h"
#include "state/kex.h"
#include "scenery/back.h"

static const double GROUND_LEVEL = -9.9;

void flyplane(void) {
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
    }

    appendz(xform, zroll);
    appendx(xform, xroll);
    appendy(xform, yroll);

    atrim = etrim = rtrim = 0;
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
