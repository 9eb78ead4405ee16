// The model set-up: the head of the report, the keyword section into the
// parameter set, the traject table, the mud-fraction rule, the time-series
// file and the grid, in that order.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/model_types.h"
#include "common/text_file.h"
#include "forcing/time_series_file.h"
#include "input/model_parameters.h"

namespace braxlin {

inline constexpr const char* PROGRAM_VERSION = "23-09-2026";

// Fills `params`, writes the report head and builds the grid: returns nx
// and fills X, ZB0, HARD, BS and PMUD of `state`. Stops the run on unusable
// input.
void set_up_model(InputFile& deck, OutputFile& report, SeriesFile& series, int32_t nmax,
                  int32_t& nx, ProfileState& state, const char* version, int32_t echo,
                  ModelParameters& params);

} // namespace braxlin
