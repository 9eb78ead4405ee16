// The vector path of the sweep. The grid is taken in chunks in the direction
// of the current: the local pass computes the per-point formulas of a chunk
// eight points at a time (local_pass.h) and leaves, for each point, the
// factors of the three carried loads; the carry pass (carry_pass.h) then
// runs through the chunk. A chunk is small enough to stay in the first-level
// cache between the two passes. A segment of the grid worked by one of the
// run's threads may also run its local pass first and its carry pass once
// the loads of the segment upstream are known.
//
// The adapted loads take the keep/add carry form, x(i) = keep x(j) + add
// with keep = 1 / (1 + A) and add = A EQ / (1 + A), each step one fused
// multiply-add, so that the sequential part holds no division. An infinite
// adaptation step (a dry point, or no bed shear) gives keep = 0 and add = EQ.
#include "sweep/sweep_vector.h"

#if defined(BRAXLIN_HAVE_SLEEF) && defined(__AVX2__) && defined(__FMA__)

#include <limits>

#include "sweep/carry_pass.h"
#include "sweep/lane_vec8.h"
#include "sweep/local_pass.h"

namespace braxlin {

namespace {

constexpr int32_t CHUNK = 256;

// The keep/add carry form with fused multiply-adds.
struct FusedCarry {
    static void adapted_factors(Vec8 step, Vec8 eq, Vec8& keep, Vec8& add) {
        const Mask8 finite = step < std::numeric_limits<float>::infinity();
        const Vec8 g = 1.0f / (1.0f + step);
        keep = select(finite, g, 0.0f);
        add = select(finite, step * eq * g, eq);
    }
    static float bed(float b, float keep, float add) { return __builtin_fmaf(b, keep, add); }
    static float adapted(float x, float keep, float add) { return __builtin_fmaf(x, keep, add); }
};

// The local pass over lo..hi, eight points at a time (the last block may
// reach past hi, into the padding after the grid's last point), leaving the
// carry factors of every point in the scratch arrays.
template <bool Full>
void local_range(int32_t lo, int32_t hi, int32_t nx, const StreamConstants& rc, const SweepStep& st,
                 ProfileState& ps, SweepScratch& sw) {
    const __m256i lane_index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i inflow_index = _mm256_set1_epi32(st.inflow);
    for (int32_t i = lo; i <= hi; i += 8) {
        // The angle is kept at the two end points in every step: the next
        // step's inflow point falls back on it in slack water.
        const bool angle = Full || i == 1 || (i <= nx && nx <= i + 7);
        const Vec8 r = load8(&st.r[i]);
        const Mask8 inflow{_mm256_castsi256_ps(
            _mm256_cmpeq_epi32(_mm256_add_epi32(_mm256_set1_epi32(i), lane_index), inflow_index))};
        const PointInputs<Vec8> in{
            load8(&ps.NEWZB[i]), load8(&ps.BS[i]), r,     load8(&ps.PMUD[i]), load8(&ps.SLOPE[i]),
            load8(&ps.FSAND[i]), load8(&st.dx[i]), inflow};
        const LocalPoint<Vec8> p = local_pass_at(rc, st, in, angle, Full);
        const FlowAtPoint<Vec8>& f = p.flow;
        const SandAtPoint<Vec8>& s = p.sand;

        store8(&ps.DEPTH[i], f.h);
        store8(&ps.BSEFF[i], f.bseff);
        store8(&ps.SLTEQ[i], s.slteq);
        const CarryAt<Vec8> c = carry_factors_at<FusedCarry>(rc, p);
        store8(&sw.be[i], c.be);
        store8(&sw.b_keep[i], c.b_keep);
        store8(&sw.b_add[i], c.b_add);
        store8(&sw.s_one[i], c.s_one);
        store8(&sw.s_two[i], c.s_two);
        if (rc.mud_on) {
            store8(&sw.m_one[i], c.m_one);
            store8(&sw.m_two[i], c.m_two);
            store8(&ps.MLTEQ[i], p.mud.mlteq);
            if (Full) store8(&ps.CMUDE[i], p.mud.cmude);
        }
        if (angle) store8(&ps.FI[i], f.fi);
        if (Full) {
            store8(&ps.R[i], r);
            store8(&ps.UM[i], f.um);
            store8(&ps.UMAX[i], f.umax);
            store8(&ps.UME[i], f.ume);
            store8(&ps.USTAR[i], f.ustar);
            store8(&sw.ucr[i], s.ucr);
        }
        const int dry = bits(f.dry);
        const int shallow = bits(f.shallow);
        for (int32_t n = 0; n < 8; ++n)
            sw.regime[i + n] = ((dry >> n) & 1) != 0       ? POINT_DRY
                               : ((shallow >> n) & 1) != 0 ? POINT_SHALLOW
                                                           : POINT_DEEP;
    }
}

inline CarryFactors factors_of(SweepScratch& sw) {
    return CarryFactors{sw.be, sw.b_keep, sw.b_add, sw.s_one, sw.s_two, sw.m_one, sw.m_two};
}

// Both halves over lo..hi in chunks taken in the direction of the current.
template <bool Full>
void chunked_part(int32_t lo, int32_t hi, int32_t nx, const StreamConstants& rc,
                  const SweepStep& st, ProfileState& ps, SweepScratch& sw, CarriedLoads& c) {
    const CarryFactors cf = factors_of(sw);
    const int32_t chunks = (hi - lo + CHUNK) / CHUNK;
    for (int32_t n = 0; n < chunks; ++n) {
        const int32_t chunk = st.flood ? n : chunks - 1 - n;
        const int32_t clo = lo + chunk * CHUNK;
        const int32_t chi = clo + CHUNK - 1 < hi ? clo + CHUNK - 1 : hi;
        local_range<Full>(clo, chi, nx, rc, st, ps, sw);
        carry_pass<FusedCarry, Full>(clo, chi, 0, rc, st, cf, ps, c);
    }
}

} // namespace

bool sweep_vector_built() {
    return true;
}

void vector_local_part(int32_t lo, int32_t hi, int32_t nx, const StreamConstants& rc,
                       const SweepStep& st, ProfileState& ps, SweepScratch& sw, bool full) {
    if (full)
        local_range<true>(lo, hi, nx, rc, st, ps, sw);
    else
        local_range<false>(lo, hi, nx, rc, st, ps, sw);
}

void vector_carry_part(int32_t lo, int32_t hi, const StreamConstants& rc, const SweepStep& st,
                       ProfileState& ps, SweepScratch& sw, CarriedLoads& c, bool full) {
    const CarryFactors cf = factors_of(sw);
    if (full)
        carry_pass<FusedCarry, true>(lo, hi, 0, rc, st, cf, ps, c);
    else
        carry_pass<FusedCarry, false>(lo, hi, 0, rc, st, cf, ps, c);
}

void vector_part(int32_t lo, int32_t hi, int32_t nx, const StreamConstants& rc, const SweepStep& st,
                 ProfileState& ps, SweepScratch& sw, CarriedLoads& c, bool full) {
    if (full)
        chunked_part<true>(lo, hi, nx, rc, st, ps, sw, c);
    else
        chunked_part<false>(lo, hi, nx, rc, st, ps, sw, c);
}

} // namespace braxlin

#else

namespace braxlin {

bool sweep_vector_built() {
    return false;
}

void vector_local_part(int32_t, int32_t, int32_t, const StreamConstants&, const SweepStep&,
                       ProfileState&, SweepScratch&, bool) {}
void vector_carry_part(int32_t, int32_t, const StreamConstants&, const SweepStep&, ProfileState&,
                       SweepScratch&, CarriedLoads&, bool) {}
void vector_part(int32_t, int32_t, int32_t, const StreamConstants&, const SweepStep&, ProfileState&,
                 SweepScratch&, CarriedLoads&, bool) {}

} // namespace braxlin

#endif
