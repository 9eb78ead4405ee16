// The local pass of the sweep at a point: flow and waves, sand transport
// and, with the mud switch on, mud transport, composed in registers, and the
// factors the carry pass needs there. It is a template over the lane type,
// so the scalar path calls it for one point and the vector path for eight;
// each path then stores what it needs. The loads carried from point to point
// are left to the carry pass (carry_pass.h).
#pragma once

#include "sweep/flow_and_waves.h"
#include "sweep/lane_math.h"
#include "sweep/mud_transport.h"
#include "sweep/sand_transport.h"
#include "sweep/stream_constants.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// What the local pass reads at a point.
template <class L> struct PointInputs {
    L newzb;            // bed depth NEWZB (m)
    L bs;               // streamtube width BS (m)
    L r;                // turbulence coefficient of the phase
    L pmud;             // mud fraction PMUD
    L slope;            // bed slope SLOPE
    L fsand;            // sand deficit FSAND of the last bed update
    L dx;               // distance to the previous point of the sweep (m)
    LaneMask<L> inflow; // the inflow point of the sweep
};

// The processes at a point.
template <class L> struct LocalPoint {
    FlowAtPoint<L> flow;
    SandAtPoint<L> sand;
    MudAtPoint<L> mud; // 0 loads with the mud switch off
};

// The angle FI is computed when `with_angle` is set (otherwise the angle of
// the inflow point), the mud concentration when `with_concentration` is set.
template <class L>
LocalPoint<L> local_pass_at(const StreamConstants& stream, const SweepStep& st,
                            const PointInputs<L>& in, bool with_angle, bool with_concentration) {
    // The depth terms first (the longest chains), then the rest of the flow;
    // the flow record is built in its place, as a copy of the returned
    // record would cost the vector lanes more than the formulas of a few
    // points.
    const DepthAtPoint<L> d = depth_terms_at(stream, st, in.newzb);
    LocalPoint<L> p{flow_at(stream, st, d, in.bs, in.r, with_angle), {}, {}};
    p.sand = sand_transport_at(stream, st, p.flow, in.pmud, in.slope, in.fsand, in.dx, in.inflow);
    if (stream.mud_on) {
        p.mud = mud_transport_at(stream, st, p.flow, p.sand.adapt_base, in.pmud, in.dx,
                                 with_concentration);
    } else {
        p.mud.mlteq = 0.0f;
        p.mud.cmude = 0.0f;
        p.mud.adapt_mud = 0.0f;
    }
    return p;
}

// The factors of the carried loads at a point (see carry_pass.h), in the
// carry form `Carry` of the path.
template <class L> struct CarryAt {
    L be;     // equilibrium bed load BE
    L b_keep; // bed load: b(i) = b_keep b(j) + b_add
    L b_add;
    L s_one; // suspended load
    L s_two;
    L m_one; // mud load
    L m_two;
};

template <class Carry, class L>
CarryAt<L> carry_factors_at(const StreamConstants& stream, const LocalPoint<L>& p) {
    CarryAt<L> c;
    c.be = p.sand.be;
    // The bed load carried on into shallow water tapers like the
    // equilibrium loads: the rest settles at the point.
    c.b_keep = (1.0f - p.sand.carry_weight) * p.flow.taper;
    c.b_add = p.sand.carry_weight * p.sand.be;
    Carry::adapted_factors(p.sand.adapt_sand, p.sand.slteq, c.s_one, c.s_two);
    if (stream.mud_on) {
        Carry::adapted_factors(p.mud.adapt_mud, p.mud.mlteq, c.m_one, c.m_two);
    } else {
        c.m_one = 0.0f;
        c.m_two = 0.0f;
    }
    return c;
}

} // namespace braxlin
