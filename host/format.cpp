// printf into a std::string: measured once, written once.
#include "host/format.h"

#include <cstdio>

// Formats in two passes, one to measure and one to write, each with its own va_list because a pass
// uses its list up.
std::string format_string_v(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, format, args);
    std::string text;
    if (n > 0) {
        // vsnprintf also writes a terminating zero: "abc" measures 3, needs 4 bytes, then is cut
        // back to 3.
        text.resize((size_t)n + 1);
        vsnprintf(&text[0], text.size(), format, again);
        text.resize((size_t)n);
    }
    va_end(again);
    return text;
}

std::string format_string(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_string_v(format, args);
    va_end(args);
    return text;
}
