// Flow and waves along the streamtube: the turbulence profile and point
// distances fixed for the run, the references of a time step (discharge,
// roughness and depth references, the angle at the inflow point), and at
// each point the water depth, the current vector, the effective width, the
// orbital velocity of the waves, the effective and bed shear velocities and
// the Shields parameter of current and waves.
//
// The formulas at a point are a template over the lane type (see
// lane_math.h): the scalar path computes one point with `float`, the vector
// path eight points at once. A dry point (water depth below DRY_DEPTH, or a
// roughness value C' that is not positive) carries no current or waves; its
// values are selected at the end, after the formulas of a wet point.
//
// Shallow water: the continuity velocity Q / (BS h) grows without bound as
// the depth shrinks, but a section cannot pass its discharge subcritically
// faster than the critical velocity sqrt(g h). Where the current would be
// faster, the excess discharge leaves the streamtube: the velocity is held
// at sqrt(g h) with its direction kept, and the flow width, effective width
// and path factor stay those of the full discharge. The orbital velocity of
// the waves at the bed is held at sqrt(g h) as well (a wave that would move
// the water faster breaks). Below Froude number 1 nothing changes.
#pragma once

#include <cstdint>
#include <utility>

#include "model/model_constants.h"
#include "model/model_parameters.h"
#include "model/model_types.h"
#include "sweep/lane_math.h"
#include "sweep/stream_constants.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// Flood source: the first point with X > xrfld; ebb source: the last point
// with X < xrebb. 0 when no point qualifies.
struct TurbulenceSources {
    int32_t flood = 0;
    int32_t ebb = 0;
};

TurbulenceSources turbulence_sources(int32_t nx, const float* X, float xrfld, float xrebb);

// Turbulence coefficient at distance d (m) beyond the source: a linear rise
// over the length l1, then a decay back to 1 over the length l2.
float turbulence_coefficient(float d, float ro, float l1, float l2);

// Fills the run-constant arrays of the sweep: the turbulence coefficients of
// both phases and the distances to the previous point of either sweep.
void set_up_sweep_geometry(int32_t nx, const ModelParameters& params, const ProfileState& ps,
                           SweepScratch& sw);

// The comparison result of a lane type: bool for float.
template <class L> using LaneMask = decltype(std::declval<L>() < std::declval<L>());

// Flow and waves at a point.
template <class L> struct FlowAtPoint {
    LaneMask<L> dry;
    LaneMask<L> shallow; // wet, with the transports tapered or the current held
    LaneMask<L> held;    // the current held at sqrt(g h) (meaningful where not dry)
    L h;                 // water depth (m)
    L log_h;             // log10 of the water depth (0 at a dry point)
    L cprime;            // roughness value C' (0 at a dry point)
    L ux;                // velocity along X, with the sign of the current (m/s)
    L um;                // magnitude of the velocity, at most sqrt(g h) (m/s)
    L fi;                // angle of the current with the berm line (deg)
    L bseff;             // effective width of the streamtube (m)
    L umax;              // orbital velocity at the bed (m/s)
    L ume;               // effective velocity (m/s)
    L ustar;             // bed shear velocity (m/s)
    L width;             // flow width W across the current (m)
    L path;              // path length along the current per unit X
    L theta;             // Shields parameter (first bed-load formula, else 0)
    L taper;             // share of the full sediment transport the depth allows (0 to 1)
};

// Angle of the current with the berm line (deg), signed like ux.
template <class L> L current_angle(L ux, L um) {
    using namespace lane;
    L m = abs_(ux) / um;
    m = min_(L(1.0f), m);
    return asin_(select(ux < 0.0f, -m, m)) / DEGRAD;
}

// The terms of a point that depend on its bed depth alone.
template <class L> struct DepthAtPoint {
    L h;        // water depth (m)
    L log_h;    // log10 of the water depth
    L ci;       // roughness value C'
    L critical; // critical velocity sqrt(g h) (m/s)
    L umax;     // orbital velocity of the waves at the bed (m/s)
};

// The depth terms at a point of bed depth newzb: water depth, roughness
// value, critical velocity, and the orbital velocity of the waves. They
// hold the longest chains of dependent operations of the local pass, which
// computes them first.
template <class L>
DepthAtPoint<L> depth_terms_at(const StreamConstants& stream, const SweepStep& st, L newzb) {
    using namespace lane;
    DepthAtPoint<L> d;
    d.h = st.level + newzb;
    d.log_h = log10_(d.h);
    d.ci = 5.75f * d.log_h + stream.c0;
    d.critical = sqrt_(GRAVITY * d.h);
    // Wave number from an explicit approximation of the dispersion
    // relation, then the orbital velocity amplitude at the bed, at most the
    // critical velocity (see above). Without waves (Hs = 0 with a positive
    // period) the amplitude is exactly 0.
    d.umax = 0.0f;
    if (st.waves) {
        const L k0h = d.h / st.lk;
        const L kh = k0h / pow_(1.0f - exp_(-pow_1_25_(k0h)), 0.4f);
        const L umax = st.pi_hs / (st.tp * sinh_(kh));
        d.umax = min_(d.critical, umax);
    }
    return d;
}

// Flow and waves at a point with the depth terms d, streamtube width bs and
// turbulence coefficient r. The angle FI is computed when `with_angle` is
// set; otherwise every point gets the angle of the inflow point.
template <class L>
FlowAtPoint<L> flow_at(const StreamConstants& stream, const SweepStep& st, const DepthAtPoint<L>& d,
                       L bs, L r, bool with_angle) {
    using namespace lane;
    using M = LaneMask<L>;
    // The current: along X the discharge of the streamtube passes the local
    // cross-section; along the berm the velocity scales with depth and
    // roughness.
    const L h = d.h;
    const L log_h = d.log_h;
    const L ci = d.ci;
    const M dry = (h < DRY_DEPTH) | (ci <= 0.0f);
    const L ux = st.q / (bs * h) * st.sin_a;
    L uy = 0.0f;
    if (st.along_berm)
        uy = st.velocity_cos * pow_ratio_(h, log_h, L(st.href), L(st.log10_href), stream.rnp_half) *
             (ci / st.c1);
    const L um_full = sqrt_(ux * ux + uy * uy);
    const L abs_ux = abs_(ux);

    // Where the current is practically zero the point takes the angle of the
    // inflow point, the full width and the path factor 1 / sin a.
    const M moving = um_full > SLACK_VELOCITY;
    L fi = st.fi_inflow;
    if (with_angle) fi = select(moving, current_angle(ux, um_full), L(st.fi_inflow));
    // Width across the current through which the discharge passes.
    const L w = select(moving, abs_(st.q / (um_full * h)), bs);
    const L bs_slack = bs / st.sin_a;
    const L bseff = select(moving, (um_full / abs_ux) * w, bs_slack);
    const L p = select(um_full < SLACK_VELOCITY, L(st.path_slack), um_full / abs_ux);

    // The velocity bound of shallow water (see above).
    const L critical = d.critical;
    const M supercritical = um_full > critical;
    const L um = select(supercritical, critical, um_full);
    const L ux_held = select(supercritical, ux * (critical / um_full), ux);

    // The share of the sediment transport between the dry depth and the
    // sediment threshold depth; NaN depths give 0.
    const L share = (h - DRY_DEPTH) * (1.0f / (SEDIMENT_DEPTH - DRY_DEPTH));
    const L taper = min_(max_(share, L(0.0f)), L(1.0f));

    const L umax = d.umax;
    const L ume = abs_(r * um) + stream.game_wave * umax;
    const L ustar = ume / ci;

    L theta = 0.0f;
    if (stream.grain_formula) {
        // Wave friction factor, then the Shields parameter of the orbital
        // motion and the mean current together.
        const L e = exp_(-6.0f + 5.2f * pow_(st.tp * umax / stream.two_pi_d90, -0.19f));
        const L fw = min_(e, L(0.3f));
        const L uc = um / ci;
        theta = (0.5f * fw * (umax * umax) + uc * uc) / stream.theta_d;
    }

    FlowAtPoint<L> f;
    const L zero = 0.0f;
    f.dry = dry;
    f.h = h;
    f.log_h = select(dry, zero, log_h);
    f.cprime = select(dry, zero, ci);
    f.ux = select(dry, zero, ux_held);
    f.um = select(dry, zero, um);
    f.fi = select(dry, L(st.fi_inflow), fi);
    f.bseff = select(dry, bs_slack, bseff);
    f.umax = select(dry, zero, umax);
    f.ume = select(dry, zero, ume);
    f.ustar = select(dry, zero, ustar);
    f.width = select(dry, bs, w);
    f.path = select(dry, L(st.path_slack), p);
    f.theta = select(dry, zero, theta);
    f.taper = select(dry, zero, taper);
    f.shallow = (taper < 1.0f) | supercritical;
    f.held = supercritical;
    return f;
}

// Flow and waves at a point of bed depth newzb, streamtube width bs and
// turbulence coefficient r.
template <class L>
FlowAtPoint<L> flow_and_waves_at(const StreamConstants& stream, const SweepStep& st, L newzb, L bs,
                                 L r, bool with_angle) {
    return flow_at(stream, st, depth_terms_at(stream, st, newzb), bs, r, with_angle);
}

// True when a point of water depth h and roughness value c' is dry.
inline bool point_is_dry(float h, float cprime) {
    return h < DRY_DEPTH || cprime <= 0.0f;
}

// The references of the step, from the forcing (level, velocity, angle
// factors, Hs, Tp) and the wave constants of the step.
SweepStep step_references(int32_t nx, const ForcingSample& forcing, const WaveStepConstants& wc,
                          const StreamConstants& stream, const ProfileState& ps,
                          const SweepScratch& sw);

} // namespace braxlin
