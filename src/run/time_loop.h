// The time loop: run constants, the initial bed, and the steps that move
// the bed through the requested number of days.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/text_file.h"
#include "forcing/time_series_file.h"
#include "model/model_parameters.h"
#include "model/model_types.h"
#include "model/run_recorder.h"
#include "run/restart_state.h"

namespace braxlin {

// How the time loop steps the bed.
struct StepControl {
    // An unsound step stops the run (else it is split into sub-steps).
    bool fixed_step = false;
    // The bed's change of every step is multiplied by this factor: the bed
    // evolves over morfac times the model time of the forcing.
    float morfac = 1.0f;
    // Rise of the water level, m per year of morphological time.
    double sea_level_rise = 0.0;
};

// The most sub-steps one step of the deck is split into; a step that would
// need more stops the run.
inline constexpr int32_t MAX_SUBSTEPS = 1024;

// What the step control did in a run.
struct SplitSummary {
    int32_t steps_split = 0; // steps of the deck run as sub-steps
    int32_t largest = 0;     // most sub-steps of one of them
    int64_t substeps = 0;    // sub-steps run
    double shortest = 0.0;   // shortest sub-step (s)
    double first_time = 0.0; // model time of the first step split (s)
    int32_t first_point = 0; // its first unsound point
    float first_x = 0.0f;    // and that point's X (m)
};

// Where the simulation writes: the report, the time-series file (read in
// series mode, written in the analytic-and-written mode), the console
// (information lines and warnings), the progress line and an extra output.
struct SimulationOutput {
    OutputFile* report = nullptr;
    SeriesFile* series = nullptr;
    std::FILE* console = nullptr;
    bool information = true;         // false: the information lines are left out (warnings stay)
    std::FILE* progress = nullptr;   // error stream: the progress line, on a terminal only
    RunRecorder* recorder = nullptr; // an extra output of the run's states (none: nullptr)
    std::FILE* warnings = nullptr;   // error stream: warnings about the time series and the run
    std::FILE* summary = nullptr;    // the run's summary lines (none: nullptr)
    // A saved state the run continues from (none: the deck's initial bed),
    // and where the loop state after the last step goes (none: nullptr).
    const SavedState* restart = nullptr;
    LoopState* end_state = nullptr;
    StepControl control;
    SplitSummary* splits = nullptr; // what the step control did (none: nullptr)
};

// Runs `days` days of model time on the grid of nx points in `state`
// (X, ZB0, HARD, BS and PMUD filled by the set-up), with the forcing source
// the keyword `table` asks for (`series` holds a series read) and the
// outputs of `out`. `params.hstorm` is set to -1 in series mode.
void run_simulation(SimulationOutput& out, ModelParameters& params, ProfileState& state,
                    ForcingSeries& series, int32_t nx, int32_t days);

// Number of time steps of a run of `days` days with the time step deltat
// (s): days * 86400 / deltat in single precision, truncated. Stops the run
// when the count does not fit in a step counter; a count below 1 (no days,
// or a time step longer than the run) means no step at all.
int32_t number_of_steps(int32_t days, float deltat);

// The initial bed of points 1..nx: the bed never lies below the hard layer,
// the sediment above the hard layer is split into sand and mud by PMUD, and
// the slope, the sand deficit and the mud transports start at 0.
void initialise_bed(int32_t nx, ProfileState& state);

} // namespace braxlin
