// A forcing series read from its file as a forcing source: the series is
// read and checked as the loop starts, then looked up and interpolated at
// the model time of each step; the lookup position is the source's.
#pragma once

#include <memory>

#include "forcing/forcing_source.h"
#include "forcing/time_series_file.h"
#include "model/model_types.h"

namespace braxlin {

// The source reads `file` into `series` (both outlive it).
std::unique_ptr<ForcingSource> make_series_source(SeriesFile& file, ForcingSeries& series);

} // namespace braxlin
