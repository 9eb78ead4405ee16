// The model set-up and the parameter set: the head of the report, the
// keyword section into ModelParameters (the copy steps below), the traject
// table, the mud-fraction rule, the time-series file and the grid, in that
// order.
#pragma once

#include <cstdint>
#include <vector>

#include "common/finding.h"
#include "common/text_file.h"
#include "deck/keyword_reader.h"
#include "forcing/time_series_file.h"
#include "model/model_parameters.h"
#include "model/model_types.h"

namespace braxlin {

// What the set-up checks the deck against, and what it found that lets the
// run go on.
struct SetUpChecks {
    int32_t days = -1;             // the run's length (-1: not known)
    std::vector<Finding> warnings; // the warnings of the input rules
};

// Fills `params`, writes the report head and builds the grid: returns nx
// and fills X, ZB0, HARD, BS and PMUD of `state`. Applies the input rules
// to the deck: stops the run on unusable input or a refused value, and
// hands the warnings back in `checks` (dropped without it).
void set_up_model(InputFile& deck, OutputFile& report, SeriesFile& series, int32_t nmax,
                  int32_t& nx, ProfileState& state, const char* version, int32_t echo,
                  ModelParameters& params, SetUpChecks* checks = nullptr);

// Copies the scalar settings (the first place of each keyword's range),
// with alfa_f and alfa_e at least 5 degrees and the forcing mode the sign
// of table.
void copy_scalar_settings(const KeywordStore& store, ModelParameters& params);

// Stops the run when hsa, tsa or nwav holds more values than the wave
// climate has room for.
void check_list_room(const KeywordStore& store);

// Copies the wave climate lists and their counts; the number of wave
// classes is the number of nwav values.
void copy_wave_climate(const KeywordStore& store, ModelParameters& params);

// Copies resfle: a first value of 0 or less (or an empty list) is the
// schedule mode itself; otherwise the list (at most its first five values)
// and the schedule mode the number of values given.
void copy_resfle(const KeywordStore& store, ModelParameters& params);

} // namespace braxlin
