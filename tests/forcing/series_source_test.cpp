// A series file as a run's forcing source (chosen by `table` 1): read and
// put through the input rules at the start, looked up at model time, and
// its position carried from one run to the next, a saved position beyond
// the series refused; and the stops of a run whose file is missing or whose
// cycle is too short for the run.
#include "forcing/series_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "common/run_stop.h"
#include "common/text_file.h"
#include "forcing/forcing_source.h"
#include "model/messages.h"
#include "support/simulation_fixture.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

// Checks that count what a source hands them.
struct SeenSeries final : ForcingInputChecks {
    int32_t calls = 0;
    int32_t first_line = 0;
    std::string file;
    void check_series(const ForcingSeries&, const int32_t* line_of,
                      const std::string& name) override {
        ++calls;
        first_line = line_of[1];
        file = name;
    }
};

TEST(SeriesSource, SeriesIsReadCheckedAndLookedUp) {
    test::TempDir dir;
    test::write_file("s.tss", "free text\n*\n2\ntime level velocity alfa_f alfa_e hs tp\n"
                              "0 0.5 0.4 90 90 1.0 6.0\n"
                              "60 1.5 -0.4 90 90 2.0 6.0\n");
    ModelParameters p = test::default_parameters();
    p.table = 1;
    p.forcing_mode = 1;
    p.hstorm = 0.5f;
    auto series = std::make_unique<ForcingSeries>();
    for (const bool resumed_too_far : {false, true}) {
        SeriesFile file;
        file.mode = 1;
        ASSERT_TRUE(open_input(file.in, "s.tss"));
        const auto source = make_forcing_source(p, file, *series);
        ForcingPosition saved;
        saved.wave_class = 3; // carried as it was, unused by a series
        saved.lookup.k = resumed_too_far ? 4 : 1;
        source->resume(saved);
        SeenSeries seen;
        std::FILE* console = std::tmpfile();
        try {
            source->start({&p, &seen, console, true, resumed_too_far});
            EXPECT_FALSE(resumed_too_far);
        } catch (const RunStop& stop) {
            EXPECT_TRUE(resumed_too_far);
            EXPECT_EQ(stop.kind, msg::restart_series_longer().kind);
        }
        std::fclose(console);
        close_input(file.in);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.first_line, 5);
        EXPECT_EQ(seen.file, "s.tss");
        EXPECT_EQ(p.hstorm, -1.0f); // the series' level holds any set-up
        if (resumed_too_far) continue;

        // Half way between the two lines; the line written is the sample.
        const StepForcing f = source->at_step(1, 30.0 * 60.0);
        EXPECT_FLOAT_EQ(f.sample.level, 1.0f);
        EXPECT_FLOAT_EQ(f.sample.hs, 1.5f);
        EXPECT_EQ(f.series_line.level, f.sample.level);
        const ForcingPosition end = source->position();
        EXPECT_EQ(end.series_lines, 2);
        EXPECT_EQ(end.wave_class, 3);
        EXPECT_EQ(end.lookup.k, 2);
    }
}

// A deck in series mode with a two-point grid and one wave class, naming
// the series file "rt series.txt".
std::string series_deck(const std::string& deltat) {
    return "'deltat' " + deltat +
           "\n'resfle' -3\n'table ' 1\n'hsa   ' 1 1.0\n'tsa   ' 1 6.0\n'nwav  ' 1 30\n"
           "end\n<tab_1\n2\nx zb hard bs dx mud\n0 5 8 10 50 0\n100 5 8 10 50 0\n"
           "<tab_2\n'rt series.txt'\n";
}

TEST(SeriesSource, SeriesStops) {
    test::TempDir dir;
    // The named file is absent.
    test::write_file("s.inp", series_deck("4.0"));
    auto r = test::run_in_process("s\n1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "time series file not found\n");

    // A cycle of 0.001 min stops once adding it no longer moves the cycle
    // offset (after about 22.7 days) instead of searching forever.
    test::write_file("rt series.txt", "*\n2\nh\n0 0.5 0.2 90 90 1 6\n0.001 0.5 0.2 90 90 1 6\n");
    test::write_file("c.inp", series_deck("3600.0"));
    r = test::run_in_process("c\n30\n");
    EXPECT_EQ(r.status, 1);
    // The hourly step cannot meet the hourly schedule: a warning, then the
    // stop.
    EXPECT_EQ(r.err, "warning: c.inp:1: deltat = 3600.0 s is not shorter than the 3600.0 s "
                     "between the scheduled reports: only the first and the last step are "
                     "reported\n"
                     "cycle of time series is too short for the length of the run\n");
}

} // namespace
} // namespace braxlin
