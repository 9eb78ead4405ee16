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
// Each gradient is computed once, and the five gradients of the moving window
// are carried along in scalars. The grid generation gives strictly
// increasing X, so an interval of zero length (a zero divisor) cannot occur
// and is not guarded.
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

} // namespace

void bed_slope(int32_t nx, const float* Q, const float* X, float* S, bool flood) {
    if (nx < 1) return;
    if (nx < 7) {
        small_grid_slope(nx, Q, X, S, flood);
        return;
    }

    if (flood) {
        // Window w0..w4 = g(k-3)..g(k+1) for point k.
        float w0 = gradient(Q, X, 1);
        float w1 = gradient(Q, X, 2);
        float w2 = gradient(Q, X, 3);
        float w3 = gradient(Q, X, 4);
        float w4 = gradient(Q, X, 5);
        S[1] = w0;
        S[2] = w0;
        S[3] = ((w1 + w2) + w0) / 3.0f;
        S[4] = ((((w1 + w2) + w3) + w4) + w0) / 5.0f;
        for (int32_t k = 5; k <= nx - 3; ++k) {
            w0 = w1;
            w1 = w2;
            w2 = w3;
            w3 = w4;
            w4 = gradient(Q, X, k + 1);
            S[k] = ((((w0 + w1) + w2) + w3) + w4) / 5.0f;
        }
        // The window now holds g(nx-6)..g(nx-2).
        S[nx - 2] = ((w2 + w3) + w4) / 3.0f;
        S[nx - 1] = w4;
        S[nx] = gradient(Q, X, nx - 1);
    } else {
        // Window w0..w4 = g(k-2)..g(k+2) for point k.
        const float g1 = gradient(Q, X, 1);
        float w0 = gradient(Q, X, 2);
        float w1 = gradient(Q, X, 3);
        float w2 = gradient(Q, X, 4);
        float w3 = gradient(Q, X, 5);
        float w4 = gradient(Q, X, 6);
        S[1] = g1;
        S[2] = w0;
        S[3] = ((w0 + w1) + w2) / 3.0f;
        S[4] = ((((w0 + w1) + w2) + w3) + w4) / 5.0f;
        for (int32_t k = 5; k <= nx - 3; ++k) {
            w0 = w1;
            w1 = w2;
            w2 = w3;
            w3 = w4;
            w4 = gradient(Q, X, k + 2);
            S[k] = ((((w0 + w1) + w2) + w3) + w4) / 5.0f;
        }
        // The window now holds g(nx-5)..g(nx-1).
        S[nx - 2] = ((w2 + w3) + w4) / 3.0f;
        S[nx - 1] = w4;
        S[nx] = w4;
    }
}

} // namespace braxlin
