// The bed update: advances the sand and mud layers of every interior grid
// point by one time step from the divergence of the transports, limits each
// layer at zero thickness, records the unmet share of the sand erosion demand
// and derives the new bed depth and mud fraction. No sediment enters or
// leaves a dry point, and no layer gives more sediment than it holds, so the
// sediment of the interior changes by exactly what crosses its two ends.
#pragma once

#include <cstdint>

namespace braxlin {

// One explicit step of the sediment mass balance on 1-based arrays 1..nx.
// rhod is the dry bulk density of the bed (kg/m3), deltat the time step (s).
// For velocity > 0 each interior point j takes the transport difference over
// the interval behind it (j-1, j), otherwise over the interval ahead (j, j+1).
// FSAND(1) and FSAND(nx) are set to 1; the end points are otherwise left as
// they are, and a grid of fewer than 3 points has no interior.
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
float bed_update(int32_t nx, float rhod, float deltat, const float* X, const float* BSEFF,
                 float velocity, float* NEWZB, const float* HARD, float* FSAND, const float* QSAND,
                 const float* MLT, float* DSAND, float* DMUD, float* PMUD, const uint8_t* REGIME,
                 const float* DEPTH);

// The same step on a grid cut into segments (the threads of a run), with
// the same results. bed_layer_runs_out_part tells whether a layer of an
// interior point of lo..hi cannot supply the step's demand. When no segment
// has such a point, each segment takes bed_update_part, in any order (it
// reads the transports, regimes and depths of the neighbours on both sides
// just outside the segment); otherwise the whole grid takes bed_update,
// whose cut transports make the points depend on each other along the
// current.
bool bed_layer_runs_out_part(int32_t nx, int32_t lo, int32_t hi, float rhod, float deltat,
                             const float* X, const float* BSEFF, float velocity, const float* QSAND,
                             const float* MLT, const float* DSAND, const float* DMUD,
                             const uint8_t* REGIME, const float* DEPTH);
void bed_update_part(int32_t nx, int32_t lo, int32_t hi, float rhod, float deltat, const float* X,
                     const float* BSEFF, float velocity, float* NEWZB, const float* HARD,
                     float* FSAND, const float* QSAND, const float* MLT, float* DSAND, float* DMUD,
                     float* PMUD, const uint8_t* REGIME, const float* DEPTH);

} // namespace braxlin
