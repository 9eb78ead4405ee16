// The bed update: the interval each interior point takes by flow direction,
// deposition and erosion of the two layers, an exhausted sand layer, a bare
// point, the end points and tiny grids, and conservation of sediment.
#include "bed/bed_update.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace braxlin {
namespace {

constexpr float UNTOUCHED = -777.0f;

// The arrays of one bed_update call, 1-based with a guard entry on each
// side. Outputs start at UNTOUCHED where a test wants to see what is left.
struct Bed {
    int32_t nx;
    float rhod = 1590.0f;
    float deltat = 4.0f;
    std::vector<float> X, BSEFF, NEWZB, HARD, FSAND, QSAND, MLT, DSAND, DMUD, PMUD;
    explicit Bed(int32_t n)
        : nx(n), X(n + 2, 0.0f), BSEFF(n + 2, 1.0f), NEWZB(n + 2, UNTOUCHED), HARD(n + 2, 10.0f),
          FSAND(n + 2, UNTOUCHED), QSAND(n + 2, 0.0f), MLT(n + 2, 0.0f), DSAND(n + 2, 1.0f),
          DMUD(n + 2, 0.5f), PMUD(n + 2, UNTOUCHED) {
        for (int32_t k = 1; k <= n; ++k)
            X[k] = 10.0f * static_cast<float>(k - 1);
    }
    void run(float velocity) {
        bed_update(nx, rhod, deltat, X.data(), BSEFF.data(), velocity, NEWZB.data(), HARD.data(),
                   FSAND.data(), QSAND.data(), MLT.data(), DSAND.data(), DMUD.data(), PMUD.data());
    }
};

TEST(BedUpdate, ZeroTransportKeepsTheLayersAndRewritesTheBed) {
    Bed b(6);
    const float dsand[] = {0, 0.3f, 0.0f, 1.25f, 2.0f, 0.1f, 0.7f};
    const float dmud[] = {0, 0.1f, 0.2f, 0.0f, 0.75f, 0.0f, 0.4f};
    for (int32_t k = 1; k <= 6; ++k) {
        b.DSAND[k] = dsand[k];
        b.DMUD[k] = dmud[k];
        b.HARD[k] = 5.0f + 0.5f * static_cast<float>(k);
    }
    for (float velocity : {0.8f, -0.8f}) {
        b.run(velocity);
        for (int32_t k = 2; k <= 5; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(b.DSAND[k], dsand[k]);
            EXPECT_EQ(b.DMUD[k], dmud[k]);
            EXPECT_EQ(b.FSAND[k], 0.0f);
            EXPECT_EQ(b.NEWZB[k], (b.HARD[k] - dsand[k]) - dmud[k]);
            EXPECT_FLOAT_EQ(b.PMUD[k], dmud[k] / (dsand[k] + dmud[k]));
        }
        // The end points keep everything but FSAND.
        for (int32_t k : {1, 6}) {
            EXPECT_EQ(b.FSAND[k], 1.0f);
            EXPECT_EQ(b.NEWZB[k], UNTOUCHED);
            EXPECT_EQ(b.PMUD[k], UNTOUCHED);
            EXPECT_EQ(b.DSAND[k], dsand[k]);
            EXPECT_EQ(b.DMUD[k], dmud[k]);
        }
    }
}

TEST(BedUpdate, IntervalFollowsTheSignOfTheVelocity) {
    // Point 3 of 5 with different transport steps behind and ahead of it:
    // 1 kg/s of sand and 0.5 kg/s of mud are lost over the interval behind,
    // 3 and 2 kg/s over the interval ahead. With 10 m spacing, 1 m width,
    // 1590 kg/m3 and 4 s, a decrease of 1 kg/s deposits 4/15900 m.
    struct Case {
        float velocity;
        float sand_gain, mud_gain;
    };
    for (const Case c : {Case{0.3f, 4.0f / 15900.0f, 2.0f / 15900.0f},
                         Case{1e-6f, 4.0f / 15900.0f, 2.0f / 15900.0f},
                         Case{0.0f, 12.0f / 15900.0f, 8.0f / 15900.0f},
                         Case{-0.3f, 12.0f / 15900.0f, 8.0f / 15900.0f}}) {
        Bed b(5);
        b.DSAND[3] = 0.0f; // bare, so the new thicknesses are the deposits themselves
        b.DMUD[3] = 0.0f;
        b.BSEFF = {0, 5.0f, 2.0f, 1.0f, 4.0f, 5.0f}; // the width of point 3 counts
        b.QSAND = {0, 0, 1.0f, 0.0f, -3.0f, 0};
        b.MLT = {0, 0, 0.5f, 0.0f, -2.0f, 0};
        b.run(c.velocity);
        SCOPED_TRACE(c.velocity);
        EXPECT_EQ(b.DSAND[3], c.sand_gain);
        EXPECT_EQ(b.DMUD[3], c.mud_gain);
        EXPECT_EQ(b.FSAND[3], 0.0f);
        EXPECT_EQ(b.NEWZB[3], (10.0f - b.DSAND[3]) - b.DMUD[3]);
    }
}

TEST(BedUpdate, ErosionBeyondTheSandRecordsTheUnmetShare) {
    // Unit interval mass and time step: the transport steps are the demands
    // in metres.
    struct Case {
        float dsand, sand_demand;
        float fsand;
    };
    for (const Case c : {Case{0.1f, 0.3f, 0.2f / 0.3f}, // two thirds unmet
                         Case{0.0f, 0.3f, 1.0f},        // no sand before the step
                         Case{0.2f, 0.4f, 0.5f}}) {     // half of the demand met
        Bed b(3);
        b.rhod = 1.0f;
        b.deltat = 1.0f;
        b.X = {0, 0, 1.0f, 2.0f, 0};
        b.DSAND[2] = c.dsand;
        b.DMUD[2] = 0.5f;
        b.QSAND = {0, 0, 0, c.sand_demand, 0}; // ahead of point 2 at velocity < 0
        b.MLT = {0, 0, 0.1f, 0, 0};
        b.run(-1.0f);
        SCOPED_TRACE(c.dsand);
        EXPECT_EQ(b.DSAND[2], 0.0f);
        EXPECT_NEAR(b.FSAND[2], c.fsand, 1e-6f);
        EXPECT_FLOAT_EQ(b.DMUD[2], 0.6f);
        EXPECT_EQ(b.NEWZB[2], b.HARD[2] - b.DMUD[2]);
        EXPECT_EQ(b.PMUD[2], 1.0f);
    }
}

TEST(BedUpdate, MudFractionIsZeroOnceTheColumnIsBare) {
    // Velocity > 0 and unit interval mass: the erosion demands are the
    // transport increases from point 1 to point 2.
    struct Case {
        float dsand, dmud, sand_loss, mud_loss;
        float pmud;
    };
    for (const Case c : {Case{0.2f, 0.1f, 0.5f, 0.5f, 0.0f},      // both layers eroded away
                         Case{0.0f, 0.0f, 0.0f, 0.0f, 0.0f},      // bare and nothing moves
                         Case{0.0f, 4e-6f, 0.0f, 0.0f, 0.0f},     // only a trace of mud
                         Case{1e-5f, 1e-5f, 0.0f, 0.0f, 0.5f}}) { // just above the trace
        Bed b(3);
        b.rhod = 1.0f;
        b.deltat = 1.0f;
        b.X = {0, 0, 1.0f, 2.0f, 0};
        b.DSAND[2] = c.dsand;
        b.DMUD[2] = c.dmud;
        b.QSAND = {0, 0, c.sand_loss, 0, 0};
        b.MLT = {0, 0, c.mud_loss, 0, 0};
        b.run(1.0f);
        SCOPED_TRACE(c.dmud);
        EXPECT_GE(b.DSAND[2], 0.0f);
        EXPECT_GE(b.DMUD[2], 0.0f);
        EXPECT_EQ(b.PMUD[2], c.pmud);
        EXPECT_EQ(b.NEWZB[2], (b.HARD[2] - b.DSAND[2]) - b.DMUD[2]);
    }
}

TEST(BedUpdate, GridsWithoutInteriorOnlyMarkTheEnds) {
    for (int32_t nx : {1, 2}) {
        Bed b(nx);
        b.QSAND.assign(nx + 2, 5.0f);
        b.QSAND[1] = -5.0f;
        for (float velocity : {1.0f, -1.0f}) {
            b.run(velocity);
            SCOPED_TRACE(nx);
            for (int32_t k = 1; k <= nx; ++k) {
                EXPECT_EQ(b.FSAND[k], 1.0f);
                EXPECT_EQ(b.NEWZB[k], UNTOUCHED);
                EXPECT_EQ(b.PMUD[k], UNTOUCHED);
                EXPECT_EQ(b.DSAND[k], 1.0f);
                EXPECT_EQ(b.DMUD[k], 0.5f);
            }
            EXPECT_EQ(b.FSAND[0], UNTOUCHED);
            EXPECT_EQ(b.FSAND[nx + 1], UNTOUCHED);
        }
    }
}

TEST(BedUpdate, InteriorVolumeChangeBalancesTheTransportThroughItsEnds) {
    // Uniform spacing, constant width, layers thick enough not to run out:
    // the sediment gained by the interior equals what enters across its ends
    // during the step, in flood between points 1 and nx-1, in ebb between
    // points 2 and nx.
    const int32_t nx = 57;
    const double dx = 2.5, width = 1.5;
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> transport(-4.0f, 4.0f);
    for (float velocity : {0.6f, -0.6f}) {
        Bed b(nx);
        for (int32_t k = 1; k <= nx; ++k) {
            b.X[k] = static_cast<float>(dx) * static_cast<float>(k - 1);
            b.BSEFF[k] = static_cast<float>(width);
            b.QSAND[k] = transport(rng);
            b.MLT[k] = 0.25f * transport(rng);
            b.DSAND[k] = 2.0f;
            b.DMUD[k] = 0.25f;
            b.NEWZB[k] = (b.HARD[k] - b.DSAND[k]) - b.DMUD[k];
        }
        // Distinct transports at the four points next to the ends, so that
        // pairing the wrong points changes the balance.
        b.QSAND[1] = 3.0f;
        b.QSAND[2] = -1.0f;
        b.QSAND[nx - 1] = -2.0f;
        b.QSAND[nx] = 2.5f;
        b.MLT[1] = 0.5f;
        b.MLT[2] = -0.25f;
        b.MLT[nx - 1] = 0.75f;
        b.MLT[nx] = -0.5f;
        const std::vector<float> sand0 = b.DSAND, mud0 = b.DMUD, bed0 = b.NEWZB;
        b.run(velocity);

        // Volume changes in kg, with a bound for the rounding of each stored
        // thickness (half a unit in the last place, plus the quotient's).
        const double mass = dx * width * static_cast<double>(b.rhod);
        double sand = 0.0, mud = 0.0, bed = 0.0, tol_sand = 0.0, tol_mud = 0.0, tol_bed = 0.0;
        for (int32_t j = 2; j <= nx - 1; ++j) {
            const double ds = static_cast<double>(b.DSAND[j]) - sand0[j];
            const double dm = static_cast<double>(b.DMUD[j]) - mud0[j];
            sand += ds * mass;
            mud += dm * mass;
            bed += (static_cast<double>(b.NEWZB[j]) - bed0[j]) * mass;
            tol_sand += (std::ldexp(static_cast<double>(b.DSAND[j]), -24) +
                         std::ldexp(std::fabs(ds), -21)) *
                        mass;
            tol_mud +=
                (std::ldexp(static_cast<double>(b.DMUD[j]), -24) + std::ldexp(std::fabs(dm), -21)) *
                mass;
            tol_bed += std::ldexp(static_cast<double>(b.HARD[j]), -22) * mass;
        }
        const int32_t in = velocity > 0.0f ? 1 : 2;
        const int32_t out = velocity > 0.0f ? nx - 1 : nx;
        const double dt = b.deltat;
        const double sand_in = (static_cast<double>(b.QSAND[in]) - b.QSAND[out]) * dt;
        const double mud_in = (static_cast<double>(b.MLT[in]) - b.MLT[out]) * dt;
        SCOPED_TRACE(velocity);
        EXPECT_NEAR(sand, sand_in, tol_sand);
        EXPECT_NEAR(mud, mud_in, tol_mud);
        EXPECT_NEAR(-bed, sand_in + mud_in, tol_sand + tol_mud + tol_bed);
        for (int32_t j = 2; j <= nx - 1; ++j)
            ASSERT_EQ(b.FSAND[j], 0.0f);
    }
}

} // namespace
} // namespace braxlin
