// The output schedule: at which time steps the profile report is written.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/model_parameters.h"

namespace braxlin {

inline constexpr int32_t SCHEDULE_CAPACITY = 145;

// Reporting times (s) built at step 1, and the entry to be matched next.
// The times are held in double precision, like the model time they are
// matched against, so that a run of any length keeps its spacing.
struct OutputSchedule {
    double table[SCHEDULE_CAPACITY + 1] = {};
    int32_t entries = 0;
    int32_t next = 1;
};

// True when step `step` at model time t (s, the exact step count times
// deltat) is a reporting step; must be called for every step in order from
// step 1. Writes "wrong value of
// resfle" to `console` at every call for a mode above 3.
bool output_due(OutputSchedule& schedule, const ModelParameters& params, int32_t step, double t,
                int32_t days, int32_t nsteps, std::FILE* console);

// Writes the line output_due writes for a mode above 3 (nothing for another
// mode): for a caller that asks output_due without a console and writes the
// step's line later.
void write_schedule_complaint(const ModelParameters& params, std::FILE* console);

} // namespace braxlin
