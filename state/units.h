// The world's scale: lengths are units, speeds units a step (one step is one
// frame of 1/60 s).
#pragma once

constexpr double UNIT_M = 0.15;          // one world unit in metres
constexpr double STEPS_PER_SECOND = 60.0;
// Metres a second to units a step (as the .par file's per-second values).
constexpr double MS_TO_UNITS_PER_STEP = 1.0 / (UNIT_M * STEPS_PER_SECOND);
