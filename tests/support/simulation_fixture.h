// Test fixture of the simulation: the keyword defaults, a small grid in a
// heap-allocated profile state, and one sweep of a time step with a given
// forcing.
#pragma once

#include <cstdint>
#include <memory>

#include "deck/keyword_table.h"
#include "model/model_parameters.h"
#include "model/model_types.h"
#include "run/time_loop.h"
#include "sweep/flow_and_waves.h"
#include "sweep/local_pass.h"
#include "sweep/stream_constants.h"
#include "sweep/sweep.h"
#include "sweep/sweep_state.h"

namespace braxlin::test {

// The settings of a keyword section that names no keyword, with no wave
// classes and the analytic forcing mode: the keyword table's defaults.
inline ModelParameters default_parameters() {
    return default_model_parameters();
}

// A grid of nx points spaced dx apart, all with bed depth zb, hard layer at
// hard and width bs, in a profile state on the heap, with the sweep's
// scratch arrays.
struct SweepBench {
    ModelParameters params = default_parameters();
    std::unique_ptr<ProfileState> ps = std::make_unique<ProfileState>();
    std::unique_ptr<SweepScratch> sw = std::make_unique<SweepScratch>();
    int32_t nx = 0;
    StreamConstants sc;
    SweepStep st;

    void grid(int32_t n, float dx, float zb, float hard, float bs) {
        nx = n;
        for (int32_t i = 1; i <= n; ++i) {
            ps->X[i] = static_cast<float>(i - 1) * dx;
            ps->ZB0[i] = zb;
            ps->HARD[i] = hard;
            ps->BS[i] = bs;
            ps->PMUD[i] = 0.0f;
        }
    }

    // Sets the run up from params and the grid (call after changing either).
    void set_up() {
        sc = compute_stream_constants(params);
        initialise_bed(nx, *ps);
        set_up_sweep_geometry(nx, params, *ps, *sw);
    }

    // One sweep with the given forcing.
    void sweep(float level, float velocity, float hs, float tp, float sin_a = 1.0f,
               float cos_a = 0.0f) {
        ForcingSample f;
        f.level = level;
        f.velocity = velocity;
        f.sin_f = f.sin_e = sin_a;
        f.cos_f = f.cos_e = cos_a;
        f.hs = hs;
        f.tp = tp;
        const WaveStepConstants wc = wave_step_constants(tp, sc);
        st = step_references(nx, f, wc, sc, *ps, *sw);
        sweep_local(nx, sc, st, *ps, *sw);
        sweep_carry(nx, sc, st, *ps, *sw);
    }

    // The local pass at point i of the last sweep: the values handed from
    // flow and waves to the transports without being stored.
    LocalPoint<float> point(int32_t i) const {
        const PointInputs<float> in{ps->NEWZB[i], ps->BS[i],    st.r[i],  ps->PMUD[i],
                                    ps->SLOPE[i], ps->FSAND[i], st.dx[i], i == st.inflow};
        return local_pass_at(sc, st, in, true, true);
    }
};

// A uniform grid of 6 points 10 m apart, 5 m deep, 10 m wide: the transport
// tests' grid.
inline SweepBench uniform_bench() {
    SweepBench b;
    b.grid(6, 10.0f, 5.0f, 10.0f, 10.0f);
    return b;
}

} // namespace braxlin::test
