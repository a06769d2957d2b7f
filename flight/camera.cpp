// The observer's camera. Azimuth scale 408 panorama columns per radian,
// elevation scale 400 / 1.57 rows per radian.
//
// With the aircraft exactly above, below or at the observer the direction
// is undefined; then the whole camera of the previous frame is kept (view,
// pix, viewangle, backline, row_offset), so no NaN or infinity reaches them.
// The same holds for a position that is not finite.
#include "flight/camera.h"

#include <cmath>

#include "aircraft/front.h"
#include "flight/matrix.h"
#include "state/kex.h"
#include "pc/state.h"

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

// The camera's elevation and pitch; 0 when the camera of the previous frame
// is kept.
static int aim_up(void) {
    if (!view_is_fresh) return 0;
    view_is_fresh = 0;
    double x = position.x - view_position.x;
    double y = position.y - view_position.y;
    double z = position.z - view_position.z;
    double dist = sqrt(x * x + y * y + z * z);
    if (!(dist > 0.0) || !std::isfinite(dist)) return 0;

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
    return 1;
}

void findbackline(void) {
    if (aim_up()) findzoom();
}

static int clamp_int(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

// Autozoom keeps the model's span (its larger extent on screen) within
// these pixels, aiming at the middle when it leaves them; k changes by at
// most a tenth a frame.
static const double SPAN_LOW = 70.0, SPAN_HIGH = 140.0, SPAN_AIM = 100.0, ZOOM_STEP = 1.1;

double autozoom_step(double k, double span1) {
    if (!(span1 > 0.0)) return k;
    double wanted = k;
    if (k * span1 < SPAN_LOW || k * span1 > SPAN_HIGH) wanted = SPAN_AIM / span1;
    if (wanted > k * ZOOM_STEP) wanted = k * ZOOM_STEP;
    if (wanted < k / ZOOM_STEP) wanted = k / ZOOM_STEP;
    if (wanted < 1.0) wanted = 1.0;
    if (wanted > ZOOM_MAX) wanted = ZOOM_MAX;
    return wanted;
}

void findzoom(void) {
    POINT reference = {};
    double across, up, dist;
    if (project_offsets(&reference, 0, &across, &up, &dist) != 0) return;
    zoom_col = clamp_int(trunc_int(across) + 320, 0, 639);
    zoom_row = clamp_int(240 - trunc_int(up), 0, 479);

    // Without autozoom, at k = 1 the extent is not used.
    if (!autozoom && zoom == 1.0) return;

    // The model's extent on screen at k = 1.
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    const OFFSETS* o = model_offsets();
    for (int k = 0; k < no_points; k++) {
        if (o[k].status != 0) continue;
        if (320 + o[k].across < left) left = 320 + o[k].across;
        if (320 + o[k].across > right) right = 320 + o[k].across;
        if (240 - o[k].up < top) top = 240 - o[k].up;
        if (240 - o[k].up > bottom) bottom = 240 - o[k].up;
    }
    if (left > right) return;
    if (autozoom) {
        double width = right - left, height = bottom - top;
        zoom = autozoom_step(zoom, width > height ? width : height);
    }
    if (zoom == 1.0) return;

    // The band's 339 rows over the aircraft's zoomed rows, centred on what
    // of them lies on the screen.
    int first = clamp_int(zoom_place(top, zoom_row), 0, 479);
    int last = clamp_int(zoom_place(bottom, zoom_row), 0, 479);
    int band_top = (first + last) / 2 - 169;
    row_offset = clamp_int(480 - band_top, 339, 480);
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

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(view_is_fresh);
PC_STATE(i);
PC_STATE(pos_history);
