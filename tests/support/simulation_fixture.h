// Test fixture of the simulation: the keyword defaults, a small grid in a
// heap-allocated profile state, and one sweep of a time step with a given
// forcing.
#pragma once

#include <cstdint>
#include <memory>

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
// classes and the analytic forcing mode.
inline ModelParameters default_parameters() {
    ModelParameters p;
    p.pmud = 0.0f;
    p.ucmud = 0.0f;
    p.wsmud = 0.00005f;
    p.gammud = 1.0f;
    p.gamsl = 0.0f;
    p.hstorm = 0.0f;
    p.amp_h = 1.0f;
    p.vcons = 0.0f;
    p.amp_v = 0.7f;
    p.phase = 2.0f;
    p.t_per = 12.0f;
    p.te = 20.0f;
    p.rhow = 1025.0f;
    p.rhos = 2650.0f;
    p.por = 0.4f;
    p.d50 = 0.00025f;
    p.d90 = 0.0005f;
    p.wsand = 0.02f;
    p.rncr = 1.5f;
    p.rks = 0.1f;
    p.gamb = 1.0f;
    p.gams = 1.0f;
    p.game = 1.0f;
    p.alfad = 1.0f;
    p.ro = 0.2f;
    p.xrfld = 100.0f;
    p.bh = 0.0f;
    p.deltat = 4.0f;
    p.gamsb = 0.001f;
    p.gambh1 = 1.0f;
    p.gambh2 = 1.0f;
    p.iswr = 1;
    p.ucsand = 0.0f;
    p.t_per2 = 0.0f;
    p.amp_h2 = 0.0f;
    p.amp_v2 = 0.0f;
    p.xrebb = 100.0f;
    p.table = 0;
    p.alfa_f = 90.0f;
    p.alfa_e = 90.0f;
    p.rnp = 1.0f;
    p.ibedtr = 1;
    p.wave_classes = 0;
    p.schedule_mode = 0;
    p.forcing_mode = 0;
    return p;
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

} // namespace braxlin::test
