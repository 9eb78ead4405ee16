// The bed update's check on the vector path against the portable loop: on a
// random grid with dry, shallow and deep points, a sound step, a sand or a
// mud layer that runs out, a load beyond the limits and one that is not a
// number, over whole and partial segments in both directions of the
// current, the same findings and the same bits of the layers each point
// would be left with. Skipped where the vector path is not available.
#include "bed/bed_update_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "support/bed_fixture.h"
#include "sweep/sweep_path.h"
#include "sweep/sweep_state.h"

namespace braxlin {
namespace {

using test::Bed;

TEST(BedUpdateVector, CheckGivesTheScalarBits) {
    if (!vector_sweep_available()) GTEST_SKIP() << "no vector path in this build or processor";
    constexpr int32_t nx = 203;
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Bed start(nx);
    for (int32_t k = 1; k <= nx; ++k) {
        if (k > 1) start.X[k] = start.X[k - 1] + 5.0f + 10.0f * unit(rng);
        start.QSAND[k] = 0.02f * (unit(rng) - 0.5f);
        start.MLT[k] = 0.002f * (unit(rng) - 0.5f);
        start.BSEFF[k] = 2.0f + 8.0f * unit(rng);
        start.DEPTH[k] = 0.5f + 4.0f * unit(rng);
        start.DSAND[k] = unit(rng);
        start.DMUD[k] = 0.5f * unit(rng);
        const float r = unit(rng);
        start.DRY[k] = r < 0.1f ? POINT_DRY : (r < 0.3f ? POINT_SHALLOW : POINT_DEEP);
        if (start.DRY[k] == POINT_SHALLOW) start.DEPTH[k] = 0.2f * unit(rng);
        // Level faces, where the bed's celerity falls back on the current.
        if (k % 5 == 0) start.DEPTH[k] = start.DEPTH[k - 1];
    }
    struct Change {
        const char* name;
        int32_t point; // in deep water, its layers or loads changed as `what` says
        int what;      // 0 none, 1 no sand, 2 no mud, 3 a load beyond the limits, 4 not a number
        bool runs_out; // what the check of the whole grid finds
        bool unsound;
    };
    const Change changes[] = {{"sound", 0, 0, false, false},
                              {"sand runs out", 101, 1, true, false},
                              {"mud runs out", 9, 2, true, false},
                              {"load beyond the limits", 190, 3, true, true},
                              {"not a number", 57, 4, false, true}};
    const int32_t segments[][2] = {{1, nx}, {1, 9}, {10, 100}, {101, 117}, {118, nx}, {5, 5}};
    auto bits = [](const float* p, int32_t n) {
        std::vector<uint32_t> v(static_cast<size_t>(n));
        std::memcpy(v.data(), p, v.size() * sizeof(float));
        return v;
    };
    for (const Change& c : changes) {
        Bed base = start;
        const int32_t j = c.point;
        for (int32_t k = j - 1; k <= j + 1 && j > 0; ++k) {
            base.DRY[k] = POINT_DEEP;
            base.DEPTH[k] = 2.0f;
        }
        if (c.what == 1 || c.what == 2) {
            // More leaves the point than arrives, whichever way the current runs.
            float* loads = c.what == 1 ? base.QSAND.data() : base.MLT.data();
            (c.what == 1 ? base.DSAND : base.DMUD)[j] = 0.0f;
            loads[j - 1] = -0.05f;
            loads[j] = 0.0f;
            loads[j + 1] = 0.05f;
        } else if (c.what == 3) {
            base.QSAND[j] = 1e6f;
        } else if (c.what == 4) {
            base.QSAND[j] = std::nanf("");
        }
        for (float velocity : {0.7f, -0.7f}) {
            for (const auto& seg : segments) {
                Bed lanes = base;
                Bed scalar = base;
                auto check = [&](Bed& b) {
                    return screen_bed_part(b.view(velocity), seg[0], seg[1], b.faces());
                };
                const BedPartCheck v = check(lanes);
                set_sweep_path(SweepPath::scalar);
                const BedPartCheck s = check(scalar);
                set_sweep_path(SweepPath::automatic);
                SCOPED_TRACE(testing::Message() << c.name << ", velocity " << velocity
                                                << ", points " << seg[0] << ".." << seg[1]);
                if (seg[0] == 1 && seg[1] == nx) {
                    EXPECT_EQ(v.runs_out, c.runs_out);
                    EXPECT_EQ(v.unsound, c.unsound);
                }
                EXPECT_EQ(v.runs_out, s.runs_out);
                EXPECT_EQ(v.unsound, s.unsound);
                // Entry i is point max(lo, 2) + i, up to point min(hi, nx - 1).
                const int32_t n =
                    (seg[1] < nx - 1 ? seg[1] : nx - 1) - (seg[0] > 2 ? seg[0] : 2) + 1;
                EXPECT_EQ(bits(lanes.faces().sand_after, n), bits(scalar.faces().sand_after, n));
                EXPECT_EQ(bits(lanes.faces().mud_after, n), bits(scalar.faces().mud_after, n));
            }
        }
    }
}

} // namespace
} // namespace braxlin
