// The phases of a time step over a run of points, and the whole step on one
// thread.
#include "step/time_step.h"

#include <cstring>

#include "bed/bed_faces.h"
#include "bed/bed_slope.h"
#include "bed/bed_update.h"
#include "sweep/sweep.h"

namespace braxlin {

namespace {

// Keeps the bed of points lo..hi before the update writes it.
void keep_bed(const StepWork& work, int32_t lo, int32_t hi) {
    if (work.keep == nullptr || lo > hi) return;
    const ProfileState& p = *work.profile;
    const BedKeep& k = *work.keep;
    const size_t bytes = static_cast<size_t>(hi - lo + 1) * sizeof(float);
    std::memcpy(&k.NEWZB[lo], &p.NEWZB[lo], bytes);
    std::memcpy(&k.FSAND[lo], &p.FSAND[lo], bytes);
    std::memcpy(&k.DSAND[lo], &p.DSAND[lo], bytes);
    std::memcpy(&k.DMUD[lo], &p.DMUD[lo], bytes);
    std::memcpy(&k.PMUD[lo], &p.PMUD[lo], bytes);
}

} // namespace

void restore_bed(const BedKeep& keep, int32_t nx, ProfileState& p) {
    if (nx < 1) return;
    const size_t bytes = static_cast<size_t>(nx) * sizeof(float);
    std::memcpy(&p.NEWZB[1], &keep.NEWZB[1], bytes);
    std::memcpy(&p.FSAND[1], &keep.FSAND[1], bytes);
    std::memcpy(&p.DSAND[1], &keep.DSAND[1], bytes);
    std::memcpy(&p.DMUD[1], &keep.DMUD[1], bytes);
    std::memcpy(&p.PMUD[1], &keep.PMUD[1], bytes);
}

BedView bed_view(const StepWork& work) {
    ProfileState& profile = *work.profile;
    BedView bed;
    bed.nx = work.nx;
    bed.rhod = work.stream->rhod;
    bed.deltat = work.deltat;
    bed.velocity = work.velocity;
    bed.X = profile.X;
    bed.BSEFF = profile.BSEFF;
    bed.HARD = profile.HARD;
    bed.QSAND = profile.QSAND;
    bed.MLT = profile.MLT;
    bed.DEPTH = profile.DEPTH;
    bed.REGIME = work.scratch->regime;
    bed.NEWZB = profile.NEWZB;
    bed.FSAND = profile.FSAND;
    bed.DSAND = profile.DSAND;
    bed.DMUD = profile.DMUD;
    bed.PMUD = profile.PMUD;
    return bed;
}

void slope_phase(const StepWork& work, int32_t lo, int32_t hi) {
    if (!work.stream->slope_on) return;
    ProfileState& profile = *work.profile;
    bed_slope_part(work.nx, lo, hi, profile.NEWZB, profile.X, profile.SLOPE, work.refs.flood);
}

void local_phase(const StepWork& work, int32_t lo, int32_t hi) {
    sweep_local_part(lo, hi, work.nx, *work.stream, work.refs, *work.profile, *work.scratch,
                     work.reporting);
}

void carry_phase(const StepWork& work, int32_t lo, int32_t hi, StepCarry& carried) {
    sweep_carry_part(lo, hi, *work.stream, work.refs, *work.profile, *work.scratch, carried,
                     work.reporting);
}

void local_and_carry_phase(const StepWork& work, int32_t lo, int32_t hi, StepCarry& carried) {
    sweep_part(lo, hi, work.nx, *work.stream, work.refs, *work.profile, *work.scratch, carried,
               work.reporting);
}

bool check_phase(const StepWork& work, int32_t lo, int32_t hi, SegmentScratch faces,
                 BedStepCheck& unsound) {
    const BedView bed = bed_view(work);
    const BedPartCheck found = screen_bed_part(bed, lo, hi, faces);
    if (found.unsound) merge_unsound(unsound, first_unsound_point_part(bed, lo, hi));
    return found.runs_out;
}

void update_phase(const StepWork& work, int32_t lo, int32_t hi, SegmentScratch faces) {
    keep_bed(work, lo, hi);
    bed_update_part(bed_view(work), lo, hi, faces);
}

void update_along_current_phase(const StepWork& work, int32_t lo, int32_t hi) {
    // From the segment to the grid's end downstream.
    const bool flood = work.velocity > 0.0f;
    keep_bed(work, flood ? lo : 1, flood ? work.nx : hi);
    bed_update_along_current_part(bed_view(work), flood ? lo : 1, flood ? work.nx : hi);
}

namespace {

// The points of lo..hi where the current is held, and where the waves are
// higher than the breaking limit of the water depth; the loops count
// without branches, and the first point is looked for only where there is
// one.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void tally_points(const uint8_t* regime, const float* depth, float breaking_depth, int32_t lo,
                  int32_t hi, StepTally& tally) {
    int32_t held = 0;
    for (int32_t i = lo; i <= hi; ++i)
        held += (regime[i] & POINT_HELD) != 0 ? 1 : 0;
    // Water deeper than the dry depth and shallower than Hs / BREAKING_SHARE
    // (the depth alone, so that the loop runs on vector lanes); without
    // waves no point is counted.
    int32_t high = 0;
    if (breaking_depth > DRY_DEPTH)
        for (int32_t i = lo; i <= hi; ++i)
            high += ((depth[i] >= DRY_DEPTH) & (depth[i] < breaking_depth)) ? 1 : 0;
    StepTally part;
    part.held = held;
    part.high_waves = high;
    for (int32_t i = lo; held > 0 && i <= hi; ++i) {
        if ((regime[i] & POINT_HELD) == 0) continue;
        part.first_held = i;
        break;
    }
    for (int32_t i = lo; high > 0 && i <= hi; ++i) {
        if (!(depth[i] >= DRY_DEPTH && depth[i] < breaking_depth)) continue;
        part.first_high_wave = i;
        break;
    }
    add_tally(tally, part);
}

// The transport (kg/s, sand and mud, along X) through the face of points k
// and k + 1, as the bed update took it.
float face_load(const StepWork& work, int32_t k) {
    const ProfileState& ps = *work.profile;
    const FaceInputs faces{ps.QSAND, ps.MLT, ps.DEPTH, work.scratch->regime, work.velocity > 0.0f};
    const FaceTransport f = face_transport(faces, k);
    return f.sand + f.mud;
}

} // namespace

void results_phase(const StepWork& work, int32_t lo, int32_t hi, BoundaryLoads& loads,
                   StepTally& tally) {
    const int32_t nx = work.nx;
    if (nx < 3) return;
    const int32_t out = boundary_out_point(nx);
    if (lo <= BOUNDARY_IN_POINT && BOUNDARY_IN_POINT <= hi)
        loads.in = boundary_load(*work.profile, BOUNDARY_IN_POINT);
    if (lo <= out && out <= hi) loads.out = boundary_load(*work.profile, out);
    // An end face is taken by the segment that holds its inner point (the
    // point beyond it is in the neighbour's end block, which waits for this
    // segment to be done with the step).
    StepTally part;
    if (lo <= 2 && 2 <= hi) part.end_in = face_load(work, 1);
    if (lo <= nx - 1 && nx - 1 <= hi) part.end_out = face_load(work, nx - 1);
    add_tally(tally, part);
    const float breaking_depth = work.refs.waves ? work.refs.hs / BREAKING_SHARE : 0.0f;
    tally_points(work.scratch->regime, work.profile->DEPTH, breaking_depth, lo, hi, tally);
}

StepOutcome run_step(const StepWork& work, SegmentScratch faces) {
    const int32_t nx = work.nx;
    StepOutcome outcome;
    slope_phase(work, 1, nx);
    StepCarry carried;
    local_and_carry_phase(work, 1, nx, carried);
    // The check and the update in one: the update is skipped in an unsound
    // step, which stops the run.
    outcome.unsound = checked_bed_update(bed_view(work), faces);
    results_phase(work, 1, nx, outcome.loads, outcome.tally);
    return outcome;
}

} // namespace braxlin
