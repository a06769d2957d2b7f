// The run's options and its log (host/run.h).
#include "host/run.h"

RUN_OPTIONS run_options;
OUTPUT run_log = {};
