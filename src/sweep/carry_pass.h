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

// The carry pass over the points lo..hi, in the direction of the current,
// starting from the loads `c` of the point before lo (flood) or after hi
// (ebb) and leaving in `c` the loads of its last point. At the inflow point
// the equilibrium loads enter (iswr = 1), or nothing does. With `Full` set
// it also writes BLTEQ and SLT, which only the report reads.
template <class Carry, bool Full>
void carry_pass(int32_t lo, int32_t hi, int32_t base, const StreamConstants& rc,
                const SweepStep& st, const CarryFactors& cf, ProfileState& ps, CarriedLoads& c) {
    const int32_t dir = st.flood ? 1 : -1;
    const int32_t first = st.flood ? lo : hi;
    const int32_t end = st.flood ? hi + 1 : lo - 1;
    float b = c.b;
    float slt = c.slt;
    float mlt = c.mlt;
    for (int32_t i = first; i != end; i += dir) {
        const int32_t k = i - base;
        if (i == st.inflow) {
            const bool enters = rc.iswr == 1;
            b = enters ? cf.be[k] : 0.0f;
            slt = enters ? ps.SLTEQ[i] : 0.0f;
            mlt = enters && rc.mud_on ? ps.MLTEQ[i] : 0.0f;
            if (Full) ps.BLTEQ[i] = cf.be[k];
        } else {
            b = Carry::bed(b, cf.b_keep[k], cf.b_add[k]);
            slt = Carry::adapted(slt, cf.s_one[k], cf.s_two[k]);
            if (rc.mud_on) mlt = Carry::adapted(mlt, cf.m_one[k], cf.m_two[k]);
            if (Full) ps.BLTEQ[i] = b;
        }
        if (Full) ps.SLT[i] = slt;
        ps.QSAND[i] = slt + b;
        if (rc.mud_on) ps.MLT[i] = mlt;
    }
    c.b = b;
    c.slt = slt;
    c.mlt = mlt;
}

} // namespace braxlin
