// libFuzzer target: any bytes as the launch command the driver reads
// (`parse_command`, then the file names); and, from the same bytes, a name
// the chooser would offer and a port, polarity and centre count, written
// as the front end writes its command and read back: the same name and
// numbers must return. Built with -DKEX_FUZZ=ON and clang (tools/fuzz.sh).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/intro1.h"
#include "frontend/radio.h"
#include "program/driver.h"
#include "state/kex.h"
#include "fuzz/fuzz_support.h"

static void read_command(const char* text) {
    char name[AIRCRAFT_NAME_SIZE], temp[FILE_NAME_SIZE], temp2[FILE_NAME_SIZE];
    memset(name, 'x', sizeof name);
    parse_command(text, name);
    if (memchr(name, 0, sizeof name) == nullptr) abort();
    if (rcsticks != 0 && rcsticks != 2) abort();
    if (name_files(name, temp, temp2) == 0) {
        if (std::string(temp) != std::string(name) + ".dat") abort();
        if (std::string(temp2) != std::string(name) + ".par") abort();
    } else if (temp[0] || temp2[0]) {
        abort();
    }
}

static void round_trip(const uint8_t* data, size_t size) {
    // Six bytes of numbers, then the name.
    if (size < 7) return;
    int port = (data[0] | data[1] << 8) & 0x7FFF;
    int invert = data[2] & 1 ? 64 : 0;
    int centre = (data[3] | data[4] << 8) & 0x7FFF;
    int found = data[5] & 1;
    std::string plane((const char*)data + 6, size - 6);
    if (plane.find('\0') != std::string::npos || plane.empty()) return;
    if (plane_not_offered((plane + ".par").c_str())) return;
    intro1::port = port;
    intro1::invert = invert;
    intro1::delay_val = centre;
    char command[INTRO_COMMAND_SIZE];
    launch_command(command, sizeof command, plane.c_str(), found);
    char name[AIRCRAFT_NAME_SIZE];
    status = control = ::invert = nominal = -1;
    parse_command(command, name);
    if (plane != name) abort();
    if (rcsticks != (found ? 2 : 0)) abort();
    if (found && (status != port + 1 || control != port + 2 || ::invert != invert || nominal != centre))
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter("command");
    std::string text((const char*)data, size);   // NUL-terminated, as the driver gets it
    read_command(text.c_str());
    round_trip(data, size);
    fuzz_leave();
    return 0;
}
