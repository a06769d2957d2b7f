// A task in the run: the reader power-on calls, a flight's start and end
// with the judge, the report's lines, and kex --tasks.
#pragma once
#include <cstddef>

// pc_task_reader: reads the text as the run's task and gives the
// chooser's keys for its aircraft ("9" for each page before its own, then
// its digit; "" for any aircraft). 0, or 1 with why.
int task_boot_reader(const char* text, size_t length, const char* file, char* keys, size_t keys_size, char* why,
                     size_t why_size);
// Before each flight (the aircraft's name) and after it: the judge starts,
// and a judged flight's score is noted for the scores store.
void task_flight_start(const char* aircraft);
void task_flight_end(void);
// The report's task lines with the best so far (nothing without a task).
void task_report(void);

// kex --tasks [--scores DIR] [--data DIR]: the tasks of the data directory
// with their kinds, aircraft and best scores; -1 when not asked.
int tasks_command(int argc, char** argv);
