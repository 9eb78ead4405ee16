// The bed update's check of a step and its common update written for AVX2
// lanes, eight points at a time: the same operations in the same order as the portable loop of
// bed_update.cpp, so that both give the same bits. Built only where the
// sweep's vector path is (an x86-64 build with the vector flags).
#pragma once

#include <cstdint>

#include "bed/bed_faces.h"
#include "bed/bed_update.h"

namespace braxlin {

// True when this build holds the AVX2 check and the processor runs it, and
// the sweep is not held to its scalar path.
bool bed_vector_on();

// The check of the interior points from..to (see check_points in
// bed_update.cpp) on the points from, from + 8, ... while a whole block of
// eight fits: the layers each point would be left with into sand_after and
// mud_after (entry i: point from + i), and whether a layer runs out or a
// wet point is unsound. Returns the number of points it checked, a multiple
// of eight; the caller checks the rest.
int32_t check_points_vector(int32_t from, int32_t to, float rhod, float deltat, int32_t hi,
                            const float* X, const float* BSEFF, const FaceInputs& faces,
                            const float* DSAND, const float* DMUD, float* sand_after,
                            float* mud_after, BedPartCheck& found);

// The common step of the interior points from..to with the layers the check
// left (see update_interior in bed_update.cpp), eight points at a time while
// a whole block fits. Returns the number of points it updated, a multiple
// of eight, or all of them where there are at least eight; the caller updates the rest.
int32_t update_points_vector(int32_t from, int32_t to, const uint8_t* REGIME,
                             const float* sand_after, const float* mud_after, const float* HARD,
                             float* NEWZB, float* FSAND, float* DSAND, float* DMUD, float* PMUD);

// Sediment thickness (m) at or below which a point counts as bare: its mud
// fraction is then 0.
inline constexpr float EMPTY_COLUMN = 1e-5f;

} // namespace braxlin
