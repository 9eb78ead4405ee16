// The bed update kernel: one explicit step of the sediment mass balance for
// the sand and the mud layer of every interior point.
//
// Each interior point j takes the transport difference over one interval:
// the one behind it (j-1, j) when the current runs towards increasing X
// (velocity > 0), otherwise the one ahead (j, j+1); a velocity of exactly 0
// uses the interval ahead. In both cases the difference is the transport
// through the face (j, j+1) less the transport through the face (j-1, j),
// each face carrying the transport bed_faces.h gives it: in deep water that
// of the face's upstream point, nothing next to a dry point. The mass over
// the interval, per metre of thickness, is (interval length * dry density)
// * width at j.
//
// A layer that would become negative is emptied, and for the sand layer the
// unmet share of the erosion demand is kept for the next step's sand
// transport; the transport out of such a point is then cut to what the
// layer held, so that the sediment the layer did not have does not reach
// the next point either. That makes the points depend on each other in the
// direction of the current, so it is done in a second, sequential pass,
// only in the steps that need it (a layer runs out).
//
// The transport through each face is computed once per step into scratch:
// the check reads it (whether a layer runs out, and the stability limits,
// in one pass), and the update reads it again.
//
// In the common step the interior points do not depend on each other. The
// loop computes both outcomes of every choice and selects one, so that it
// has no branches and the compiler can process several points at once;
// every value is the same plain single-precision expression as in a
// point-by-point loop (a quotient computed for the unselected outcome may be
// 0/0 and is discarded). A zero divisor (an interval of zero length, or a
// zero width or density) does not occur in a valid run and is not guarded.
#include "bed/bed_update.h"

#include <cmath>

#include "bed/bed_faces.h"
#include "bed/bed_update_vector.h"

namespace braxlin {

namespace {

// The mass of point j's interval per metre of thickness (kg/m).
inline float interval_mass(const float* X, const float* BSEFF, float rhod, int32_t hi, int32_t j) {
    return ((X[j + hi] - X[j + hi - 1]) * rhod) * BSEFF[j];
}

// Whether a layer of some interior point from..to cannot supply the step's
// demand, and whether some wet point there is beyond the stability limits,
// in one pass over the points. The transports through the two faces of a
// point are computed where they are used, each face twice (for the points
// on both sides of it): that is cheaper than a pass storing them and loads
// in this one.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
BedPartCheck
check_points(int32_t from, int32_t to, float rhod, float deltat, int32_t hi, const float* X,
             const float* BSEFF, const FaceInputs& faces, const float* DSAND, const float* DMUD,
             float* __restrict__ sand_after, float* __restrict__ mud_after) {
    int32_t out = 0;
    int32_t unsound = 0;
    for (int32_t j = from; j <= to; ++j) {
        const int32_t i = j - from;
        const FaceTransport ahead = face_transport(faces, j);
        const FaceTransport behind = face_transport(faces, j - 1);
        const float mass = interval_mass(X, BSEFF, rhod, hi, j);
        const float sand = DSAND[j] - ((ahead.sand - behind.sand) * deltat) / mass;
        const float mud = DMUD[j] - ((ahead.mud - behind.mud) * deltat) / mass;
        sand_after[i] = sand;
        mud_after[i] = mud;
        out |= static_cast<int32_t>(sand < 0.0f) | static_cast<int32_t>(mud < 0.0f);
        const int32_t wet = static_cast<int32_t>((faces.REGIME[j] & POINT_DRY) == 0);
        const PointLimits limits =
            point_limits(j, hi, rhod, deltat, X, BSEFF, faces, ahead, behind);
        unsound |= wet & (1 - (limits.change_ok & limits.courant_ok));
    }
    BedPartCheck c;
    c.runs_out = out != 0;
    c.unsound = unsound != 0;
    return c;
}

// The common step at the interior points from..to, with the layers the
// check found: no layer runs out (the check found none), so no point has
// an unmet demand and every point is on its own. A dry point keeps its bed
// as it stands (its faces carry nothing, so its layers stay).
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void update_interior(int32_t from, int32_t to, const uint8_t* REGIME,
                     const float* __restrict__ sand_after, const float* __restrict__ mud_after,
                     const float* __restrict__ HARD, float* __restrict__ NEWZB,
                     float* __restrict__ FSAND, float* __restrict__ DSAND, float* __restrict__ DMUD,
                     float* __restrict__ PMUD) {
    for (int32_t j = from; j <= to; ++j) {
        const int32_t i = j - from;
        const bool wet = (REGIME[j] & POINT_DRY) == 0;
        const float sand = sand_after[i];
        const float mud = mud_after[i];
        FSAND[j] = 0.0f;
        DSAND[j] = sand;
        DMUD[j] = mud;

        // Both arrays are read and written at every point, so that the loop
        // holds no conditional store and runs on vector lanes.
        const float newzb = (HARD[j] - sand) - mud;
        const float old_newzb = NEWZB[j];
        NEWZB[j] = pick(wet, newzb, old_newzb);
        const float total = sand + mud;
        const float fraction = std::fabs(mud / total);
        const float old_pmud = PMUD[j];
        PMUD[j] = pick(wet, keep_if(total > EMPTY_COLUMN, fraction), old_pmud);
    }
}

// What the faces of the step read, from the bed's arrays.
inline FaceInputs face_inputs(const BedView& bed) {
    return FaceInputs{bed.QSAND, bed.MLT, bed.DEPTH, bed.REGIME, bed.velocity > 0.0f};
}

// The sequential step, in the direction of the current, from interior point
// `first` to the grid's downstream end: the transport arriving at a point is
// the (possibly cut) transport that left the point before it, and at `first`
// the uncut transport through its upstream face. In flood the points run
// first .. nx-1, the face behind brings the load and the face ahead is cut;
// otherwise first .. 2, the face ahead brings it and the face behind is cut.
// Up to the first point where a layer runs out every value is the one
// update_interior gives (the same faces and expressions), so a run of points
// upstream of that point may take the common step instead.
float update_limited_from(const BedView& bed, int32_t first, const FaceInputs& faces) {
    const int32_t nx = bed.nx;
    const float rhod = bed.rhod;
    const float deltat = bed.deltat;
    const float* const X = bed.X;
    const float* const BSEFF = bed.BSEFF;
    const float* const HARD = bed.HARD;
    float* const NEWZB = bed.NEWZB;
    float* const FSAND = bed.FSAND;
    float* const DSAND = bed.DSAND;
    float* const DMUD = bed.DMUD;
    float* const PMUD = bed.PMUD;
    // The interval of a point runs to point j + hi.
    const int32_t hi = faces.flood ? 0 : 1;
    const bool flood = faces.flood;
    const int32_t last = flood ? nx - 1 : 2;
    const int32_t dir = flood ? 1 : -1;
    FaceTransport carried = flood ? face_transport(faces, first - 1) : face_transport(faces, first);
    const FaceTransport entering = carried; // the face the load enters by
    for (int32_t j = first;; j += dir) {
        FaceTransport ahead = flood ? face_transport(faces, j) : carried;
        FaceTransport behind = flood ? carried : face_transport(faces, j - 1);
        FSAND[j] = 0.0f;
        if ((faces.REGIME[j] & POINT_DRY) == 0) {
            const float mass = interval_mass(X, BSEFF, rhod, hi, j);
            const float dsand = DSAND[j];
            float sand = dsand - ((ahead.sand - behind.sand) * deltat) / mass;
            if (sand < 0.0f) {
                FSAND[j] = sand / (sand - dsand);
                // The layer gives what it held: the leaving transport is the
                // arriving one plus the whole layer over the step.
                const float held = (dsand * mass) / deltat;
                if (flood)
                    ahead.sand = behind.sand + held;
                else
                    behind.sand = ahead.sand - held;
                sand = 0.0f;
            }
            float mud = DMUD[j] - ((ahead.mud - behind.mud) * deltat) / mass;
            if (mud < 0.0f) {
                const float held = (DMUD[j] * mass) / deltat;
                if (flood)
                    ahead.mud = behind.mud + held;
                else
                    behind.mud = ahead.mud - held;
                mud = 0.0f;
            }
            DSAND[j] = sand;
            DMUD[j] = mud;
            NEWZB[j] = (HARD[j] - sand) - mud;
            const float total = sand + mud;
            PMUD[j] = total > EMPTY_COLUMN ? std::fabs(mud / total) : 0.0f;
        }
        carried = flood ? ahead : behind;
        if (j == last) break;
    }
    // Flood: out through the (cut) face ahead of nx-1, in through the face
    // behind `first`; otherwise in through the face ahead of `first`, out
    // through the cut face (1, 2).
    const FaceTransport& out_face = flood ? carried : entering;
    const FaceTransport& in_face = flood ? entering : carried;
    return (out_face.sand + out_face.mud) - (in_face.sand + in_face.mud);
}

} // namespace

float bed_update(const BedView& bed, BedScratch faces) {
    const int32_t nx = bed.nx;
    if (nx < 1) return 0.0f;
    // The whole grid as one part: the screening stores the faces and the
    // layers each point would be left with, and the update takes them from
    // there.
    if (screen_bed_part(bed, 1, nx, faces).runs_out) return bed_update_along_current(bed);
    bed_update_part(bed, 1, nx, faces);
    if (nx < 3) return 0.0f;
    // Out through the face (nx-1, nx), in through the face (1, 2).
    const FaceInputs in = face_inputs(bed);
    const FaceTransport out = face_transport(in, nx - 1);
    const FaceTransport into = face_transport(in, 1);
    return (out.sand + out.mud) - (into.sand + into.mud);
}

float bed_update_along_current(const BedView& bed) {
    const int32_t nx = bed.nx;
    if (nx < 1) return 0.0f;
    bed.FSAND[1] = 1.0f;
    bed.FSAND[nx] = 1.0f;
    if (nx < 3) return 0.0f;
    const FaceInputs in = face_inputs(bed);
    return update_limited_from(bed, in.flood ? 2 : nx - 1, in);
}

BedStepCheck checked_bed_update(const BedView& bed, BedScratch faces) {
    const BedPartCheck c = screen_bed_part(bed, 1, bed.nx, faces);
    if (c.unsound) return first_unsound_point(bed);
    if (c.runs_out)
        bed_update_along_current(bed);
    else
        bed_update_part(bed, 1, bed.nx, faces);
    return BedStepCheck{};
}

namespace {

int32_t interior_from(int32_t lo) {
    return lo < 2 ? 2 : lo;
}
int32_t interior_to(int32_t nx, int32_t hi) {
    return hi > nx - 1 ? nx - 1 : hi;
}

// The interior points from..to of the part lo..hi that a bed update
// changes (none when from > to); the end points of the grid in the part
// keep a carry weight of 1 (FSAND).
struct InteriorPoints {
    int32_t from = 2;
    int32_t to = 1;
};
InteriorPoints update_ends(int32_t nx, int32_t lo, int32_t hi, float* FSAND) {
    if (nx < 1) return InteriorPoints{};
    if (lo == 1) FSAND[1] = 1.0f;
    if (hi == nx) FSAND[nx] = 1.0f;
    return InteriorPoints{interior_from(lo), interior_to(nx, hi)};
}

} // namespace

BedPartCheck screen_bed_part(const BedView& bed, int32_t lo, int32_t hi, BedScratch faces) {
    const int32_t from = interior_from(lo);
    const int32_t to = interior_to(bed.nx, hi);
    if (from > to) return BedPartCheck{};
    const FaceInputs in = face_inputs(bed);
    const int32_t hi_side = in.flood ? 0 : 1;
    BedPartCheck found;
    int32_t done = 0;
    if (bed_vector_on())
        done = check_points_vector(from, to, bed.rhod, bed.deltat, hi_side, bed.X, bed.BSEFF, in,
                                   bed.DSAND, bed.DMUD, faces.sand_after, faces.mud_after, found);
    if (from + done > to) return found;
    const BedPartCheck rest =
        check_points(from + done, to, bed.rhod, bed.deltat, hi_side, bed.X, bed.BSEFF, in,
                     bed.DSAND, bed.DMUD, faces.sand_after + done, faces.mud_after + done);
    found.runs_out = found.runs_out || rest.runs_out;
    found.unsound = found.unsound || rest.unsound;
    return found;
}

void bed_update_part(const BedView& bed, int32_t lo, int32_t hi, BedScratch faces) {
    const auto [from, to] = update_ends(bed.nx, lo, hi, bed.FSAND);
    if (from > to) return;
    int32_t done = 0;
    if (bed_vector_on())
        done = update_points_vector(from, to, bed.REGIME, faces.sand_after, faces.mud_after,
                                    bed.HARD, bed.NEWZB, bed.FSAND, bed.DSAND, bed.DMUD, bed.PMUD);
    if (from + done <= to)
        update_interior(from + done, to, bed.REGIME, faces.sand_after + done,
                        faces.mud_after + done, bed.HARD, bed.NEWZB, bed.FSAND, bed.DSAND, bed.DMUD,
                        bed.PMUD);
}

void bed_update_along_current_part(const BedView& bed, int32_t lo, int32_t hi) {
    const auto [from, to] = update_ends(bed.nx, lo, hi, bed.FSAND);
    if (from > to) return;
    const FaceInputs in = face_inputs(bed);
    update_limited_from(bed, in.flood ? from : to, in);
}

} // namespace braxlin
