// What a step's ground contact came to (touchdown, program/driver.cpp), on
// its own so that the judge and the pilot's texts, which the driver calls,
// read it without including the driver.
#pragma once

enum { NO_CONTACT = 0, LANDED = 1, CRASHED = 2 };
