// Stick shaping in the host, before the game port or the simulated
// transmitter sees a value: per game-port axis the calibration (the raw
// readings at either end and at rest), a dead band, the expo curve
// out = (1 - e) x + e x^3 and a dual rate, in two sets that `d` or a switch
// picks; the mode and channel-order presets; and the settings file's
// sections that hold them per device and per aircraft. With nothing set the
// values pass exactly as before (reversal as -1 - value).
#pragma once
#include <string>

enum { SHAPE_AXES = 4, SHAPE_SETS = 2 };

struct SHAPE_AXIS {
    int low, centre, high;       // raw readings at either end and at rest
    double dead;                 // dead band, a share of the half travel (0..0.5)
    double expo[SHAPE_SETS];     // 0..1
    double rate[SHAPE_SETS];     // full stick's share of the travel (0..1)
};

// The game-port axis names in settings: aileron, elevator, rudder, throttle.
extern const char* const shape_axis_names[SHAPE_AXES];

// An axis that changes nothing: the full raw travel, no dead band, no expo,
// rate 1.
SHAPE_AXIS shape_axis_plain(void);
// One raw reading (-32768..32767) through calibration, reversal, the dead
// band, the expo curve and set `set`'s rate, as -32768..32767 (the ends
// and the centre exactly).
int shape_value(const SHAPE_AXIS& axis, int set, int raw, int reversed);
// The same as -1..1 before it is scaled to the port's range.
double shape_unit(const SHAPE_AXIS& axis, int set, int raw, int reversed);

// Presets for the game-port mapping (axes 0..3: aileron, elevator, rudder,
// throttle), reversal cleared. A mode 1..4 for a two-stick pad whose axes
// are left X, left Y, right X, right Y (0..3); a channel order such as AETR
// or TAER: the letters A, E, T, R in any order, the dongle's axes 0..3.
// 0, or -1 for a mode or order there is no such preset for.
int shape_mode_preset(int mode, int map[4]);
int shape_order_preset(const char* order, int map[4]);

// The pilot's commands a switch can type, and the key each types.
enum {
    SWITCH_RESTART, SWITCH_PAUSE, SWITCH_CHASE, SWITCH_ZOOM, SWITCH_AUTOZOOM, SWITCH_STRIP, SWITCH_REPLAY,
    SWITCH_END, SWITCH_DUAL_RATE, SWITCH_COMMANDS
};
extern const char* const switch_names[SWITCH_COMMANDS];   // "restart", ... "dual-rate"
extern const char switch_keys[SWITCH_COMMANDS];           // 'i', ... (0 for the dual rate)
// A switch's source: none, a joystick button (a press types), a joystick
// axis or a transmitter channel 5..8 (each flip types; for the dual rate
// the position picks the set).
enum { SWITCH_NONE, SWITCH_BUTTON, SWITCH_AXIS, SWITCH_CHANNEL };
struct SWITCH_SOURCE {
    int kind;
    int index;   // button or axis from 0; channel 5..8
};

// What applies to the device and aircraft flown: the shaping, a section's
// mapping, the switches.
struct SHAPE_STATE {
    int active;                    // a shaping setting applies: else values pass untouched
    SHAPE_AXIS axis[SHAPE_AXES];
    int mapped;                    // a section gave the mapping
    int map[4], reversed[4];
    SWITCH_SOURCE sw[SWITCH_COMMANDS];
};

// The settings file's parts for shaping. shape_file_clear forgets them (a
// new reading); shape_section takes a line "[...]": 0, or -1 with why for
// a header it cannot read; shape_setting takes NAME = VALUE in the current
// section: 1 when name is shaping's (why then empty, or why the value is
// refused), 0 when it is not (another setting, which may stand only before
// the first section: shape_in_section tells).
void shape_file_clear(void);
int shape_section(const std::string& header, std::string* why);
int shape_in_section(void);
int shape_setting(const std::string& name, const std::string& value, std::string* why);
// A section's own game-port mapping (joystick-axes, stick-mode or
// channel-order in it): 0, or -1 in a section that was skipped.
int shape_section_mapping(const int map[4], const int reversed[4]);

// Resolves what applies: the lines before the first section, then the
// section of the joystick (by GUID when it has one, else by name), then
// the aircraft's (its name without case). Nulls match no section.
void shape_resolve(const char* device, const char* guid, const char* aircraft, SHAPE_STATE* out);
// 1 when the file gave anything of shaping's (a setting or a switch).
int shape_file_any(void);
// 1 when it mapped a switch anywhere.
int shape_file_switches(void);

// The shaping the host applies now, and its dual-rate set (0 or 1, `d`
// flips the chosen one; a dual-rate switch overrides while it is mapped).
extern SHAPE_STATE shape_now;
extern int shape_set_chosen;
extern int shape_set_switch;   // the dual-rate switch's set; -1 while none is mapped
// The command line gave the mapping: a section's does not replace it.
extern int shape_command_line_mapping;
int shape_set_now(void);
// The game port's four axes from the host joystick's raw axes (n of them):
// through the mapping (map, reversed: the section's when it gave one) and
// the shaping.
void shape_game_axes(const int* raw, int n, const int map[4], const int reversed[4], int axes[4]);
// The joystick the host flies with (its name and GUID; empty: none).
extern std::string shape_device, shape_device_guid;
// Brings shape_now up to date for the device and the aircraft (the status
// record's), resolving again only when either changed.
void shape_follow(void);

// The section headers as written: [joystick "NAME" GUID], [aircraft NAME].
std::string shape_joystick_header(const std::string& name, const std::string& guid);
std::string shape_aircraft_header(const std::string& name);
// A setting's value as the file writes it (ends, expo, rate, dead band).
std::string shape_ends_text(const SHAPE_AXIS& a);
std::string shape_pair_text(const double v[SHAPE_SETS]);
std::string switch_source_text(const SWITCH_SOURCE& s);
int switch_source_parse(const std::string& text, SWITCH_SOURCE* s);
