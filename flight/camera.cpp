// The observer's camera. Azimuth scale 408 panorama columns per radian,
// elevation scale 400 / 1.57 rows per radian.
//
// With the aircraft exactly above, below or at the observer the direction
// is undefined; then the whole camera of the previous frame is kept (view,
// pix, viewangle, backline, row_offset), so no NaN or infinity reaches them.
// The same holds for a position that is not finite.
#include "flight/camera.h"

#include <cmath>

#include "flight/matrix.h"
#include "state/kex.h"

// Set by findpix when it built a fresh heading matrix this frame; only then
// does findbackline pitch it (pitching a kept matrix would pitch it twice).
static int view_is_fresh = 0;

static POINT pos_history[32];
static int i = 0;

static double clamp_unit(double v) { return v > 1.0 ? 1.0 : (v < -1.0 ? -1.0 : v); }

void findpix(void) {
    double x = position.x - view_position.x;
    double y = position.y - view_position.y;
    double dist = sqrt(x * x + y * y);
    if (!(dist > 0.0) || !std::isfinite(dist)) {
        view_is_fresh = 0;
        return;
    }
    view[0][0] = y / dist;
    view[0][1] = -x / dist;
    view[0][2] = 0;
    view[1][0] = x / dist;
    view[1][1] = y / dist;
    view[1][2] = 0;
    view[2][0] = 0;
    view[2][1] = 0;
    view[2][2] = 1;
    view_is_fresh = 1;

    int temp = (int)(acos(clamp_unit(view[0][0])) * 408.0);  // 0..1281
    if (x >= 0)
        pix = 800 + temp;
    else
        pix = 800 - temp;
    if (pix < 0) pix += 2560;
    if (pix > 2559) pix -= 2560;
}

void findbackline(void) {
    if (!view_is_fresh) return;
    view_is_fresh = 0;
    double x = position.x - view_position.x;
    double y = position.y - view_position.y;
    double z = position.z - view_position.z;
    double dist = sqrt(x * x + y * y + z * z);
    if (!(dist > 0.0) || !std::isfinite(dist)) return;

    viewangle = asin(clamp_unit(z / dist));
    backline = (int)(viewangle * 400.0 / 1.57);
    if (backline > 400)
        backline = 400;
    else if (backline < -400)
        backline = -400;

    AppendRotationX(view, -0.6 * viewangle);

    if (z < -8.0)
        row_offset = 339;
    else if (y >= 80.0)
        row_offset = (int)(backline * 0.5) + 339;
    else
        row_offset = (int)(backline * 0.35) + 410;
    if (row_offset > 480) row_offset = 480;
    if (row_offset < 339) row_offset = 339;
}

void copy_pos_point(void) {
    pos_history[i].x = position.x;
    pos_history[i].y = position.y;
    pos_history[i].z = position.z;
    i = (i + 1) & 31;
    view_position.x = pos_history[i].x;
    view_position.y = pos_history[i].y;
    view_position.z = pos_history[i].z > 0 ? pos_history[i].z : 0;
}
