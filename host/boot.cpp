// Power-on: the command line, the settings file and a recording's header
// made into the run's options, the outputs checked, the data directory, the
// task, the radio source, the outputs opened and the host. Each step is a
// function of its own, in the order pc_boot calls them.
#include "host/boot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/datadir.h"
#include "host/finish.h"
#include "host/ghost.h"
#include "host/states.h"
#include "host/host_headless.h"
#include "host/script/link.h"
#include "host/options.h"
#include "host/output.h"
#include "host/radio/radio.h"
#include "host/radio/radio_pcm.h"
#include "host/script/record.h"
#include "host/script/replay.h"
#include "host/script/pace.h"
#include "host/picture/png.h"
#include "host/scores.h"
#include "host/script/script.h"
#include "host/settings.h"
#include "host/shaping.h"
#include "host/sound/sound.h"
#include "host/script/switches.h"
#include "host/picture/picture.h"
#include "host/picture/strip.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/lpt.h"
#include "pc/vga.h"

int (*pc_sticks_monitor)(int headless) = nullptr;
uint64_t (*pc_task_hash)(const char* text, size_t length) = nullptr;
int (*pc_task_reader)(const char* text, size_t length, const char* file, char* keys, size_t keys_size, char* why,
                      size_t why_size) = nullptr;

namespace {

// Absolute copies of the file options, which must not follow --data.
std::string keys_text, screenshot_path, log_path, record_path, wav_path;
std::string data_path;   // the built-in data directory, when flown
std::string radio_wav_path;   // --radio wav:FILE
// The files the run reads, absolute, which no output may name.
std::string keys_file_path, settings_read_path;
// The settings file, as named and absolute from where kex started.
std::string settings, settings_saved;
// The task: its file and text; the scores store.
std::string task_path, task_text, scores_path, score_task;
std::string ghost_path;   // --ghost: the recording flown first, absolute
std::string link_data;   // the data hash a --replay link holds
std::string link_script;   // and its recording, the run's key script

// The file outputs, by option name, for the checks before any is opened.
const OUTPUT_NAMED outputs[] = {
    {"--screenshot", &run_options.screenshot},
    {"--log", &run_options.log},
    {"--record", &run_options.record},
    {"--wav", &run_options.wav},
};

// What the steps of power-on hand on to each other.
struct BOOT {
    OPTIONS_ARGS args;
    OPTIONS_ARGS command;              // the command line's alone
    std::vector<char*> command_line;   // as main was given it
    // The words laid over the settings file: a recording's header, then
    // the command line.
    std::vector<char*> over;
    const char* keys_file;
    std::string settings_text;
    std::vector<SETTINGS_SKIPPED> skipped;
    std::string started_in;
    const char* radio;
    int simulated;
};

[[noreturn]] void fail(int status, const char* what, const char* detail) {
    fprintf(stderr, "kex: %s%s%s\n", what, detail ? " " : "", detail ? detail : "");
    if (status == 2) fprintf(stderr, "kex: try --help\n");
    exit(status);
}

int read_file(const char* path, std::string* text) {
    FILE* f = fopen(path, "rb");
    if (!f) return -1;
    const size_t limit = 16u << 20;   // far beyond any script
    char buffer[65536];
    size_t n;
    text->clear();
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (text->size() + n > limit) {
            fclose(f);
            errno = EFBIG;
            return -1;
        }
        text->append(buffer, n);
    }
    int error = ferror(f);
    fclose(f);
    if (error) errno = EIO;
    return error ? -1 : 0;
}

// --score replays a recording headless, as a pilot's settings never change
// a flight's score; its task is the one kept beside it.
void score_setup(OPTIONS_ARGS& args) {
    if (!args.options.score) return;
    if (args.keys_file || args.options.keys)
        fail(2, "--score replays its recording: give no --keys or --keys-file", nullptr);
    args.options.headless = 1;
    args.no_config = !args.config;
    args.keys_file = args.options.score;
    if (!args.options.task) {
        std::string dir, name;
        output_split(args.options.score, &dir, &name);
        for (const SCORE_ENTRY& e : scores_read(dir))
            if (e.recording == name) score_task = e.argument, finish_score_kept = e.score;
        // Else the recording's header names its task (header_step applies it).
        if (!score_task.empty()) args.options.task = score_task.c_str();
    }
}

// --score needs its task: kept beside the recording, named on the command
// line, or in the recording's header.
void score_task_step(const BOOT& b) {
    if (b.args.options.score && !b.args.options.task)
        fail(2, "--score: no task is kept for this recording beside it, nor named in its header; name it with --task:",
             b.args.options.score);
}

// A replay's recording is its key script.
void replay_keys(OPTIONS_ARGS& args) {
    if (!args.options.replay) return;
    if (args.keys_file || args.options.keys)
        fail(2, "--replay plays its recording: give no --keys or --keys-file", nullptr);
    if (args.options.record) fail(2, "--replay plays a recording: it writes none (no --record)", nullptr);
    if (args.options.no_vsync) fail(2, "--replay keeps the retrace's pace: give no --no-vsync", nullptr);
#ifndef KEX_WEB
    if (link_is_link(args.options.replay)) {
        std::string why;
        if (link_read(args.options.replay, &link_script, &link_data, &why) != 0) fail(2, "--replay:", why.c_str());
        args.options.keys = link_script.c_str();
    } else
#endif
        args.keys_file = args.options.replay;
}

// The command line: the host options out of argv, --help, and what
// --score and --replay make of them.
void parse_step(BOOT& b, int* argc, char** argv) {
    char message[1024];
    b.command_line.assign(argv, argv + *argc + 1);
    if (options_parse(argc, argv, &b.args, message, sizeof message) != 0) fail(PC_EXIT_USAGE, message, nullptr);
    shape_command_line_mapping = b.args.axes_given;
    if (b.args.help) {
        fputs(options_usage, stdout);
        exit(0);
    }
    score_setup(b.args);
    replay_keys(b.args);
    b.command = b.args;
    b.keys_file = b.args.keys_file;
    b.over = b.command_line;
}

// The key script first (the command line's alone): a recording's header
// decides how the settings file applies. Files named on the command line
// are relative to where kex was started. A recording flies with the options
// it was flown with: its header lies over the settings file and under the
// command line.
void header_step(BOOT& b) {
    const char* keys_file = b.keys_file;
    if (keys_file) {
        if (b.args.options.keys) fail(2, "give --keys or --keys-file, not both", nullptr);
        struct stat st;
        if (stat(keys_file, &st) == 0 && S_ISDIR(st.st_mode))
            fail(2, "the key script is a directory, not a file:", keys_file);
        if (read_file(keys_file, &keys_text) != 0) {
            std::string why = std::string(keys_file) + ": " + strerror(errno);
            fail(2, "cannot read the key script", why.c_str());
        }
        output_absolute(keys_file, &keys_file_path);
    } else if (b.args.options.keys) {
        keys_text = b.args.options.keys;
    }
    settings_skip_recorded = 0;
    if (script_header(keys_text.data(), keys_text.size()) > 0) {
        std::string why;
        if (options_apply_header(keys_text, b.command, b.command_line, &b.args, &b.over, &why) != 0)
            fail(2, why.c_str(), nullptr);
        settings_skip_recorded = 1;   // the header's options are the flight's, not the file's
    }
}

void report_skipped(const BOOT& b, size_t from) {
    for (size_t k = from; k < b.skipped.size(); k++)
        fprintf(stderr, "kex: %s:%d: %s; the line is skipped\n", settings.c_str(), b.skipped[k].line,
                b.skipped[k].why.c_str());
}

// The settings file, under the command line. Headless runs read one only
// when it is named, so that scripts and replays fly alike anywhere. Only a
// regular file: a FIFO would block the start.
void settings_step(BOOT& b) {
    OPTIONS_ARGS& args = b.args;
    char message[1024];
    settings = settings_path(args.config);
    if (!args.no_config && !settings.empty() && (args.config || !args.options.headless)) {
        int got = settings_read(settings, &b.settings_text);
        if (got == SETTINGS_NOT_REGULAR) {
            if (args.config) fail(2, "the settings file is not a regular file:", settings.c_str());
            fprintf(stderr, "kex: the settings file %s is not a regular file, so it is ignored\n", settings.c_str());
        } else if (got != 0) {
            if (args.config || errno != ENOENT) {
                std::string why = settings + ": " + strerror(errno);
                if (args.config) fail(2, "cannot read the settings file", why.c_str());
                fprintf(stderr, "kex: cannot read the settings file %s, so it is ignored\n", why.c_str());
            }
        } else {
            output_absolute(settings.c_str(), &settings_read_path);
            OPTIONS_ARGS base;
            options_defaults(&base);
            int count = (int)b.over.size() - 1;
            if (settings_apply(b.settings_text.data(), b.settings_text.size(), count, b.over.data(), &base,
                               &b.skipped, message, sizeof message) != 0)
                fail(PC_EXIT_USAGE, message, nullptr);
            report_skipped(b, 0);
            args = base;
        }
    }
    // Saved where the program started, whatever --data changes to.
    settings_saved = settings;
    if (!settings.empty() && output_absolute(settings.c_str(), &settings_saved) != 0)
        fail(2, "the current directory cannot be found, so give an absolute path for --config", settings.c_str());
    run_options = args.options;
    if (!link_script.empty()) run_options.keys = link_script.c_str();
    run_options.settings = settings_saved.empty() ? nullptr : settings_saved.c_str();
    vga_bulk = !run_options.vga_general;
}

// The key script loaded, the outputs' paths made absolute and the
// combination of options checked.
void outputs_step(BOOT& b) {
    if (b.keys_file || run_options.keys) {
        char bad[64];
        int loaded = script_load(keys_text.data(), keys_text.size(), bad, sizeof bad);
        if (loaded == -2) {
            std::string why = std::to_string((int)SCRIPT_MAX_TOTAL_PRESSES) +
                              " events (keys, stick moves and waits), at \"" + bad + "\"";
            fail(2, "the key script holds more than", why.c_str());
        }
        if (loaded != 0) {
            std::string why = std::string("\"") + bad + "\"";
            fail(2, "bad token in the key script:", why.c_str());
        }
        run_options.keys = keys_text.c_str();
        replay_setup(run_options.replay && !run_options.headless, b.command_line);
    } else {
        script_clear();
    }
    std::string* absolute_paths[] = {&screenshot_path, &log_path, &record_path, &wav_path};
    for (size_t k = 0; k < std::size(outputs); k++) {
        const char* path = *outputs[k].path;
        if (!path) continue;
        if (output_absolute(path, absolute_paths[k]) != 0) {
            std::string why = std::string(outputs[k].option) + " " + path;
            fail(2, "the current directory cannot be found, so give an absolute path for", why.c_str());
        }
        *outputs[k].path = absolute_paths[k]->c_str();
    }
    // The transmitter on LPT1.
    b.radio = run_options.radio;
    b.simulated = b.radio && strcmp(b.radio, "sim") == 0;
    std::string refusal;
    if (options_refused(b.args, &refusal)) fail(2, refusal.c_str(), nullptr);
    // A recorded pulse train is a file named from where kex was started.
    if (b.radio && strncmp(b.radio, "wav:", 4) == 0) {
        if (output_absolute(b.radio + 4, &radio_wav_path) != 0)
            fail(2, "the current directory cannot be found, so give an absolute path for --radio wav:", b.radio + 4);
    }
    output_absolute(".", &b.started_in);
    // A ghost's recording is a file named from where kex was started too.
    if (run_options.ghost && strcmp(run_options.ghost, "best") == 0) {
        if (!run_options.task) fail(2, "--ghost best flies against the best flight of a task: give --task too", nullptr);
    } else if (run_options.ghost && output_absolute(run_options.ghost, &ghost_path) != 0)
        fail(2, "the current directory cannot be found, so give an absolute path for --ghost", run_options.ghost);
}

// The task: a file named from where kex was started, or a name in the
// data's tasks/ folder (or the built-in data's); its text is checked by the
// program's reader, and the chooser's keys for its aircraft go before the
// script's, unless the script begins with them (a recording of a task
// flight does).
void task_step(const BOOT& b) {
    const char* t = run_options.task;
    if (!t) {
        if (run_options.scores) fail(2, "--scores keeps the tasks' scores: give --task too", nullptr);
        return;
    }
    size_t n = strlen(t);
    int is_file = strchr(t, '/') || (n > 5 && strcmp(t + n - 5, ".task") == 0);
    if (is_file) {
        task_path = t[0] == '/' ? std::string(t) : b.started_in + "/" + t;
    } else {
        for (const char* p = t; *p; p++)
            if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '-' ||
                  *p == '_'))
                fail(2, "--task takes a task's name (letters, digits, - and _) or a file, not", t);
        std::string built_in = datadir_built_in();
        task_path = std::string("tasks/") + t + ".task";
        struct stat st;
        if (stat(task_path.c_str(), &st) != 0 && !built_in.empty()) task_path = built_in + "/" + task_path;
    }
    int got = settings_read(task_path, &task_text);
    if (got != 0) {
        std::string why =
            task_path + ": " + (got == SETTINGS_NOT_REGULAR ? std::string("not a regular file") : strerror(errno));
        fail(2, is_file ? "--task: cannot read the task file" : "--task: no such task:", why.c_str());
    }
    if (!pc_task_reader) fail(2, "this build flies no tasks", nullptr);
    char keys[64], why[512];
    if (pc_task_reader(task_text.data(), task_text.size(), task_path.c_str(), keys, sizeof keys, why, sizeof why) !=
        0) {
        std::string where = task_path + ":" + why + "; the task is refused";
        fail(2, "--task", where.c_str());
    }
    run_options.task_file = task_path.c_str();
    run_options.task_text = task_text.data();
    run_options.task_length = task_text.size();
    if (keys[0] && !script_begins_with(keys)) {
        std::string typed = std::string(keys) + " " + keys_text;
        char bad[64];
        if (script_load(typed.data(), typed.size(), bad, sizeof bad) != 0)
            fail(2, "the key script with the task's chooser keys cannot be loaded at", bad);
        keys_text = typed;
        run_options.keys = keys_text.c_str();
    }
    // The store: a window's own, or the one named.
    // --score keeps nothing: it checks.
    scores_path = run_options.score ? std::string() : scores_dir(run_options.scores, run_options.headless);
    if (!scores_path.empty() && scores_path[0] != '/') scores_path = b.started_in + "/" + scores_path;
    scores_open(scores_path, is_file ? task_path.c_str() : t);
    if (!scores_path.empty()) record_keep();
    // --ghost best: the best flight kept of this task's text, of any aircraft.
    if (run_options.ghost && strcmp(run_options.ghost, "best") == 0) {
        uint64_t hash = pc_task_hash ? pc_task_hash(task_text.data(), task_text.size()) : 0;
        const char* argument = is_file ? task_path.c_str() : t;
        double best = -1;
        for (const SCORE_ENTRY& e : scores_read(scores_path))
            if (e.hash == hash && e.argument == argument && e.score > best)
                best = e.score, ghost_path = scores_path + "/" + e.recording;
        if (best < 0)
            fail(2, "--ghost best: no best flight of this task is kept yet in",
                 scores_path.empty() ? "(no scores directory: give --scores)" : scores_path.c_str());
    }
}

// The data directory: the one given, else this one, unless it holds no
// aircraft at all; then the data the program was built with. Then what is
// read from it: the task, a link's data; and no output may be a file the
// run reads.
void data_step(BOOT& b) {
    if (run_options.data_dir && chdir(run_options.data_dir) != 0) {
        std::string why = std::string(run_options.data_dir) + ": " + strerror(errno);
        fail(2, "cannot change to the data directory", why.c_str());
    }
    if (!run_options.data_dir && !run_options.sticks) {
        data_path = datadir_fallback();
        if (!data_path.empty() && chdir(data_path.c_str()) == 0) {
            fprintf(stderr, "kex: no .par or .dat file here, so flying the data in %s\n", data_path.c_str());
            run_options.data_dir = data_path.c_str();
        }
    }
    task_step(b);
#ifndef KEX_WEB
    // A link's flight was flown on data of the hash it holds.
    if (!link_data.empty() && link_data_hash(".") != link_data)
        fail(2, "--replay: the link was flown on other data than",
             run_options.data_dir ? run_options.data_dir : "this directory's");
#endif
    // The files the run reads besides the data (the radio's recording is
    // refused with the settings, see options_refused).
    const OUTPUT_INPUT inputs[] = {
        {&keys_file_path, "the key script is read from this file, so it cannot be written:"},
        {&settings_read_path, "the settings are read from this file, so it cannot be written:"},
    };
    std::string why;
    if (output_check_all(outputs, std::size(outputs), inputs, std::size(inputs), &why) != 0)
        fail(2, why.c_str(), nullptr);
}

// The transmitter on LPT1. A source the settings file names that cannot be
// opened: its line is skipped, the file applied again without it, and the
// source that then results tried (none at last).
void radio_step(BOOT& b) {
    OPTIONS_ARGS& args = b.args;
    char message[1024];
    for (;;) {
        const char* radio = b.radio;
        char why[1024] = "";
        int attached = 1;
        if (b.simulated) {
            radio_sim_attach(args.sim);
        } else if (radio && strncmp(radio, "wav:", 4) == 0) {
            attached = radio_wav_attach(radio_wav_path.c_str(), why, sizeof why) == 0;
        } else if (radio && (strcmp(radio, "audio") == 0 || strncmp(radio, "audio:", 6) == 0)) {
            const char* device = radio[5] == ':' && radio[6] ? radio + 6 : nullptr;
            attached = radio_audio_attach(device, why, sizeof why) == 0;
        } else if (radio) {
            attached = radio_ppdev_attach(radio, why, sizeof why) == 0;
        }
        if (attached) break;
        if (!args.radio_line) fail(PC_EXIT_FAILED, why, nullptr);
        b.skipped.push_back({args.radio_line, why});
        size_t reported = b.skipped.size() - 1;
        OPTIONS_ARGS again;
        options_defaults(&again);
        int count = (int)b.over.size() - 1;
        settings_apply(b.settings_text.data(), b.settings_text.size(), count, b.over.data(), &again, &b.skipped,
                       message, sizeof message);
        report_skipped(b, reported);
        args.options.radio = run_options.radio = radio = b.radio = again.options.radio;
        args.sim = again.sim;
        args.radio_line = again.radio_line;
        for (size_t k = 0; k < options_count; k++)   // what the recording's header then holds
            if (strncmp(options_table[k].name, "radio", 5) == 0) args.given[k] = again.given[k];
        b.simulated = radio && strcmp(radio, "sim") == 0;
        // The file's names are from where kex was started.
        if (radio && strncmp(radio, "wav:", 4) == 0)
            radio_wav_path = radio[4] == '/' ? std::string(radio + 4) : b.started_in + "/" + (radio + 4);
    }
}

// Every option is checked: the monitor runs in place of the flight, or the
// outputs are opened (temporary files until the run completes them).
void open_step(const BOOT& b) {
    std::string header, why;
    if ((run_options.record || !scores_path.empty()) &&
        options_header(b.args, b.simulated, radio_wav_path, &header, &why) != 0)
        fail(2, why.c_str(), nullptr);
    // The monitor shows the sticks and the radio, and flies nothing.
    if (run_options.sticks) {
        if (!pc_sticks_monitor)
            fail(PC_EXIT_FAILED, "this build has no joystick support (it has no window host)", nullptr);
        fflush(nullptr);
        exit(pc_sticks_monitor(run_options.headless));
    }
    // An output on standard output holds only its own lines: the program's
    // text goes to standard error.
    for (const OUTPUT_NAMED& o : outputs)
        if (*o.path && output_is_stdout(*o.path)) output_move_screen_text();
    if (run_options.score) output_move_screen_text();   // standard output holds the score alone
    finish_install_signals();
    if (run_options.record && record_open(run_options.record, header.c_str()) != 0) {
        if (pc_stop_signal) finish_stopped_opening(run_options.record);
        std::string why = std::string(run_options.record) + ": " + strerror(errno);
        fail(PC_EXIT_FAILED, "cannot write the recording", why.c_str());
    }
    if (!run_options.record) record_kept_header(header.c_str());   // a best flight's recording carries it too
    if (run_options.log && output_open(&run_log, run_options.log) != 0) {
        if (pc_stop_signal) finish_stopped_opening(run_options.log);
        std::string why = std::string(run_options.log) + ": " + strerror(errno);
        record_discard();
        fail(PC_EXIT_FAILED, "cannot write the log", why.c_str());
    }
    sound_muted = run_options.mute;
    if (run_options.wav && sound_open_wav(run_options.wav) != 0) {
        if (pc_stop_signal) finish_stopped_opening(run_options.wav);
        std::string why = std::string(run_options.wav) + ": " + strerror(errno);
        record_discard();
        output_discard(&run_log);
        fail(PC_EXIT_FAILED, "cannot write the sound", why.c_str());
    }
}

// The host, and the end of the run that completes the outputs.
void host_step(PC_WINDOW_OPENER open_window) {
    switches_start();
    states_test_setup();
    if (run_options.ghost) {
        std::string why;
        if (ghost_fly(ghost_path.c_str(), &why) != 0) {
            record_discard();
            output_discard(&run_log);
            fail(PC_EXIT_FAILED, "--ghost:", why.c_str());
        }
    }
    pc_no_vsync = run_options.no_vsync;
    vga_reset(3);
    if (run_options.headless) {
        pc_host = &host_headless;
    } else if (!open_window) {
        finish_no_window("this build has no window. Run it with --headless");
    } else {
        pc_host = open_window(run_options.scale, run_options.fullscreen);
        if (!pc_host) {
            pc_host = &host_headless;
            finish_no_window("no display found. To run without a window, use --headless");
        }
    }
    finish_install();
    pc_due_ns = 0;
}

}  // namespace

void pc_boot(int* argc, char** argv, PC_WINDOW_OPENER open_window) {
    pc_events_install();
    lpt_detach_all();
    BOOT b;
    parse_step(b, argc, argv);
    header_step(b);
    score_task_step(b);
    settings_step(b);
    outputs_step(b);
    data_step(b);
    radio_step(b);
    open_step(b);
    host_step(open_window);
}

void pc_events_install(void) {
    pc_events.pending = script_pending;
    pc_events.next_due_ns = script_next_due_ns;
    pc_events.deliver = script_deliver;
    pc_events.joystick = script_joystick;
    pc_events.key_entered = record_key;
    pc_events.host_joystick = record_host_joystick;
    pc_events.closing = finish_closing;
}
