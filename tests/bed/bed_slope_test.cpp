// The smoothed bed slope: which intervals each point averages in both flow
// directions, the order of the additions, and the rule for small grids.
#include "bed/bed_slope.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace braxlin {
namespace {

constexpr float UNTOUCHED = -777.0f;

// A profile of nx points with 1-based arrays and guard entries at index 0
// and nx+1 in S, so that a write outside 1..nx shows.
struct Profile {
    int32_t nx;
    std::vector<float> Q, X, S;
    explicit Profile(int32_t n) : nx(n), Q(n + 2, 0.0f), X(n + 2, 0.0f), S(n + 2, UNTOUCHED) {}
    void run(bool flood) { bed_slope(nx, Q.data(), X.data(), S.data(), flood); }
};

// Unit spacing and gradient 2^(k-1) on interval k: every sum of distinct
// intervals is exact and tells which intervals went into it.
Profile powers_of_two(int32_t nx) {
    Profile p(nx);
    for (int32_t k = 1; k <= nx; ++k)
        p.X[k] = static_cast<float>(k - 1);
    for (int32_t k = 1; k < nx; ++k)
        p.Q[k + 1] = p.Q[k] + std::ldexp(1.0f, k - 1);
    return p;
}

void expect_slopes(const Profile& p, const std::vector<float>& expected) {
    ASSERT_EQ(static_cast<int32_t>(expected.size()), p.nx);
    for (int32_t k = 1; k <= p.nx; ++k)
        EXPECT_EQ(p.S[k], expected[k - 1]) << "point " << k;
    EXPECT_EQ(p.S[0], UNTOUCHED);
    EXPECT_EQ(p.S[p.nx + 1], UNTOUCHED);
}

TEST(BedSlope, SevenPointGridHasNoFiveIntervalRow) {
    // Gradients 1, 2, 4, 8, 16, 32 on intervals 1..6.
    Profile p = powers_of_two(7);
    p.run(true);
    expect_slopes(p, {1.0f, 1.0f, 7.0f / 3.0f, 31.0f / 5.0f, 28.0f / 3.0f, 16.0f, 32.0f});
    p.run(false);
    expect_slopes(p, {1.0f, 2.0f, 14.0f / 3.0f, 62.0f / 5.0f, 56.0f / 3.0f, 32.0f, 32.0f});
}

TEST(BedSlope, EightPointGridFillsPointFiveFromFiveIntervals) {
    // Gradients 1, 2, ..., 64 on intervals 1..7.
    Profile p = powers_of_two(8);
    p.run(true);
    expect_slopes(
        p, {1.0f, 1.0f, 7.0f / 3.0f, 31.0f / 5.0f, 62.0f / 5.0f, 56.0f / 3.0f, 32.0f, 64.0f});
    p.run(false);
    expect_slopes(
        p, {1.0f, 2.0f, 14.0f / 3.0f, 62.0f / 5.0f, 124.0f / 5.0f, 112.0f / 3.0f, 64.0f, 64.0f});
}

// The slope written straight from the table of rows, with its order of
// additions, as the reference for arbitrary beds.
std::vector<float> table_slope(const Profile& p, bool flood) {
    const int32_t n = p.nx;
    std::vector<float> g(n + 1, 0.0f);
    for (int32_t k = 1; k < n; ++k)
        g[k] = (p.Q[k + 1] - p.Q[k]) / (p.X[k + 1] - p.X[k]);
    std::vector<float> s(n + 1, 0.0f);
    if (flood) {
        s[1] = g[1];
        s[2] = g[1];
        s[3] = ((g[2] + g[3]) + g[1]) / 3.0f;
        s[4] = ((((g[2] + g[3]) + g[4]) + g[5]) + g[1]) / 5.0f;
        for (int32_t k = 5; k <= n - 3; ++k)
            s[k] = ((((g[k - 3] + g[k - 2]) + g[k - 1]) + g[k]) + g[k + 1]) / 5.0f;
        s[n - 2] = ((g[n - 4] + g[n - 3]) + g[n - 2]) / 3.0f;
        s[n - 1] = g[n - 2];
        s[n] = g[n - 1];
    } else {
        s[1] = g[1];
        s[2] = g[2];
        s[3] = ((g[2] + g[3]) + g[4]) / 3.0f;
        s[4] = ((((g[2] + g[3]) + g[4]) + g[5]) + g[6]) / 5.0f;
        for (int32_t k = 5; k <= n - 3; ++k)
            s[k] = ((((g[k - 2] + g[k - 1]) + g[k]) + g[k + 1]) + g[k + 2]) / 5.0f;
        s[n - 2] = ((g[n - 3] + g[n - 2]) + g[n - 1]) / 3.0f;
        s[n - 1] = g[n - 1];
        s[n] = g[n - 1];
    }
    return s;
}

TEST(BedSlope, EqualsTheTableToTheLastBitOnIrregularBeds) {
    // Gradients of mixed sign and magnitude on an uneven grid, so that any
    // other order of the additions rounds differently somewhere.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> spacing(0.5f, 30.0f);
    std::uniform_real_distribution<float> rise(-3.0f, 3.0f);
    std::uniform_real_distribution<float> exponent(-6.0f, 2.0f);
    for (int32_t nx : {7, 8, 9, 12, 40}) {
        for (int trial = 0; trial < 20; ++trial) {
            Profile p(nx);
            p.Q[1] = 5.0f;
            for (int32_t k = 1; k < nx; ++k) {
                p.X[k + 1] = p.X[k] + spacing(rng);
                p.Q[k + 1] = p.Q[k] + rise(rng) * std::pow(10.0f, exponent(rng));
            }
            for (bool flood : {true, false}) {
                p.run(flood);
                const std::vector<float> s = table_slope(p, flood);
                for (int32_t k = 1; k <= nx; ++k)
                    ASSERT_EQ(p.S[k], s[k])
                        << "nx " << nx << (flood ? " flood" : " ebb") << " point " << k;
            }
        }
    }
}

TEST(BedSlope, ConstantGradientIsReproducedEverywhere) {
    const int32_t nx = 25;
    Profile p(nx);
    const float gradient = -0.0125f;
    for (int32_t k = 1; k <= nx; ++k) {
        p.X[k] = 3.7f * static_cast<float>((k - 1) * (k + 4)); // widening intervals
        p.Q[k] = 8.0f + gradient * p.X[k];
    }
    for (bool flood : {true, false}) {
        p.run(flood);
        for (int32_t k = 1; k <= nx; ++k)
            EXPECT_NEAR(p.S[k], gradient, 1e-5f * std::fabs(gradient) * 50.0f)
                << (flood ? "flood" : "ebb") << " point " << k;
    }
}

TEST(BedSlope, SingleStepIsSpreadOverFivePointsShiftedDownstreamInFlood) {
    // A step of G between points j and j+1 of a flat bed.
    const int32_t nx = 20;
    const int32_t j = 10;
    const float G = 0.5f;
    Profile p(nx);
    for (int32_t k = 1; k <= nx; ++k) {
        p.X[k] = 10.0f * static_cast<float>(k - 1);
        p.Q[k] = k <= j ? 4.0f : 4.0f + G * 10.0f;
    }
    struct Case {
        bool flood;
        int32_t first, last;
    };
    for (const Case c : {Case{true, j - 1, j + 3}, Case{false, j - 2, j + 2}}) {
        p.run(c.flood);
        for (int32_t k = 1; k <= nx; ++k) {
            const float expected = (k >= c.first && k <= c.last) ? G / 5.0f : 0.0f;
            EXPECT_EQ(p.S[k], expected) << (c.flood ? "flood" : "ebb") << " point " << k;
        }
    }
}

TEST(BedSlope, SmallGridsTakeTheCentreIntervalAlone) {
    // Flood: point k takes interval k-1 (point 1 interval 1); ebb: point k
    // takes interval k (point nx interval nx-1).
    for (int32_t nx = 2; nx <= 6; ++nx) {
        Profile p = powers_of_two(nx);
        std::vector<float> flood(nx), ebb(nx);
        for (int32_t k = 1; k <= nx; ++k) {
            flood[k - 1] = std::ldexp(1.0f, std::max(k - 1, 1) - 1);
            ebb[k - 1] = std::ldexp(1.0f, std::min(k, nx - 1) - 1);
        }
        SCOPED_TRACE(nx);
        p.run(true);
        expect_slopes(p, flood);
        p.run(false);
        expect_slopes(p, ebb);
    }
    Profile single(1);
    single.Q[1] = 3.0f;
    for (bool flood : {true, false}) {
        single.run(flood);
        expect_slopes(single, {0.0f});
    }
}

// A grid cut into segments, each computed on its own (as the threads of a
// run do), has the slopes of the whole grid to the last bit, also where a
// segment ends within five intervals of a grid end or of a 256-point block.
TEST(BedSlope, SegmentsGiveTheSlopesOfTheWholeGrid) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> spacing(0.5f, 30.0f);
    std::uniform_real_distribution<float> rise(-3.0f, 3.0f);
    for (int32_t nx : {7, 9, 16, 40, 600}) {
        Profile p(nx);
        p.Q[1] = 5.0f;
        for (int32_t k = 1; k < nx; ++k) {
            p.X[k + 1] = p.X[k] + spacing(rng);
            p.Q[k + 1] = p.Q[k] + rise(rng);
        }
        for (bool flood : {true, false}) {
            p.run(flood);
            const std::vector<float> whole = p.S;
            for (int32_t cut = 1; cut<nx; cut += nx> 100 ? 37 : 1) {
                std::vector<float> parts(nx + 2, UNTOUCHED);
                bed_slope_part(nx, 1, cut, p.Q.data(), p.X.data(), parts.data(), flood);
                bed_slope_part(nx, cut + 1, nx, p.Q.data(), p.X.data(), parts.data(), flood);
                for (int32_t k = 0; k <= nx + 1; ++k)
                    ASSERT_EQ(parts[k], whole[k]) << "nx " << nx << (flood ? " flood" : " ebb")
                                                  << " cut after " << cut << " point " << k;
            }
        }
    }
}

} // namespace
} // namespace braxlin
