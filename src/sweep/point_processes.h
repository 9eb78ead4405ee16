// The per-point formulas of the sweep, one function per process: flow and
// waves, sand transport and mud transport at a point. They are templates
// over the lane type (see lane_math.h): the scalar path computes one point
// with `float`, the vector path eight points at once. Everything that
// depends only on the point and the step is computed here; the loads carried
// from point to point are completed by the carry pass of the sweep.
//
// A dry point (water depth below DRY_DEPTH, or a roughness value C' that is
// not positive) carries no current, waves or transport; its values are
// selected at the end of each process, after the formulas of a wet point.
#pragma once

#include <limits>
#include <utility>

#include "model/model_types.h"
#include "sweep/lane_math.h"
#include "sweep/stream_constants.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// The comparison result of a lane type: bool for float.
template <class L> using LaneMask = decltype(std::declval<L>() < std::declval<L>());

// Flow and waves at a point.
template <class L> struct FlowAtPoint {
    LaneMask<L> dry;
    L h;      // water depth (m)
    L log_h;  // log10 of the water depth (0 at a dry point)
    L cprime; // roughness value C' (0 at a dry point)
    L ux;     // velocity along X, with the sign of the current (m/s)
    L um;     // magnitude of the velocity (m/s)
    L fi;     // angle of the current with the berm line (deg)
    L bseff;  // effective width of the streamtube (m)
    L umax;   // orbital velocity at the bed (m/s)
    L ume;    // effective velocity (m/s)
    L ustar;  // bed shear velocity (m/s)
    L width;  // flow width W across the current (m)
    L path;   // path length along the current per unit X
    L theta;  // Shields parameter (first bed-load formula, else 0)
};

// Angle of the current with the berm line (deg), signed like ux.
template <class L> L current_angle(L ux, L um) {
    using namespace lane;
    L m = abs_(ux) / um;
    m = select(m > 1.0f, L(1.0f), m);
    return asin_(select(ux < 0.0f, -m, m)) / DEGRAD;
}

// Flow and waves at a point of bed depth newzb, streamtube width bs and
// turbulence coefficient r. The angle FI is computed when `with_angle` is
// set; otherwise every point gets the angle of the inflow point.
template <class L>
FlowAtPoint<L> flow_and_waves_at(const SweepConstants& rc, const SweepStep& st, L newzb, L bs, L r,
                                 bool with_angle) {
    using namespace lane;
    using M = LaneMask<L>;
    // Water depth, roughness value, and the current: along X the discharge
    // of the streamtube passes the local cross-section; along the berm the
    // velocity scales with depth and roughness.
    const L h = st.level + newzb;
    const L log_h = log10_(h);
    const L ci = 5.75f * log_h + rc.c0;
    const M dry = (h < DRY_DEPTH) | (ci <= 0.0f);
    const L ux = st.q / (bs * h) * st.sin_a;
    L uy = 0.0f;
    if (st.along_berm)
        uy = st.velocity_cos * pow_ratio_(h, log_h, L(st.href), L(st.log10_href), rc.rnp_half) *
             (ci / st.c1);
    const L um = sqrt_(ux * ux + uy * uy);
    const L abs_ux = abs_(ux);

    // Where the current is practically zero the point takes the angle of the
    // inflow point, the full width and the path factor 1 / sin a.
    const M moving = um > SLACK_VELOCITY;
    L fi = st.fi_inflow;
    if (with_angle) fi = select(moving, current_angle(ux, um), L(st.fi_inflow));
    // Width across the current through which the discharge passes.
    const L w = select(moving, abs_(st.q / (um * h)), bs);
    const L bs_slack = bs / st.sin_a;
    const L bseff = select(moving, (um / abs_ux) * w, bs_slack);
    const L p = select(um < SLACK_VELOCITY, L(st.path_slack), um / abs_ux);

    // Wave number from an explicit approximation of the dispersion
    // relation, then the orbital velocity amplitude at the bed. Without
    // waves (Hs = 0 with a positive period) the amplitude is exactly 0.
    L umax = 0.0f;
    if (st.waves) {
        const L k0h = h / st.lk;
        const L kh = k0h / pow_(1.0f - exp_(-pow_1_25_(k0h)), 0.4f);
        umax = st.pi_hs / (st.tp * sinh_(kh));
    }
    const L ume = abs_(r * um) + rc.game_wave * umax;
    const L ustar = ume / ci;

    L theta = 0.0f;
    if (rc.grain_formula) {
        // Wave friction factor, then the Shields parameter of the orbital
        // motion and the mean current together.
        const L e = exp_(-6.0f + 5.2f * pow_(st.tp * umax / rc.two_pi_d90, -0.19f));
        const L fw = select(e < 0.3f, e, L(0.3f));
        const L uc = um / ci;
        theta = (0.5f * fw * (umax * umax) + uc * uc) / rc.theta_d;
    }

    FlowAtPoint<L> f;
    const L zero = 0.0f;
    f.dry = dry;
    f.h = h;
    f.log_h = select(dry, zero, log_h);
    f.cprime = select(dry, zero, ci);
    f.ux = select(dry, zero, ux);
    f.um = select(dry, zero, um);
    f.fi = select(dry, L(st.fi_inflow), fi);
    f.bseff = select(dry, bs_slack, bseff);
    f.umax = select(dry, zero, umax);
    f.ume = select(dry, zero, ume);
    f.ustar = select(dry, zero, ustar);
    f.width = select(dry, bs, w);
    f.path = select(dry, L(st.path_slack), p);
    f.theta = select(dry, zero, theta);
    return f;
}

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
SandAtPoint<L> sand_transport_at(const SweepConstants& rc, const SweepStep& st,
                                 const FlowAtPoint<L>& f, L pmud, L slope, L fsand, L dx,
                                 LaneMask<L> inflow) {
    using namespace lane;
    const L h = f.h;
    const L um = f.um;
    const L w = f.width;

    // Adaptation base factor (1/m) and the fall ratio of sand.
    const L wave_depth = 1.0f + st.hs / h;
    const L a = rc.alfad / h * (wave_depth * wave_depth);
    const L zs = rc.wsand / f.ustar;

    // Critical velocity: the current part and the wave part weighted by the
    // share of the current in the near-bed velocity, raised by the mud in the
    // bed. In slack water without waves the current part alone counts.
    L ucr = rc.ucsand;
    if (rc.ucsand == 0.0f) {
        const L um_abs = abs_(um);
        const L sum = f.umax + um_abs;
        const L beta = select(sum > 0.0f, um_abs / sum, L(1.0f));
        const L fm = select(pmud == 0.0f, L(1.0f), pow_(1.0f + pmud, rc.rncr));
        ucr = (beta * (rc.ac * f.log_h + rc.bc) + (1.0f - beta) * st.ucrw) * fm;
    }

    // Mobility, kept positive so that its powers stay defined.
    L t = (f.ume - ucr) / rc.us;
    t = select(t > 1e-6f, t, L(1e-6f));

    // Bed-slope factor: less transport up a slope along the current, more
    // down it; not at the inflow point.
    L v = 1.0f;
    if (rc.slope_on) {
        L vs = st.flood ? 1.0f - rc.gamsl10 * slope : 1.0f + rc.gamsl10 * slope;
        vs = select(vs < 0.7f, L(0.7f), vs);
        vs = select(vs > 1.1f, L(1.1f), vs);
        v = select(inflow, L(1.0f), vs);
    }

    const L sand = 1.0f - pmud;
    const L slteq = st.s * rc.kss * um * sand * w * pow_(t, 2.4f) * v;
    L be;
    if (rc.grain_formula) {
        const L theta15 = pow_1_5_(f.theta);
        be = st.s * sand * rc.kb * w * v * theta15 * exp_(-0.05f / theta15);
    } else {
        be = st.s * rc.kb * um * h * sand * w * pow_1_5_(t) * v *
             pow_ratio_(L(rc.d50), L(rc.log10_d50), h, f.log_h, 1.2f);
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
    s.ucr = select(f.dry, L(rc.ucsand), ucr);
    s.be = select(f.dry, zero, be);
    s.carry_weight = select(f.dry, L(1.0f), fsand);
    s.adapt_sand = select(f.dry, L(std::numeric_limits<float>::infinity()), adapt);
    return s;
}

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
MudAtPoint<L> mud_transport_at(const SweepConstants& rc, const SweepStep& st,
                               const FlowAtPoint<L>& f, L adapt_base, L pmud, L dx,
                               bool with_concentration) {
    using namespace lane;
    const L ume = f.ume;
    const L w = f.width;

    const L zm = rc.wsmud / f.ustar;
    const L am = adapt_base * zm * (1.0f + 2.0f * zm);

    L excess = ume - rc.ucmud;
    excess = select(excess > 0.0f, excess, L(0.0f));
    const L mlteq = st.s * pmud * rc.km * w * ume * excess;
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
