// Finding, reading and updating the settings file.
#include "host/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <vector>

#include "host/output.h"
#include "host/shaping.h"

namespace {

const size_t settings_limit = 1u << 20;   // a file this large is no settings file

}  // namespace

int settings_skip_recorded = 0;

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

int settings_line(const char* text, size_t length, size_t start, std::string* line, size_t* next) {
    size_t end = start;
    while (end < length && text[end] != '\n') end++;
    line->assign(text + start, end - start);
    *next = end < length ? end + 1 : length;
    return end < length;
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
        std::string line;
        size_t next;
        int ended = settings_line(text.data(), text.size(), start, &line, &next);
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
                   (ended ? "\n" : "");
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

namespace {

// Applies one line of a settings file (its number given) to args: "" when
// it is good, and *set when it set something (not a blank line or a
// comment); else why it is refused.
std::string apply_setting(std::string line, int number, OPTIONS_ARGS* args, int* set) {
    // The values stay for the run: the options point into them.
    static std::deque<std::string> kept;   // never moved as it grows
    *set = 0;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    int section = first != std::string::npos && line[first] == '[';
    std::string why;
    // A line that begins with [ opens a section whatever follows, as the
    // save reads it: a bad one (its lines skipped with it) when the line is.
    const char* bad = line.size() > 1000 ? "the line is too long" : nullptr;
    for (char c : line)
        if (!bad && (unsigned char)c < 0x20 && c != '\t') bad = "the line holds a control character";
    if (bad) {
        if (section) shape_section("[", &why);
        return bad;
    }
    if (section) return shape_section(line, &why) == 0 ? "" : why;
    SETTINGS_LINE split;
    settings_split(line, &split);
    const std::string& name = split.name;
    const std::string& value = split.value;
    if (name.empty()) return "";
    if (!split.has_equals) return "expected NAME = VALUE, not \"" + line + "\"";
    // Shaping and switches (host/shaping.cpp), before and in sections; a
    // section's own mapping; nothing else in a section.
    if (shape_setting(name, value, &why)) return why;
    const OPTION* option = options_find(name.c_str(), name.size());
    if (shape_in_section()) {
        if (name != "joystick-axes" && name != "stick-mode" && name != "channel-order")
            return "\"" + name + "\" belongs before the first section";
        OPTIONS_ARGS scratch;
        options_defaults(&scratch);
        if (value.empty()) return "\"" + name + "\" needs a value";
        if (const char* refusal = option->set(&scratch, value.c_str())) return std::string(refusal) + " " + value;
        if (shape_section_mapping(scratch.options.joy_axis, scratch.options.joy_reversed) != 0)
            return "the section it is in was skipped";
        return "";
    }
    if (!option) return "unknown setting \"" + name + "\"";
    if (!options_settable(option)) return "\"" + name + "\" is given on the command line only";
    OPTIONS_ARGS result = *args;
    const char** given = &result.given[option - options_table];
    if (option->kind == OPTION_FLAG) {
        if (value != "yes" && value != "no") return "\"" + name + "\" takes yes or no, not \"" + value + "\"";
        if (value == "yes") option->set(&result, nullptr);
        if (value == "no" && name == "mute") result.options.mute = 0;
        if (value == "no" && name == "fullscreen") result.options.fullscreen = 0;
        if (value == "no" && name == "radio-invert") result.sim.inverted = 0;
        if (value == "no" && name == "autozoom") result.options.autozoom = 0;
        if (name == "strip") result.options.window_strip = result.options.strip = value == "yes";
        *given = value == "yes" ? "" : nullptr;
    } else {
        if (value.empty()) return "\"" + name + "\" needs a value";
        kept.push_back(value);
        if (const char* refusal = option->set(&result, kept.back().c_str())) return std::string(refusal) + " " + value;
        if (name == "radio") result.radio_line = number;
        *given = kept.back().c_str();
    }
    // A replay's flight options are its recording's: the line is good, and
    // left out.
    if (settings_skip_recorded && option->recorded) return "";
    *args = result;
    *set = 1;
    return "";
}

}  // namespace

int settings_apply(const char* text, size_t length, int argc, char* const* argv, OPTIONS_ARGS* args,
                   std::vector<SETTINGS_SKIPPED>* skipped, char* message, size_t size) {
    if (size) message[0] = '\0';
    // What the settings so far make with the command line on top; a shape
    // for a simulated transmitter not flown is no fault of the file's.
    auto with_command_line = [&](OPTIONS_ARGS settings, OPTIONS_ARGS* result) {
        settings.sim_options = 0;
        std::vector<char*> words(argv, argv + argc);
        words.push_back(nullptr);
        int count = argc;
        *result = settings;
        return options_parse_over(&count, words.data(), result, message, size);
    };
    // Whether the command line's shape has its simulated transmitter is
    // told after the whole file, which may give it.
    auto refused = [&](const OPTIONS_ARGS& settings, std::string* why) {
        OPTIONS_ARGS result;
        if (with_command_line(settings, &result) != 0) return 0;
        result.sim_options = 0;
        return options_refused(result, why);
    };
    shape_file_clear();
    std::vector<int> given;   // the lines skipped before this reading
    for (const SETTINGS_SKIPPED& s : *skipped) given.push_back(s.line);
    OPTIONS_ARGS accepted = *args;
    std::string why;
    int accepted_refused = refused(accepted, &why);
    size_t start = settings_bom(text, length);
    for (int number = 1; start < length; number++) {
        std::string line;
        settings_line(text, length, start, &line, &start);
        if (std::find(given.begin(), given.end(), number) != given.end()) continue;
        OPTIONS_ARGS candidate = accepted;
        int set = 0;
        std::string reason = apply_setting(line, number, &candidate, &set);
        if (!reason.empty()) {
            skipped->push_back({number, reason});
            continue;
        }
        if (!set) continue;
        // The line that makes the options refused, where they were not
        // before it, is the one skipped.
        int now_refused = refused(candidate, &why);
        if (now_refused && !accepted_refused) {
            skipped->push_back({number, why});
            continue;
        }
        accepted = candidate;
        accepted_refused = now_refused;
    }
    OPTIONS_ARGS result;
    int status = with_command_line(accepted, &result);
    if (status != 0) return status;
    if (result.options.radio != accepted.options.radio) result.radio_line = 0;   // the command line's
    *args = result;
    return 0;
}
