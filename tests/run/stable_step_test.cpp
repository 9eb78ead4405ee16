// The estimate of the longest stable time step from a deck's first tidal
// cycle, held against runs with a fixed step: at twice the estimate the
// first cycle has an unsound step, at half of it none (the bed of the run
// moves during the cycle, the estimate's does not).
#include "run/stable_step.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "check/deck_check.h"
#include "support/golden_support.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

// The model time of the stop of a fixed-step run (s); -1 when it ran through.
double stop_time(const std::string& deck, float deltat) {
    std::string text = deck;
    const std::string key = "'deltat' 4.0";
    char value[32];
    std::snprintf(value, sizeof value, "'deltat' %.3f", static_cast<double>(deltat));
    text.replace(text.find(key), key.size(), value);
    test::write_file("d.inp", text);
    const test::ProgramResult r = test::run_with_arguments({"-q", "--fixed-step", "d", "1"});
    if (r.status == 0) return -1.0;
    const std::string head = "unstable bed at model time ";
    const size_t at = r.err.find(head);
    EXPECT_NE(at, std::string::npos) << r.err;
    return at == std::string::npos ? 0.0 : std::strtod(r.err.c_str() + at + head.size(), nullptr);
}

TEST(StableStep, EstimateSeparatesSoundFromUnsoundStepsOfTheFirstCycle) {
    for (const char* source : {"examples/dune1/dune1.inp", "bench/decks/bench1000.inp"}) {
        SCOPED_TRACE(source);
        test::TempDir dir;
        const std::string deck = test::read_file(test::source_path(source));
        test::write_file("d.inp", deck);
        const DeckCheckResult checked = check_deck("d.inp");
        ASSERT_NE(checked.model, nullptr);
        const DeckModel& m = *checked.model;
        const StableStep s =
            estimate_stable_step(m.params, *m.grid, m.nx, m.series.get(), m.series_lines);
        ASSERT_TRUE(s.limited);
        ASSERT_GT(s.point, 1);
        ASSERT_LT(s.point, m.nx);
        const double cycle = s.cycle;
        const double early = stop_time(deck, 2.0f * s.deltat);
        EXPECT_GT(early, 0.0);
        EXPECT_LE(early, cycle);
        const double late = stop_time(deck, 0.5f * s.deltat);
        EXPECT_TRUE(late < 0.0 || late > cycle) << late;
    }
}

} // namespace
} // namespace braxlin
