// The warnings of a run outside the model's range and the run's summary:
// what a tally of steps makes of the counts, the first place and time and
// the bed beside an end point; end to end on a shoaling profile, the same
// lines on one and several threads, and a summary whose balance closes.
#include "run/range_warnings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/zeroed_record.h"
#include "model/messages.h"
#include "step/time_step.h"
#include "support/golden_support.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

using test::run_in_process;
using test::run_with_arguments;
using test::TempDir;
using test::write_file;

// What the warnings write for the tallies of `steps` (one per settled step)
// on a grid of five points 10 m apart, of depth 5 m at point 1 and 1 m at
// point 5, whose beds beside the ends moved by `moved_2` and `moved_4` m.
std::string warnings_for(const std::vector<StepTally>& steps, int32_t first_step, float moved_2,
                         float moved_4) {
    const auto ps = make_zeroed_record<ProfileState>();
    const float depth[] = {0.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f};
    for (int32_t i = 1; i <= 5; ++i) {
        ps->X[i] = 10.0f * static_cast<float>(i - 1);
        ps->ZB[i] = depth[i];
        ps->NEWZB[i] = depth[i];
    }
    ps->NEWZB[2] -= moved_2;
    ps->NEWZB[4] += moved_4;
    ModelParameters params;
    params.deltat = 60.0f;
    char* text = nullptr;
    size_t size = 0;
    std::FILE* err = open_memstream(&text, &size);
    RangeWarnings w(err);
    w.start({5, first_step, first_step + 99, 100, 1600.0f, &params, ps.get()});
    int32_t k = 0;
    for (const StepTally& t : steps)
        w.settled({++k, 0.0f, 0.0f, t});
    w.end();
    std::fclose(err);
    std::string out(text, size);
    std::free(text);
    return out;
}

StepTally held_at(int32_t count, int32_t first) {
    StepTally t;
    t.held = count;
    t.first_held = first;
    return t;
}

StepTally waves_at(int32_t count, int32_t first) {
    StepTally t;
    t.high_waves = count;
    t.first_high_wave = first;
    return t;
}

TEST(RangeWarnings, CountsTheStepsTheMostPointsAndTheFirstPlace) {
    struct Case {
        const char* name;
        std::vector<StepTally> steps;
        int32_t first_step; // the run's first step (later than 1 after a restart)
        float moved_2;
        float moved_4;
        std::string expected;
    };
    const std::string nothing;
    const Case cases[] = {
        {"a sound run", {StepTally{}, StepTally{}}, 1, 0.0f, 0.0f, nothing},
        {"held in two steps, first at point 4 of the second",
         {StepTally{}, held_at(1, 4), held_at(3, 2)},
         1,
         0.0f,
         0.0f,
         msg::current_held(2, 3, 30.0f, 120.0) + "\n"},
        {"after a restart the time goes on",
         {held_at(2, 5)},
         101,
         0.0f,
         0.0f,
         msg::current_held(1, 2, 40.0f, 6060.0) + "\n"},
        {"waves and a held current, each once",
         {waves_at(2, 3), held_at(1, 5), waves_at(1, 5)},
         1,
         0.0f,
         0.0f,
         msg::current_held(1, 1, 40.0f, 120.0) + "\n" +
             msg::waves_above_breaking(2, 2, 20.0f, 60.0, BREAKING_SHARE) + "\n"},
        // 0.2 of 5 m beside point 1, of 1 m beside point 5.
        {"the beds beside the ends just within their share", {}, 1, 0.99f, 0.19f, nothing},
        {"both beyond it",
         {},
         1,
         1.01f,
         0.21f,
         msg::end_bed_moved(2, 10.0f, 1, 1.01f, END_BED_SHARE, 5.0f) + "\n" +
             msg::end_bed_moved(4, 30.0f, 5, 0.21f, END_BED_SHARE, 1.0f) + "\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(warnings_for(c.steps, c.first_step, c.moved_2, c.moved_4), c.expected) << c.name;
}

// A 2 km profile from 8 m to 1 m of a constant width of 10 m: the ebb
// carries the streamtube's discharge into the shallow end, the waves of 1 m
// are higher than 0.8 of the depth there, and the bed beside the last point
// rises by most of its depth.
const char* const SHOAL_DECK = "'deltat' 4.0\n"
                               "'resfle' 0\n"
                               "'hsa   ' 1 1.0\n"
                               "'tsa   ' 1 6.0\n"
                               "'nwav  ' 1 2\n"
                               "'amp_h ' 1.0\n"
                               "'amp_v ' 0.7\n"
                               "end\n"
                               "<tab_1\n"
                               "2\n"
                               "x zb hard bs dx mud\n"
                               "0 8.0 12.0 10.0 10.0 0.0\n"
                               "2000 1.0 12.0 10.0 10.0 0.0\n";

TEST(RangeWarnings, ShoalingProfileWarnsOnceEachOnAnyThreadCount) {
    TempDir dir;
    write_file("shoal.inp", SHOAL_DECK);
    const auto one = run_with_arguments({"--threads", "1", "shoal", "2"});
    ASSERT_EQ(one.status, 0) << one.err;
    for (const char* what : {"the current was held at the critical velocity",
                             "the wave height Hs was above 0.8 of the water depth",
                             "the bed at point 200 (X = 1990.00 m), beside the end point 201"}) {
        const std::string line = std::string("warning: ") + what;
        const size_t at = one.err.find(line);
        EXPECT_NE(at, std::string::npos) << what << " in:\n" << one.err;
        EXPECT_EQ(one.err.find(line, at + 1), std::string::npos) << what << " twice";
    }
    const auto four = run_with_arguments({"--threads", "4", "shoal", "2"});
    ASSERT_EQ(four.status, 0) << four.err;
    EXPECT_EQ(four.err, one.err);
    const auto summary = [](const std::string& out) { return out.substr(0, out.find(" elapsed")); };
    EXPECT_EQ(summary(four.out), summary(one.out));
    // The dialogue shows the same warnings and no summary; --quiet no summary.
    const auto dialogue = run_in_process("shoal\n2\n");
    EXPECT_EQ(dialogue.err, one.err);
    EXPECT_EQ(dialogue.out.find(" sediment: "), std::string::npos) << dialogue.out;
    EXPECT_TRUE(run_with_arguments({"-q", "shoal", "2"}).out.empty());
}

TEST(RunSummary, BalanceOfTheEndFacesCloses) {
    // The storm example: a uniform grid whose current runs along X, so the
    // bed's volumes change by exactly what passes the two end faces.
    TempDir dir;
    test::copy_source_file("examples/storm/storm.inp", "storm.inp");
    const auto r = run_with_arguments({"storm", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    double deposited = 0.0, eroded = 0.0, in = 0.0, x_in = 0.0, out = 0.0, x_out = 0.0;
    double miss = 0.0;
    ASSERT_EQ(std::sscanf(r.out.c_str(),
                          " sediment: %lf m3 deposited, %lf m3 eroded; through the end points %lf "
                          "m3 in at X = %lf m, %lf m3 out at X = %lf m; the balance closes within "
                          "%lf m3",
                          &deposited, &eroded, &in, &x_in, &out, &x_out, &miss),
              7)
        << r.out;
    EXPECT_GT(eroded + deposited, 100.0);
    EXPECT_NEAR((deposited - eroded) - (in - out), 0.0, 0.15);
    EXPECT_LE(miss, 0.1);
    EXPECT_EQ(x_in, 0.0);
    EXPECT_EQ(x_out, 600.0);
    EXPECT_NE(r.out.find("\n largest bed change: the bed "), std::string::npos) << r.out;
}

} // namespace
} // namespace braxlin
