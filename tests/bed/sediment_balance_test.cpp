// The sediment balance: the boundary flux sum and the five closing records.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bed/sediment_balance.h"
#include "common/text_file.h"
#include "report/text_report.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

// The balance of a run of one step whose load leaving the domain is `flux`,
// as the report writes it.
std::string balance_text(int32_t nx, const ProfileState& ps, float flux, float deltat, float rhod) {
    ModelParameters params;
    params.deltat = deltat;
    SedimentBalance balance;
    balance.start({nx, 1, 1, 1, rhod, &params, &ps});
    balance.settled({1, 0.0f, flux, {}});
    test::TempDir dir;
    OutputFile f;
    EXPECT_TRUE(open_output(f, "balance.out"));
    write_sediment_balance(f, balance.closing(ps));
    close_output(f);
    return test::read_file("balance.out");
}

// nx points 10 m apart, width 10 m, the bed raised by `rise` at the inner
// points.
std::unique_ptr<ProfileState> raised_bed(int32_t nx, float rise) {
    auto ps = std::make_unique<ProfileState>();
    for (int32_t i = 1; i <= nx; ++i) {
        ps->X[i] = static_cast<float>(i - 1) * 10.0f;
        ps->ZB[i] = 3.0f;
        // A smaller NEWZB means a higher bed, so the rise is subtracted: 0.1 takes an inner point
        // from 3.0 to 2.9. A negative rise gives erosion.
        ps->NEWZB[i] = i == 1 || i == nx ? 3.0f : 3.0f - rise;
        ps->BSEFF[i] = 10.0f;
    }
    return ps;
}

TEST(SimSedimentBalance, UniformRiseOverHundredMetres) {
    // Inner points 2..11 stand for 100 m of profile.
    auto ps = raised_bed(12, 0.1f);
    // Ten inner points of 10 m, 10 m wide and 0.1 m higher, give 100 m**3. The boundary record is
    // 318 * 4 / 1590 = 0.80 m**3.
    const std::string text = balance_text(12, *ps, 318.0f, 4.0f, 1590.0f);
    EXPECT_EQ(text, "\n"
                    "*** sediment balance: \n"
                    "\n"
                    "*** above initial bed (sedimentation):       100.00 (m**3)\n"
                    "\n"
                    "*** beneath initial bed (erosion):             0.00 (m**3)\n"
                    "\n"
                    "*** total remains inside:                    100.00 (m**3)\n"
                    "\n"
                    "*** out-in boundaries:                         0.80 (m**3)\n");
}

TEST(SimSedimentBalance, ErosionUnchangedBedAndShortGrids) {
    // The bed drops from 3.0 to 3.05, so 0.05 m * 100 m * 10 m = 50 m**3 is eroded.
    auto eroded = raised_bed(12, -0.05f);
    const BedVolumes e = bed_volumes(12, *eroded);
    EXPECT_FLOAT_EQ(e.sedimentation, 0.0f);
    EXPECT_NEAR(e.erosion, 50.0f, 1e-3f);

    // Sizes 1 and 2 have no inner point at all, while 5 has three that did not move.
    for (int32_t nx : {1, 2, 5}) {
        auto same = raised_bed(nx, 0.0f);
        const BedVolumes v = bed_volumes(nx, *same);
        EXPECT_EQ(v.sedimentation, 0.0f) << nx;
        EXPECT_EQ(v.erosion, 0.0f) << nx;
    }
    auto two = raised_bed(2, 0.3f);
    EXPECT_EQ(bed_volumes(2, *two).sedimentation, 0.0f);
}

TEST(SimSedimentBalance, BoundaryFluxReadsPointsThreeAndNxMinusTwo) {
    auto ps = std::make_unique<ProfileState>();
    for (int32_t i = 1; i <= 8; ++i) {
        // Point i carries 11 * i in total, so the sum shows which points were read.
        ps->QSAND[i] = static_cast<float>(10 * i);
        ps->MLT[i] = static_cast<float>(i);
    }
    // Starting from 1 shows that the flux is added to the running sum: 1 + 33 = 34.
    float f = 1.0f;
    add_boundary_flux(f, 8, *ps); // (60 + 6) - (30 + 3)
    EXPECT_EQ(f, 34.0f);
    add_boundary_flux(f, 3, *ps); // points 1 and 3: 11 - 33
    EXPECT_EQ(f, 12.0f);
    // With nx of 2 or 1, point nx - 2 would lie below the first point, so the sum stays at 12.
    add_boundary_flux(f, 2, *ps);
    add_boundary_flux(f, 1, *ps);
    EXPECT_EQ(f, 12.0f);
}

} // namespace
} // namespace braxlin
