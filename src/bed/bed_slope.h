// The smoothed bed slope: for every grid point a running mean of the
// gradients between neighbouring points, centred on the interval upstream of
// the point for the current flow direction. The time loop calls it once per
// step (when the slope effect is on) with the current bed depth.
#pragma once

#include <cstdint>

namespace braxlin {

// Fills S(1..nx) with the smoothed slope of Q along X (1-based arrays).
// flood: flow towards increasing X, each point centred on the interval behind
// it; otherwise on the interval ahead of it. Over most of the grid the mean
// takes five gradients, near the ends three or one. Grids of fewer than 7
// points take the gradient of the centre interval alone at every point, and
// a single point gets slope 0. X must be strictly increasing.
void bed_slope(int32_t nx, const float* Q, const float* X, float* S, bool flood);

// The same slope at the points lo..hi of the grid only (1 <= lo <= hi <= nx;
// the whole grid when it has fewer than 7 points): for a segment of the grid,
// with results identical to those of bed_slope.
void bed_slope_part(int32_t nx, int32_t lo, int32_t hi, const float* Q, const float* X, float* S,
                    bool flood);

} // namespace braxlin
