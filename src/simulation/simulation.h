// The simulation: run constants, the initial bed, and the time loop that
// steps the bed through the requested number of days.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/model_types.h"
#include "common/text_file.h"
#include "forcing/time_series_file.h"
#include "input/model_parameters.h"

namespace braxlin {

// Where the simulation writes besides the report: the console (information
// lines and warnings).
struct SimulationOutput {
    OutputFile* report = nullptr;
    SeriesFile* series = nullptr;
    std::FILE* console = nullptr;
};

// Runs `days` days of model time on the grid of nx points in `state`
// (X, ZB0, HARD, BS and PMUD filled by the set-up). `params.hstorm` is set
// to -1 in series mode.
void run_simulation(SimulationOutput& out, ModelParameters& params, ProfileState& state,
                    ForcingSeries& series, int32_t nx, int32_t days);

} // namespace braxlin
