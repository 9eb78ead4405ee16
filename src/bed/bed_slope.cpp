// The smoothed bed slope kernel: interval gradients of the bed along X and
// their running mean, centred upstream of each point.
//
// g(k) is the gradient of interval k, between points k and k+1. Point k is
// centred on interval k-1 in flood (k for point 1) and on interval k in ebb
// (nx-1 for point nx). The mean takes the centre alone at the two points
// nearest each end, three intervals at the third point from each end and five
// elsewhere. The sums are accumulated in one fixed order so that the result
// is the same to the last bit on every run; at point 4 in flood the interval
// that falls out of the window at point 5 (interval 1) is added last.
//
// The gradients of a block of points are computed first, in one loop, and
// the means of the block then in a second loop from them; neither loop
// carries a value from one point to the next, so both run on vector lanes
// (in a build for a processor with AVX2 too, chosen at run time). The grid
// generation gives strictly increasing X, so an interval of zero length (a
// zero divisor) cannot occur and is not guarded.
#include "bed/bed_slope.h"

namespace braxlin {

namespace {

inline float gradient(const float* Q, const float* X, int32_t k) {
    return (Q[k + 1] - Q[k]) / (X[k + 1] - X[k]);
}

// Fewer than 7 points leave no room for the three- and five-interval means:
// every point takes the gradient of its centre interval alone, and a single
// point, which has no interval, has slope 0.
void small_grid_slope(int32_t nx, const float* Q, const float* X, float* S, bool flood) {
    if (nx == 1) {
        S[1] = 0.0f;
        return;
    }
    if (flood) {
        S[1] = gradient(Q, X, 1);
        S[2] = S[1];
        for (int32_t k = 3; k <= nx; ++k)
            S[k] = gradient(Q, X, k - 1);
    } else {
        for (int32_t k = 1; k <= nx - 1; ++k)
            S[k] = gradient(Q, X, k);
        S[nx] = S[nx - 1];
    }
}

// Points of the grid whose slope one block computes from its gradients.
constexpr int32_t BLOCK = 256;

// Five-interval means of the points lo..hi, whose centre intervals are
// lo+shift..hi+shift: g holds the gradients of the intervals from
// lo+shift-2 on.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void five_interval_means(int32_t lo, int32_t hi, const float* __restrict__ g,
                         float* __restrict__ S) {
    for (int32_t k = lo; k <= hi; ++k) {
        const float* w = g + (k - lo);
        S[k] = ((((w[0] + w[1]) + w[2]) + w[3]) + w[4]) / 5.0f;
    }
}

// g[k - first] = gradient of interval k for k = first..last.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void gradients(int32_t first, int32_t last, const float* __restrict__ Q,
               const float* __restrict__ X, float* __restrict__ g) {
    for (int32_t k = first; k <= last; ++k)
        g[k - first] = (Q[k + 1] - Q[k]) / (X[k + 1] - X[k]);
}

// The slope at the points lo..hi of the five-interval part of the grid,
// block by block; the centre interval of point k is k + shift.
void interior_slope(int32_t lo, int32_t hi, int32_t shift, const float* Q, const float* X,
                    float* S) {
    float g[BLOCK + 4];
    for (int32_t from = lo; from <= hi; from += BLOCK) {
        const int32_t to = from + BLOCK - 1 < hi ? from + BLOCK - 1 : hi;
        gradients(from + shift - 2, to + shift + 2, Q, X, g);
        five_interval_means(from, to, g, S);
    }
}

// The slope at one point k near an end of the grid, where the mean takes
// fewer intervals or a particular order.
float end_point_slope(int32_t nx, int32_t k, const float* Q, const float* X, bool flood) {
    auto gr = [&](int32_t j) { return gradient(Q, X, j); };
    if (flood) {
        if (k <= 2) return gr(1);
        if (k == 3) return ((gr(2) + gr(3)) + gr(1)) / 3.0f;
        if (k == 4) return ((((gr(2) + gr(3)) + gr(4)) + gr(5)) + gr(1)) / 5.0f;
        if (k == nx - 2) return ((gr(nx - 4) + gr(nx - 3)) + gr(nx - 2)) / 3.0f;
        if (k == nx - 1) return gr(nx - 2);
        return gr(nx - 1);
    }
    if (k == 1) return gr(1);
    if (k == 2) return gr(2);
    if (k == 3) return ((gr(2) + gr(3)) + gr(4)) / 3.0f;
    if (k == nx - 2) return ((gr(nx - 3) + gr(nx - 2)) + gr(nx - 1)) / 3.0f;
    return gr(nx - 1);
}

} // namespace

void bed_slope(int32_t nx, const float* Q, const float* X, float* S, bool flood) {
    if (nx < 1) return;
    bed_slope_part(nx, 1, nx, Q, X, S, flood);
}

void bed_slope_part(int32_t nx, int32_t lo, int32_t hi, const float* Q, const float* X, float* S,
                    bool flood) {
    if (nx < 1) return;
    if (nx < 7) {
        small_grid_slope(nx, Q, X, S, flood);
        return;
    }
    // Five intervals from point 5 (flood; point 4 in ebb) to point nx-3,
    // centred on interval k-1 in flood and k in ebb.
    const int32_t first = flood ? 5 : 4;
    const int32_t last = nx - 3;
    const int32_t from = lo > first ? lo : first;
    const int32_t to = hi < last ? hi : last;
    if (from <= to) interior_slope(from, to, flood ? -1 : 0, Q, X, S);
    for (int32_t k = lo; k < from && k <= hi; ++k)
        S[k] = end_point_slope(nx, k, Q, X, flood);
    for (int32_t k = (to + 1 > lo ? to + 1 : lo); k <= hi; ++k)
        S[k] = end_point_slope(nx, k, Q, X, flood);
}

} // namespace braxlin
