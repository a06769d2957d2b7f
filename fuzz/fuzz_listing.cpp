// libFuzzer target: a directory of files (and directories) with any names,
// one a line (a line that begins with byte 1 is a directory), searched as
// DOS would (findfirst/findnext with the chooser's patterns and the first
// line as one) and offered by the aircraft chooser, which draws its pages
// and takes the first name shown. Each name found is a regular file, and
// the aircraft chosen has a .par file that opens. Built with -DKEX_FUZZ=ON
// and clang (tools/fuzz.sh).
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/intro1.h"
#include "host/boot.h"
#include "host/host_headless.h"
#include "pc/bgi.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!freopen("/dev/null", "w", stdout)) abort();
    return 0;
}

static void search(const char* pattern) {
    struct ffblk block;
    int found = 0;
    for (int done = findfirst(pattern, &block, FA_NORMAL); done == 0; done = findnext(&block)) {
        if (!memchr(block.ff_name, 0, sizeof block.ff_name)) abort();
        struct stat st;
        if (stat(block.ff_name, &st) != 0 || !S_ISREG(st.st_mode)) abort();
        if (block.ff_fsize < 0) abort();
        if (++found > 10000) abort();
    }
}

static void one_input(const uint8_t* data, size_t size) {
    pc_host = &host_headless;
    pc_events_install();
    std::vector<std::string> lines(1);
    for (size_t k = 0; k < size; k++)
        if (data[k] == '\n') lines.emplace_back();
        else lines.back() += (char)data[k];
    if (lines.size() > 100) return;
    for (const std::string& line : lines) {
        bool directory = !line.empty() && line[0] == 1;
        std::string name = directory ? line.substr(1) : line;
        if (name.empty() || name == "." || name == ".." || name.size() > 255 ||
            name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
            continue;
        if (directory) mkdir(name.c_str(), 0700);
        else write_file(name.c_str(), (const uint8_t*)"0.1\n", 4);
    }
    for (const char* pattern : {"*.par", "*.*", "*.dat", "*"}) search(pattern);
    if (lines[0].find('\0') == std::string::npos) search(lines[0].c_str());
    search(nullptr);

    int offered = count_planes();
    if (offered < 0 || offered > INTRO_MAX_NAMES) abort();
    int driver = BGI_VGA, mode = BGI_VGAHI;
    initgraph(&driver, &mode, "");
    char choice[INTRO_PLANE_SIZE] = "none";
    key_clear();
    key_push('9');   // the next page, or the same one again
    key_push('1');
    whatplane(choice, 230);
    key_clear();
    closegraph();
    if (offered == 0) {
        if (strcmp(choice, "none") != 0) abort();
        return;
    }
    if (!memchr(choice, 0, sizeof choice) || plane_not_offered((std::string(choice) + ".par").c_str()))
        abort();
    FILE* f = dos_fopen((std::string(choice) + ".par").c_str(), "r");
    if (!f) abort();   // an aircraft offered that cannot be read
    fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter("listing");
    one_input(data, size);
    fuzz_scratch_empty();
    fuzz_leave();
    return 0;
}
