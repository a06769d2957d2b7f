// printf into a std::string of whatever length the text takes.
#pragma once
#include <cstdarg>
#include <string>

std::string format_string(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same from a va_list (args is used once; the caller ends it). Empty
// when the format fails.
std::string format_string_v(const char* format, va_list args);
