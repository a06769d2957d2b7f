// INTRO1: the intro screen and the aircraft chooser.
#pragma once
#include <cstddef>

enum {
    INTRO_PLANE_SIZE = 20,    // an aircraft name: 19 characters and the terminator
    INTRO_COMMAND_SIZE = 50,  // the launch command: at most 49 characters
    INTRO_MAX_NAMES = 49,     // names the chooser offers at most
    INTRO_PER_PAGE = 8,       // names on one page of the chooser
    INTRO_CREDIT_LINES = 9,
    INTRO_PICTURE_BYTES = 99840,  // intro.raw: 480 rows of 208 bytes, two pixels a byte
};

// Shows the intro screen, lets the user choose an aircraft, probes for a
// transmitter on the text screen and returns the launch command, "kex NAME"
// or "kex NAME -t PORT INVERT CENTRE" (valid until the next call). With
// debug_flag 2 it shows the command and waits for a key. Quitting the
// chooser ends the program with status 0.
char* intro(int debug_flag);

// The chooser, its area starting at screen row `column`: pages of eight
// names from the .par files of the current directory, '9' for the next page,
// a digit to choose (the name goes to choice, at least INTRO_PLANE_SIZE
// chars), Esc, 'q' or 'Q' to end the program. choice is left unchanged when
// there is nothing to offer.
void whatplane(char* choice, int column);

// Why the chooser does not offer the .par file file_name (its stem holds a
// '.', is longer than 19 characters, holds a blank or a backslash), or null when it
// does (within the first INTRO_MAX_NAMES).
const char* plane_not_offered(const char* file_name);

// How many aircraft the chooser would offer now. 0: intro flies "bipe"
// without asking.
int count_planes(void);
// Where the chooser offers the aircraft name (any case): its place from 0
// (page place / 8, key '1' + place % 8), or -1 when it does not.
int plane_index(const char* name);

// Writes the launch command for plane into command (size chars): with the
// detection's port, invert and centre count when radio_found is 1.
void launch_command(char* command, size_t size, const char* plane, int radio_found);

// The intro screen's own texts: the third title line and the credits.
extern const char* const intro_title_line;
extern const char* const intro_credits[INTRO_CREDIT_LINES];
