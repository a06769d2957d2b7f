// The main driver's steps, each a function that main calls in order.
#pragma once

#include "program/contact.h"

enum { FILE_NAME_SIZE = 40, AIRCRAFT_NAME_SIZE = 256, TEXT_SIZE = 256 };

// Reads the launch command "kex NAME" or "kex NAME -t PORT INVERT CENTRE":
// the name into `name` (AIRCRAFT_NAME_SIZE chars), and with the radio part
// status, control, invert, nominal and rcsticks = 2, writing 4 to the
// control port; without it rcsticks = 0. A command that does not begin
// with "kex " gives an empty name.
void parse_command(const char* command, char* name);

// The model and parameter file names, NAME.dat into temp and NAME.par into
// temp2 (FILE_NAME_SIZE chars each). Returns 1, with both empty, when the
// name does not fit.
int name_files(const char* name, char* temp, char* temp2);

// The start of a flight's set-up: the launch command parsed (its radio part
// switches the interface on while the text screen still shows), the command
// and the file names printed, then the 640 x 480 mode. Returns 1 when the
// name fits the file names.
int begin_setup(const char* command, char* name, char* temp, char* temp2);

// 1 when an argument after the program name begins with "-d".
int find_dflag(int argc, char** argv);

// Reads radio.cfg and the parameter file, derives the rates, the channel
// centres and the swap, loads the palette with the aircraft's colours, and
// selects write mode 3 with all planes.
void read_configuration(const char* temp2, char* line);

// The game-port test: a joystick selects itself and is calibrated. A
// transmitter selection left from an earlier flight falls back to the
// keyboard when this flight has no radio.
void joystick_test(void);

// The -d timing run: pictures drawn until 54.6 ticks have passed since
// `ticks`; returns their count.
int timing_run(long ticks);

// The -d demonstration: a loop that rolls off into a sinking spiral, until
// the aircraft goes below the ground or a key is waiting.
void demonstration(void);

// Ground contact after a step, below z = -10.0: a slow enough, upright
// aircraft lands (levelled onto the ground), any other crashes (nothing
// changed yet). A step that left the state not finite counts as a crash.
// Returns NO_CONTACT, LANDED or CRASHED (program/contact.h).
int touchdown(void);

// The pause after a crash: about 5 s (90 ticks), cut short by 'i' (either
// case) or ESC; other keys are thrown away.
void crash_wait(void);

// touchdown, and after a crash the wait and the restart.
int ground_contact(void);

// With --flight real: reads NAME.fdm and flies the real model with it;
// without the file (or with a damaged one) the flight is classic, and
// flight_notice says so (standard error once for each aircraft in a row,
// the strip at the flight's start).
void choose_flight_model(const char* name);
extern char flight_notice[320];

// The flight loop, one frame per pass, until keys reports quit.
void flight_loop(void);

// The text after a flight (the text screen must be set already): the
// joystick and radio lines, the jitter warning, then either the timing
// report and the error text (dflag), or the error text and the notice lines.
void print_report(int dflag, int frame_count, const char* err);
