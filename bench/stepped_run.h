// A run of a benchmark deck stepped by the benchmark itself: the set-up of
// the program, then the phases of each step on the grid's threads as the
// time loop runs them, without the report; and the signature of the bed it
// leaves. The benchmark measures with it, and the tests check with it that
// the signatures stay as the benchmark printed them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/fnv1a.h"
#include "common/text_file.h"
#include "common/version.h"
#include "forcing/analytic_forcing.h"
#include "model/model_parameters.h"
#include "model/model_types.h"
#include "run/grid_threads.h"
#include "run/time_loop.h"
#include "setup/parameter_set.h"
#include "step/time_step.h"
#include "sweep/flow_and_waves.h"
#include "sweep/stream_constants.h"
#include "sweep/sweep_state.h"

namespace braxlin::bench {

struct SteppedRun {
    int32_t nx = 0;
    std::unique_ptr<ModelParameters> params = std::make_unique<ModelParameters>();
    std::unique_ptr<ProfileState> ps = std::make_unique<ProfileState>();
    std::unique_ptr<SweepScratch> sw = std::make_unique<SweepScratch>();
    StreamConstants stream;
    TidalSetUp tide;
    int32_t wave_class = 1;
    int32_t k = 0;
    bool last_flood = true;

    // The deck at `deck_path` (read only).
    explicit SteppedRun(const std::string& deck_path) {
        InputFile deck;
        OutputFile report;
        SeriesFile series;
        if (!open_input(deck, deck_path) || !open_output(report, "/dev/null")) {
            std::fprintf(stderr, "cannot open the deck %s\n", deck_path.c_str());
            std::exit(1);
        }
        set_up_model(deck, report, series, NMAX, nx, *ps, PROGRAM_VERSION, 0, *params);
        close_input(deck);
        close_output(report);
        tide = tidal_set_up(*params);
        stream = compute_stream_constants(*params);
        initialise_bed(nx, *ps);
        set_up_sweep_geometry(nx, *params, *ps, *sw);
    }

    // The work of the next step; on the grid's threads the steps under way
    // are settled first when the current turns (the references of the step
    // read what the step before wrote at the far end).
    StepWork next(GridThreads* grid = nullptr) {
        ++k;
        const float t = static_cast<float>(static_cast<double>(k) * params->deltat);
        ForcingSample forcing = analytic_forcing(*params, tide, t, wave_class);
        add_second_component(*params, tide, t, forcing);
        const bool flood = forcing.velocity >= 0.0f;
        if (grid != nullptr && flood != last_flood)
            while (grid->unsettled() > 0)
                grid->settle();
        last_flood = flood;
        const WaveStepConstants wc = wave_step_constants(forcing.tp, stream);
        StepWork work;
        work.nx = nx;
        work.stream = &stream;
        work.refs = step_references(nx, forcing, wc, stream, *ps, *sw);
        work.profile = ps.get();
        work.scratch = sw.get();
        work.deltat = params->deltat;
        work.velocity = forcing.velocity;
        return work;
    }

    // `steps` whole steps on the grid's threads, each settled while later
    // ones run, as the time loop does.
    void run(GridThreads& grid, int32_t steps) {
        const int32_t ahead = grid.threads() > 1 ? GridThreads::STEPS_UNSETTLED - 1 : 0;
        for (int32_t n = 0; n < steps; ++n) {
            grid.start_step(next(&grid));
            while (grid.unsettled() > ahead)
                grid.settle();
        }
        while (grid.unsettled() > 0)
            grid.settle();
    }

    // A checksum (FNV-1a) of the bits of the bed: NEWZB, DSAND, DMUD, PMUD.
    uint64_t signature() const {
        uint64_t h = FNV1A_START;
        for (const float* a : {ps->NEWZB, ps->DSAND, ps->DMUD, ps->PMUD}) {
            for (int32_t i = 1; i <= nx; ++i) {
                uint32_t bits = 0;
                std::memcpy(&bits, &a[i], sizeof bits);
                // The bytes from the lowest, whatever the machine's order.
                const unsigned char bytes[4] = {
                    static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                    static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
                h = fnv1a(bytes, sizeof bytes, h);
            }
        }
        return h;
    }
};

// The steps of the signature of each benchmark deck: the threads figures
// step 5000 times up to 2001 points and 1000 times at 10000.
inline int32_t signature_steps(int points) {
    return points > 2001 ? 1000 : 5000;
}

} // namespace braxlin::bench
