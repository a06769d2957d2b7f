// Power-on from the command line: the options, the settings file, the key
// script and a recording's header, the outputs, the data directory, the
// radio source and the host.
#pragma once
#include <cstddef>

#include "host/run.h"
#include "pc/host.h"

// The monitor of the joysticks and the radio (--sticks) that this build
// has: main (program/main.cpp) sets it to sticks_monitor before pc_boot,
// which calls it in place of the program and exits with what it returns;
// headless it prints a table once. Null: none.
extern int (*pc_sticks_monitor)(int headless);

// The program's reader of a task's text (main sets it before pc_boot; null:
// this build flies no tasks). It reads text (length bytes, from file, for
// the messages) as the run's task and puts the chooser's keys for the
// task's aircraft (a key script: "9 3", or "" for any aircraft) into keys.
// 0, or 1 with why ("LINE: message").
extern int (*pc_task_reader)(const char* text, size_t length, const char* file, char* keys, size_t keys_size,
                             char* why, size_t why_size);
// The hash of a task's text, as the program keeps its scores by (main sets
// it with pc_task_reader): --ghost best finds the best flight of this text.
extern uint64_t (*pc_task_hash)(const char* text, size_t length);

// Opens a window host; nullptr when there is no display.
typedef PC_HOST* (*PC_WINDOW_OPENER)(int scale, int fullscreen);

// Powers the PC on: reads and removes the host options from argv into
// run_options (host/run.h), changes to the data directory (without --data,
// where no .par or .dat file is, the data the program was built with),
// checks the outputs, opens them and the host: headless with --headless,
// else the window that open_window gives (nullptr: this build has no
// window host). Exits with a message on a bad option (status 2) or an
// output that cannot be opened (1); nothing is written before every option
// has been checked. SIGINT, SIGTERM and SIGHUP end the run at the next slow
// path (or an output's wait for its reader) with status 3, the log and
// recording complete (SIGHUP not when ignored from the start, as under
// nohup); SIGPIPE is ignored.
void pc_boot(int* argc, char** argv, PC_WINDOW_OPENER open_window);

// Connects the PC's outside events to the key script, the recording and
// the end of the run (pc_boot does this; tests that script the PC call it
// themselves).
void pc_events_install(void);
