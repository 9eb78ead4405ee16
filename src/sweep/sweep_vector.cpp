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

#if defined(BRAXLIN_HAVE_VECTOR) && defined(__AVX2__) && defined(__FMA__)

#include <cstring>
#include <limits>

#include "sweep/carry_pass.h"
#include "sweep/lane_vec8.h"
#include "sweep/local_pass.h"

namespace braxlin {

namespace {

constexpr int32_t CHUNK = 256;

// The keep/add carry form with fused multiply-adds.
struct FusedCarry {
    template <class V, class M = LaneMask<V>>
    static void adapted_factors(V step, V eq, V& keep, V& add) {
        const M finite = step < std::numeric_limits<float>::infinity();
        const V g = 1.0f / (1.0f + step);
        keep = select(finite, g, 0.0f);
        add = select(finite, step * eq * g, eq);
    }
    static float bed(float b, float keep, float add) { return __builtin_fmaf(b, keep, add); }
    static float adapted(float x, float keep, float add) { return __builtin_fmaf(x, keep, add); }
};

template <class V> constexpr int32_t LANES = sizeof(V) / sizeof(float);

// Loads, stores and the inflow mask of a lane of 8, 16 or 24 points from i.
inline Vec8 load_lane(Vec8, const float* p) {
    return load8(p);
}
template <int K> Lanes<K> load_lane(Lanes<K>, const float* p) {
    Lanes<K> x;
    for (int k = 0; k < K; ++k)
        x.part[k] = load8(p + 8 * k);
    return x;
}
inline void store_lane(float* p, Vec8 x) {
    store8(p, x);
}
template <int K> void store_lane(float* p, Lanes<K> x) {
    for (int k = 0; k < K; ++k)
        store8(p + 8 * k, x.part[k]);
}
// The inflow point's place in the lane (inflow - i) against the places
// 8 k, ..., 8 k + 7 of part k: one comparison a part.
inline Mask8 place_mask(__m256i place, int32_t k) {
    const __m256i places =
        _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(8 * k));
    return Mask8{_mm256_castsi256_ps(_mm256_cmpeq_epi32(place, places))};
}
inline Mask8 inflow_mask(Vec8, int32_t i, int32_t inflow) {
    return place_mask(_mm256_set1_epi32(inflow - i), 0);
}
template <int K> MaskLanes<K> inflow_mask(Lanes<K>, int32_t i, int32_t inflow) {
    const __m256i place = _mm256_set1_epi32(inflow - i);
    MaskLanes<K> m;
    for (int k = 0; k < K; ++k)
        m.part[k] = place_mask(place, k);
    return m;
}

// The local pass of the block of points from i on lane type V.
template <bool Reporting, class V>
inline void local_block(int32_t i, int32_t nx, const StreamConstants& stream, const SweepStep& st,
                        ProfileState& ps, SweepScratch& sw) {
    constexpr int32_t N = LANES<V>;
    const V tag{};
    // The angle is kept at the two end points in every step: the next
    // step's inflow point falls back on it in slack water.
    const bool angle = Reporting || i == 1 || (i <= nx && nx <= i + N - 1);
    const V turbulence = load_lane(tag, &st.r[i]);
    const PointInputs<V> in{
        load_lane(tag, &ps.NEWZB[i]), load_lane(tag, &ps.BS[i]),     turbulence,
        load_lane(tag, &ps.PMUD[i]),  load_lane(tag, &ps.SLOPE[i]),  load_lane(tag, &ps.FSAND[i]),
        load_lane(tag, &st.dx[i]),    inflow_mask(tag, i, st.inflow)};
    const LocalPoint<V> point = local_pass_at(stream, st, in, angle, Reporting);
    const FlowAtPoint<V>& flow = point.flow;
    const SandAtPoint<V>& sand = point.sand;

    store_lane(&ps.DEPTH[i], flow.h);
    store_lane(&ps.BSEFF[i], flow.bseff);
    store_lane(&ps.SLTEQ[i], sand.slteq);
    const CarryAt<V> factors = carry_factors_at<FusedCarry>(stream, point);
    // The carry pass reads the equilibrium bed load only at the inflow
    // point, where it enters.
    if (st.inflow >= i && st.inflow < i + N) store_lane(&sw.be[i], factors.be);
    store_lane(&sw.b_keep[i], factors.b_keep);
    store_lane(&sw.b_add[i], factors.b_add);
    store_lane(&sw.s_one[i], factors.s_one);
    store_lane(&sw.s_two[i], factors.s_two);
    if (stream.mud_on) {
        store_lane(&sw.m_one[i], factors.m_one);
        store_lane(&sw.m_two[i], factors.m_two);
        store_lane(&ps.MLTEQ[i], point.mud.mlteq);
        if (Reporting) store_lane(&ps.CMUDE[i], point.mud.cmude);
    }
    if (angle) store_lane(&ps.FI[i], flow.fi);
    if (Reporting) {
        store_lane(&ps.R[i], turbulence);
        store_lane(&ps.UM[i], flow.um);
        store_lane(&ps.UMAX[i], flow.umax);
        store_lane(&ps.UME[i], flow.ume);
        store_lane(&ps.USTAR[i], flow.ustar);
        store_lane(&sw.ucr[i], sand.ucr);
    }
    // The regimes, eight points at a time: each point's bit of the masks
    // spread to its byte (POINT_DRY where dry, else POINT_SHALLOW where
    // shallow, with POINT_HELD where the current is held, else POINT_DEEP,
    // which is 0); a block wholly deep is zeros. A held current is shallow.
    static_assert(POINT_DEEP == 0);
    const uint64_t dry = static_cast<uint64_t>(bits(flow.dry));
    const uint64_t shallow = static_cast<uint64_t>(bits(flow.shallow)) & ~dry;
    constexpr uint64_t BYTE_ONES = 0x0101010101010101ull;
    if ((dry | shallow) == 0) {
        std::memset(&sw.regime[i], POINT_DEEP, N);
        return;
    }
    const uint64_t held = static_cast<uint64_t>(bits(flow.held)) & ~dry;
    for (int32_t n = 0; n < N; n += 8) {
        const uint64_t bytes = _pdep_u64((dry >> n) & 0xff, BYTE_ONES) * POINT_DRY |
                               _pdep_u64((shallow >> n) & 0xff, BYTE_ONES) * POINT_SHALLOW |
                               _pdep_u64((held >> n) & 0xff, BYTE_ONES) * POINT_HELD;
        std::memcpy(&sw.regime[i + n], &bytes, sizeof bytes);
    }
}

// The local pass over lo..hi, twenty-four points at a time (three
// independent chains of eight in flight), then a block of sixteen or eight
// for the rest (which may reach past hi, into the padding after the grid's
// last point), leaving the carry factors of every point in the scratch
// arrays. The pass is bound by its chains of dependent operations more than
// by the count of its instructions: with the same instructions a point,
// twenty-four points measured 8 % faster than sixteen, and thirty-two
// (which spill more of the live values) 5 % slower than twenty-four; eight
// points a block are a third slower than sixteen. Every call is inlined,
// the blocks into the loop too, so that the constants of the step and the
// run are broadcast into vectors once for the range, not again for every
// block (measured 3 % faster), and no record of a block is passed in memory.
template <bool Reporting>
__attribute__((flatten)) void local_range(int32_t lo, int32_t hi, int32_t nx,
                                          const StreamConstants& stream, const SweepStep& st,
                                          ProfileState& ps, SweepScratch& sw) {
    // The constants as local copies: the blocks' stores of floats might
    // otherwise reach them, so that every block would load and broadcast
    // them again.
    const StreamConstants stream_copy = stream;
    const SweepStep refs_copy = st;
    int32_t i = lo;
    for (; i + 16 <= hi; i += 24)
        local_block<Reporting, Vec24>(i, nx, stream_copy, refs_copy, ps, sw);
    if (i + 8 <= hi) {
        local_block<Reporting, Vec16>(i, nx, stream_copy, refs_copy, ps, sw);
        i += 16;
    }
    if (i <= hi) local_block<Reporting, Vec8>(i, nx, stream_copy, refs_copy, ps, sw);
}

inline CarryFactors factors_of(SweepScratch& sw) {
    return CarryFactors{sw.be, sw.b_keep, sw.b_add, sw.s_one, sw.s_two, sw.m_one, sw.m_two};
}

// Both halves over lo..hi in chunks taken in the direction of the current.
template <bool Reporting>
void chunked_part(int32_t lo, int32_t hi, int32_t nx, const StreamConstants& stream,
                  const SweepStep& st, ProfileState& ps, SweepScratch& sw, CarriedLoads& c) {
    const CarryFactors cf = factors_of(sw);
    const int32_t chunks = (hi - lo + CHUNK) / CHUNK;
    for (int32_t n = 0; n < chunks; ++n) {
        const int32_t chunk = st.flood ? n : chunks - 1 - n;
        const int32_t clo = lo + chunk * CHUNK;
        const int32_t chi = clo + CHUNK - 1 < hi ? clo + CHUNK - 1 : hi;
        local_range<Reporting>(clo, chi, nx, stream, st, ps, sw);
        carry_pass<FusedCarry, Reporting>(clo, chi, 0, stream, st, cf, ps, c);
    }
}

} // namespace

bool sweep_vector_built() {
    return true;
}

void vector_math_apply(VectorFunction f, const float* x, float* y, int32_t n) {
    for (int32_t k = 0; k + 8 <= n; k += 8) {
        const __m256 v = _mm256_loadu_ps(x + k);
        __m256 r = v;
        switch (f) {
        case VectorFunction::exp:
            r = vmath::exp8(v);
            break;
        case VectorFunction::log:
            r = vmath::log8(v);
            break;
        case VectorFunction::log10:
            r = vmath::log10_8(v);
            break;
        case VectorFunction::asin:
            r = vmath::asin8(v);
            break;
        }
        _mm256_storeu_ps(y + k, r);
    }
}

void vector_local_part(int32_t lo, int32_t hi, int32_t nx, const StreamConstants& stream,
                       const SweepStep& st, ProfileState& ps, SweepScratch& sw, bool reporting) {
    if (reporting)
        local_range<true>(lo, hi, nx, stream, st, ps, sw);
    else
        local_range<false>(lo, hi, nx, stream, st, ps, sw);
}

void vector_carry_part(int32_t lo, int32_t hi, const StreamConstants& stream, const SweepStep& st,
                       ProfileState& ps, SweepScratch& sw, CarriedLoads& c, bool reporting) {
    const CarryFactors cf = factors_of(sw);
    if (reporting)
        carry_pass<FusedCarry, true>(lo, hi, 0, stream, st, cf, ps, c);
    else
        carry_pass<FusedCarry, false>(lo, hi, 0, stream, st, cf, ps, c);
}

void vector_part(int32_t lo, int32_t hi, int32_t nx, const StreamConstants& stream,
                 const SweepStep& st, ProfileState& ps, SweepScratch& sw, CarriedLoads& c,
                 bool reporting) {
    if (reporting)
        chunked_part<true>(lo, hi, nx, stream, st, ps, sw, c);
    else
        chunked_part<false>(lo, hi, nx, stream, st, ps, sw, c);
}

} // namespace braxlin

#else

namespace braxlin {

bool sweep_vector_built() {
    return false;
}

void vector_math_apply(VectorFunction, const float*, float*, int32_t) {}

void vector_local_part(int32_t, int32_t, int32_t, const StreamConstants&, const SweepStep&,
                       ProfileState&, SweepScratch&, bool) {}
void vector_carry_part(int32_t, int32_t, const StreamConstants&, const SweepStep&, ProfileState&,
                       SweepScratch&, CarriedLoads&, bool) {}
void vector_part(int32_t, int32_t, int32_t, const StreamConstants&, const SweepStep&, ProfileState&,
                 SweepScratch&, CarriedLoads&, bool) {}

} // namespace braxlin

#endif
