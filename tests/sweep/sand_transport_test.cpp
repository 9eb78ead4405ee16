// Sand transport along a sweep: the inflow condition, the carried bed load,
// the mud and slope factors, and slack water.
#include <gtest/gtest.h>

#include <cmath>

#include "support/simulation_fixture.h"

namespace braxlin {
namespace {

using test::uniform_bench;

TEST(SimSandTransport, NoInflowAndCarriedBedLoad) {
    test::SweepBench b = uniform_bench();
    b.params.iswr = 0;
    b.set_up();
    // Sand exhausted at point 4 (fully) and point 5 (half) in the last update.
    b.ps->FSAND[4] = 1.0f;
    b.ps->FSAND[5] = 0.5f;
    b.sweep(0.0f, 0.7f, 1.0f, 6.0f);
    const ProfileState& ps = *b.ps;
    const float be = b.sw->be[1];
    EXPECT_GT(be, 0.0f);
    EXPECT_EQ(ps.BLTEQ[1], be); // shows the equilibrium although none enters
    EXPECT_EQ(ps.SLT[1], 0.0f);
    EXPECT_EQ(ps.QSAND[1], 0.0f);
    EXPECT_EQ(ps.BLTEQ[2], 0.0f); // nothing to carry
    EXPECT_EQ(ps.BLTEQ[3], 0.0f);
    EXPECT_EQ(ps.BLTEQ[4], b.sw->be[4]); // takes the local equilibrium
    EXPECT_EQ(ps.BLTEQ[5], b.sw->be[4] + (b.sw->be[5] - b.sw->be[4]) * 0.5f);
    // The suspended load builds up from 0 towards its equilibrium.
    for (int32_t i = 2; i <= 6; ++i) {
        EXPECT_GT(ps.SLT[i], ps.SLT[i - 1]) << i;
        EXPECT_LT(ps.SLT[i], ps.SLTEQ[i]) << i;
        EXPECT_EQ(ps.QSAND[i], ps.SLT[i] + ps.BLTEQ[i]) << i;
    }
}

TEST(SimSandTransport, EbbRunsFromTheLastPointWithNegativeLoads) {
    test::SweepBench b = uniform_bench();
    b.set_up();
    b.ps->FSAND[1] = 1.0f;
    b.sweep(0.0f, -0.7f, 1.0f, 6.0f);
    const ProfileState& ps = *b.ps;
    EXPECT_EQ(b.st.inflow, 6);
    EXPECT_EQ(ps.SLT[6], ps.SLTEQ[6]);
    for (int32_t i = 1; i <= 6; ++i) {
        EXPECT_LT(ps.SLTEQ[i], 0.0f) << i;
        EXPECT_LT(ps.QSAND[i], 0.0f) << i;
        EXPECT_FLOAT_EQ(ps.FI[i], -90.0f) << i;
    }
    // Point 1 is the outflow end; its deficit share of 1 takes the local BE.
    EXPECT_EQ(ps.BLTEQ[1], b.sw->be[1]);
}

TEST(SimSandTransport, BelowCriticalVelocityLoadsAreTinyButNotZero) {
    // UME = 0.1 m/s lies below Ucr (about 0.26 m/s at 5 m): the mobility is
    // held at 1e-6, so both equilibrium loads stay positive and finite.
    test::SweepBench b = uniform_bench();
    b.set_up();
    b.sweep(0.0f, 0.1f, 0.0f, 1.0f);
    const ProfileState& ps = *b.ps;
    ASSERT_LT(ps.UME[1], b.sw->ucr[1]);
    const float w = b.point(1).flow.width;
    EXPECT_FLOAT_EQ(ps.SLTEQ[1], b.sc.kss * ps.UM[1] * w * powf(1e-6f, 2.4f));
    EXPECT_GT(ps.SLTEQ[1], 0.0f);
    EXPECT_GT(b.sw->be[1], 0.0f);
    EXPECT_LT(b.sw->be[1], 1e-6f);
}

TEST(SimSandTransport, MudFactorUserCriticalVelocityAndPureMud) {
    test::SweepBench b = uniform_bench();
    b.set_up();
    b.ps->PMUD[3] = 0.4f;
    b.ps->PMUD[4] = 1.0f;
    b.sweep(0.0f, 0.7f, 1.0f, 6.0f);
    const SweepScratch& sw = *b.sw;
    EXPECT_NEAR(sw.ucr[3], sw.ucr[2] * powf(1.4f, 1.5f), 1e-6f);
    EXPECT_EQ(b.ps->SLTEQ[4], 0.0f); // pure mud: only the carried bed load
    EXPECT_EQ(sw.be[4], 0.0f);
    EXPECT_EQ(b.ps->BLTEQ[4], b.ps->BLTEQ[1]);

    b.params.ucsand = 0.3f;
    b.set_up();
    b.ps->PMUD[3] = 0.4f;
    b.sweep(0.0f, 0.7f, 1.0f, 6.0f);
    for (int32_t i = 1; i <= 6; ++i)
        EXPECT_EQ(sw.ucr[i], 0.3f) << i;
}

TEST(SimSandTransport, BedSlopeFactor) {
    // gamsl = 0.05: a slope of +0.5 along a flood gives V = 0.75, -0.5 the
    // upper limit 1.1; in ebb the signs turn round. The inflow point keeps V = 1.
    test::SweepBench ref = uniform_bench();
    ref.set_up();
    ref.sweep(0.0f, 0.7f, 1.0f, 6.0f);
    const float sand_ref = ref.ps->SLTEQ[3];

    test::SweepBench b = uniform_bench();
    b.params.gamsl = 0.05f;
    b.set_up();
    for (float flood_sign : {1.0f, -1.0f}) {
        b.ps->SLOPE[1] = 0.5f;
        b.ps->SLOPE[3] = 0.5f * flood_sign;
        b.ps->SLOPE[4] = -0.5f * flood_sign;
        b.ps->SLOPE[6] = 0.5f;
        b.sweep(0.0f, 0.7f * flood_sign, 1.0f, 6.0f);
        const float s = flood_sign;
        EXPECT_NEAR(b.ps->SLTEQ[3] * s, sand_ref * 0.75f, 1e-4f) << s;
        EXPECT_NEAR(b.ps->SLTEQ[4] * s, sand_ref * 1.1f, 1e-4f) << s;
        const int32_t inflow = s > 0 ? 1 : 6;
        EXPECT_NEAR(b.ps->SLTEQ[inflow] * s, sand_ref, 1e-4f) << s;
    }
}

TEST(SimSandTransport, SlackWaterWithoutWavesStaysFinite) {
    // Velocity 0 counts as flood; with no waves nothing moves, and the
    // undefined weights and adaptation steps give the limit values.
    for (int32_t ibedtr : {1, 2}) {
        test::SweepBench b = uniform_bench();
        b.params.pmud = -1.0f;
        b.params.ibedtr = ibedtr;
        for (int32_t i = 1; i <= 6; ++i)
            b.ps->PMUD[i] = 0.2f;
        b.set_up();
        b.ps->FSAND[3] = 0.5f;
        b.sweep(0.0f, 0.0f, 0.0f, 1.0f);
        const ProfileState& ps = *b.ps;
        EXPECT_TRUE(b.st.flood);
        EXPECT_EQ(b.st.inflow, 1);
        for (int32_t i = 1; i <= 6; ++i) {
            EXPECT_EQ(ps.UM[i], 0.0f) << i;
            EXPECT_EQ(ps.UME[i], 0.0f) << i;
            EXPECT_TRUE(std::isfinite(b.sw->ucr[i])) << i;
            EXPECT_EQ(ps.SLT[i], 0.0f) << i;
            EXPECT_EQ(ps.QSAND[i], 0.0f) << i;
            EXPECT_EQ(ps.MLT[i], 0.0f) << i;
            EXPECT_EQ(ps.CMUDE[i], 0.0f) << i;
            EXPECT_NEAR(ps.BSEFF[i], 10.0f, 1e-6f) << i;
        }
    }
}

} // namespace
} // namespace braxlin
