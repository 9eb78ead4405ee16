// Flow and waves along the streamtube, and the sand transport of the worked
// point: point 1 in flood, level 0, bed depth 5 m, U = 0.7 m/s, BS = 10 m,
// Hs = 1 m, Tp = 6 s, default keywords.
#include <gtest/gtest.h>

#include <cmath>

#include "model/model_constants.h"
#include "support/simulation_fixture.h"
#include "sweep/flow_and_waves.h"

namespace braxlin {
namespace {

TEST(SimFlowAndWaves, WorkedPoint) {
    test::SweepBench b;
    b.grid(5, 10.0f, 5.0f, 10.0f, 10.0f);
    b.set_up();
    b.sweep(0.0f, 0.7f, 1.0f, 6.0f);
    const ProfileState& ps = *b.ps;
    EXPECT_NEAR(b.sc.c0, 11.955f, 1e-3f);
    EXPECT_NEAR(b.st.c1, 15.974f, 1e-3f);
    EXPECT_NEAR(b.st.c_inflow, 15.974f, 1e-3f);
    EXPECT_NEAR(ps.UM[1], 0.700f, 1e-6f);
    EXPECT_FLOAT_EQ(ps.FI[1], 90.0f);
    EXPECT_NEAR(b.point(1).flow.width, 10.0f, 1e-5f);
    EXPECT_FLOAT_EQ(b.point(1).flow.path, 1.0f);
    EXPECT_NEAR(ps.BSEFF[1], 10.0f, 1e-5f);
    EXPECT_NEAR(ps.UMAX[1], 0.5716f, 1e-4f);
    EXPECT_NEAR(ps.UME[1], 0.9286f, 1e-4f);
    EXPECT_NEAR(ps.USTAR[1], 0.05813f, 1e-5f);
    EXPECT_FLOAT_EQ(ps.R[1], 1.0f);
}

TEST(SimSandTransport, WorkedPoint) {
    test::SweepBench b;
    b.grid(5, 10.0f, 5.0f, 10.0f, 10.0f);
    b.set_up();
    b.sweep(0.0f, 0.7f, 1.0f, 6.0f);
    const ProfileState& ps = *b.ps;
    const SweepScratch& sw = *b.sw;
    EXPECT_NEAR(b.st.ucrw, 0.1718f, 1e-4f);
    EXPECT_NEAR(sw.ucr[1], 0.2872f, 1e-4f);
    EXPECT_NEAR((ps.UME[1] - sw.ucr[1]) / b.sc.us, 10.29f, 5e-3f); // mobility T
    EXPECT_NEAR(ps.SLTEQ[1], 4.99f, 5e-3f);
    EXPECT_FLOAT_EQ(ps.SLT[1], ps.SLTEQ[1]);
    EXPECT_NEAR(ps.BLTEQ[1], 0.317f, 5e-4f);
    EXPECT_NEAR(ps.QSAND[1], 5.30f, 5e-3f);
    EXPECT_NEAR(b.point(1).sand.adapt_base, 0.288f, 5e-4f);
    const float zs = 0.02f / ps.USTAR[1];
    EXPECT_NEAR(zs, 0.344f, 5e-4f);
    // Point 2 is the same as point 1, so its adaptation step over 10 m is
    // 10 m divided by the adaptation length.
    EXPECT_NEAR(10.0f / b.point(2).sand.adapt_sand, 5.98f, 5e-3f);
    // First step: no sand deficit anywhere, so the bed load of the inflow
    // point is carried along the whole sweep.
    for (int32_t i = 2; i <= b.nx; ++i)
        EXPECT_FLOAT_EQ(ps.BLTEQ[i], ps.BLTEQ[1]) << i;
}

TEST(SimFlowAndWaves, TurbulenceProfile) {
    // Flood source at X = 101 (the first point beyond xrfld = 100), L1 = 5,
    // L2 = 40, ro = 0.2.
    test::SweepBench b;
    const float xs[] = {0.0f, 50.0f, 101.0f, 102.5f, 105.0f, 125.0f, 145.0f, 150.0f};
    const float expected[] = {1.0f, 1.0f, 1.0f, 1.1f, 1.2f, 1.0f + 0.2f * powf(0.5f, 1.2f),
                              1.0f, 1.0f};
    b.grid(8, 1.0f, 5.0f, 10.0f, 10.0f);
    for (int32_t i = 1; i <= 8; ++i)
        b.ps->X[i] = xs[i - 1];
    b.params.bh = 1.0f;
    b.set_up();
    b.sweep(0.0f, 0.5f, 0.0f, 1.0f);
    for (int32_t i = 1; i <= 8; ++i)
        EXPECT_NEAR(b.ps->R[i], expected[i - 1], 1e-6f) << xs[i - 1];
    EXPECT_NEAR(b.ps->R[6], 1.087f, 1e-3f);
    // R raises the effective velocity by the current part only (Hs = 0).
    EXPECT_FLOAT_EQ(b.ps->UMAX[4], 0.0f);
    EXPECT_FLOAT_EQ(b.ps->UME[4], fabsf(b.ps->R[4] * b.ps->UM[4]));

    // Ebb mirrors it about xrebb = 100: the source is the last point with
    // X < 100 (X = 50), and only points before it are raised.
    b.sweep(0.0f, -0.5f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(b.ps->R[1], 1.0f); // 100 m from the source: beyond the reach
    for (int32_t i = 2; i <= 8; ++i)
        EXPECT_FLOAT_EQ(b.ps->R[i], 1.0f) << i;

    // bh = 0 (the default): no extra turbulence anywhere.
    b.params.bh = 0.0f;
    b.set_up();
    b.sweep(0.0f, 0.5f, 0.0f, 1.0f);
    for (int32_t i = 1; i <= 8; ++i)
        EXPECT_FLOAT_EQ(b.ps->R[i], 1.0f) << i;
}

TEST(SimFlowAndWaves, ObliqueCurrentInEbbRefersToLastPointDepth) {
    // Ebb at 60 degrees over a bed from 4 m to 2 m: the depth ratio of the
    // along-berm velocity refers to point nx, the roughness ratio to point 1.
    test::SweepBench b;
    b.grid(3, 10.0f, 4.0f, 10.0f, 10.0f);
    b.ps->ZB0[2] = 3.0f;
    b.ps->ZB0[3] = 2.0f;
    b.params.alfa_e = 60.0f;
    b.set_up();
    const float sin_a = sinf(60.0f * DEGRAD);
    const float cos_a = cosf(60.0f * DEGRAD);
    const float u = -0.6f;
    b.sweep(0.0f, u, 0.0f, 1.0f, sin_a, cos_a);
    const ProfileState& ps = *b.ps;
    EXPECT_FALSE(b.st.flood);
    EXPECT_EQ(b.st.inflow, 3);
    const float c1 = 5.75f * log10f(4.0f) + b.sc.c0;
    const float c3 = 5.75f * log10f(2.0f) + b.sc.c0;
    EXPECT_NEAR(b.st.c_inflow, c3, 1e-5f);
    const float ux3 = u * 10.0f * 4.0f / (10.0f * 2.0f) * sin_a;
    const float uy3 = u * cos_a * c3 / c1;
    EXPECT_NEAR(ps.UM[3], sqrtf(ux3 * ux3 + uy3 * uy3), 1e-5f);
    const float expected_fi = -asinf(fabsf(ux3) / ps.UM[3]) / DEGRAD;
    EXPECT_NEAR(ps.FI[3], expected_fi, 1e-3f);
    EXPECT_LT(ps.FI[1], 0.0f);
    // The effective width is BS / sin a at every point, the path factor
    // UM / |ux|.
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_NEAR(ps.BSEFF[i], 10.0f / sin_a, 1e-4f) << i;
    EXPECT_NEAR(b.point(3).flow.path, ps.UM[3] / fabsf(ux3), 1e-5f);
}

TEST(SimFlowAndWaves, ShallowWaterHoldsTheVelocityAndTapersTheTransport) {
    // Point 1 is 5 m deep; the streamtube's discharge would run at 16.7 m/s
    // over point 2 (0.15 m) and at 5 m/s over point 3 (0.5 m). Both are held
    // at sqrt(g h) with the direction and widths of the full discharge; at
    // 0.15 m, halfway between the dry depth and 0.25 m, the loads are halved.
    test::SweepBench b;
    b.grid(4, 10.0f, 5.0f, 10.0f, 10.0f);
    b.ps->ZB0[2] = 0.15f;
    b.ps->ZB0[3] = 0.5f;
    b.params.pmud = -1.0f;
    for (int32_t i = 1; i <= 4; ++i)
        b.ps->PMUD[i] = 0.2f;
    b.set_up();
    b.sweep(0.0f, 0.5f, 1.0f, 6.0f);
    const ProfileState& ps = *b.ps;
    for (int32_t i : {2, 3}) {
        SCOPED_TRACE(i);
        const float critical = sqrtf(GRAVITY * ps.DEPTH[i]);
        EXPECT_EQ(ps.UM[i], critical);
        EXPECT_LE(ps.UMAX[i], critical);
        EXPECT_FLOAT_EQ(ps.FI[i], 90.0f);
        EXPECT_NEAR(ps.BSEFF[i], 10.0f, 1e-4f);
        EXPECT_EQ(b.sw->regime[i], POINT_SHALLOW | POINT_HELD);
    }
    EXPECT_EQ(b.sw->regime[1], POINT_DEEP);
    EXPECT_EQ(ps.UM[1], 0.5f);

    LocalPoint<float> p = b.point(2);
    EXPECT_NEAR(p.flow.taper, 0.5f, 1e-6f);
    FlowAtPoint<float> full = p.flow;
    full.taper = 1.0f;
    const SandAtPoint<float> s = sand_transport_at(b.sc, b.st, full, ps.PMUD[2], ps.SLOPE[2],
                                                   ps.FSAND[2], b.st.dx[2], false);
    const MudAtPoint<float> m =
        mud_transport_at(b.sc, b.st, full, s.adapt_base, ps.PMUD[2], b.st.dx[2], true);
    EXPECT_NEAR(ps.SLTEQ[2], p.flow.taper * s.slteq, 1e-6f * s.slteq);
    EXPECT_NEAR(p.sand.be, p.flow.taper * s.be, 1e-6f * s.be);
    EXPECT_NEAR(ps.MLTEQ[2], p.flow.taper * m.mlteq, 1e-6f * m.mlteq);
    EXPECT_GT(s.slteq, 0.0f);
    EXPECT_GT(m.mlteq, 0.0f);
    // Point 3 is deeper than 0.25 m: no taper.
    EXPECT_EQ(b.point(3).flow.taper, 1.0f);
}

TEST(SimFlowAndWaves, HeldCurrentAtAnObliqueInflowPointKeepsItsAngle) {
    // 0.2 m of water everywhere and a current of 3 m/s at 60 degrees to the
    // berm: at the inflow point ux = U sin a and uy = U cos a, faster than
    // sqrt(g h) = 1.40 m/s. Both components are held by the same factor, so
    // the held current keeps the angle of the full one; the flow width,
    // effective width and path factor stay those of the full discharge.
    const float sin_a = sinf(60.0f * DEGRAD);
    const float cos_a = cosf(60.0f * DEGRAD);
    for (const float u : {3.0f, -3.0f}) {
        SCOPED_TRACE(u > 0.0f ? "flood, inflow at point 1" : "ebb, inflow at point nx");
        test::SweepBench b;
        b.grid(3, 10.0f, 0.2f, 8.0f, 10.0f);
        b.set_up();
        b.sweep(0.0f, u, 0.0f, 6.0f, sin_a, cos_a);
        const int32_t inflow = u > 0.0f ? 1 : 3;
        ASSERT_EQ(b.st.inflow, inflow);
        const float s = u > 0.0f ? 1.0f : -1.0f;
        const float critical = sqrtf(GRAVITY * 0.2f);
        const FlowAtPoint<float> f = b.point(inflow).flow;
        EXPECT_EQ(f.um, critical);
        EXPECT_EQ(b.ps->UM[inflow], critical);
        EXPECT_NEAR(f.ux, s * critical * sin_a, 1e-5f);
        EXPECT_NEAR(sqrtf(f.um * f.um - f.ux * f.ux), critical * cos_a, 1e-4f);
        EXPECT_NEAR(b.ps->FI[inflow], s * 60.0f, 1e-3f);
        // Points without current of their own take this angle.
        EXPECT_NEAR(b.st.fi_inflow, s * 60.0f, 1e-3f);
        EXPECT_NEAR(f.width, 10.0f, 1e-4f);
        EXPECT_NEAR(b.ps->BSEFF[inflow], 10.0f / sin_a, 1e-4f);
        EXPECT_NEAR(f.path, 1.0f / sin_a, 1e-5f);
        EXPECT_EQ(b.sw->regime[inflow], POINT_SHALLOW | POINT_HELD);
    }
}

} // namespace
} // namespace braxlin
