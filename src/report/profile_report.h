// The profile report: one block per reporting step, with the legend and the
// title before the block of step 1.
#pragma once

#include <cstdint>

#include "common/record_writer.h"
#include "common/text_file.h"
#include "model/model_parameters.h"
#include "model/model_types.h"

namespace braxlin {

// Appends the block of step `step` at model time t (s): water level (m),
// D*, the critical velocity and roughness value C' of the inflow point, and
// one row per point 1..nx of `state`.
void report_block(OutputFile& report, int32_t step, double t, float level, int32_t nx,
                  const ProfileState& state, float dstar, float ucr, float cprime,
                  const ModelParameters& params);

void write_legend(OutputFile& report);

// The edit list of a row of the profile table: the point number and the
// 22 value columns.
const EditList& profile_row_edit_list();
// The model time (s, the exact step count times deltat) as days, hours,
// minutes and seconds.
void model_time_line(double t, OutputFile& report);

} // namespace braxlin
