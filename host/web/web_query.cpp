// The web page's URL query as host options (see web_query.h).
#include "host/web/web_query.h"

#include <cstring>

namespace {

// Turns the page's URL query into an argument list for the host. web_query_parse cuts the query at
// each '&', decodes name and value apart, and handles d, test, latency and stops itself; other
// names are looked up in params, where the row's kind decides how the value is checked and what is
// appended. The first bad parameter ends the parse with -1 and a message, leaving the output
// partly filled. What depends on the whole query waits until after the loop, since parameters may
// come in any order.
enum PARAM_KIND {
    PASS,       // --NAME=VALUE, checked by pc_boot
    FLAG,       // --NAME; the value must be empty or 1
    DOWNLOAD,   // --NAME=/downloads/VALUE, VALUE a plain file name
    REFUSED,    // cannot work in a browser: the message says why
};
struct PARAM {
    const char* name;
    PARAM_KIND kind;
    const char* option;    // the host option it becomes
    const char* message;   // REFUSED: why
};

// The name in the URL and the host option can differ: zoom=2 becomes --scale=2, while model-zoom=2
// becomes --zoom=2. A REFUSED row needs a message and the other kinds need an option, because the
// parser appends these pointers to strings without a null check.
const PARAM params[] = {
    {"keys", PASS, "keys", nullptr},
    {"zoom", PASS, "scale", nullptr},
    {"joystick", PASS, "joystick", nullptr},
    {"joystick-axes", PASS, "joystick-axes", nullptr},
    {"radio", PASS, "radio", nullptr},
    {"radio-channels", PASS, "radio-channels", nullptr},
    {"radio-frame", PASS, "radio-frame", nullptr},
    {"radio-separator", PASS, "radio-separator", nullptr},
    {"radio-pulse", PASS, "radio-pulse", nullptr},
    {"radio-glitch", PASS, "radio-glitch", nullptr},
    {"radio-invert", FLAG, "radio-invert", nullptr},
    {"no-vsync", FLAG, "no-vsync", nullptr},
    {"model-zoom", PASS, "zoom", nullptr},
    {"autozoom", FLAG, "autozoom", nullptr},
    {"strip", FLAG, "strip", nullptr},
    {"flight", PASS, "flight", nullptr},
    {"wind", PASS, "wind", nullptr},
    {"gusts", PASS, "gusts", nullptr},
    {"thermals", PASS, "thermals", nullptr},
    {"air-seed", PASS, "air-seed", nullptr},
    {"vario", PASS, "vario", nullptr},
    {"task", PASS, "task", nullptr},
    {"record", DOWNLOAD, "record", nullptr},
    {"log", DOWNLOAD, "log", nullptr},
    {"screenshot", REFUSED, nullptr,
     "a web page writes no files; the canvas is the picture (save it from the browser)"},
    {"keys-file", REFUSED, nullptr, "a web page reads no files; give the script itself: keys=..."},
    {"data", REFUSED, nullptr, "the page flies the data bundled with it"},
    {"headless", REFUSED, nullptr, "the page's deterministic mode is test=1"},
    {"fullscreen", REFUSED, nullptr, "use the browser's full screen (F11)"},
    {"scale", REFUSED, nullptr, "the page's scale is zoom=N"},
};

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding as a form does it; -1 on a broken escape or a NUL.
int decode(const char* s, size_t n, std::string* out) {
    out->clear();
    for (size_t i = 0; i < n; i++) {
        char c = s[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%') {
            // Both digits are looked for inside the n characters only, so an escape cut short,
            // like "%4", fails instead of reading into the next parameter. "%2B" gives 2 * 16 + 11
            // = 43, a '+' that stays a plus, because only a raw '+' becomes a space.
            int hi = i + 1 < n ? hex(s[i + 1]) : -1, lo = i + 2 < n ? hex(s[i + 2]) : -1;
            if (hi < 0 || lo < 0) return -1;
            c = (char)(hi * 16 + lo);
            i += 2;
        }
        // A NUL would end the argument early wherever it is read as a C string.
        if (c == '\0') return -1;
        out->push_back(c);
    }
    return 0;
}

// A download's name: letters, digits, '.', '_' and '-', not starting with
// '.', at most 64 characters.
bool plain_name(const std::string& name) {
    // With '/' not among the accepted characters and no leading '.', the name cannot lead out of
    // the downloads directory.
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-'))
            return false;
    return true;
}

// "R,R,...": retrace numbers in rising order.
int parse_stops(const std::string& text, std::vector<uint64_t>* stops) {
    stops->clear();
    size_t i = 0;
    while (i < text.size()) {
        uint64_t n = 0;
        int digits = 0;
        // Ten digits at most keep n far below the 64-bit limit. An eleventh digit is left in place
        // and then fails the comma test below.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 10)
            n = 10 * n + (uint64_t)(text[i++] - '0'), digits++;
        // Equal numbers are refused too: "100,100" fails. The count is tested before the push, so
        // the list never grows past WEB_MAX_STOPS.
        if (digits == 0 || (!stops->empty() && n <= stops->back()) || stops->size() >= WEB_MAX_STOPS)
            return -1;
        stops->push_back(n);
        if (i == text.size()) break;
        // A comma must have a number after it, so "100," fails here.
        if (text[i++] != ',' || i == text.size()) return -1;
    }
    // Empty text never enters the loop and is refused here.
    return stops->empty() ? -1 : 0;
}

}  // namespace

// Returns 0, or -1 with the reason in why. A null query counts as an empty one, and a leading '?'
// is optional.
int web_query_parse(const char* query, WEB_QUERY* out, std::string* why) {
    out->args.assign(1, "kex");
    out->args.push_back("--data=" WEB_DATA_DIR);
    out->test = 0;
    out->latency = 0;
    out->stops.clear();
    std::vector<std::string> program_args;   // after the host options
    const char* p = query ? query : "";
    if (*p == '?') p++;
    std::string name, value;
    int stops_given = 0;
    while (*p) {
        const char* end = strchr(p, '&');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        // The split comes before decoding, so an escaped '&' or '=' stays part of the text. Only
        // the first '=' within this piece counts: "keys=a=b" has the value "a=b".
        const char* equals = (const char*)memchr(p, '=', n);
        size_t name_n = equals ? (size_t)(equals - p) : n;
        if (decode(p, name_n, &name) != 0 ||
            (equals && decode(equals + 1, n - name_n - 1, &value) != 0)) {
            *why = "the page's address holds a broken %-escape";
            return -1;
        }
        // value outlives each pass, so without this a bare name would inherit the previous
        // parameter's value.
        if (!equals) value.clear();
        // Moves on before the continue statements below, which would otherwise loop forever on the
        // same piece.
        p = end ? end + 1 : p + n;
        if (name.empty()) continue;   // "?&keys=..." or a trailing '&'

        if (name == "d" || name == "test" || name == "latency") {
            if (!value.empty() && value != "1") {
                *why = name + " takes no value (or 1), not " + value;
                return -1;
            }
            if (name == "d") program_args.push_back("-d");
            else if (name == "latency") out->latency = 1;
            else out->test = 1;
            continue;
        }
        if (name == "stops") {
            if (parse_stops(value, &out->stops) != 0) {
                *why = "stops takes retrace numbers in rising order like 100,400,460 (at most 16), not " + value;
                return -1;
            }
            // Remembered for the check after the loop, because test=1 may come later in the query.
            // A repeated stops replaces the earlier list.
            stops_given = 1;
            continue;
        }
        const PARAM* param = nullptr;
        for (const PARAM& k : params)
            if (name == k.name) param = &k;
        if (!param) {
            *why = "the page takes no parameter " + name;
            return -1;
        }
        switch (param->kind) {
        case PASS:
            // --NAME=VALUE keeps the value one value, whatever it holds.
            if (name == "radio" && value != "sim") {
                *why = "a web page has no parallel port: radio=sim puts a simulated transmitter on LPT1";
                return -1;
            }
            out->args.push_back(std::string("--") + param->option + "=" + value);
            break;
        case FLAG:
            if (!value.empty() && value != "1") {
                *why = name + " takes no value (or 1), not " + value;
                return -1;
            }
            // The value is dropped: both "strip" and "strip=1" become --strip, while "strip=0" is
            // refused above.
            out->args.push_back(std::string("--") + param->option);
            break;
        case DOWNLOAD:
            if (!plain_name(value)) {
                *why = name + " names the file to download, letters, digits, '.', '_' and '-' (not " +
                       "starting with '.'), not " + value;
                return -1;
            }
            out->args.push_back(std::string("--") + param->option + "=" WEB_DOWNLOADS_DIR "/" + value);
            break;
        case REFUSED:
            *why = name + ": " + param->message;
            return -1;
        }
    }
    if (stops_given && !out->test) {
        *why = "stops belongs to the test mode: give test=1 too";
        return -1;
    }
    // The program's own arguments after "--", so none is taken as an option.
    if (!program_args.empty()) {
        // For "?d&zoom=2" the list ends with --scale=2, --, -d.
        out->args.push_back("--");
        for (const std::string& a : program_args) out->args.push_back(a);
    }
    return 0;
}
