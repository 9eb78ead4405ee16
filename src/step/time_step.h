// One time step of the model as named phases, in their order, with what each
// reads beyond the points it works on. One thread runs them in order over
// the whole grid (run_step); the grid's scheduler (run/grid_threads) runs the
// same phases over segments of the grid and waits where this file says a
// phase needs a neighbour's work.
//
//   forcing sample  before the phases, by the time loop: the forcing of the
//                   step and its references (StepWork::refs)
//   bed slope       reads the bed of the NEIGHBOUR_POINTS points on either
//                   side, as the step before left it
//   local pass      flow, waves and the local transport formulas of every
//                   point, each on its own
//   carry pass      carries the loads along the current: continues the loads
//                   the segment upstream carried in this step
//   bed check       the transports through the faces of every point and the
//                   layers they leave; whether a layer runs out or a point is
//                   unsound. Reads the transports, regimes and depths of the
//                   point on either side (this step's carry downstream too)
//   bed update      the layers, bed and mud fraction of every point, each on
//                   its own; in a step where a layer runs out, the update of
//                   a point depends on the points upstream of it, and runs
//                   along the current from the first segment where the check
//                   found a run-out (RUN_OUT_ORDERED_PHASE)
//   step results    the loads the boundary flux takes from the step, and
//                   its tally: the transport through the two end faces and
//                   the points where the model left its range
//
// A phase of one segment writes only that segment's points, but for the bed
// update of a run-out, which writes the beds downstream of the segment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bed/bed_faces.h"
#include "bed/bed_stability.h"
#include "bed/bed_view.h"
#include "bed/sediment_balance.h"
#include "model/model_types.h"
#include "model/run_recorder.h"
#include "sweep/carry_pass.h"
#include "sweep/stream_constants.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// The phases of a step in the order they run.
enum class StepPhase : int8_t { slope, local, carry, check, update, results };

// The phase that, in a step where the check found a layer running out, must
// run along the current from the first segment where it did through every
// segment downstream of it (the segments upstream take it on their own).
inline constexpr StepPhase RUN_OUT_ORDERED_PHASE = StepPhase::update;

// Segments of the grid are whole blocks of this many points (the last may
// be shorter): the vector path computes eight points at a time and never
// writes past a segment that ends on a block.
inline constexpr int32_t SEGMENT_BLOCK_POINTS = 8;

// The farthest any phase reads into a neighbouring segment, in points: the
// bed slope's running mean (the check reads one). Within one block, so that
// a segment's end block is all that waits for a neighbour.
inline constexpr int32_t NEIGHBOUR_POINTS = 3;
static_assert(NEIGHBOUR_POINTS <= SEGMENT_BLOCK_POINTS);

// The values of the bed a step's update overwrites, as they were before
// it: the state one step hands the next (the layers, the bed, the mud
// fraction and the unmet share of the sand demand). A step whose beds were
// updated before it was found unsound, and the steps after it, are undone
// from these in reverse order. 1-based arrays of points 1..nx.
struct BedKeep {
    float* NEWZB = nullptr;
    float* FSAND = nullptr;
    float* DSAND = nullptr;
    float* DMUD = nullptr;
    float* PMUD = nullptr;
};
// The bed of points 1..nx back as `keep` holds it.
void restore_bed(const BedKeep& keep, int32_t nx, ProfileState& profile);

// What one step works on: the run constants, the step's references, the
// profile and the sweep's per-point scratch, and what the bed update takes
// from the step.
struct StepWork {
    int32_t nx = 0; // points of the grid
    const StreamConstants* stream = nullptr;
    SweepStep refs;
    ProfileState* profile = nullptr;
    SweepScratch* scratch = nullptr;
    bool reporting = false; // every value the report shows is written
    float deltat = 0.0f;    // the bed's time step (s)
    float velocity = 0.0f;  // velocity of the step: chooses the interval of the bed update
    // Where the bed update keeps what it overwrites, for a step that may
    // have to be undone (nullptr: nothing is kept).
    const BedKeep* keep = nullptr;
};

// The loads the carry pass hands from a segment to the one downstream.
using StepCarry = CarriedLoads;

// Scratch of a segment from its check to its update: SEGMENT_SCRATCH_ARRAYS
// arrays of segment_scratch_entries(points) floats each, laid out by
// segment_scratch from `entries` floats an array on.
using SegmentScratch = BedScratch;
inline constexpr int32_t SEGMENT_SCRATCH_ARRAYS = 4;
inline int32_t segment_scratch_entries(int32_t points) {
    return points + 1;
}
inline SegmentScratch segment_scratch(float* store, size_t entries) {
    return SegmentScratch{store, store + entries, store + 2 * entries, store + 3 * entries};
}

// The wave height at a wet point beyond which a wave of that height would
// break in its depth: Hs above this share of the water depth. The model's
// waves do not break, so the step's results count those points.
inline constexpr float BREAKING_SHARE = 0.8f;

// What a step found, once every segment is done with it.
struct StepOutcome {
    BedStepCheck unsound; // the first unsound point of the grid (point 0: a sound step)
    BoundaryLoads loads;  // the loads the boundary flux takes from the step
    StepTally tally;      // the step's tally
};

// The sweep of the step runs from point 1 on (flood), else from point nx.
inline bool sweeps_from_point_one(const StepWork& work) {
    return work.refs.flood;
}
// The bed update runs along the current of the step (velocity > 0: from
// point 1 on), in the order of the sweep but in a step of no current.
inline bool updates_in_sweep_order(const StepWork& work) {
    return (work.velocity > 0.0f) == work.refs.flood;
}

// The bed of the step as the bed phases see it.
BedView bed_view(const StepWork& work);

// The phases on the points lo..hi of the grid (a segment, or the whole grid).
// The bed slope, when the run has the slope effect on.
void slope_phase(const StepWork& work, int32_t lo, int32_t hi);
// The local pass.
void local_phase(const StepWork& work, int32_t lo, int32_t hi);
// The carry pass, continuing `carried` (ignored where lo..hi holds the
// inflow point) and leaving the loads at its last point along the current.
void carry_phase(const StepWork& work, int32_t lo, int32_t hi, StepCarry& carried);
// Both passes, in short chunks along the current that stay in the
// first-level cache: for a segment whose upstream loads are known.
void local_and_carry_phase(const StepWork& work, int32_t lo, int32_t hi, StepCarry& carried);
// The bed check into `faces`; true when a layer runs out. The first unsound
// point is kept in `unsound` unless it already holds one.
bool check_phase(const StepWork& work, int32_t lo, int32_t hi, SegmentScratch faces,
                 BedStepCheck& unsound);
// The bed update of a step where no layer runs out up to lo..hi, with the
// faces its check left.
void update_phase(const StepWork& work, int32_t lo, int32_t hi, SegmentScratch faces);
// The bed update along the current from the segment lo..hi, the first where
// a layer runs out, through the grid's end downstream.
void update_along_current_phase(const StepWork& work, int32_t lo, int32_t hi);
// The boundary loads at the points of lo..hi, and the tally of lo..hi
// (added to `tally`).
void results_phase(const StepWork& work, int32_t lo, int32_t hi, BoundaryLoads& loads,
                   StepTally& tally);

// The whole step on one thread: the phases in order over the whole grid.
// `faces` has room for segment_scratch_entries(nx) entries in each array.
StepOutcome run_step(const StepWork& work, SegmentScratch faces);

} // namespace braxlin
