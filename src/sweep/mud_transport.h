// Mud transport at a point of the sweep: the equilibrium mud transport and
// concentration, and the adaptation step of the mud load towards its
// equilibrium over the path from the previous point. The adapted mud load
// carried from point to point is completed by the carry pass of the sweep.
// The formulas are a template over the lane type, like those of flow and
// waves.
#pragma once

#include <limits>

#include "sweep/flow_and_waves.h"
#include "sweep/lane_math.h"
#include "sweep/stream_constants.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// Mud transport at a point.
template <class L> struct MudAtPoint {
    L mlteq;     // equilibrium mud transport MLTEQ (kg/s)
    L cmude;     // equilibrium mud concentration CMUDE (kg/m3)
    L adapt_mud; // adaptation step Am of the mud load
};

// The local part of the mud transport at a point, after its sand transport
// (whose adaptation base factor it uses). The concentration is computed
// when `with_concentration` is set, else left 0.
template <class L>
MudAtPoint<L> mud_transport_at(const StreamConstants& stream, const SweepStep& st,
                               const FlowAtPoint<L>& f, L adapt_base, L pmud, L dx,
                               bool with_concentration) {
    using namespace lane;
    const L ume = f.ume;
    const L w = f.width;

    const L zm = stream.wsmud / f.ustar;
    const L am = adapt_base * zm * (1.0f + 2.0f * zm);

    L excess = ume - stream.ucmud;
    excess = max_(excess, L(0.0f));
    // The equilibrium load tapers to 0 towards the dry depth.
    const L mlteq = st.s * pmud * stream.km * w * ume * excess * f.taper;
    // Without any effective velocity there is no equilibrium concentration.
    L cmude = 0.0f;
    if (with_concentration) cmude = select(ume > 0.0f, abs_(mlteq / (f.h * w * ume)), L(0.0f));
    const L adapt = am * dx * f.path;

    MudAtPoint<L> m;
    const L zero = 0.0f;
    m.mlteq = select(f.dry, zero, mlteq);
    m.cmude = select(f.dry, zero, cmude);
    m.adapt_mud = select(f.dry, L(std::numeric_limits<float>::infinity()), adapt);
    return m;
}

} // namespace braxlin
