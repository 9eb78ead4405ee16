// The forcing sources: the choice by the keyword `table`, what each gives a
// step, and the position each carries from one run to the next.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/run_stop.h"
#include "common/text_file.h"
#include "forcing/analytic_forcing.h"
#include "forcing/forcing_source.h"
#include "model/messages.h"
#include "support/simulation_fixture.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

TEST(ForcingSource, AnalyticTideStepsTheMainAndTheSecondComponent) {
    ModelParameters p = test::default_parameters();
    p.amp_h2 = 0.2f;
    p.amp_v2 = 0.1f;
    p.t_per2 = 24.0f;
    p.wave_classes = 2;
    p.nwav[1] = 1;
    p.nwav[2] = 1;
    p.hsa[1] = 0.5f;
    p.tsa[1] = 5.0f;
    p.hsa[2] = 1.5f;
    p.tsa[2] = 8.0f;
    SeriesFile file;
    auto series = std::make_unique<ForcingSeries>();
    const auto source = make_forcing_source(p, file, *series);
    source->start({&p, nullptr, nullptr, false, false});

    // The source gives what the analytic functions give, step by step.
    const TidalSetUp tide = tidal_set_up(p);
    int32_t wave_class = 1;
    for (const double time : {3.0 * 3600.0, 86400.0 + 60.0}) {
        const StepForcing f = source->at_step(1, time);
        const float t = static_cast<float>(time);
        const ForcingSample main = analytic_forcing(p, tide, t, wave_class);
        ForcingSample full = main;
        add_second_component(p, tide, t, full);
        EXPECT_EQ(f.series_line.level, main.level);
        EXPECT_EQ(f.series_line.velocity, main.velocity);
        EXPECT_EQ(f.sample.level, full.level);
        EXPECT_EQ(f.sample.velocity, full.velocity);
        EXPECT_NE(f.sample.level, f.series_line.level);
        EXPECT_EQ(f.sample.hs, main.hs);
    }
    // On day 2 the climate has moved to its second class; the position
    // keeps it, and a source resumed from it goes on in that class.
    const ForcingPosition at_end = source->position();
    EXPECT_EQ(at_end.wave_class, 2);
    const auto resumed = make_forcing_source(p, file, *series);
    resumed->resume(at_end);
    EXPECT_EQ(resumed->at_step(2, 3600.0).sample.hs, 1.5f);
}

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

TEST(ForcingSource, SeriesIsReadCheckedAndLookedUp) {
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

} // namespace
} // namespace braxlin
