// The settings file, kestrix/kex.conf under the user's configuration home
// ($XDG_CONFIG_HOME, else ~/.config): host options the window starts with,
// under those of the command line. One setting a line, "NAME = VALUE", the
// names those of the options without "--"; a flag takes yes or no; "#"
// begins a comment line; a leading byte-order mark is no part of the first
// line. A line "[...]" begins a section (host/shaping.h): a joystick's or an
// aircraft's shaping, switches and mapping. pc_boot reads it (boot.cpp parses it with the option table); this
// file finds it, reads it, splits its lines and writes to it.
#pragma once
#include <cstddef>
#include <string>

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
