// The bed update kernel: one explicit step of the sediment mass balance for
// the sand and the mud layer of every interior point.
//
// Each interior point j takes the transport difference over one interval:
// the one behind it (j-1, j) when the current runs towards increasing X
// (velocity > 0), otherwise the one ahead (j, j+1); a velocity of exactly 0
// uses the interval ahead. The mass over the interval, per metre of
// thickness, is (interval length * dry density) * width at j. A layer that
// would become negative is emptied, and for the sand layer the unmet share
// of the erosion demand is kept for the next step's sand transport.
//
// The interior points do not depend on each other. The loop computes both
// outcomes of every choice and selects one, so that it has no branches and
// the compiler can process several points at once; every value is the same
// plain single-precision expression as in a point-by-point loop (a quotient
// computed for the unselected outcome may be 0/0 and is discarded).
// A zero divisor (an interval of zero length, or a zero width or density)
// does not occur in a valid run and is not guarded.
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

void update_interior(int32_t nx, float rhod, float deltat, const float* __restrict__ Xa,
                     const float* __restrict__ Xb, const float* __restrict__ QSa,
                     const float* __restrict__ QSb, const float* __restrict__ MLa,
                     const float* __restrict__ MLb, const float* __restrict__ BSEFF,
                     const float* __restrict__ HARD, float* __restrict__ NEWZB,
                     float* __restrict__ FSAND, float* __restrict__ DSAND, float* __restrict__ DMUD,
                     float* __restrict__ PMUD) {
    for (int32_t j = 2; j <= nx - 1; ++j) {
        const float w = ((Xa[j] - Xb[j]) * rhod) * BSEFF[j];
        const float ds = QSa[j] - QSb[j];
        const float dm = MLa[j] - MLb[j];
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

        NEWZB[j] = (HARD[j] - e) - f;
        const float total = e + f;
        const float fraction = std::fabs(f / total);
        PMUD[j] = keep_if(total > EMPTY_COLUMN, fraction);
    }
}

} // namespace

void bed_update(int32_t nx, float rhod, float deltat, const float* X, const float* BSEFF,
                float velocity, float* NEWZB, const float* HARD, float* FSAND, const float* QSAND,
                const float* MLT, float* DSAND, float* DMUD, float* PMUD) {
    if (nx < 1) return;
    FSAND[1] = 1.0f;
    FSAND[nx] = 1.0f;
    if (nx < 3) return;

    // The differences run from point j+lo to point j+hi: (j-1, j) behind the
    // point, (j, j+1) ahead of it.
    const int32_t hi = velocity > 0.0f ? 0 : 1;
    const int32_t lo = hi - 1;
    update_interior(nx, rhod, deltat, X + hi, X + lo, QSAND + hi, QSAND + lo, MLT + hi, MLT + lo,
                    BSEFF, HARD, NEWZB, FSAND, DSAND, DMUD, PMUD);
}

} // namespace braxlin
