// The bed update: the interval each interior point takes by flow direction,
// deposition and erosion of the two layers, an exhausted sand layer, a bare
// point, the end points and tiny grids, and conservation of sediment.
#include "bed/bed_update.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bed_fixture.h"
#include "sweep/sweep_path.h"
#include "sweep/sweep_state.h"

namespace braxlin {
namespace {

using test::Bed;
using test::UNTOUCHED;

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

TEST(BedUpdate, DryPointNeitherGainsNorLoses) {
    // Point 3 of 5 is dry. Its bed stays exactly as it was, and the faces
    // next to it carry nothing: in flood the load arriving at point 2 from
    // point 1 settles there, and point 4 only loses what it passes on.
    for (float velocity : {0.5f, -0.5f}) {
        Bed b(5);
        b.rhod = 1.0f;
        b.deltat = 1.0f;
        b.X = {0, 0, 1.0f, 2.0f, 3.0f, 4.0f, 0};
        const float s = velocity > 0.0f ? 1.0f : -1.0f;
        b.QSAND = {0, 0.3f * s, 0.2f * s, 0.0f, 0.1f * s, 0.4f * s, 0};
        b.MLT = {0, 0.05f * s, 0.02f * s, 0.0f, 0.01f * s, 0.03f * s, 0};
        b.DRY[3] = POINT_DRY;
        b.NEWZB[3] = 8.4f; // not (HARD - DSAND) - DMUD: must be kept as it is
        b.PMUD[3] = 0.3f;
        b.FSAND[3] = 0.7f;
        b.run(velocity);
        SCOPED_TRACE(velocity);
        EXPECT_EQ(b.NEWZB[3], 8.4f);
        EXPECT_EQ(b.PMUD[3], 0.3f);
        EXPECT_EQ(b.DSAND[3], 1.0f);
        EXPECT_EQ(b.DMUD[3], 0.5f);
        EXPECT_EQ(b.FSAND[3], 0.0f);
        if (velocity > 0.0f) {
            // Point 2 gains Q(1) and loses nothing, point 4 loses Q(4).
            EXPECT_FLOAT_EQ(b.DSAND[2], 1.0f + 0.3f);
            EXPECT_FLOAT_EQ(b.DMUD[2], 0.5f + 0.05f);
            EXPECT_FLOAT_EQ(b.DSAND[4], 1.0f - 0.1f);
            EXPECT_FLOAT_EQ(b.DMUD[4], 0.5f - 0.01f);
        } else {
            // Point 4 gains |Q(5)| and loses nothing, point 2 loses |Q(2)|.
            EXPECT_FLOAT_EQ(b.DSAND[4], 1.0f + 0.4f);
            EXPECT_FLOAT_EQ(b.DMUD[4], 0.5f + 0.03f);
            EXPECT_FLOAT_EQ(b.DSAND[2], 1.0f - 0.2f);
            EXPECT_FLOAT_EQ(b.DMUD[2], 0.5f - 0.02f);
        }
    }
}

TEST(BedUpdate, ShallowFacesFollowTheBedsCelerity) {
    // Flood up a beach of unit cells (depths 0.2, 0.15, 0.1, 0.08 m). In
    // deep water every face carries its left point's transport. Next to a
    // shallow point the face carries the transport of the point upstream in
    // the bed's sense: the right point where the transport falls with the
    // depth (tapered towards the dry depth), the left one where it rises.
    struct Case {
        const char* name;
        uint8_t regime;
        std::vector<float> q;
        float dsand2; // sand at point 2 after the step
    };
    const Case cases[] = {
        {"deep", POINT_DEEP, {0.4f, 0.35f, 0.15f, 0.1f}, 1.0f + 0.05f},
        {"shallow, tapered", POINT_SHALLOW, {0.4f, 0.35f, 0.15f, 0.1f}, 1.0f + 0.2f},
        {"shallow, rising", POINT_SHALLOW, {0.1f, 0.15f, 0.35f, 0.4f}, 1.0f - 0.05f},
    };
    for (const Case& c : cases) {
        Bed b(4);
        b.rhod = 1.0f;
        b.deltat = 1.0f;
        b.X = {0, 0, 1.0f, 2.0f, 3.0f, 0};
        b.DEPTH = {0, 0.2f, 0.15f, 0.1f, 0.08f, 0};
        b.QSAND = {0, c.q[0], c.q[1], c.q[2], c.q[3], 0};
        for (int32_t k = 2; k <= 3; ++k)
            b.DRY[k] = c.regime;
        b.run(1.0f);
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(b.DSAND[2], c.dsand2);
        // Whatever each face carries, the interior gains what its ends let in.
        const float gained = (b.DSAND[2] - 1.0f) + (b.DSAND[3] - 1.0f);
        EXPECT_NEAR(gained, -b.outflow, 1e-6f);
    }
}

TEST(BedUpdate, ExhaustedLayerPassesOnOnlyWhatItHeld) {
    // Flood over unit cells: point 2 holds 0.1 m of sand and 0.05 m of mud
    // but the transports would take 0.3 m and 0.2 m from it. It gives what
    // it held, so point 3 receives 0.1 m + what arrived at point 2, not the
    // full transport of point 2.
    Bed b(4);
    b.rhod = 1.0f;
    b.deltat = 1.0f;
    b.X = {0, 0, 1.0f, 2.0f, 3.0f, 0};
    b.DSAND[2] = 0.1f;
    b.DMUD[2] = 0.05f;
    b.QSAND = {0, 0.2f, 0.5f, 0.0f, 0.0f, 0};
    b.MLT = {0, 0.1f, 0.3f, 0.0f, 0.0f, 0};
    b.run(1.0f);
    EXPECT_EQ(b.DSAND[2], 0.0f);
    EXPECT_EQ(b.DMUD[2], 0.0f);
    EXPECT_NEAR(b.FSAND[2], 0.2f / 0.3f, 1e-6f);
    EXPECT_EQ(b.NEWZB[2], b.HARD[2]);
    EXPECT_FLOAT_EQ(b.DSAND[3], 1.0f + 0.2f + 0.1f);
    EXPECT_FLOAT_EQ(b.DMUD[3], 0.5f + 0.1f + 0.05f);
    EXPECT_EQ(b.FSAND[3], 0.0f);
}

TEST(BedUpdate, InteriorSedimentChangesByWhatCrossesItsEnds) {
    // Uniform spacing, constant width, random transports: the sediment
    // gained by the interior equals what enters across its ends during the
    // step (in flood between points 1 and nx-1, in ebb between points 2 and
    // nx), which is also what bed_update returns, with thick layers, with
    // dry points, and with layers that run out.
    const int32_t nx = 57;
    const double dx = 2.5, width = 1.5;
    struct Case {
        const char* name;
        float dsand, dmud; // layers before the step
        bool dry;          // a few dry points, two of them next to each other
    };
    const Case cases[] = {{"thick layers", 2.0f, 0.25f, false},
                          {"dry points", 2.0f, 0.25f, true},
                          {"layers run out", 0.002f, 0.0005f, false},
                          {"dry points and layers run out", 0.002f, 0.0005f, true}};
    for (const Case& c : cases) {
        for (float velocity : {0.6f, -0.6f}) {
            std::mt19937 rng(2024);
            std::uniform_real_distribution<float> transport(0.0f, 4.0f);
            const float s = velocity > 0.0f ? 1.0f : -1.0f;
            Bed b(nx);
            for (int32_t k = 1; k <= nx; ++k) {
                b.X[k] = static_cast<float>(dx) * static_cast<float>(k - 1);
                b.BSEFF[k] = static_cast<float>(width);
                b.QSAND[k] = s * transport(rng);
                b.MLT[k] = s * 0.25f * transport(rng);
                b.DSAND[k] = c.dsand;
                b.DMUD[k] = c.dmud;
                b.NEWZB[k] = (b.HARD[k] - b.DSAND[k]) - b.DMUD[k];
            }
            if (c.dry) {
                for (int32_t k : {1, 9, 10, 30, nx - 1}) {
                    b.DRY[k] = POINT_DRY;
                    b.QSAND[k] = 0.0f;
                    b.MLT[k] = 0.0f;
                }
            }
            const std::vector<float> sand0 = b.DSAND, mud0 = b.DMUD, bed0 = b.NEWZB;
            b.run(velocity);

            // Changes in kg, with a bound for the rounding of each stored
            // thickness (half a unit in the last place, plus the quotient's).
            const double mass = dx * width * static_cast<double>(b.rhod);
            double sand = 0.0, mud = 0.0, bed = 0.0, tol = 0.0;
            for (int32_t j = 2; j <= nx - 1; ++j) {
                const double ds = static_cast<double>(b.DSAND[j]) - sand0[j];
                const double dm = static_cast<double>(b.DMUD[j]) - mud0[j];
                sand += ds * mass;
                mud += dm * mass;
                bed += (static_cast<double>(b.NEWZB[j]) - bed0[j]) * mass;
                tol += (std::ldexp(static_cast<double>(b.DSAND[j]) + b.DMUD[j], -24) +
                        std::ldexp(std::fabs(ds) + std::fabs(dm), -21) +
                        std::ldexp(static_cast<double>(b.HARD[j]), -22)) *
                       mass;
                EXPECT_GE(b.DSAND[j], 0.0f) << j;
                EXPECT_GE(b.DMUD[j], 0.0f) << j;
                EXPECT_LE(b.NEWZB[j], b.HARD[j]) << j;
            }
            SCOPED_TRACE(std::string(c.name) + (velocity > 0.0f ? ", flood" : ", ebb"));
            const double gained = -static_cast<double>(b.outflow) * b.deltat;
            EXPECT_NEAR(sand + mud, gained, tol + std::ldexp(std::fabs(gained), -22));
            EXPECT_NEAR(-bed, sand + mud, 2.0 * tol);
            if (!c.dry && c.dsand > 1.0f) {
                // Nothing cut: the ends carry the transports of their points.
                const int32_t in = velocity > 0.0f ? 1 : 2;
                const int32_t out = velocity > 0.0f ? nx - 1 : nx;
                const double enters =
                    (static_cast<double>(b.QSAND[in]) + b.MLT[in] - b.QSAND[out] - b.MLT[out]) *
                    b.deltat;
                EXPECT_NEAR(gained, enters, std::ldexp(std::fabs(enters) + 1.0, -20));
                EXPECT_NEAR(sand, (static_cast<double>(b.QSAND[in]) - b.QSAND[out]) * b.deltat,
                            tol);
            }
        }
    }
}

// A grid cut into segments, each updated on its own (as the threads of a
// run do), gets the beds of the whole grid, in either direction and in slack
// water, with dry and shallow points next to the cuts; a layer that runs out is found
// in the segment that holds it.
TEST(BedUpdate, SegmentsGiveTheBedsOfTheWholeGrid) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> load(-0.05f, 0.05f);
    constexpr int32_t nx = 40;
    Bed start(nx);
    for (int32_t k = 1; k <= nx; ++k) {
        start.QSAND[k] = load(rng);
        start.MLT[k] = 0.1f * load(rng);
        start.BSEFF[k] = 5.0f + static_cast<float>(k % 7);
    }
    for (int32_t k : {3, 17, 18, 30})
        start.DRY[k] = POINT_DRY;
    // Shallow points next to cuts, whose faces compare both neighbours.
    for (int32_t k : {2, 16, 38, 39}) {
        start.DRY[k] = POINT_SHALLOW;
        start.DEPTH[k] = 0.05f + 0.01f * static_cast<float>(k % 5);
    }
    // Each segment has its own scratch of faces, from its check to its
    // update, as the threads have.
    auto check_part = [](Bed& b, int32_t lo, int32_t hi, float velocity, BedScratch faces) {
        return screen_bed_part(b.view(velocity), lo, hi, faces);
    };
    auto update_part = [](Bed& b, int32_t lo, int32_t hi, BedScratch faces) {
        bed_update_part(b.view(0.0f), lo, hi, faces);
    };
    Bed other_scratch(nx);
    const BedScratch other = other_scratch.faces();
    auto runs_out = [&](Bed& b, int32_t lo, int32_t hi, float velocity) {
        return check_part(b, lo, hi, velocity, other).runs_out;
    };
    for (float velocity : {0.7f, -0.7f, 0.0f}) {
        Bed whole = start;
        whole.run(velocity);
        for (int32_t cut : {1, 2, 3, 16, 17, 38, 39}) {
            Bed parts = start;
            // Both checks before either update, as the threads do them.
            ASSERT_FALSE(check_part(parts, 1, cut, velocity, parts.faces()).runs_out);
            ASSERT_FALSE(check_part(parts, cut + 1, nx, velocity, other).runs_out);
            update_part(parts, cut + 1, nx, other);
            update_part(parts, 1, cut, parts.faces());
            EXPECT_EQ(parts.NEWZB, whole.NEWZB) << velocity << " cut " << cut;
            EXPECT_EQ(parts.FSAND, whole.FSAND) << velocity << " cut " << cut;
            EXPECT_EQ(parts.DSAND, whole.DSAND) << velocity << " cut " << cut;
            EXPECT_EQ(parts.DMUD, whole.DMUD) << velocity << " cut " << cut;
            EXPECT_EQ(parts.PMUD, whole.PMUD) << velocity << " cut " << cut;
        }
        Bed thin = start;
        thin.DSAND[25] = 0.0f;
        thin.QSAND[velocity > 0.0f ? 25 : 26] = 1.0f; // more leaves point 25 than arrives
        thin.QSAND[velocity > 0.0f ? 24 : 25] = -1.0f;
        EXPECT_FALSE(runs_out(thin, 1, 24, velocity)) << velocity;
        EXPECT_TRUE(runs_out(thin, 25, 25, velocity)) << velocity;
        EXPECT_FALSE(runs_out(thin, 26, nx, velocity)) << velocity;
    }
}

// The check on vector lanes (eight points at a time, where the build and
// the processor have them) gives the bits of the scalar loop: the layers it
// leaves, whether a layer runs out and whether a point is unsound, on
// segments that start and end anywhere in a block of eight, with dry and
// shallow points, layers that run out, loads beyond the stability limits
// and loads that are not numbers.
} // namespace
} // namespace braxlin
