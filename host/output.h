// Files the run writes (--screenshot, --log, --record), written so that no
// failure destroys or truncates what the user had: a regular file, or a new
// name, is written to a temporary file beside it and renamed over it only
// when complete; a device, FIFO or terminal is written in place, flushed as
// it goes, and never removed.
#pragma once
#include <cstdio>
#include <string>

struct OUTPUT {
    FILE* file;          // null while not open
    int direct;          // written in place (not a regular file)
    long long written;   // bytes written so far (ftell fails on a pipe)
    std::string path;    // the target (a link followed)
    std::string temp;    // the temporary file, empty when direct
};

// Opens path for writing; 0, or -1 with errno set (nothing created).
int output_open(OUTPUT* out, const char* path);
// Writes formatted text and counts it.
void output_printf(OUTPUT* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A whole row or group has been written: output read as it comes (direct)
// is flushed.
void output_flush(OUTPUT* out);
// Completes the file: flushed, closed and, when not direct, renamed into
// place. 0 on success; -1 when a write failed, and then only the temporary
// file is removed (an old file stays as it was).
int output_close(OUTPUT* out);
// Gives the output up: the temporary file is removed, the target untouched.
void output_discard(OUTPUT* out);

// The directory part of a path ("." for a bare name, "/" at the root) and
// the name.
void output_split(const std::string& path, std::string* dir, std::string* name);

// 1 when a and b name the same file: the same device and inode, or, for
// names not yet there, the same canonical directory and name.
int output_same_file(const char* a, const char* b);
