// libFuzzer target: any bytes as a settings file, applied with no command
// line, then saved over with the stick monitor's two names and read back.
// The lines skipped are named in order within the file; what is left is
// never a combination the options refuse; a save either leaves the file
// byte for byte (not text) or gives back the mapping it saved, with no new
// line skipped for it. Built with -DKEX_FUZZ=ON and clang (tools/fuzz.sh).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/settings.h"
#include "fuzz/fuzz_support.h"

namespace {

// The file's lines applied; the lines skipped.
std::vector<SETTINGS_SKIPPED> apply(const std::string& text, OPTIONS_ARGS* args) {
    options_defaults(args);
    char* argv[] = {(char*)"kex", nullptr};
    std::vector<SETTINGS_SKIPPED> skipped;
    char message[256];
    if (settings_apply(text.data(), text.size(), 1, argv, args, &skipped, message, sizeof message) != 0) abort();
    return skipped;
}

void one_input(const uint8_t* data, size_t size) {
    std::string text((const char*)data, size);
    OPTIONS_ARGS args;
    std::vector<SETTINGS_SKIPPED> skipped = apply(text, &args);
    size_t lines = 0;
    for (size_t k = settings_bom(text.data(), text.size()); k < text.size(); k++) lines += text[k] == '\n';
    if (!text.empty() && text.back() != '\n') lines++;
    int last = 0;
    for (const SETTINGS_SKIPPED& s : skipped) {
        if (s.line <= last || (size_t)s.line > lines || s.why.empty()) abort();
        last = s.line;
    }
    std::string why;
    if (options_refused(args, &why)) abort();

    write_file("kex.conf", data, size);
    const char* names[] = {"joystick", "joystick-axes"};
    const char* values[] = {"3", "2,-0,3,1"};
    int saved = settings_set("kex.conf", names, values, 2);
    std::string after;
    if (settings_read("kex.conf", &after) != 0) abort();
    if (saved != 0) {
        if (saved != SETTINGS_NOT_TEXT || after != text) abort();
        return;
    }
    OPTIONS_ARGS back;
    std::vector<SETTINGS_SKIPPED> skipped_after = apply(after, &back);
    if (back.options.joystick != 3 || back.options.joy_axis[0] != 2 || back.options.joy_reversed[1] != 1) abort();
    // The save adds no bad line (a line of its names that was bad is now good).
    if (skipped_after.size() > skipped.size()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter("settings");
    one_input(data, size);
    fuzz_leave();
    return 0;
}
