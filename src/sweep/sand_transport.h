// Sand transport at a point of the sweep: the critical velocity of the sand
// bed, the mobility, the bed-slope factor, the equilibrium suspended load and
// bed load, and the adaptation step of the suspended load towards its
// equilibrium over the path from the previous point. The bed load and the
// adapted suspended load carried from point to point are completed by the
// carry pass of the sweep. The formulas are a template over the lane type,
// like those of flow and waves.
#pragma once

#include <limits>

#include "sweep/flow_and_waves.h"
#include "sweep/lane_math.h"
#include "sweep/stream_constants.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// Sand transport at a point.
template <class L> struct SandAtPoint {
    L slteq;        // equilibrium suspended load SLTEQ (kg/s)
    L adapt_base;   // adaptation base factor a (1/m)
    L ucr;          // critical velocity of the sand bed (m/s)
    L be;           // equilibrium bed load (kg/s)
    L carry_weight; // share by which the bed load moves towards BE
    L adapt_sand;   // adaptation step A of the suspended load
};

// The local part of the sand transport at a point with mud fraction pmud,
// bed slope, sand deficit fsand and distance dx to the previous point of
// the sweep; `inflow` marks the inflow point, where the slope does not act.
template <class L>
SandAtPoint<L> sand_transport_at(const StreamConstants& stream, const SweepStep& st,
                                 const FlowAtPoint<L>& f, L pmud, L slope, L fsand, L dx,
                                 LaneMask<L> inflow) {
    using namespace lane;
    const L h = f.h;
    const L um = f.um;
    const L w = f.width;

    // Adaptation base factor (1/m) and the fall ratio of sand.
    const L wave_depth = 1.0f + st.hs / h;
    const L a = stream.alfad / h * (wave_depth * wave_depth);
    const L zs = stream.wsand / f.ustar;

    // Critical velocity: the current part and the wave part weighted by the
    // share of the current in the near-bed velocity, raised by the mud in the
    // bed. In slack water without waves the current part alone counts.
    L ucr = stream.ucsand;
    if (stream.ucsand == 0.0f) {
        const L um_abs = abs_(um);
        const L sum = f.umax + um_abs;
        const L beta = select(sum > 0.0f, um_abs / sum, L(1.0f));
        // Without mud the power is exactly 1 (so also in the vector lane).
        const L fm = pow_(1.0f + pmud, stream.rncr);
        ucr = (beta * (stream.ac * f.log_h + stream.bc) + (1.0f - beta) * st.ucrw) * fm;
    }

    // Mobility, kept positive so that its powers stay defined.
    L t = (f.ume - ucr) / stream.us;
    t = max_(t, L(1e-6f));

    // Bed-slope factor: less transport up a slope along the current, more
    // down it; not at the inflow point.
    L v = 1.0f;
    if (stream.slope_on) {
        L vs = st.flood ? 1.0f - stream.gamsl10 * slope : 1.0f + stream.gamsl10 * slope;
        vs = min_(L(1.1f), max_(L(0.7f), vs));
        v = select(inflow, L(1.0f), vs);
    }

    const L sand = 1.0f - pmud;
    // The equilibrium loads taper to 0 towards the dry depth.
    const L slteq = st.s * stream.kss * um * sand * w * pow_(t, 2.4f) * v * f.taper;
    L be;
    if (stream.grain_formula) {
        const L theta15 = pow_1_5_(f.theta);
        be = st.s * sand * stream.kb * w * v * theta15 * exp_(-0.05f / theta15) * f.taper;
    } else {
        be = st.s * stream.kb * um * h * sand * w * pow_1_5_(t) * v *
             pow_ratio_(L(stream.d50), L(stream.log10_d50), h, f.log_h, 1.2f) * f.taper;
    }
    // Implicit upwind step of the relaxation over the path from the previous
    // point, with the adaptation length 1 / (a zs (1 + 2 zs)).
    const L adapt = a * zs * (1.0f + 2.0f * zs) * dx * f.path;

    // A dry point has no loads; the carry pass then sets the carried loads
    // to 0 (carry weight 1, an infinite adaptation step). Without a depth it
    // has no computed critical velocity: the user's value or 0.
    SandAtPoint<L> s;
    const L zero = 0.0f;
    s.slteq = select(f.dry, zero, slteq);
    s.adapt_base = select(f.dry, zero, a);
    s.ucr = select(f.dry, L(stream.ucsand), ucr);
    s.be = select(f.dry, zero, be);
    s.carry_weight = select(f.dry, L(1.0f), fsand);
    s.adapt_sand = select(f.dry, L(std::numeric_limits<float>::infinity()), adapt);
    return s;
}

} // namespace braxlin
