// Keyboard commands. Letters act case-insensitively; function and cursor
// keys arrive as 0 followed by their scan code.
#include "input/keys.h"

#include <cctype>

#include "flight/air.h"
#include "flight/flight.h"
#include "input/sync.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "state/kex.h"
#include "pc/state.h"

enum { KEY_ESC = 27, NUDGE_LIMIT = 64 };

static void nudge_up(int* trim) {
    if (*trim < NUDGE_LIMIT) *trim += 1;
}

static void nudge_down(int* trim) {
    if (*trim > -NUDGE_LIMIT) *trim -= 1;
}

// Rate steps change a rate by a tenth of its current value.
static void rate_up(double* rate) { *rate += *rate / 10; }
static void rate_down(double* rate) { *rate -= *rate / 10; }

// 0, 1, -1, 0, ...
static void step_three_way(int* flag) {
    *flag += 1;
    if (*flag == 2) *flag = -1;
}

static void scan_key(int scan) {
    switch (scan) {
    case SCAN_F1: rate_up(&aspeed); break;
    case SCAN_F2: rate_down(&aspeed); break;
    case SCAN_F3: rate_up(&espeed); break;
    case SCAN_F4: rate_down(&espeed); break;
    case SCAN_F5: rate_up(&rspeed); break;
    case SCAN_F6: rate_down(&rspeed); break;
    case SCAN_UP: nudge_down(&etrim); break;
    case SCAN_DOWN: nudge_up(&etrim); break;
    case SCAN_LEFT: nudge_down(&atrim); break;
    case SCAN_RIGHT: nudge_up(&atrim); break;
    // Observer steps: 2 units along the camera's horizontal axes.
    case SCAN_HOME:  // towards the aircraft
        view_position.y += 2 * view[1][1];
        view_position.x -= 2 * view[0][1];
        break;
    case SCAN_END:  // away from it
        view_position.y -= 2 * view[1][1];
        view_position.x += 2 * view[0][1];
        break;
    case SCAN_PGDN:  // to the right
        view_position.y += 2 * view[0][1];
        view_position.x += 2 * view[1][1];
        break;
    case SCAN_DEL:  // to the left
        view_position.y -= 2 * view[0][1];
        view_position.x -= 2 * view[1][1];
        break;
    default: break;
    }
}

// Keys read during a pause wait here, in the order typed, and are applied
// after it (an extended key as its two bytes).
static int held[128];
static int held_count = 0, held_next = 0;

static int key_waiting(void) { return held_next < held_count || kbhit(); }

static int next_key(void) {
    if (held_next < held_count) {
        int c = held[held_next++];
        if (held_next == held_count) held_count = held_next = 0;
        return c;
    }
    return getch();
}

// Holds a key read during the pause: its byte, or for an extended key (0
// first) both bytes or, without room for both, neither, so that no lone 0
// takes the next key for its scan code.
static void hold(int c) {
    const int room = (int)(sizeof held / sizeof held[0]) - held_count;
    if (c != 0) {
        if (room >= 1) held[held_count++] = c;
        return;
    }
    int scan = getch();
    if (room >= 2) {
        held[held_count++] = 0;
        held[held_count++] = scan;
    }
}

// The zoom steps of z; after the last, k = 1 again.
static const double zoom_steps[] = {1.0, 1.5, 2.0, 3.0, 4.0};

static void step_zoom(void) {
    autozoom = 0;
    double next = 1.0;
    for (double k : zoom_steps)
        if (k > zoom + 1e-9) {
            next = k;
            break;
        }
    zoom = next;
}

int keys(void) {
    while (!paused && key_waiting()) {
        int c = tolower(next_key());
        switch (c) {
        case KEY_ESC:
        case 'q': return 1;
        case 'p': paused = 1; break;
        case 'z': step_zoom(); break;
        case 'a': autozoom ^= 1; break;
        case 'h': strip_flip ^= 1; break;
        case '1': case '2': case '3': case '4': case '5':
        case '6': case '7': case '8': case '9':
            thrust = (c - '1') * power;
            break;
        case ',': nudge_up(&rtrim); break;
        case '.': nudge_down(&rtrim); break;
        case 'c': chase_mode ^= 1; break;
        case 'f':
            rate_up(&aspeed);
            rate_up(&espeed);
            rate_up(&rspeed);
            break;
        case 's':
            rate_down(&aspeed);
            rate_down(&espeed);
            rate_down(&rspeed);
            break;
        case 'i':
            init_flight();
            restart_count++;
            break;
        case 'j':
            // The joystick only while the game port answers: an unplugged
            // stick would read as full deflection.
            iiface = 1 - nojoy;
            if (iiface == 1 && !input::game_port_answers()) iiface = 0;
            input_setup();
            break;
        case 'k':
            iiface = 0;
            input_setup();
            break;
        case 'l':
            iiface = rcsticks;
            input_setup();
            break;
        case 'r':
            step_three_way(&jrudder);
            rudder = 0;
            break;
        case 't': step_three_way(&jthrottle); break;
        case 'w':   // only a run with the air on has the log's air columns
            if (air.on) air_next_preset();
            break;
        case 'v': air_vario ^= 1; break;
        case 'x': air_thermal_aid ^= 1; break;
        case 0: scan_key(next_key()); break;
        default: break;
        }
    }
    return 0;
}

int pause_wait(void) {
    while (paused) {
        input::wait_retrace();
        // Only the keyboard is read here: what is held already waits for
        // keys(), which applies it before anything typed later.
        while (paused && kbhit()) {
            int c = getch();
            int lower = tolower(c);
            if (lower == KEY_ESC || lower == 'q') {
                held_count = held_next = 0;   // the flight ends: nothing is left to act on
                return 1;
            }
            if (lower == 'p') {
                paused = 0;
            } else {
                hold(c);
            }
        }
    }
    return 0;
}

void input_setup(void) {
    switch (iiface) {
    case 0:
        aspeed = espeed = rspeed = 0;
        break;
    case 1:
        aspeed = ajoyspeed;
        espeed = ejoyspeed;
        rspeed = rjoyspeed;
        break;
    case 2:
        aspeed = aradiospeed;
        espeed = eradiospeed;
        rspeed = rradiospeed;
        break;
    default: break;
    }
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(held);
PC_STATE(held_count);
PC_STATE(held_next);
