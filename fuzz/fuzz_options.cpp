// libFuzzer target: any bytes as kex's command line (arguments separated
// by NUL bytes; the first byte sizes the message buffer), read by the host
// options parser. It returns 0 or the usage status, never exits; the
// program's own arguments keep their order; its message always ends within
// its buffer. Built with -DKEX_FUZZ=ON and clang (tools/fuzz.sh).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/radio/radio.h"
#include "pc/host.h"
#include "fuzz/fuzz_support.h"
#include "host/boot.h"

static void one_input(const uint8_t* data, size_t size) {
    if (size < 1) return;
    size_t message_size = data[0] % 80;
    std::vector<std::string> words;
    std::string word;
    for (size_t k = 1; k < size; k++) {
        if (data[k] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += (char)data[k];
        }
    }
    words.push_back(word);
    if (words.size() > 64) return;
    std::vector<char*> argv;
    argv.push_back((char*)"kex");
    for (std::string& w : words) argv.push_back(w.data());
    std::vector<char*> given = argv;
    argv.push_back(nullptr);
    int argc = (int)given.size();

    std::vector<char> message(message_size + 1, 'x');
    OPTIONS_ARGS args;
    int status = options_parse(&argc, argv.data(), &args, message.data(), message_size);
    if (message[message_size] != 'x') abort();   // nothing written past the buffer
    if (message_size && !memchr(message.data(), 0, message_size)) abort();
    if (status != 0 && status != PC_EXIT_USAGE) abort();
    if (status != 0) return;
    if (argc < 1 || argc > (int)given.size() || argv[argc] != nullptr || argv[0] != given[0]) abort();
    // What is kept is a subsequence of what was given.
    size_t at = 1;
    for (int k = 1; k < argc; k++) {
        while (at < given.size() && given[at] != argv[k]) at++;
        if (at++ >= given.size()) abort();
    }
    if (!args.help) radio_sim_check(args.sim);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter("options");
    one_input(data, size);
    fuzz_leave();
    return 0;
}
