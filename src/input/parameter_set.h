// The parameter set built from the keyword section: the copy steps of the
// set-up, from the keyword store into ModelParameters.
#pragma once

#include <cstdint>

#include "input/keyword_reader.h"
#include "input/model_parameters.h"

namespace braxlin {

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
