// The host options: their table, the values they take, the usage text, the
// combinations refused and a recording's header of them. Nothing here
// opens a file, changes directory or exits (options_refused only looks
// whether a pulse train's file is also an output): each reader returns a
// status and its message, so that callers and tests decide.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "host/radio/radio.h"
#include "host/run.h"

// What the command line asks for, before anything is acted on.
enum { OPTIONS_MAX = 48 };   // room in the option table
struct OPTIONS_ARGS {
    RUN_OPTIONS options;
    const char* keys_file;   // --keys-file FILE
    RADIO_SIM sim;           // the simulated transmitter's shape
    int sim_options;         // a --radio-* option was given
    int help;                // --help: show the usage text, nothing else
    const char* config;      // --config FILE: the settings file to read
    int no_config;           // --no-config: read none
    // The text each option of the table was last given (a flag's is ""),
    // from the settings file or the command line; null when not given. A
    // recording's header is made from those of the flight's options.
    const char* given[OPTIONS_MAX];
    int radio_line;          // the settings file's line that gave options.radio; 0: none did
    int axes_given;          // --joystick-axes, --stick-mode or --channel-order was given
};

// One host option. set applies its value (null for a flag) to its part of
// OPTIONS_ARGS and returns null, or the start of the message for a bad
// value, which the value then ends. recorded marks an option that changes
// the telemetry or the emulated pictures: --record writes it into the
// recording's header, a replay applies it, and a command line that
// contradicts it is refused.
enum OPTION_KIND { OPTION_FLAG, OPTION_VALUE };
enum { OPTION_RECORDED = 1 };
struct OPTION {
    const char* name;   // without its "--"
    OPTION_KIND kind;
    const char* (*set)(OPTIONS_ARGS* a, const char* value);
    int recorded = 0;
};
// The table, in the order the help and a recording's header list them.
extern const OPTION options_table[];
extern const size_t options_count;
// The option of that name (length bytes, without "--"); null when none is.
const OPTION* options_find(const char* name, size_t length);
// 1 when a settings file may set the option: how the window looks and
// sounds, the sticks and radio it flies with, the zoom, the flight model
// and the air. Files, scripts and runs are the command line's.
int options_settable(const OPTION* option);
// The k-th option's name, from 0; null past the last (the help test walks them).
const char* options_name(size_t k);

// What `kex --help` prints.
extern const char options_usage[];

// What args hold before any option: the defaults.
void options_defaults(OPTIONS_ARGS* args);
// Reads and removes the host options from argv (the program's own stay in
// order) into args, from the defaults. 0, or PC_EXIT_USAGE with the message
// in message (without "kex: ").
int options_parse(int* argc, char** argv, OPTIONS_ARGS* args, char* message, size_t size);
// The same on top of what args holds already (a settings file's options).
int options_parse_over(int* argc, char** argv, OPTIONS_ARGS* args, char* message, size_t size);

// 1 with why when the options args hold cannot go together (a simulated
// transmitter's shape for another source, a shape it cannot send, a
// wav: without a name, a recorded pulse train that is also an output);
// else 0. Paths are taken from the current directory.
int options_refused(const OPTIONS_ARGS& args, std::string* why);

// 1 when a radio source runs in real time (a parallel port, the sound
// card's capture), so that the window cannot slow it down nor replay it.
int options_radio_real_time(const char* radio);

// The header of a recording of a run flown with args: every flight option
// given, in the table's order (a simulated transmitter's shape only when it
// is flown; a pulse train's file as radio_wav_path, absolute from where kex
// was started). Empty at the defaults, so such recordings stay as they
// were. 0, or PC_EXIT_USAGE with why (a value holding a control character).
int options_header(const OPTIONS_ARGS& args, int simulated, const std::string& radio_wav_path, std::string* header,
                   std::string* why);

// A key script with a header (a recording): the options in it are the
// flight's. The command line (command, parsed from command_line) may repeat
// them but not contradict them; each header option the command line does
// not give is applied to args, which hold the command line's options, so
// nothing else of args is set again. *over becomes the words to lay over
// the settings file, as a command line: the header's, then the command
// line's. 0, or PC_EXIT_USAGE with why.
int options_apply_header(const std::string& script, const OPTIONS_ARGS& command,
                         const std::vector<char*>& command_line, OPTIONS_ARGS* args, std::vector<char*>* over,
                         std::string* why);
