// The bed update: advances the sand and mud layers of every interior grid
// point by one time step from the divergence of the transports, limits each
// layer at zero thickness, records the unmet share of the sand erosion demand
// and derives the new bed depth and mud fraction. No sediment enters or
// leaves a dry point, and no layer gives more sediment than it holds, so the
// sediment of the interior changes by exactly what crosses its two ends.
#pragma once

#include <cstdint>

#include "bed/bed_faces.h"
#include "bed/bed_stability.h"
#include "bed/bed_view.h"

namespace braxlin {

// One explicit step of the sediment mass balance on the bed's 1-based
// arrays 1..nx (bed_view.h: rhod the dry bulk density of the bed, deltat
// the time step). For velocity > 0 each interior point j takes the
// transport difference over the interval behind it (j-1, j), otherwise over
// the interval ahead (j, j+1). FSAND(1) and FSAND(nx) are set to 1; the end
// points are otherwise left as they are, and a grid of fewer than 3 points
// has no interior.
//
// REGIME marks the points of the step as the sweep found them (POINT_DEEP,
// POINT_DRY, POINT_SHALLOW) and DEPTH holds their water depths. The faces
// between the points carry the transports as bed_faces.h says: nothing next
// to a dry point (a dry interior point keeps its bed, with FSAND 0). Where a
// layer cannot supply what the transports would take from it, the transport
// out of the point is cut to what the layer held (the layer ends at 0) and
// the point downstream receives that much.
//
// Returns the net sediment transport out of the interior through its two
// ends (kg/s, sand and mud): what the step took from the interior per second.
//
// `faces` is scratch with room for nx entries in each array.
float bed_update(const BedView& bed, BedScratch faces);

// bed_update in a step where a layer runs out (a screening found it): the
// points in turn along the current, the transports cut where a layer runs
// out. Needs no scratch.
float bed_update_along_current(const BedView& bed);

// The screening before the bed update of a step, and the update itself, on
// the whole grid (one thread): the first unsound point of the step
// (first_unsound_point), and when there is none the bed update. `faces` as
// for bed_update.
BedStepCheck checked_bed_update(const BedView& bed, BedScratch faces);

// The same step on a grid cut into segments (the threads of a run), with
// the same results. screen_bed_part computes the transports through the
// faces around the interior points of lo..hi and the layers they leave
// into `faces` (room for hi - lo + 2 entries in each array), and tells only
// whether a layer there cannot supply the step's demand and whether a point
// there is unsound (first_unsound_point_part then finds which). When no
// segment has such a point, each segment takes bed_update_part with the
// faces its screening computed, in any order; otherwise the points take
// bed_update_along_current, whose cut transports make the points depend on
// those upstream of them. The screening reads the transports, regimes and
// depths of the neighbours on both sides just outside the segment.
struct BedPartCheck {
    bool runs_out = false; // a layer of a point cannot supply the demand
    bool unsound = false;  // a wet point is beyond the limits of bed_stability.h
};
BedPartCheck screen_bed_part(const BedView& bed, int32_t lo, int32_t hi, BedScratch faces);
void bed_update_part(const BedView& bed, int32_t lo, int32_t hi, BedScratch faces);

// bed_update_along_current on the points lo..hi, a run of segments that
// reaches the grid's end downstream (hi = nx when velocity > 0, else lo = 1):
// the points in turn along the current from the first interior point of the
// run, the transport entering the run uncut. A point's update depends only
// on the points upstream of it, and up to the first point where a layer
// runs out it is the one bed_update_part gives: when the first segment
// where a layer runs out is known, the segments upstream of it take
// bed_update_part and that segment takes this for itself and every segment
// downstream (with the same results as bed_update_along_current on the whole
// grid). FSAND is set to 1 at an end point of the grid within lo..hi.
void bed_update_along_current_part(const BedView& bed, int32_t lo, int32_t hi);

} // namespace braxlin
