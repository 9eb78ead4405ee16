// The vector path of the sweep. The grid is taken in chunks in the direction
// of the current: the local pass computes the per-point formulas of a chunk
// eight points at a time and leaves, for each point, the factors of the
// three carried loads; the carry pass then runs through the chunk. A chunk
// is small enough to stay in the first-level cache between the two passes.
//
// Each carried load follows x(i) = keep(i) x(j) + add(i) from the previous
// point j: for the bed load keep = 1 - w and add = w BE (w the carry weight);
// for an adapted load keep = 1 / (1 + A) and add = A EQ / (1 + A), so that
// the sequential part holds no division. An infinite adaptation step
// (a dry point, or no bed shear) gives keep = 0 and add = EQ.
#include "sweep/sweep_vector.h"

#if defined(BRAXLIN_HAVE_SLEEF) && defined(__AVX2__) && defined(__FMA__)

#include <limits>

#include "sweep/lane_vec8.h"
#include "sweep/local_pass.h"

namespace braxlin {

namespace {

constexpr int32_t CHUNK = 256;

struct CarryChunk {
    alignas(32) float be[CHUNK]; // equilibrium bed load
    alignas(32) float b_keep[CHUNK];
    alignas(32) float b_add[CHUNK];
    alignas(32) float s_keep[CHUNK];
    alignas(32) float s_add[CHUNK];
    alignas(32) float m_keep[CHUNK];
    alignas(32) float m_add[CHUNK];
};

// The carried loads at the last point passed.
struct CarriedLoads {
    float b = 0.0f;
    float slt = 0.0f;
    float mlt = 0.0f;
};

inline void relax_factors(Vec8 step, Vec8 eq, float* keep, float* add) {
    const Mask8 finite = step < std::numeric_limits<float>::infinity();
    const Vec8 g = 1.0f / (1.0f + step);
    store8(keep, select(finite, g, 0.0f));
    store8(add, select(finite, step * eq * g, eq));
}

// Keeps the bed of the interior dry points among the eight points from i
// (marked in `dry`) for the bed update.
inline void keep_dry_points(int dry, int32_t i, int32_t nx, const ProfileState& ps,
                            SweepScratch& sw) {
    while (dry != 0) {
        const int32_t j = i + __builtin_ctz(static_cast<unsigned>(dry));
        dry &= dry - 1;
        if (j < 2 || j > nx - 1) continue;
        const int32_t n = sw.dry_count++;
        sw.dry_points[n] = j;
        sw.kept_newzb[n] = ps.NEWZB[j];
        sw.kept_dsand[n] = ps.DSAND[j];
        sw.kept_dmud[n] = ps.DMUD[j];
        sw.kept_pmud[n] = ps.PMUD[j];
    }
}

template <bool Full>
void local_chunk(int32_t lo, int32_t hi, int32_t nx, const StreamConstants& rc, const SweepStep& st,
                 ProfileState& ps, SweepScratch& sw, CarryChunk& cc) {
    const __m256i lane_index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i inflow_index = _mm256_set1_epi32(st.inflow);
    for (int32_t i = lo; i <= hi; i += 8) {
        const int32_t k = i - lo;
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

        store8(&ps.BSEFF[i], f.bseff);
        store8(&ps.SLTEQ[i], s.slteq);
        store8(&cc.be[k], s.be);
        store8(&cc.b_keep[k], 1.0f - s.carry_weight);
        store8(&cc.b_add[k], s.carry_weight * s.be);
        relax_factors(s.adapt_sand, s.slteq, &cc.s_keep[k], &cc.s_add[k]);
        if (rc.mud_on) {
            const MudAtPoint<Vec8>& m = p.mud;
            store8(&ps.MLTEQ[i], m.mlteq);
            relax_factors(m.adapt_mud, m.mlteq, &cc.m_keep[k], &cc.m_add[k]);
            if (Full) store8(&ps.CMUDE[i], m.cmude);
        }
        if (angle) store8(&ps.FI[i], f.fi);
        if (Full) {
            store8(&ps.DEPTH[i], f.h);
            store8(&ps.R[i], r);
            store8(&ps.UM[i], f.um);
            store8(&ps.UMAX[i], f.umax);
            store8(&ps.UME[i], f.ume);
            store8(&ps.USTAR[i], f.ustar);
            store8(&sw.ucr[i], s.ucr);
        }
        const int dry = bits(f.dry);
        if (dry != 0) keep_dry_points(dry, i, nx, ps, sw);
    }
}

// The carry pass over the points lo..hi of a chunk, in the direction of the
// current; at the inflow point the equilibrium loads enter, or nothing.
template <bool Full>
void carry_chunk(int32_t lo, int32_t hi, const StreamConstants& rc, const SweepStep& st,
                 ProfileState& ps, const CarryChunk& cc, CarriedLoads& c) {
    const int32_t dir = st.flood ? 1 : -1;
    const int32_t first = st.flood ? lo : hi;
    const int32_t end = st.flood ? hi + 1 : lo - 1;
    float b = c.b;
    float slt = c.slt;
    float mlt = c.mlt;
    for (int32_t i = first; i != end; i += dir) {
        const int32_t k = i - lo;
        if (i == st.inflow) {
            const bool enters = rc.iswr == 1;
            b = enters ? cc.be[k] : 0.0f;
            slt = enters ? ps.SLTEQ[i] : 0.0f;
            mlt = enters && rc.mud_on ? ps.MLTEQ[i] : 0.0f;
            if (Full) ps.BLTEQ[i] = cc.be[k];
        } else {
            b = __builtin_fmaf(b, cc.b_keep[k], cc.b_add[k]);
            slt = __builtin_fmaf(slt, cc.s_keep[k], cc.s_add[k]);
            if (rc.mud_on) mlt = __builtin_fmaf(mlt, cc.m_keep[k], cc.m_add[k]);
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

template <bool Full>
void sweep_chunks(int32_t nx, const StreamConstants& rc, const SweepStep& st, ProfileState& ps,
                  SweepScratch& sw) {
    CarryChunk cc;
    CarriedLoads carried;
    sw.dry_count = 0;
    const int32_t chunks = (nx + CHUNK - 1) / CHUNK;
    for (int32_t n = 0; n < chunks; ++n) {
        const int32_t chunk = st.flood ? n : chunks - 1 - n;
        const int32_t lo = 1 + chunk * CHUNK;
        const int32_t hi = lo + CHUNK - 1 < nx ? lo + CHUNK - 1 : nx;
        local_chunk<Full>(lo, hi, nx, rc, st, ps, sw, cc);
        carry_chunk<Full>(lo, hi, rc, st, ps, cc, carried);
    }
}

} // namespace

bool sweep_vector_built() {
    return true;
}

void sweep_vector(int32_t nx, const StreamConstants& rc, const SweepStep& st, ProfileState& ps,
                  SweepScratch& sw, bool full) {
    if (nx < 1) return;
    if (full)
        sweep_chunks<true>(nx, rc, st, ps, sw);
    else
        sweep_chunks<false>(nx, rc, st, ps, sw);
}

} // namespace braxlin

#else

namespace braxlin {

bool sweep_vector_built() {
    return false;
}

void sweep_vector(int32_t, const StreamConstants&, const SweepStep&, ProfileState&, SweepScratch&,
                  bool) {}

} // namespace braxlin

#endif
