// The headless host: no window, no sleeping (host/host_headless.cpp).
#pragma once
#include "pc/host.h"

extern PC_HOST host_headless;
