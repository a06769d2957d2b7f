// Recorded flights (--record FILE): a key script of the whole run, every key
// and stick movement with the emulated time at which the PC received it,
// so that the script replayed headless gives the same run.
#pragma once
#include <string>

// Starts the recording, with the header line "# kex" + header when header
// is not empty (the options that change the flight, each " --NAME VALUE");
// 0 on success, else the file could not be created.
int record_open(const char* path, const char* header);
// Ends it (at exit): completes the file and puts it in place; a failed
// write fails the run.
void record_close(void);
// Keeps the recording's text in memory too, with or without a file (the
// scores store keeps the recording of a best flight); record_kept is the
// whole text once record_close has run.
void record_keep(void);
// The header line of a recording kept in memory only (no --record file).
void record_kept_header(const char* header);
const std::string& record_kept(void);
// Gives it up before the run began: an old file stays as it was.
void record_discard(void);

// A token that stands before the first group (switches:off).
void record_token(const char* token);
void record_key(int key);                 // a key entered the keyboard buffer
void record_joy(int axis, int value);     // the game port's stick moved
void record_tx(int channel, int value);   // a transmitter stick moved
// What the host's joystick gave the PC now (only changes are written).
void record_host_joystick(const int axes[4]);
// The run begins to wind down (window closed, script used up) now.
void record_end(void);
