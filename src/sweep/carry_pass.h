// The carry pass of the sweep: from the inflow point in the direction of the
// current it carries the bed load and the adapted suspended and mud loads
// from point to point, using the factors the local pass left at each point,
// and writes BLTEQ, SLT, QSAND and MLT.
//
// The bed load follows b(i) = keep(i) b(j) + add(i) from the previous point
// j of the sweep, with keep = 1 - w and add = w BE (w the carry weight). An
// adapted load relaxes towards its equilibrium EQ by the adaptation step A,
// x(i) = (x(j) + A EQ) / (1 + A), or x(i) = EQ where A is infinite (a dry
// point, or no bed shear at all). How a path evaluates that relaxation is
// its carry form:
// - ReferenceCarry, the scalar path's: the quotient as written, from the
//   factors (A EQ, 1 + A), or (EQ, infinity) for an infinite step. These
//   are the reference results (the golden reports hold them).
// - The vector path's form (sweep_vector.cpp): x(i) = keep x(j) + add with
//   keep = 1 / (1 + A) and add = A EQ / (1 + A), each step one fused
//   multiply-add, so that the sequential part holds no division. Its two
//   roundings differ from the quotient's in the last bit, which is why the
//   scalar path keeps the quotient.
#pragma once

#include <cstdint>
#include <limits>

#include "model/model_types.h"
#include "sweep/lane_math.h"
#include "sweep/stream_constants.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// The factors of the carried loads at the points of one carry pass; entry
// i - base belongs to point i.
struct CarryFactors {
    float* be;     // equilibrium bed load BE
    float* b_keep; // bed load: b(i) = b_keep b(j) + b_add
    float* b_add;
    float* s_one; // suspended load, in the carry form of the path
    float* s_two;
    float* m_one; // mud load, in the carry form of the path
    float* m_two;
};

// The carried loads at the last point passed.
struct CarriedLoads {
    float b = 0.0f;
    float slt = 0.0f;
    float mlt = 0.0f;
};

// The scalar path's carry form (see above).
struct ReferenceCarry {
    template <class L> static void adapted_factors(L step, L eq, L& one, L& two) {
        using namespace lane;
        const auto finite = step < std::numeric_limits<float>::infinity();
        one = select(finite, step * eq, eq);
        two = select(finite, 1.0f + step, L(std::numeric_limits<float>::infinity()));
    }
    static float bed(float b, float keep, float add) { return b * keep + add; }
    static float adapted(float x, float one, float two) {
        return two < std::numeric_limits<float>::infinity() ? (x + one) / two : one;
    }
};

// The carried loads through the points from `first` on, Dir (+1 or -1) at a
// time, up to but not including `end`, none of them the inflow point. The
// loop carries nothing but the three recurrences, so that each point costs
// the latency of one step of the longest of them; unrolled, so that the
// loop's own counting and branching do not add to it.
template <class Carry, bool Reporting, bool Mud, int32_t Dir>
inline void carry_run(int32_t first, int32_t end, int32_t base, const CarryFactors& cf,
                      ProfileState& ps, float& b, float& slt, float& mlt) {
    float bb = b;
    float s = slt;
    float m = mlt;
#pragma GCC unroll 4
    for (int32_t i = first; i != end; i += Dir) {
        const int32_t k = i - base;
        bb = Carry::bed(bb, cf.b_keep[k], cf.b_add[k]);
        s = Carry::adapted(s, cf.s_one[k], cf.s_two[k]);
        if (Mud) m = Carry::adapted(m, cf.m_one[k], cf.m_two[k]);
        if (Reporting) {
            ps.BLTEQ[i] = bb;
            ps.SLT[i] = s;
        }
        ps.QSAND[i] = s + bb;
        if (Mud) ps.MLT[i] = m;
    }
    b = bb;
    slt = s;
    mlt = m;
}

// The carry pass over the points lo..hi in the direction Dir of the current
// (see carry_pass below).
template <class Carry, bool Reporting, bool Mud, int32_t Dir>
void carry_along(int32_t lo, int32_t hi, int32_t base, const StreamConstants& stream,
                 const SweepStep& st, const CarryFactors& cf, ProfileState& ps, CarriedLoads& c) {
    const int32_t first = Dir > 0 ? lo : hi;
    const int32_t end = Dir > 0 ? hi + 1 : lo - 1;
    const bool inflow_here = st.inflow >= lo && st.inflow <= hi;
    float b = c.b;
    float slt = c.slt;
    float mlt = c.mlt;
    if (inflow_here) {
        // The points before the inflow point, then the loads that enter
        // there, then the rest.
        const int32_t i = st.inflow;
        carry_run<Carry, Reporting, Mud, Dir>(first, i, base, cf, ps, b, slt, mlt);
        const int32_t k = i - base;
        const bool enters = stream.iswr == 1;
        b = enters ? cf.be[k] : 0.0f;
        slt = enters ? ps.SLTEQ[i] : 0.0f;
        mlt = enters && Mud ? ps.MLTEQ[i] : 0.0f;
        if (Reporting) {
            ps.BLTEQ[i] = cf.be[k];
            ps.SLT[i] = slt;
        }
        ps.QSAND[i] = slt + b;
        if (Mud) ps.MLT[i] = mlt;
        carry_run<Carry, Reporting, Mud, Dir>(i + Dir, end, base, cf, ps, b, slt, mlt);
    } else {
        carry_run<Carry, Reporting, Mud, Dir>(first, end, base, cf, ps, b, slt, mlt);
    }
    c.b = b;
    c.slt = slt;
    c.mlt = mlt;
}

// The carry pass over the points lo..hi, in the direction of the current,
// starting from the loads `c` of the point before lo (flood) or after hi
// (ebb) and leaving in `c` the loads of its last point. At the inflow point
// the equilibrium loads enter (iswr = 1), or nothing does. With `Reporting` set
// it also writes BLTEQ and SLT, which only the report reads.
template <class Carry, bool Reporting>
void carry_pass(int32_t lo, int32_t hi, int32_t base, const StreamConstants& stream,
                const SweepStep& st, const CarryFactors& cf, ProfileState& ps, CarriedLoads& c) {
    if (lo > hi) return;
    if (st.flood) {
        if (stream.mud_on)
            carry_along<Carry, Reporting, true, 1>(lo, hi, base, stream, st, cf, ps, c);
        else
            carry_along<Carry, Reporting, false, 1>(lo, hi, base, stream, st, cf, ps, c);
    } else {
        if (stream.mud_on)
            carry_along<Carry, Reporting, true, -1>(lo, hi, base, stream, st, cf, ps, c);
        else
            carry_along<Carry, Reporting, false, -1>(lo, hi, base, stream, st, cf, ps, c);
    }
}

} // namespace braxlin
