// The phases of a time step over a run of points, and the whole step on one
// thread.
#include "step/time_step.h"

#include "bed/bed_slope.h"
#include "bed/bed_update.h"
#include "sweep/sweep.h"

namespace braxlin {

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
    if (found.unsound && unsound.point == 0) unsound = first_unsound_point_part(bed, lo, hi);
    return found.runs_out;
}

void update_phase(const StepWork& work, int32_t lo, int32_t hi, SegmentScratch faces) {
    bed_update_part(bed_view(work), lo, hi, faces);
}

void update_along_current_phase(const StepWork& work, int32_t lo, int32_t hi) {
    // From the segment to the grid's end downstream.
    const bool flood = work.velocity > 0.0f;
    bed_update_along_current_part(bed_view(work), flood ? lo : 1, flood ? work.nx : hi);
}

void results_phase(const StepWork& work, int32_t lo, int32_t hi, BoundaryLoads& loads) {
    const int32_t nx = work.nx;
    if (nx < 3) return;
    const int32_t out = boundary_out_point(nx);
    if (lo <= BOUNDARY_IN_POINT && BOUNDARY_IN_POINT <= hi)
        loads.in = boundary_load(*work.profile, BOUNDARY_IN_POINT);
    if (lo <= out && out <= hi) loads.out = boundary_load(*work.profile, out);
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
    results_phase(work, 1, nx, outcome.loads);
    return outcome;
}

} // namespace braxlin
