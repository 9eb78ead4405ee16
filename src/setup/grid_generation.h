// Grid generation: the mud-fraction rule that decides whether the traject
// table's mud fractions are used, and genblk, which spreads the table's
// rows over the computational grid of nx points.
#pragma once

#include <cstdint>

#include "deck/traject_table.h"
#include "model/model_parameters.h"
#include "model/model_types.h"

namespace braxlin {

// Looks at the mud fraction of row 1: below -1 the table gives none; from
// -1 up to 0 its magnitude becomes the fraction of every row; otherwise the
// rows keep their own and count when one exceeds 0.000001. When the table
// gives mud fractions, pmud becomes -1. Returns whether it gives them.
bool apply_mud_fraction_rule(TrajectTable& table, ModelParameters& params);

// Builds the grid: each segment holds int(length / spacing + 0.0001) cells
// and the properties vary linearly along it, every point reached by adding
// the segment's steps to the point before. Fills X, ZB0, HARD, BS and PMUD
// of points 1 .. nx. Hands back nx and then stops the run when it exceeds
// nmax.
void genblk(const TrajectTable& table, bool mud_flag, int32_t nmax, int32_t& nx,
            ProfileState& state);

} // namespace braxlin
