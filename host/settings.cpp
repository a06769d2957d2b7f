// Finding and updating the settings file.
#include "host/settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/output.h"

namespace {

// Makes each missing directory of path's parent (mode 0700, as the
// configuration home should be when it is new).
int make_parents(const std::string& path) {
    for (size_t k = 1; k < path.size(); k++) {
        if (path[k] != '/') continue;
        std::string dir = path.substr(0, k);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    }
    return 0;
}

// The setting a line sets: its name, or empty for a comment, a blank line
// or a line without one.
std::string line_name(const std::string& line) {
    size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos || line[a] == '#') return "";
    size_t b = line.find_first_of(" \t=", a);
    return line.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

}  // namespace

std::string settings_path(const char* named) {
    if (named) return named;
    const char* home = getenv("XDG_CONFIG_HOME");
    if (home && home[0] == '/') return std::string(home) + "/kestrix/kex.conf";
    home = getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/kestrix/kex.conf";
    return "";
}

int settings_set(const std::string& path, const char* const* names, const char* const* values, int n) {
    std::vector<std::string> lines;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f && errno != ENOENT) return -1;
    if (f) {
        // Every line is kept whole; a file this large is no settings file.
        std::string line;
        size_t total = 0;
        int c;
        while ((c = fgetc(f)) != EOF) {
            if (++total > (1u << 20)) {
                fclose(f);
                return errno = EFBIG, -1;
            }
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += (char)c;
            }
        }
        if (!line.empty()) lines.push_back(line);
        int failed = ferror(f);
        fclose(f);
        if (failed) return errno = EIO, -1;
    }
    std::vector<int> placed(n, 0);
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string name = line_name(line);
        int k = 0;
        while (k < n && name != names[k]) k++;
        if (k == n) {
            out.push_back(line);
        } else if (!placed[k]) {   // the first line of the name is replaced, any later one dropped
            out.push_back(std::string(names[k]) + " = " + values[k]);
            placed[k] = 1;
        }
    }
    for (int k = 0; k < n; k++)
        if (!placed[k]) out.push_back(std::string(names[k]) + " = " + values[k]);

    if (make_parents(path) != 0) return -1;
    OUTPUT o = {};
    if (output_open(&o, path.c_str()) != 0) return -1;
    for (const std::string& line : out) output_printf(&o, "%s\n", line.c_str());
    return output_close(&o) == 0 ? 0 : (errno = errno ? errno : EIO, -1);
}
