// kex: the outer loop from the aircraft chooser to a flight and back. With
// -d the first flight is preceded by a three-second timing run and a short
// demonstration, and followed by a timing report, after which it ends.
#include <cstdio>

#include "aircraft/front.h"
#include "commands/plot.h"
#include "flight/flight.h"
#include "flight/matrix.h"
#include "frontend/intro1.h"
#include "host/boot.h"
#include "host/script/link.h"
#include "input/keys.h"
#include "pc/host.h"
#include "program/pilot.h"
#ifdef KEX_WINDOW
#include "commands/stick_monitor_window.h"
#include "host/radio/radio_pcm.h"
#include "host/window/audio_sdl.h"
#include "host/window/host_window.h"
#endif
#ifdef KEX_WEB
#include "host/web/host_web.h"
#endif
#include "commands/check.h"
#include "pc/pc.h"
#include "program/driver.h"
#include "program/judge.h"
#include "program/task_run.h"
#include "program/telemetry.h"
#include "scenery/back.h"
#include "state/kex.h"
#include "video/graph.h"

int main(int argc, char** argv) {
    // kex --check [DIR] checks the data files instead of flying.
    int checked = check_command(argc, argv);
    if (checked >= 0) return checked;
    // kex --tasks lists the tasks with their best scores.
    int listed = tasks_command(argc, argv);
    if (listed >= 0) return listed;
#ifndef KEX_WEB
    // kex --plot LOG.csv OUT.png draws a telemetry log.
    int plotted = plot_command(argc, argv);
    if (plotted >= 0) return plotted;
    // kex --link FILE [PAGE-URL] prints a recording as a link.
    int linked = link_command(argc, argv);
    if (linked >= 0) return linked;
#endif
    pc_task_reader = task_boot_reader;
    pc_task_hash = task_hash;
#if defined(KEX_WEB)
    host_web_arguments(&argc, &argv);   // the page's URL query
    pc_boot(&argc, argv, host_web_open);
#elif defined(KEX_WINDOW)
    pc_sticks_monitor = sticks_monitor;
    radio_audio_attach = audio_capture_attach;
    pc_boot(&argc, argv, host_window_open);
#else
    pc_boot(&argc, argv, nullptr);
#endif
    // A task fixes its air: the flight reads it as it reads the air options,
    // so it flies as those options would.
    if (task_on && task.air) {
        run_options.air = 1;
        run_options.wind_ms = task.wind_ms;
        run_options.wind_from = task.wind_from_deg;
        run_options.gusts = task.gusts;
        run_options.thermals = task.thermals;
        run_options.air_seed = task.seed;
    }
    telemetry_start();

    char temp[FILE_NAME_SIZE], temp2[FILE_NAME_SIZE];
    char name[AIRCRAFT_NAME_SIZE];
    char line[TEXT_SIZE], err[TEXT_SIZE];
    int dflag = 0;

    for (;;) {
        // Winding down (script used up, window closed) with nothing to
        // choose: the chooser would read no key, and the next flight would
        // end at once, for ever.
        if (pc_closing && count_planes() == 0) {
            return 0;
        }
        char* command = intro(1);
        if (find_dflag(argc, argv)) dflag = 1;
        jitter = 0;
        int name_fits = begin_setup(command, name, temp, temp2);
        read_configuration(temp2, line);
        choose_flight_model(name);
        pilot_aircraft(name);
        task_flight_start(name);
        err[0] = 0;
        init_back();

        int frame_count = 0;
        if (!name_fits) {
            snprintf(err, sizeof err, "Error in file %.200s.dat\n", name);
        } else if (init_front(temp, MAX_POINTS, MAX_POLYS) != 0) {
            snprintf(err, sizeof err, "Error in file %s\n", temp);
        } else {
            // Demonstration pose: left of and ahead of the observer, 20 above
            // the ground, turned to the right.
            position.x = -100.0;
            position.y = 80.0;
            position.z = 10.0;
            for (int k = 0; k < 8; k++) appendz(xform, -0.2);
            long ticks = dos_clock();

            joystick_test();
            if (dflag) {
                frame_count = timing_run(ticks);
                demonstration();
            }
            frames = frame_count / 3.0;
            scale_per_step();
            init_flight();
            if (rcsticks) {  // a transmitter takes precedence over a joystick
                scale_radio_rates();
                iiface = 2;
                input_setup();
            }
            flight_loop();
            task_flight_end();
        }

        vmode(3);
        print_report(dflag, frame_count, err);
        if (dflag) {
            // The timing run was asked for: without a model it did not happen.
            free_front();
            return err[0] ? PC_EXIT_FAILED : 0;
        }
        delay(4000);
        free_front();
        // The model failed and there is nothing else to choose: the same
        // failing flight would start again and again.
        if (err[0] && count_planes() == 0) {
            dos_printf("No aircraft to choose from here (no .par file), so nothing can be flown.\n");
            fprintf(stderr, "kex: %s", err);
            fprintf(stderr, "kex: no aircraft to choose from (no .par file), so nothing can be flown\n");
            return 1;
        }
    }
}
