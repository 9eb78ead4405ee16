// The bed update kernel: one explicit step of the sediment mass balance for
// the sand and the mud layer of every interior point.
//
// Each interior point j takes the transport difference over one interval:
// the one behind it (j-1, j) when the current runs towards increasing X
// (velocity > 0), otherwise the one ahead (j, j+1); a velocity of exactly 0
// uses the interval ahead. In both cases the difference is the transport
// through the face (j, j+1) less the transport through the face (j-1, j),
// each face carrying the transport of one point. The mass over the interval,
// per metre of thickness, is (interval length * dry density) * width at j.
//
// A face next to a dry point carries nothing, so a dry point neither gains
// nor loses sediment and the load that arrives at the edge of a dry area
// settles before it. A layer that would become negative is emptied, and for
// the sand layer the unmet share of the erosion demand is kept for the next
// step's sand transport; the transport out of such a point is then cut to
// what the layer held, so that the sediment the layer did not have does not
// reach the next point either. That makes the points depend on each other
// in the direction of the current, so it is done in a second, sequential
// pass, only in the steps that need it (a layer runs out).
//
// In the common step the interior points do not depend on each other. The
// loop computes both outcomes of every choice and selects one, so that it
// has no branches and the compiler can process several points at once;
// every value is the same plain single-precision expression as in a
// point-by-point loop (a quotient computed for the unselected outcome may be
// 0/0 and is discarded). A zero divisor (an interval of zero length, or a
// zero width or density) does not occur in a valid run and is not guarded.
#include "bed/bed_update.h"

#include <bit>
#include <cmath>

namespace braxlin {

namespace {

// Sediment thickness (m) at or below which a point counts as bare: its mud
// fraction is then 0.
constexpr float EMPTY_COLUMN = 1e-5f;

// `value` where `keep` holds, +0 otherwise. The selection is done on the
// bits, so the value is computed on every point and the loop stays free of
// branches: a plain conditional would let the compiler move the division
// into a branch, and a possibly trapping division in a branch keeps the loop
// from being vectorised.
inline float keep_if(bool keep, float value) {
    const uint32_t mask = keep ? 0xFFFFFFFFu : 0u;
    return std::bit_cast<float>(std::bit_cast<uint32_t>(value) & mask);
}

// `a` where `take_a` holds, else `b`, selected on the bits like keep_if.
inline float pick(bool take_a, float a, float b) {
    const uint32_t mask = take_a ? 0xFFFFFFFFu : 0u;
    return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & mask) |
                                (std::bit_cast<uint32_t>(b) & ~mask));
}

// The arrays of one update, shifted so that index j reads the values of
// point j's interval: the face (j, j+1) carries the transport QSa[j] (sand)
// and MLa[j] (mud), the face (j-1, j) QSb[j] and MLb[j]; the interval runs
// from Xb[j] to Xa[j].
struct Interval {
    const float* Xa;
    const float* Xb;
    const float* QSa;
    const float* QSb;
    const float* MLa;
    const float* MLb;
};

// The faces of point j that carry transport: neither of their points is dry.
inline bool face_ahead(const uint8_t* DRY, int32_t j) {
    return (DRY[j] | DRY[j + 1]) == 0;
}
inline bool face_behind(const uint8_t* DRY, int32_t j) {
    return (DRY[j - 1] | DRY[j]) == 0;
}

// True when a layer of some interior point from..to cannot supply the
// step's demand.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
bool a_layer_runs_out(int32_t from, int32_t to, float rhod, float deltat, const Interval& iv,
                      const float* __restrict__ BSEFF, const uint8_t* __restrict__ DRY,
                      const float* __restrict__ DSAND, const float* __restrict__ DMUD) {
    int32_t out = 0;
    for (int32_t j = from; j <= to; ++j) {
        const bool a = face_ahead(DRY, j);
        const bool b = face_behind(DRY, j);
        const float w = ((iv.Xa[j] - iv.Xb[j]) * rhod) * BSEFF[j];
        const float ds = keep_if(a, iv.QSa[j]) - keep_if(b, iv.QSb[j]);
        const float dm = keep_if(a, iv.MLa[j]) - keep_if(b, iv.MLb[j]);
        const float e = DSAND[j] - (ds * deltat) / w;
        const float f = DMUD[j] - (dm * deltat) / w;
        out |= static_cast<int32_t>(e < 0.0f) | static_cast<int32_t>(f < 0.0f);
    }
    return out != 0;
}

// The new bed and mud fraction of a wet point from its limited layers.
inline void set_bed(int32_t j, float e, float f, const float* HARD, float* NEWZB, float* PMUD) {
    NEWZB[j] = (HARD[j] - e) - f;
    const float total = e + f;
    PMUD[j] = total > EMPTY_COLUMN ? std::fabs(f / total) : 0.0f;
}

// The common step at the interior points from..to: no layer runs out,
// every point on its own.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void update_interior(int32_t from, int32_t to, float rhod, float deltat, const Interval& iv,
                     const float* __restrict__ BSEFF, const uint8_t* __restrict__ DRY,
                     const float* __restrict__ HARD, float* __restrict__ NEWZB,
                     float* __restrict__ FSAND, float* __restrict__ DSAND, float* __restrict__ DMUD,
                     float* __restrict__ PMUD) {
    for (int32_t j = from; j <= to; ++j) {
        const bool wet = DRY[j] == 0;
        const bool a = face_ahead(DRY, j);
        const bool b = face_behind(DRY, j);
        const float w = ((iv.Xa[j] - iv.Xb[j]) * rhod) * BSEFF[j];
        const float ds = keep_if(a, iv.QSa[j]) - keep_if(b, iv.QSb[j]);
        const float dm = keep_if(a, iv.MLa[j]) - keep_if(b, iv.MLb[j]);
        const float dsand = DSAND[j];
        float e = dsand - (ds * deltat) / w;
        float f = DMUD[j] - (dm * deltat) / w;

        const float deficit = e / (e - dsand);
        const bool sand_out = e < 0.0f;
        FSAND[j] = keep_if(sand_out, deficit);
        e = sand_out ? 0.0f : e;
        DSAND[j] = e;

        f = f < 0.0f ? 0.0f : f;
        DMUD[j] = f;

        // A dry point keeps its bed as it stands (its layers are unchanged).
        // Both arrays are read and written at every point, so that the loop
        // holds no conditional store and runs on vector lanes.
        const float newzb = (HARD[j] - e) - f;
        const float old_newzb = NEWZB[j];
        NEWZB[j] = pick(wet, newzb, old_newzb);
        const float total = e + f;
        const float fraction = std::fabs(f / total);
        const float old_pmud = PMUD[j];
        PMUD[j] = pick(wet, keep_if(total > EMPTY_COLUMN, fraction), old_pmud);
    }
}

// The sequential step, in the direction of the current: the transport
// arriving at a point is the (possibly cut) transport that left the point
// before it.
float update_limited(int32_t nx, float rhod, float deltat, bool flood, const Interval& iv,
                     const float* BSEFF, const uint8_t* DRY, const float* HARD, float* NEWZB,
                     float* FSAND, float* DSAND, float* DMUD, float* PMUD) {
    // Transports through the face shared with the point handled last.
    float shared_sand = 0.0f;
    float shared_mud = 0.0f;
    float end_ahead = 0.0f;  // face (nx-1, nx)
    float end_behind = 0.0f; // face (1, 2)
    // Flood: points 2 .. nx-1, the face behind arrives, the face ahead is
    // cut. Ebb (and slack): points nx-1 .. 2, the face ahead arrives, the
    // face behind is cut.
    const int32_t first = flood ? 2 : nx - 1;
    const int32_t last = flood ? nx - 1 : 2;
    const int32_t dir = flood ? 1 : -1;
    for (int32_t j = first;; j += dir) {
        const bool a = face_ahead(DRY, j);
        const bool b = face_behind(DRY, j);
        float sand_a = keep_if(a, iv.QSa[j]);
        float sand_b = keep_if(b, iv.QSb[j]);
        float mud_a = keep_if(a, iv.MLa[j]);
        float mud_b = keep_if(b, iv.MLb[j]);
        if (j != first) {
            if (flood) {
                sand_b = shared_sand;
                mud_b = shared_mud;
            } else {
                sand_a = shared_sand;
                mud_a = shared_mud;
            }
        }
        if (DRY[j] == 0) {
            const float w = ((iv.Xa[j] - iv.Xb[j]) * rhod) * BSEFF[j];
            const float dsand = DSAND[j];
            float e = dsand - ((sand_a - sand_b) * deltat) / w;
            FSAND[j] = 0.0f;
            if (e < 0.0f) {
                FSAND[j] = e / (e - dsand);
                // The layer gives what it held: the leaving transport is the
                // arriving one plus the whole layer over the step.
                const float held = (dsand * w) / deltat;
                if (flood)
                    sand_a = sand_b + held;
                else
                    sand_b = sand_a - held;
                e = 0.0f;
            }
            float f = DMUD[j] - ((mud_a - mud_b) * deltat) / w;
            if (f < 0.0f) {
                const float held = (DMUD[j] * w) / deltat;
                if (flood)
                    mud_a = mud_b + held;
                else
                    mud_b = mud_a - held;
                f = 0.0f;
            }
            DSAND[j] = e;
            DMUD[j] = f;
            set_bed(j, e, f, HARD, NEWZB, PMUD);
        } else {
            FSAND[j] = 0.0f;
        }
        shared_sand = flood ? sand_a : sand_b;
        shared_mud = flood ? mud_a : mud_b;
        if (j == nx - 1) end_ahead = sand_a + mud_a;
        if (j == 2) end_behind = sand_b + mud_b;
        if (j == last) break;
    }
    return end_ahead - end_behind;
}

} // namespace

float bed_update(int32_t nx, float rhod, float deltat, const float* X, const float* BSEFF,
                 float velocity, float* NEWZB, const float* HARD, float* FSAND, const float* QSAND,
                 const float* MLT, float* DSAND, float* DMUD, float* PMUD, const uint8_t* DRY) {
    if (nx < 1) return 0.0f;
    FSAND[1] = 1.0f;
    FSAND[nx] = 1.0f;
    if (nx < 3) return 0.0f;

    // Each face carries the transport of its upstream point: in flood the
    // face (j, j+1) that of point j and the face (j-1, j) that of point j-1,
    // otherwise those of points j+1 and j.
    const bool flood = velocity > 0.0f;
    const int32_t hi = flood ? 0 : 1;
    const int32_t lo = hi - 1;
    const Interval iv{X + hi, X + lo, QSAND + hi, QSAND + lo, MLT + hi, MLT + lo};
    if (a_layer_runs_out(2, nx - 1, rhod, deltat, iv, BSEFF, DRY, DSAND, DMUD))
        return update_limited(nx, rhod, deltat, flood, iv, BSEFF, DRY, HARD, NEWZB, FSAND, DSAND,
                              DMUD, PMUD);
    update_interior(2, nx - 1, rhod, deltat, iv, BSEFF, DRY, HARD, NEWZB, FSAND, DSAND, DMUD, PMUD);
    const float ahead = keep_if(face_ahead(DRY, nx - 1), iv.QSa[nx - 1] + iv.MLa[nx - 1]);
    const float behind = keep_if(face_behind(DRY, 2), iv.QSb[2] + iv.MLb[2]);
    return ahead - behind;
}

namespace {

// The interval arrays of a step and the interior points of lo..hi.
Interval interval_of(float velocity, const float* X, const float* QSAND, const float* MLT) {
    const int32_t hi = velocity > 0.0f ? 0 : 1;
    const int32_t lo = hi - 1;
    return Interval{X + hi, X + lo, QSAND + hi, QSAND + lo, MLT + hi, MLT + lo};
}
int32_t interior_from(int32_t lo) {
    return lo < 2 ? 2 : lo;
}
int32_t interior_to(int32_t nx, int32_t hi) {
    return hi > nx - 1 ? nx - 1 : hi;
}

} // namespace

bool bed_layer_runs_out_part(int32_t nx, int32_t lo, int32_t hi, float rhod, float deltat,
                             const float* X, const float* BSEFF, float velocity, const float* QSAND,
                             const float* MLT, const float* DSAND, const float* DMUD,
                             const uint8_t* DRY) {
    const int32_t from = interior_from(lo);
    const int32_t to = interior_to(nx, hi);
    if (from > to) return false;
    return a_layer_runs_out(from, to, rhod, deltat, interval_of(velocity, X, QSAND, MLT), BSEFF,
                            DRY, DSAND, DMUD);
}

void bed_update_part(int32_t nx, int32_t lo, int32_t hi, float rhod, float deltat, const float* X,
                     const float* BSEFF, float velocity, float* NEWZB, const float* HARD,
                     float* FSAND, const float* QSAND, const float* MLT, float* DSAND, float* DMUD,
                     float* PMUD, const uint8_t* DRY) {
    if (nx < 1) return;
    if (lo == 1) FSAND[1] = 1.0f;
    if (hi == nx) FSAND[nx] = 1.0f;
    const int32_t from = interior_from(lo);
    const int32_t to = interior_to(nx, hi);
    if (from > to) return;
    update_interior(from, to, rhod, deltat, interval_of(velocity, X, QSAND, MLT), BSEFF, DRY, HARD,
                    NEWZB, FSAND, DSAND, DMUD, PMUD);
}

} // namespace braxlin
