// The bed update's check of a step on AVX2 lanes. The compiler's own
// vectorisation of the portable loop spends most of its time widening the
// regime bytes and computing every face twice; here each face of a block is
// computed once, the faces behind the points taken from those ahead by a
// lane rotation, and the regimes of eight points widened in one step.
#include "bed/bed_update_vector.h"

#include "sweep/sweep_path.h"

#if defined(BRAXLIN_HAVE_VECTOR) && defined(__AVX2__)

#include <immintrin.h>

#include <cstring>

#include "bed/bed_stability.h"
#include "model/model_constants.h"

namespace braxlin {

namespace {

// The regime bytes of the eight points from p, one to a lane.
inline __m256i regimes8(const uint8_t* p) {
    uint64_t bytes = 0;
    std::memcpy(&bytes, p, sizeof bytes);
    return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(bytes)));
}

inline __m256 has_none(__m256i regime, uint8_t flag) {
    return _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(regime, _mm256_set1_epi32(flag)),
                                                  _mm256_setzero_si256()));
}

struct Faces8 {
    __m256 sand;
    __m256 mud;
};

// The transports through the faces (k + n, k + n + 1), n = 0..7, as
// face_transport gives them.
template <bool Flood> inline Faces8 faces8(const FaceInputs& in, int32_t k) {
    uint64_t r0 = 0;
    uint64_t r1 = 0;
    std::memcpy(&r0, in.REGIME + k, sizeof r0);
    std::memcpy(&r1, in.REGIME + k + 1, sizeof r1);
    const __m256i both = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(r0 | r1)));
    const __m256 open = has_none(both, POINT_DRY);
    const __m256 deep = has_none(both, POINT_SHALLOW);
    const __m256 q0 = _mm256_loadu_ps(in.QSAND + k);
    const __m256 q1 = _mm256_loadu_ps(in.QSAND + k + 1);
    const __m256 m0 = _mm256_loadu_ps(in.MLT + k);
    const __m256 m1 = _mm256_loadu_ps(in.MLT + k + 1);
    const __m256 dq = _mm256_sub_ps(_mm256_add_ps(q1, m1), _mm256_add_ps(q0, m0));
    const __m256 sense = _mm256_mul_ps(
        dq, _mm256_sub_ps(_mm256_loadu_ps(in.DEPTH + k + 1), _mm256_loadu_ps(in.DEPTH + k)));
    const __m256 zero = _mm256_setzero_ps();
    // Flood: the left point unless the face is shallow and the bed's
    // celerity runs the other way; ebb: the right one unless the face is
    // shallow and the celerity runs to the left.
    __m256 left;
    if (Flood)
        left = _mm256_or_ps(deep, _mm256_cmp_ps(sense, zero, _CMP_NGT_UQ));
    else
        left = _mm256_andnot_ps(deep, _mm256_cmp_ps(sense, zero, _CMP_LT_OQ));
    return Faces8{_mm256_and_ps(open, _mm256_blendv_ps(q1, q0, left)),
                  _mm256_and_ps(open, _mm256_blendv_ps(m1, m0, left))};
}

// Points a block of the check takes at a time: its faces first, into
// scratch that stays in the first-level cache, then the points. Two short
// loops keep more independent work in flight than one long chain from the
// regimes through the faces and the divisions.
constexpr int32_t BLOCK = 128;

// The check of a step on the points of whole blocks of eight, accumulating
// in its masks whether a layer runs out and whether a wet point is unsound.
template <bool Flood> struct BlockCheck {
    const float* X;
    const float* BSEFF;
    const FaceInputs& in;
    const float* DSAND;
    const float* DMUD;
    float* sand_after;
    float* mud_after;
    int32_t from;  // the point of entry 0 of the scratch
    int32_t ahead; // the interval of point j runs to point j + ahead
    __m256 dt;
    __m256 density;
    __m256 out = _mm256_setzero_ps();
    __m256 unsound = _mm256_setzero_ps();

    // The n points from j0 (n a multiple of eight, at most BLOCK).
    void run(int32_t j0, int32_t n) {
        const __m256 zero = _mm256_setzero_ps();
        const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
        const __m256 threshold_depth = _mm256_set1_ps(SEDIMENT_DEPTH);
        const __m256 max_change = _mm256_set1_ps(MAX_BED_CHANGE);
        const __m256 power = _mm256_set1_ps(LOAD_VELOCITY_POWER);
        const __m256 max_courant = _mm256_set1_ps(MAX_MORPHOLOGICAL_COURANT);
        const float* const QSAND = in.QSAND;
        const float* const MLT = in.MLT;
        const float* const DEPTH = in.DEPTH;
        const uint8_t* const REGIME = in.REGIME;
        // Entry k: the face (j0 - 1 + k, j0 + k), up to the face ahead of
        // the last point.
        alignas(32) float face_sand[BLOCK + 8];
        alignas(32) float face_mud[BLOCK + 8];
        for (int32_t k = 0; k < n; k += 8) {
            const Faces8 f = faces8<Flood>(in, j0 - 1 + k);
            _mm256_store_ps(face_sand + k, f.sand);
            _mm256_store_ps(face_mud + k, f.mud);
        }
        const FaceTransport last = face_transport(in, j0 - 1 + n);
        face_sand[n] = last.sand;
        face_mud[n] = last.mud;
        for (int32_t k = 0; k < n; k += 8) {
            const int32_t j = j0 + k;
            const int32_t i = j - from;
            const Faces8 a{_mm256_loadu_ps(face_sand + k + 1), _mm256_loadu_ps(face_mud + k + 1)};
            const Faces8 b{_mm256_load_ps(face_sand + k), _mm256_load_ps(face_mud + k)};
            const __m256 dx =
                _mm256_sub_ps(_mm256_loadu_ps(X + j + ahead), _mm256_loadu_ps(X + j + ahead - 1));
            const __m256 bseff = _mm256_loadu_ps(BSEFF + j);
            const __m256 w = _mm256_mul_ps(_mm256_mul_ps(dx, density), bseff);
            const __m256 e =
                _mm256_sub_ps(_mm256_loadu_ps(DSAND + j),
                              _mm256_div_ps(_mm256_mul_ps(_mm256_sub_ps(a.sand, b.sand), dt), w));
            const __m256 f =
                _mm256_sub_ps(_mm256_loadu_ps(DMUD + j),
                              _mm256_div_ps(_mm256_mul_ps(_mm256_sub_ps(a.mud, b.mud), dt), w));
            _mm256_storeu_ps(sand_after + i, e);
            _mm256_storeu_ps(mud_after + i, f);
            out = _mm256_or_ps(out, _mm256_or_ps(_mm256_cmp_ps(e, zero, _CMP_LT_OQ),
                                                 _mm256_cmp_ps(f, zero, _CMP_LT_OQ)));

            // The stability limits, as point_limits computes them.
            const __m256 wet = has_none(regimes8(REGIME + j), POINT_DRY);
            const __m256 moved =
                _mm256_and_ps(magnitude, _mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(a.sand, a.mud),
                                                                     _mm256_add_ps(b.sand, b.mud)),
                                                       dt));
            const __m256 h = _mm256_loadu_ps(DEPTH + j);
            const __m256 h_ref =
                _mm256_blendv_ps(threshold_depth, h, _mm256_cmp_ps(h, threshold_depth, _CMP_GT_OQ));
            const __m256 load = _mm256_and_ps(
                magnitude, _mm256_add_ps(_mm256_loadu_ps(QSAND + j), _mm256_loadu_ps(MLT + j)));
            const __m256 change_ok = _mm256_cmp_ps(
                moved, _mm256_mul_ps(_mm256_mul_ps(max_change, h_ref), w), _CMP_LE_OQ);
            const __m256 courant_ok = _mm256_cmp_ps(
                _mm256_mul_ps(_mm256_mul_ps(power, load), dt),
                _mm256_mul_ps(max_courant,
                              _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(density, bseff), h), dx)),
                _CMP_LE_OQ);
            unsound =
                _mm256_or_ps(unsound, _mm256_andnot_ps(_mm256_and_ps(change_ok, courant_ok), wet));
        }
    }
};

// The first eight points, then blocks from a multiple of eight (whose loads
// of the grid's arrays do not straddle cache lines), then the last eight
// points; a point checked twice gets the same values again.
template <bool Flood>
int32_t check_blocks(int32_t from, int32_t to, float rhod, float deltat, int32_t ahead,
                     const float* X, const float* BSEFF, const FaceInputs& in, const float* DSAND,
                     const float* DMUD, float* sand_after, float* mud_after, BedPartCheck& found) {
    if (to - from + 1 < 8) return 0;
    BlockCheck<Flood> c{X,
                        BSEFF,
                        in,
                        DSAND,
                        DMUD,
                        sand_after,
                        mud_after,
                        from,
                        ahead,
                        _mm256_set1_ps(deltat),
                        _mm256_set1_ps(rhod)};
    c.run(from, 8);
    int32_t j = (from + 8) & ~7;
    const int32_t whole = (to + 1 - j) / 8 * 8;
    for (int32_t k = 0; k < whole; k += BLOCK)
        c.run(j + k, whole - k < BLOCK ? whole - k : BLOCK);
    if (j + whole <= to) c.run(to - 7, 8);
    found.runs_out = _mm256_movemask_ps(c.out) != 0;
    found.unsound = _mm256_movemask_ps(c.unsound) != 0;
    return to - from + 1;
}

} // namespace

int32_t update_points_vector(int32_t from, int32_t to, const uint8_t* REGIME,
                             const float* sand_after, const float* mud_after, const float* HARD,
                             float* NEWZB, float* FSAND, float* DSAND, float* DMUD, float* PMUD) {
    if (to - from + 1 < 8) return 0;
    const __m256 zero = _mm256_setzero_ps();
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 empty = _mm256_set1_ps(EMPTY_COLUMN);
    // The eight points from j. A point updated twice gets the same values
    // again (it takes its layers from the check's scratch, and a dry point
    // keeps what it has).
    auto block = [&](int32_t j) {
        const int32_t i = j - from;
        const __m256 wet = has_none(regimes8(REGIME + j), POINT_DRY);
        const __m256 e = _mm256_loadu_ps(sand_after + i);
        const __m256 f = _mm256_loadu_ps(mud_after + i);
        _mm256_storeu_ps(FSAND + j, zero);
        _mm256_storeu_ps(DSAND + j, e);
        _mm256_storeu_ps(DMUD + j, f);
        const __m256 newzb = _mm256_sub_ps(_mm256_sub_ps(_mm256_loadu_ps(HARD + j), e), f);
        _mm256_storeu_ps(NEWZB + j, _mm256_blendv_ps(_mm256_loadu_ps(NEWZB + j), newzb, wet));
        const __m256 total = _mm256_add_ps(e, f);
        const __m256 fraction = _mm256_and_ps(magnitude, _mm256_div_ps(f, total));
        const __m256 pmud = _mm256_and_ps(_mm256_cmp_ps(total, empty, _CMP_GT_OQ), fraction);
        _mm256_storeu_ps(PMUD + j, _mm256_blendv_ps(_mm256_loadu_ps(PMUD + j), pmud, wet));
    };
    // The first eight points, then blocks from a multiple of eight (whose
    // stores do not straddle cache lines), then the last eight points.
    block(from);
    int32_t j = (from + 8) & ~7;
    for (; j + 7 <= to; j += 8)
        block(j);
    if (j <= to) block(to - 7);
    return to - from + 1;
}

bool bed_vector_on() {
    return sweep_path() == SweepPath::automatic && vector_sweep_available();
}

int32_t check_points_vector(int32_t from, int32_t to, float rhod, float deltat, int32_t hi,
                            const float* X, const float* BSEFF, const FaceInputs& faces,
                            const float* DSAND, const float* DMUD, float* sand_after,
                            float* mud_after, BedPartCheck& found) {
    if (faces.flood)
        return check_blocks<true>(from, to, rhod, deltat, hi, X, BSEFF, faces, DSAND, DMUD,
                                  sand_after, mud_after, found);
    return check_blocks<false>(from, to, rhod, deltat, hi, X, BSEFF, faces, DSAND, DMUD, sand_after,
                               mud_after, found);
}

} // namespace braxlin

#else

namespace braxlin {

bool bed_vector_on() {
    return false;
}

int32_t check_points_vector(int32_t, int32_t, float, float, int32_t, const float*, const float*,
                            const FaceInputs&, const float*, const float*, float*, float*,
                            BedPartCheck& found) {
    found = BedPartCheck{};
    return 0;
}

int32_t update_points_vector(int32_t, int32_t, const uint8_t*, const float*, const float*,
                             const float*, float*, float*, float*, float*, float*) {
    return 0;
}

} // namespace braxlin

#endif
