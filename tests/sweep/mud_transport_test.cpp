// Mud transport along a sweep: the equilibrium load and the load adapting
// towards it where the bed holds no mud, a current below the critical
// velocity for mud, and the mud switch off.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/simulation_fixture.h"

namespace braxlin {
namespace {

using test::uniform_bench;

TEST(SimMudTransport, EquilibriumAdaptationAndSwitch) {
    test::SweepBench b = uniform_bench();
    b.params.pmud = -1.0f;
    b.params.ucmud = 0.2f;
    for (int32_t i = 1; i <= 6; ++i)
        b.ps->PMUD[i] = 0.3f;
    b.ps->PMUD[4] = 0.0f; // no mud in the bed here: arriving mud settles
    b.set_up();
    b.sweep(0.0f, 0.7f, 0.0f, 1.0f);
    ProfileState& ps = *b.ps;
    EXPECT_GT(ps.MLTEQ[1], 0.0f);
    EXPECT_EQ(ps.MLT[1], ps.MLTEQ[1]);
    EXPECT_NEAR(ps.CMUDE[1], ps.MLTEQ[1] / (ps.DEPTH[1] * b.point(1).flow.width * ps.UME[1]),
                1e-9f);
    EXPECT_EQ(ps.MLTEQ[4], 0.0f);
    EXPECT_LT(ps.MLT[4], ps.MLT[3]);
    EXPECT_GT(ps.MLT[4], 0.0f);
    EXPECT_GT(ps.MLT[5], ps.MLT[4]); // builds up again over the mud bed

    // A current below the critical velocity for mud: no equilibrium load,
    // and the load relaxes towards 0.
    b.sweep(0.0f, 0.1f, 0.0f, 1.0f);
    for (int32_t i = 1; i <= 6; ++i) {
        EXPECT_EQ(ps.MLTEQ[i], 0.0f) << i;
        EXPECT_EQ(ps.CMUDE[i], 0.0f) << i;
        EXPECT_EQ(ps.MLT[i], 0.0f) << i;
    }

    // The mud switch off: the mud arrays stay 0 whatever the fractions.
    b.params.pmud = 0.0f;
    b.set_up();
    b.sweep(0.0f, 0.7f, 1.0f, 6.0f);
    for (int32_t i = 1; i <= 6; ++i) {
        EXPECT_EQ(ps.MLTEQ[i], 0.0f) << i;
        EXPECT_EQ(ps.MLT[i], 0.0f) << i;
        EXPECT_EQ(ps.CMUDE[i], 0.0f) << i;
    }
}

} // namespace
} // namespace braxlin
