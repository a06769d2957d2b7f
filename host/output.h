// Files the run writes (--screenshot, --log, --record, --wav), written so no
// failure destroys or truncates what the user had: a regular file, or a new
// name, is written to an unnamed file in its directory (or, where the file
// system has none, a temporary file beside it) that becomes the file only
// when complete; a device, FIFO or terminal, or one of the program's own
// descriptors (/dev/stdout, /dev/fd/N), is written in place, flushed as it
// goes, and never removed.
#pragma once
#include <cstdio>
#include <string>

struct OUTPUT_SINK;

struct OUTPUT {
    FILE* file;          // null while not open
    int direct;          // written in place (not a regular file)
    long long written;   // bytes written so far (ftell fails on a pipe)
    std::string path;    // the target (a link followed)
    std::string temp;    // the temporary file, empty when direct or unnamed
    int unnamed;         // the data is in an unnamed file (O_TMPFILE)
    OUTPUT_SINK* sink;   // how a direct output writes, null for a file
};

// Opens path for writing; 0, or -1 with errno set (nothing created). A FIFO
// waits for its reader; a signal that stops the run ends the wait (EINTR).
int output_open(OUTPUT* out, const char* path);
// Writes formatted text and counts it.
void output_printf(OUTPUT* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A whole row or group has been written: output read as it comes (direct)
// is flushed.
void output_flush(OUTPUT* out);
// Takes back what was written after the first `written` bytes, so that the
// output goes on from there (the replay's seek backwards), the bytes taken
// back into *taken when it is not null. 0, or -1 when it cannot: an output
// written in place (a reader may have read it), a failed write or read.
int output_rewind(OUTPUT* out, long long written, std::string* taken);
// Completes the file: flushed, closed and, when not direct, renamed into
// place. 0 on success; -1 with errno set when a write failed, and then only
// the temporary file is removed (an old file stays as it was). A direct
// output waits while its reader is slow; when a signal stops the run it
// gives up what it could not write without waiting, and that is no failure.
int output_close(OUTPUT* out);
// Gives the output up: the temporary file is removed, the target untouched.
void output_discard(OUTPUT* out);

// Why the run may not write path, for the checks before anything is
// written: a regular file, or the directory of one that must take the
// finished file, that the user cannot write (by the effective ids, as the kernel
// decides), or a descriptor not open for writing. 0 when it may (what
// output_open refuses by itself, such as a missing directory, is left to
// it), else -1 with the reason in *why.
int output_check(const char* path, std::string* why);

// The program's own descriptor that path names (/dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N, directly or through links), or -1.
int output_descriptor(const char* path);
// 1 when path names standard output: its descriptor, or another of the
// program's descriptors on the same file or pipe.
int output_is_stdout(const char* path);
// The program's own text then goes to standard error, so that standard
// output holds only the output's lines: what was standard output is kept
// for the output (which names it as descriptor 1 still).
void output_move_screen_text(void);
// The descriptor of what was standard output before that.
int output_stdout_fd(void);

// The directory part of a path ("." for a bare name, "/" at the root) and
// the name.
void output_split(const std::string& path, std::string* dir, std::string* name);

// The file path names, as its canonical directory and name, links followed
// (also a link to a name not there yet); "" with errno set when its
// directory cannot be resolved.
std::string output_canonical(const char* path);

// 1 when a and b name the same file: the same device and inode, or, for
// names not yet there, the same canonical directory and name. /dev/null
// keeps nothing, so it is never one file written twice.
int output_same_file(const char* a, const char* b);

// path made absolute from the current directory; -1 when that cannot be
// found (it was removed).
int output_absolute(const char* path, std::string* result);

// 1 when path names a file the program reads from its data directory (the
// current one by now): by its name there, matched without case as the
// program opens names, or through a link to one.
int output_reads_data(const char* path);

// A file output by the option that names it.
struct OUTPUT_NAMED {
    const char* option;   // "--log"
    const char** path;    // null: not asked for
};
// A file the run reads besides the data, and what to say when an output names it.
struct OUTPUT_INPUT {
    const std::string* path;   // absolute; empty: none
    const char* refusal;
};
// The checks before any output is opened: no two outputs one file, none a
// file the program reads from its data directory or one of inputs, each one
// output_check accepts. 0, or -1 with why (the whole message).
int output_check_all(const OUTPUT_NAMED* outputs, size_t n, const OUTPUT_INPUT* inputs, size_t n_inputs,
                     std::string* why);
