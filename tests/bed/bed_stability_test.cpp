// The stability check of a bed update step: the bed change a step demands
// against the water depth, the morphological Courant number, dry points,
// the reference depth of shallow water, and the stop line. Then the model
// where the profile falls dry or the forcing is strong: over many steps of a
// drying beach (waves, mud, a thin sand layer over the hard layer), on both
// paths of the sweep, the sediment of the interior changes by exactly what
// crosses the grid's two ends, beds stay between the hard layer and the
// highest water level, and velocities stay finite and below the critical
// velocity. A run that becomes unstable stops with one line and keeps the
// report it has written; the profiles that ran away before these limits
// now stay physical or stop.
#include "bed/bed_stability.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "bed/bed_slope.h"
#include "bed/bed_update.h"
#include "model/model_constants.h"
#include "run/thread_count.h"
#include "support/simulation_fixture.h"
#include "support/test_support.h"
#include "sweep/sweep_path.h"
#include "sweep/sweep_state.h"

namespace braxlin {
namespace {

// Five points 10 m apart, 1 m wide, a dry density of 1000 kg/m3, a 10 s
// step and water 2 m deep: a transport difference of 1 kg/s changes the bed
// by 1e-3 m, a load of 1 kg/s gives a Courant number 4 * 1 * 10 / (1000 * 2
// * 10) = 2e-3.
struct Step {
    std::vector<float> X{0, 0, 10, 20, 30, 40};
    std::vector<float> BSEFF = std::vector<float>(6, 1.0f);
    std::vector<float> DEPTH = std::vector<float>(6, 2.0f);
    std::vector<float> QSAND = std::vector<float>(6, 0.0f);
    std::vector<float> MLT = std::vector<float>(6, 0.0f);
    std::vector<uint8_t> DRY = std::vector<uint8_t>(6, 0);
    float velocity = 1.0f;
    BedStepCheck run() const {
        BedView bed;
        bed.nx = 5;
        bed.rhod = 1000.0f;
        bed.deltat = 10.0f;
        bed.velocity = velocity;
        bed.X = X.data();
        bed.BSEFF = BSEFF.data();
        bed.QSAND = QSAND.data();
        bed.MLT = MLT.data();
        bed.DEPTH = DEPTH.data();
        bed.REGIME = DRY.data();
        return first_unsound_point(bed);
    }
};

TEST(BedStability, FirstUnsoundPointAndItsValue) {
    struct Case {
        const char* name;
        std::vector<float> q, m; // sand and mud loads of points 1..5
        float depth3;            // water depth at point 3
        bool dry3;
        float velocity;
        int32_t point; // expected: 0 for a sound step
        bool courant;
        float value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> none(5, 0.0f);
    const Case cases[] = {
        {"sound", {100, 100, 150, 150, 150}, none, 2.0f, false, 1.0f, 0, false, 0.0f},
        // Point 3 loses 250 kg/s more than it receives: 0.25 m of 2 m.
        {"bed change", {0, 0, 250, 250, 250}, none, 2.0f, false, 1.0f, 3, false, 0.125f},
        // In ebb point 2 takes the interval ahead: 250 - 0.
        {"ebb interval", {0, 0, 250, 250, 250}, none, 2.0f, false, -1.0f, 2, false, 0.125f},
        {"mud counts",
         {0, 0, 150, 150, 150},
         {0, 0, 100, 100, 100},
         2.0f,
         false,
         1.0f,
         3,
         false,
         0.125f},
        // A dry point (here above the water) is not checked, and nothing
        // passes the face to it.
        {"dry point", {0, 250, 0, 0, 0}, none, -0.5f, true, 1.0f, 0, false, 0.0f},
        // In 0.1 m of water the change counts against 0.25 m.
        {"shallow", {0, 0, 60, 60, 60}, none, 0.1f, false, 1.0f, 3, false, 0.24f},
        // No bed change, but 600 kg/s in 2 m of water: Courant 1.2.
        {"courant", {600, 600, 600, 600, 600}, none, 2.0f, false, 1.0f, 2, true, 1.2f},
        {"not a number", {0, 0, nan, 0, 0}, none, 2.0f, false, 1.0f, 3, false, nan},
    };
    for (const Case& c : cases) {
        Step s;
        for (int32_t i = 1; i <= 5; ++i) {
            s.QSAND[i] = c.q[i - 1];
            s.MLT[i] = c.m[i - 1];
        }
        s.DEPTH[3] = c.depth3;
        s.DRY[3] = c.dry3 ? POINT_DRY : POINT_DEEP;
        s.velocity = c.velocity;
        const BedStepCheck r = s.run();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.point, c.point);
        if (c.point == 0) continue;
        EXPECT_EQ(r.courant, c.courant);
        // The worst value against its limit, which the split takes, is at
        // least that of the first unsound point; not a number: no split helps.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(r.value));
            EXPECT_EQ(r.worst, INFINITY);
        } else {
            EXPECT_NEAR(r.value, c.value, 1e-4f * c.value);
            const float limit = c.courant ? MAX_MORPHOLOGICAL_COURANT : MAX_BED_CHANGE;
            EXPECT_GE(r.worst, r.value / limit);
        }
    }
}

// The sub-steps of a split: the smallest count that brings the worst value
// to its limit, never fewer than two, and past the cap (or for a value
// that is not finite) one more than the cap.
TEST(BedStability, SplitCount) {
    const struct {
        float worst;
        int32_t count;
    } cases[] = {{1.0f, 2},       {1.003f, 2},     {2.0f, 2},        {2.01f, 3}, {7.9f, 8},
                 {1024.0f, 1024}, {1024.5f, 1025}, {INFINITY, 1025}, {NAN, 1025}};
    for (const auto& c : cases)
        EXPECT_EQ(split_count(c.worst, 1024), c.count) << c.worst;
}

TEST(BedStability, StopLineNamesTimePointValueAndRemedy) {
    const float X[] = {0, 0, 10, 20};
    BedStepCheck c;
    c.point = 2;
    c.value = 0.1234f;
    EXPECT_EQ(unstable_step_stop(24840.0, c, X, 4.0f, 2).message,
              "unstable bed at model time 24840 s, point 2 (X = 10.00 m): the step would change "
              "the bed by 0.1234 of the water depth (at most 0.1); lower deltat to 2 s or less "
              "(2 sub-steps)");
    c.courant = true;
    c.point = 3;
    c.value = 1.5f;
    EXPECT_EQ(unstable_step_stop(600.0, c, X, 60.0f, 8).message,
              "unstable bed at model time 600 s, point 3 (X = 20.00 m): morphological Courant "
              "number 1.5 (at most 1); lower deltat to 7.5 s or less (8 sub-steps)");
}

// A beach of 41 points 10 m apart from 3 m below mean level to 1 m above
// it, with mud on its upper half, 0.5 m of sediment over the hard layer and
// only 5 cm in a stretch of the middle.
void beach(test::SweepBench& b) {
    b.grid(41, 10.0f, 3.0f, 7.0f, 10.0f);
    for (int32_t i = 1; i <= b.nx; ++i) {
        const float zb = 3.0f - 0.1f * static_cast<float>(i - 1);
        b.ps->ZB0[i] = zb;
        b.ps->HARD[i] = i >= 14 && i <= 18 ? zb + 0.05f : zb + 0.5f;
        b.ps->PMUD[i] = i > 20 ? 0.3f : 0.0f;
    }
    b.params.pmud = -1.0f;
    b.params.ucmud = 0.1f;
    b.params.gamsl = 0.05f;
}

struct RunTotals {
    double gained = 0.0;   // sediment gained by the interior (kg), from the layers
    double crossed = 0.0;  // net sediment that entered through the two ends (kg)
    double rounding = 0.0; // bound of the single-precision rounding of both (kg)
    int32_t dry_steps = 0; // steps with a dry interior point
    int32_t cut_steps = 0; // steps where a layer ran out
};

// Steps the beach through one tide of 1.2 m amplitude and 0.8 m/s with
// waves, as the time loop does (the step's references, the slope, the sweep,
// the check, the bed update), checking the bounds at every step.
void run_tide(test::SweepBench& b, SweepPath path, RunTotals& tot) {
    set_sweep_path(path);
    b.set_up();
    const float deltat = 10.0f;
    const int32_t steps = 4320; // 12 hours
    const float omega = TWO_PI / 43200.0f;
    ProfileState& ps = *b.ps;
    const float rhod = b.sc.rhod;
    float highest = -1e9f;
    std::vector<float> scratch(4 * (b.nx + 1));
    float* const s = scratch.data();
    for (int32_t k = 1; k <= steps; ++k) {
        const float t = static_cast<float>(k) * deltat;
        ForcingSample f;
        f.level = 1.2f * sinf(omega * t);
        f.velocity = 0.3f * sinf(omega * t + 1.0f);
        f.hs = 0.8f;
        f.tp = 5.0f;
        highest = f.level > highest ? f.level : highest;
        const WaveStepConstants wc = wave_step_constants(f.tp, b.sc);
        b.st = step_references(b.nx, f, wc, b.sc, ps, *b.sw);
        bed_slope(b.nx, ps.NEWZB, ps.X, ps.SLOPE, b.st.flood);
        sweep_step(b.nx, b.sc, b.st, ps, *b.sw, true);

        const BedView bed{b.nx,     rhod,     deltat,  f.velocity, ps.X,         ps.BSEFF,
                          ps.HARD,  ps.QSAND, ps.MLT,  ps.DEPTH,   b.sw->regime, ps.NEWZB,
                          ps.FSAND, ps.DSAND, ps.DMUD, ps.PMUD};
        const BedStepCheck check = first_unsound_point(bed);
        ASSERT_EQ(check.point, 0) << "step " << k << ": " << check.value;

        std::vector<double> before(b.nx + 1);
        std::vector<float> sand_before(ps.DSAND, ps.DSAND + b.nx + 1);
        std::vector<float> mud_before(ps.DMUD, ps.DMUD + b.nx + 1);
        for (int32_t j = 2; j < b.nx; ++j)
            before[j] = static_cast<double>(ps.DSAND[j]) + ps.DMUD[j];
        const float out =
            bed_update(bed, BedScratch{s, s + b.nx + 1, s + 2 * (b.nx + 1), s + 3 * (b.nx + 1)});

        bool dry = false;
        bool cut = false;
        for (int32_t j = 2; j < b.nx; ++j) {
            const double mass = 10.0 * static_cast<double>(ps.BSEFF[j]) * rhod;
            const double now = static_cast<double>(ps.DSAND[j]) + ps.DMUD[j];
            tot.gained += (now - before[j]) * mass;
            // Half a unit in the last place of each stored thickness, before
            // and after, the quotient's rounding, and the rounding of the
            // transports passed on.
            tot.rounding +=
                (std::ldexp(now + before[j], -24) + std::ldexp(std::fabs(now - before[j]), -20)) *
                    mass +
                std::ldexp(std::fabs(ps.QSAND[j]) + std::fabs(ps.MLT[j]), -22) * deltat;
            dry = dry || b.sw->regime[j] == POINT_DRY;
            cut = cut || (ps.DSAND[j] == 0.0f && sand_before[j] > 0.0f) ||
                  (ps.DMUD[j] == 0.0f && mud_before[j] > 0.0f);
        }
        const double crossed = -static_cast<double>(out) * deltat;
        tot.crossed += crossed;
        tot.rounding += std::ldexp(std::fabs(crossed), -22);
        tot.dry_steps += dry ? 1 : 0;
        tot.cut_steps += cut ? 1 : 0;

        for (int32_t i = 1; i <= b.nx; ++i) {
            SCOPED_TRACE(i);
            ASSERT_LE(ps.NEWZB[i], ps.HARD[i]) << "step " << k; // not below the hard layer
            // Not above the highest water level so far, or where it began.
            ASSERT_GE(ps.NEWZB[i], std::fmin(ps.ZB[i], -highest)) << "step " << k;
            if (b.sw->regime[i] == POINT_DRY) continue;
            const float h = ps.DEPTH[i];
            const float critical = sqrtf(GRAVITY * h);
            ASSERT_TRUE(std::isfinite(ps.UM[i]) && std::isfinite(ps.UMAX[i]) &&
                        std::isfinite(ps.QSAND[i]) && std::isfinite(ps.MLT[i]))
                << "step " << k;
            ASSERT_LE(ps.UM[i], critical * (1.0f + 1e-6f)) << "step " << k;
            ASSERT_LE(ps.UMAX[i], critical * (1.0f + 1e-6f)) << "step " << k;
        }
    }
}

TEST(ModelRange, DryingBeachConservesSedimentAndStaysPhysical) {
    std::vector<SweepPath> paths{SweepPath::scalar};
    if (vector_sweep_available()) paths.push_back(SweepPath::automatic);
    for (SweepPath path : paths) {
        SCOPED_TRACE(path == SweepPath::scalar ? "scalar path" : "vector path");
        test::SweepBench b;
        beach(b);
        RunTotals tot;
        run_tide(b, path, tot);
        set_sweep_path(SweepPath::automatic);
        // The run falls dry, meets the hard layer, and moves sediment.
        EXPECT_GT(tot.dry_steps, 1000);
        EXPECT_GT(tot.cut_steps, 0);
        EXPECT_GT(std::fabs(tot.crossed), 1000.0);
        EXPECT_NEAR(tot.gained, tot.crossed, tot.rounding);
    }
}

// The 23-column rows of the blocks of a report, as numbers.
std::vector<std::vector<double>> report_rows(const std::string& report) {
    std::vector<std::vector<double>> rows;
    size_t start = 0;
    while (start < report.size()) {
        size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        const std::string line = report.substr(start, end - start);
        start = end + 1;
        std::vector<double> v;
        const char* p = line.c_str();
        char* next = nullptr;
        for (double x = std::strtod(p, &next); next != p; x = std::strtod(p, &next)) {
            v.push_back(x);
            p = next;
        }
        if (v.size() == 23 && *p == '\0') rows.push_back(v);
        // A table row whose field overflowed (asterisks) does not parse.
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && std::isdigit(static_cast<unsigned char>(line[first])) &&
            line.find('*') != std::string::npos)
            ADD_FAILURE() << "a field overflowed: " << line;
    }
    return rows;
}

// The decks that ran away before these treatments: a 2 km profile from 8 m
// to 1 m depth under a 1 m tide reached velocities of 100 m/s and beds near
// +2000 m; dune1 under a 3 m tide built its bed to about +90 m; the mud
// flat with a 1 min step. Each now ends its run with a report in which the
// velocities stay below sqrt(g h), beds stay above the hard layer and below
// the highest water level, and nothing is not a number.
TEST(ModelRange, RunawayDecksStayPhysical) {
    struct Case {
        const char* id;
        const char* days;
        std::string deck;
    };
    std::string dune3 = test::read_file(test::source_path("examples/dune1/dune1.inp"));
    dune3.replace(dune3.find("'amp_h ' 1.0"), 12, "'amp_h ' 3.0");
    std::string mud60 = test::read_file(test::source_path("examples/mudflat/mudflat.inp"));
    mud60.replace(mud60.find("'deltat' 30.0"), 13, "'deltat' 60.0");
    const std::string slope = "'deltat' 4.0\n'resfle' -3\n'table ' 0\n'hsa   ' 1 1.0\n"
                              "'tsa   ' 1 6.0\n'nwav  ' 1 2\nend\n<tab_1\n2\n"
                              "x zb hard bs dx mud\n0 8.0 12.0 10.0 20.0 0.0\n"
                              "2000 1.0 5.0 10.0 20.0 0.0\n";
    const Case cases[] = {{"slope", "2", slope}, {"dune3", "2", dune3}, {"mud60", "3", mud60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        test::TempDir dir;
        test::write_file(std::string(c.id) + ".inp", c.deck);
        const test::ProgramResult r =
            test::run_in_process(std::string(c.id) + "\n" + c.days + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string report = test::read_file(std::string(c.id) + ".out");
        EXPECT_EQ(report.find("NaN"), std::string::npos);
        EXPECT_EQ(report.find("nan"), std::string::npos);
        double highest = -1e9;
        for (size_t at = report.find("WATER LEVEL TO MSL ="); at != std::string::npos;
             at = report.find("WATER LEVEL TO MSL =", at + 1))
            highest = std::fmax(highest, std::strtod(report.c_str() + at + 20, nullptr));
        const std::vector<std::vector<double>> rows = report_rows(report);
        ASSERT_GT(rows.size(), 100u);
        for (const std::vector<double>& v : rows) {
            // Levels: ZB (2), HARD (3), NEWZB (22); DEPTH (4), UM (6),
            // UMAX (10); the printed values are rounded.
            const double hard = v[3], bed = v[22], depth = v[4];
            EXPECT_GE(bed, hard - 0.0005);
            EXPECT_LE(bed, std::fmax(highest, v[2]) + 0.0005);
            if (depth > 0.05) {
                const double critical = std::sqrt(9.81 * (depth + 0.0005));
                EXPECT_LE(std::fabs(v[6]), critical + 0.0005) << "point " << v[0];
                EXPECT_LE(v[10], critical + 0.005) << "point " << v[0];
            }
        }
    }
}

// dune1 with a step of 10 min: the morphological Courant number passes 1
// on the rising tide; with a fixed step the run stops there, with one line
// on standard error and the report written so far.
TEST(ModelRange, UnstableRunStopsWithOneLineAndKeepsItsReport) {
    test::TempDir dir;
    std::string deck = test::read_file(test::source_path("examples/dune1/dune1.inp"));
    const std::string step = "'deltat' 4.0";
    ASSERT_NE(deck.find(step), std::string::npos);
    deck.replace(deck.find(step), step.size(), "'deltat' 600");
    test::write_file("dune10.inp", deck);
    const test::ProgramResult r = test::run_with_arguments({"-q", "--fixed-step", "dune10", "2"});
    EXPECT_EQ(r.status, 1);
    // One line: the time, the point, the value and the remedy.
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.err.rfind("unstable bed at model time ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" s, point "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("morphological Courant number "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" (at most 1); lower deltat to "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" s or less ("), std::string::npos) << r.err;
    // The report holds the blocks written before the stop, ends with a whole
    // line and has no balance and no elapsed-time line.
    const std::string report = test::read_file("dune10.out");
    EXPECT_EQ(report.rfind("BRAXLIN-MS version: ", 0), 0u);
    EXPECT_NE(report.find("*** MODEL TIME:"), std::string::npos);
    EXPECT_EQ(report.back(), '\n');
    EXPECT_EQ(report.find("sediment balance"), std::string::npos);
    EXPECT_EQ(report.find("elapsed time"), std::string::npos);
}

// The 1000-point benchmark deck at a step of 1 min passes a morphological
// Courant number of 1 on the rising tide: with a fixed step the same step
// and point stop it on any number of threads, with the same report so far.
TEST(ModelRange, UnstableStepIsTheSameOnAnyThreadCount) {
    std::string deck = test::read_file(test::source_path("bench/decks/bench1000.inp"));
    deck.replace(deck.find("'deltat' 4.0"), 12, "'deltat' 60 ");
    std::string first_err;
    std::string first_report;
    for (int32_t n : {1, 3}) {
        SCOPED_TRACE(n);
        set_thread_count(n);
        test::TempDir dir;
        test::write_file("b.inp", deck);
        const test::ProgramResult r = test::run_with_arguments({"-q", "--fixed-step", "b", "1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("; lower deltat to "), std::string::npos) << r.err;
        const std::string report = test::read_file("b.out");
        if (n == 1) {
            first_err = r.err;
            first_report = report;
        } else {
            EXPECT_EQ(r.err, first_err);
            EXPECT_EQ(report, first_report);
        }
    }
    set_thread_count(0);
}

} // namespace
} // namespace braxlin
