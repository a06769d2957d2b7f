// The settings file, kestrix/kex.conf under the user's configuration home
// ($XDG_CONFIG_HOME, else ~/.config): host options the window starts with,
// under those of the command line. One setting a line, "NAME = VALUE", the
// names those of the options without "--"; a flag takes yes or no; "#"
// begins a comment line. pc_boot reads it (boot.cpp parses it with the
// option table); this file finds it and writes to it.
#pragma once
#include <cstddef>
#include <string>

// The file that holds the settings: `named` (--config) when given, else the
// configuration home's kestrix/kex.conf. Empty when there is no home to
// find (neither an absolute $XDG_CONFIG_HOME nor $HOME).
std::string settings_path(const char* named);

// Sets "NAME = VALUE" for each of the n names in the file at path, in
// place of their old lines, the others kept as they are; the directory is
// made when missing. Written to a temporary file and renamed over the old
// one, so a failure leaves the old file whole. 0, or -1 with errno (EFBIG
// for a file over 1 MiB, which is left alone).
int settings_set(const std::string& path, const char* const* names, const char* const* values, int n);
