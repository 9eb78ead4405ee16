// The analytic tide as a run's forcing source (chosen by `table` 0): what it
// gives a step, the main and the second tidal component, and the wave class
// it carries from one run to the next.
#include "forcing/analytic_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "forcing/analytic_forcing.h"
#include "forcing/forcing_source.h"
#include "support/simulation_fixture.h"

namespace braxlin {
namespace {

TEST(AnalyticSource, AnalyticTideStepsTheMainAndTheSecondComponent) {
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

} // namespace
} // namespace braxlin
