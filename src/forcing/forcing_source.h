// Where the forcing of a run comes from: the interface every forcing source
// implements (the analytic tide, a series read from its file), the position
// a source carries from one run to the next, and the choice of the source,
// made once as the run is set up.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "forcing/forcing_interpolation.h"
#include "forcing/time_series_file.h"
#include "model/model_parameters.h"
#include "model/model_types.h"

namespace braxlin {

// What a source carries from the last step of a run to the first of the
// next (the saved state holds it): the wave class of the analytic climate
// and the position in a series. A source keeps the fields it does not use
// as it was given them.
struct ForcingPosition {
    int32_t wave_class = 1;   // wave class of the last step
    ForcingLookup lookup;     // series: the lookup position after the last step
    int32_t series_lines = 0; // series: lines of the series the run read
};

// The forcing of one step.
struct StepForcing {
    ForcingSample sample;      // what the step runs on
    ForcingSample series_line; // as a line of a time-series file holds it (the
                               // analytic tide without its second component)
};

// The checks of the run on what a source has read, before any step (the
// input rules of the set-up, which the forcing may not include).
class ForcingInputChecks {
  public:
    virtual ~ForcingInputChecks() = default;
    // A series just read from `file`; line_of[i] is the line of the file on
    // which data line i starts.
    virtual void check_series(const ForcingSeries& series, const int32_t* line_of,
                              const std::string& file) = 0;
};

// What a source may use as the time loop starts.
struct ForcingStart {
    ModelParameters* params = nullptr; // a series sets hstorm to -1: its level holds any set-up
    ForcingInputChecks* checks = nullptr;
    std::FILE* console = nullptr; // information lines (none: nullptr)
    bool information = true;
    bool resumed = false; // the run continues a saved state
};

class ForcingSource {
  public:
    virtual ~ForcingSource() = default;
    // Takes the position of a saved state; called before start.
    virtual void resume(const ForcingPosition& position) = 0;
    // Reads and checks what the source needs, before the first step. Stops
    // the run on unusable input.
    virtual void start(const ForcingStart& start) = 0;
    // The forcing of step `step` (counted since the first run) at model
    // time `time` (s); called for every step in order.
    virtual StepForcing at_step(int32_t step, double time) = 0;
    // The position after the last step taken.
    virtual ForcingPosition position() const = 0;
};

// The source the keyword `table` asks for: the series read from `file` into
// `series` (table > 0), otherwise the analytic tide.
std::unique_ptr<ForcingSource> make_forcing_source(const ModelParameters& params, SeriesFile& file,
                                                   ForcingSeries& series);

} // namespace braxlin
