// Finding, reading and updating the settings file.
#include "host/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/output.h"

namespace {

const size_t settings_limit = 1u << 20;   // a file this large is no settings file

}  // namespace

int settings_make_parents(const std::string& path) {
    for (size_t k = 1; k < path.size(); k++) {
        if (path[k] != '/') continue;
        std::string dir = path.substr(0, k);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    }
    return 0;
}

std::string settings_path(const char* named) {
    if (named) return named;
    const char* home = getenv("XDG_CONFIG_HOME");
    if (home && home[0] == '/') return std::string(home) + "/kestrix/kex.conf";
    home = getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/kestrix/kex.conf";
    return "";
}

int settings_read(const std::string& path, std::string* text) {
    text->clear();
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) return SETTINGS_NOT_REGULAR;
    // Not blocking, and checked again once open, in case it changed between.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return SETTINGS_NOT_REGULAR;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            close(fd);
            return errno = error, -1;
        }
        if (n == 0) break;
        if (text->size() + (size_t)n > settings_limit) {
            close(fd);
            return errno = EFBIG, -1;
        }
        text->append(buffer, (size_t)n);
    }
    close(fd);
    return 0;
}

size_t settings_bom(const char* text, size_t length) {
    return length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

void settings_split(const std::string& line, SETTINGS_LINE* out) {
    *out = SETTINGS_LINE{};
    size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos || line[a] == '#') return;
    size_t b = line.find_first_of(" \t=", a);
    if (b == std::string::npos) b = line.size();
    out->name = line.substr(a, b - a);
    size_t eq = line.find_first_not_of(" \t", b);
    out->has_equals = eq != std::string::npos && line[eq] == '=';
    if (!out->has_equals) return;
    size_t v = line.find_first_not_of(" \t", eq + 1);
    size_t w = line.find_last_not_of(" \t");
    if (v != std::string::npos) out->value = line.substr(v, w + 1 - v);
}

int settings_set(const std::string& path, const char* const* names, const char* const* values, int n) {
    return settings_set_in(path, "", names, values, n);
}

namespace {

// The section a line heads ("[...]", the blanks around it taken off), or
// empty when it heads none.
std::string header_of(const std::string& line) {
    size_t a = line.find_first_not_of(" \t");   // as the reader finds a section's [
    if (a == std::string::npos || line[a] != '[') return "";
    size_t b = line.find_last_not_of(" \t\r");
    return line.substr(a, b + 1 - a);
}

}  // namespace

int settings_set_in(const std::string& path, const std::string& section, const char* const* names,
                    const char* const* values, int n) {
    std::string text;
    int got = settings_read(path, &text);
    if (got == -1 && errno != ENOENT) return -1;
    if (got < -1) return got;
    if (text.find('\0') != std::string::npos) return SETTINGS_NOT_TEXT;

    size_t bom = settings_bom(text.data(), text.size());
    std::string out = text.substr(0, bom);
    std::string eol = "\n";   // for added lines: the file's own ending
    std::vector<int> placed(n, 0);
    std::string current;      // the section the line is in ("" before the first)
    int found = section.empty();
    // The names not there yet go at the end of their section, before the
    // next one begins (or at the end of the file).
    // Ends an unended last line before more is added: a line that already
    // ends in its CR takes only the LF (CR and CR LF would read as a CR).
    auto end_line = [&]() {
        if (out.size() > bom && out.back() != '\n') out += out.back() == '\r' ? std::string("\n") : eol;
    };
    auto add_missing = [&]() {
        for (int k = 0; k < n; k++) {
            if (placed[k]) continue;
            end_line();
            out += std::string(names[k]) + " = " + values[k] + eol;
            placed[k] = 1;
        }
    };
    for (size_t start = bom; start < text.size();) {
        size_t end = text.find('\n', start);
        size_t next = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, (end == std::string::npos ? text.size() : end) - start);
        int cr = !line.empty() && line.back() == '\r';
        if (start == bom && cr) eol = "\r\n";
        std::string header = header_of(line);
        if (!header.empty()) {
            if (current == section) add_missing();
            current = header;
            found |= header == section;
            out.append(text, start, next - start);
            start = next;
            continue;
        }
        SETTINGS_LINE split;
        settings_split(line, &split);
        int k = 0;
        while (current == section && k < n && split.name != names[k]) k++;
        if (current != section || k == n) {
            out.append(text, start, next - start);
        } else if (!placed[k]) {   // the first line of the name is rewritten, any later one dropped
            out += std::string(names[k]) + " = " + values[k] + (cr ? "\r" : "") +
                   (end == std::string::npos ? "" : "\n");
            placed[k] = 1;
        }
        start = next;
    }
    if (current == section) add_missing();
    if (!found) {
        end_line();
        if (out.size() > bom) out += eol;   // a blank line before a new section
        out += section + eol;
        current = section;
        add_missing();
    }
    if (got == 0 && out == text) return 0;

    if (settings_make_parents(path) != 0) return -1;
    OUTPUT o = {};
    if (output_open(&o, path.c_str()) != 0) return -1;
    output_printf(&o, "%s", out.c_str());   // no NUL: refused above, and none in names or values
    return output_close(&o) == 0 ? 0 : (errno = errno ? errno : EIO, -1);
}
