// The settings file, kestrix/kex.conf under the user's configuration home
// ($XDG_CONFIG_HOME, else ~/.config): host options the window starts with,
// under those of the command line. One setting a line, "NAME = VALUE", the
// names those of the options without "--"; a flag takes yes or no; "#"
// begins a comment line; a leading byte-order mark is no part of the first
// line. A line "[...]" begins a section (host/shaping.h): a joystick's or an
// aircraft's shaping, switches and mapping. pc_boot reads it; this file finds it, reads it, applies it with
// the option table (host/options.h) and writes to it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "host/options.h"

// What settings_read and settings_set return beside 0 and -1 (errno).
enum {
    SETTINGS_NOT_REGULAR = -2,   // a FIFO, a directory, a device: never opened
    SETTINGS_NOT_TEXT = -3,      // it holds a NUL byte (UTF-16, binary): left alone
};

// The file that holds the settings: `named` (--config) when given, else the
// configuration home's kestrix/kex.conf. Empty when there is no home to
// find (neither an absolute $XDG_CONFIG_HOME nor $HOME).
std::string settings_path(const char* named);

// Reads the settings file at path into text. 0; -1 with errno (ENOENT when
// there is none, EFBIG for a file over 1 MiB); SETTINGS_NOT_REGULAR for
// anything but a regular file, which is left unopened, so that a FIFO
// cannot block the start.
int settings_read(const std::string& path, std::string* text);

// Makes each missing directory of path's parent (mode 0700, as a home's
// directory of ours should be when it is new). 0, or -1 with errno.
int settings_make_parents(const std::string& path);

// The length of the byte-order mark text begins with: 3, or 0.
size_t settings_bom(const char* text, size_t length);

// The line of text that begins at start, without its LF (a CR before it
// stays); *next is where the next line begins. 1 when an LF ended it.
int settings_line(const char* text, size_t length, size_t start, std::string* line, size_t* next);

// A line split as the parser reads it: its name (empty for a blank line or
// a comment), whether "=" follows the name, and the value after it without
// the blanks around it.
struct SETTINGS_LINE {
    std::string name;
    int has_equals;
    std::string value;
};
void settings_split(const std::string& line, SETTINGS_LINE* out);

// Sets "NAME = VALUE" for each of the n names in the file at path: the
// first line of each name is rewritten (its line ending kept), a later one
// of that name dropped, a name not there added at the end; every other byte
// stays as it was, and a file that would not change is not written. The
// directory is made when missing. Written to a temporary file and renamed
// over the old one, so a failure leaves the old file whole. 0; -1 with
// errno (EFBIG for a file over 1 MiB, which is left alone);
// SETTINGS_NOT_REGULAR or SETTINGS_NOT_TEXT, the file untouched.
int settings_set(const std::string& path, const char* const* names, const char* const* values, int n);
// The same within a section: `section` is its header as written ("[aircraft
// cadet]"), empty for the lines before the first section. Only that
// section's lines are rewritten; names not there are added at its end, and
// a section not there is added at the end of the file.
int settings_set_in(const std::string& path, const std::string& section, const char* const* names,
                    const char* const* values, int n);

// A line of the settings file that was skipped, and why.
struct SETTINGS_SKIPPED {
    int line;
    std::string why;
};
// Applies a settings file's text to args, then the command line over it
// (argc, argv as options_parse_over takes them; argv is left as it was), so
// the command line wins. A line the file may not hold, whose value is
// refused, or that completes a combination of options that options_refused
// refuses with the command line on top, is skipped and added to skipped,
// and the rest applies; a line already in skipped on entry is skipped too.
// 0, or the command line's usage status with its message.
int settings_apply(const char* text, size_t length, int argc, char* const* argv, OPTIONS_ARGS* args,
                   std::vector<SETTINGS_SKIPPED>* skipped, char* message, size_t size);

// While set, the lines for the flight's options are good and left out (a
// replay takes those from its recording's header).
extern int settings_skip_recorded;
