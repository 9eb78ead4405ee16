// The estimate of the longest sound time step from the first tidal cycle.
#include "run/stable_step.h"

#include <cmath>
#include <memory>

#include "bed/bed_stability.h"
#include "common/zeroed_record.h"
#include "forcing/analytic_source.h"
#include "forcing/forcing_interpolation.h"
#include "model/model_clock.h"
#include "run/time_loop.h"
#include "step/time_step.h"
#include "sweep/flow_and_waves.h"
#include "sweep/stream_constants.h"
#include "sweep/sweep.h"
#include "sweep/sweep_state.h"

namespace braxlin {

namespace {

// A cycle of the main tide, or of the semi-diurnal tide for a series.
constexpr double SERIES_CYCLE_SECONDS = 12.42 * 3600.0;
// The most steps the estimate takes (a cycle at a very short deltat).
constexpr int32_t MOST_STEPS = 200000;

} // namespace

// Works on its own copy of the parameters and its own zeroed profile, so the caller's deck and
// grid stay as they are. The result keeps its defaults, with limited false and a cycle of 0, when
// there are fewer than 3 points or deltat is zero, negative or NaN.
StableStep estimate_stable_step(const ModelParameters& deck, const ProfileState& grid, int32_t nx,
                                const ForcingSeries* series, int32_t lines) {
    StableStep out;
    if (nx < 3 || !(deck.deltat > 0.0f)) return out;
    ModelParameters params = deck;
    const bool from_series = params.table > 0 && series != nullptr && lines > 0;
    if (from_series) params.hstorm = -1.0f;
    const auto ps = make_zeroed_record<ProfileState>();
    for (int32_t i = 1; i <= nx; ++i) {
        ps->X[i] = grid.X[i];
        ps->ZB0[i] = grid.ZB0[i];
        ps->HARD[i] = grid.HARD[i];
        ps->BS[i] = grid.BS[i];
        ps->PMUD[i] = grid.PMUD[i];
    }
    // Fills ZB and NEWZB from ZB0 and HARD, so it has to follow the copy loop and come before the
    // sweep geometry, which is set up from this profile.
    initialise_bed(nx, *ps);
    const StreamConstants sc = compute_stream_constants(params);
    const auto sw = make_zeroed_record<SweepScratch>();
    set_up_sweep_geometry(nx, params, *ps, *sw);
    const std::unique_ptr<ForcingSource> tide = make_analytic_source(params);
    ForcingLookup lookup;

    out.cycle = !from_series && params.t_per > 0.0f ? 3600.0 * params.t_per : SERIES_CYCLE_SECONDS;
    // Rounded up so the steps cover the whole cycle: 44712 s at a deltat of 60 s is 745.2, so 746
    // steps.
    auto steps = static_cast<int32_t>(std::ceil(out.cycle / params.deltat));
    if (steps > MOST_STEPS) steps = MOST_STEPS;
    if (steps < 1) steps = 1;
    std::vector<float> faces_store(4 * static_cast<size_t>(nx + 1));
    float worst = 0.0f;
    for (int32_t k = 1; k <= steps; ++k) {
        const double time = model_time(k, params.deltat);
        ForcingSample forcing =
            from_series ? sample_forcing(lookup, k, lines, static_cast<float>(time), *series)
                        : tide->at_step(k, time).sample;
        const WaveStepConstants wc = wave_step_constants(forcing.tp, sc);
        StepWork work;
        work.nx = nx;
        work.stream = &sc;
        work.refs = step_references(nx, forcing, wc, sc, *ps, *sw);
        work.profile = ps.get();
        work.scratch = sw.get();
        work.deltat = params.deltat;
        // One call over points 1 to nx treats the grid as a single segment, with a fresh carry in
        // every step.
        work.velocity = forcing.velocity;
        // The step's transports on the initial bed; the bed stays.
        slope_phase(work, 1, nx);
        StepCarry carried;
        local_and_carry_phase(work, 1, nx, carried);
        const BedStepCheck check = first_unsound_point(bed_view(work));
        // The strict comparison keeps the earliest step among equal worst values, so point and
        // time belong to the first one.
        if (check.worst > worst) {
            worst = check.worst;
            out.point = check.worst_point;
            out.time = time;
        }
    }
    if (!(worst > 0.0f)) return out;
    out.limited = true;
    // With a deltat of 60 s, a worst of 1.5 gives 40 s and a worst of 0.5 gives 120 s; an infinite
    // worst gives 0.
    out.deltat = std::isfinite(worst) ? params.deltat / worst : 0.0f;
    out.x = out.point > 0 ? ps->X[out.point] : 0.0f;
    return out;
}

} // namespace braxlin
