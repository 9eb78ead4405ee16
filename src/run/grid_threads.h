// The scheduler of a run's time steps on its threads. It runs the phases of
// a step (step/time_step.h) over segments of the grid, one per thread, and
// waits where the step says a phase needs the work of a neighbour; what a
// phase computes it does not know. Thread k works the k-th segment from the
// inflow point, so each keeps its segment while the current runs one way
// (the segments change sides only when the current turns). Only the carried
// loads at a segment's end pass from thread to thread, in the direction of
// the current, so the carry recurrence runs in the same order as on one
// thread and every result is the same for any number of threads. In the
// rare step where a layer of the bed runs out, the step orders its bed
// update along the current from the first segment where the check found a
// run-out: the segments upstream of it update their beds on their own, and
// that segment updates its bed and every bed downstream of it.
//
// There is no barrier between steps: a segment starts a step as soon as its
// neighbours are done with the step before, so that the carry of one step
// runs down the segments while those upstream already work the next. Whether
// a step is sound is known only once every segment has checked it; the beds
// are updated before that, and the caller learns the step's outcome when it
// settles it (a run stops at an unsound step, and then uses no bed after
// it). The threads are started once, by the constructor, and wait between
// steps; nothing is allocated while the run steps.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "step/time_step.h"

namespace braxlin {

// Points lo..hi of one segment.
struct GridSegment {
    int32_t lo = 1;
    int32_t hi = 0;
};

// The segments of a grid of nx points for n threads in flood, from point 1
// on: consecutive, in whole blocks of SEGMENT_BLOCK_POINTS points (the last may
// be shorter), fewer than n when the grid has fewer blocks. They are nearly
// even, the first (the caller's thread) a little longer on a long grid. In
// ebb the segments are the mirror image, from point nx on.
std::vector<GridSegment> grid_segments(int32_t nx, int32_t n);

class GridThreads {
  public:
    // Starts threads - 1 threads for a grid of nx points (the caller's thread
    // works the first segment).
    GridThreads(int32_t nx, int32_t threads);
    ~GridThreads();
    GridThreads(const GridThreads&) = delete;
    GridThreads& operator=(const GridThreads&) = delete;

    int32_t threads() const { return static_cast<int32_t>(flood_.size()); }

    // Hands the phases of one step to the segments and works the first one; returns once the first
    // segment's bed is updated. The other segments may still be working the
    // step, and the steps before it that are not settled. A step reads the
    // beds of the steps before as they were updated, sound or not. At most
    // STEPS_UNSETTLED steps are unsettled once it returns: the caller
    // settles the oldest before it starts another, and settles every step
    // before it starts one whose current runs the other way (the references
    // of that step read values the last segment of the step before wrote).
    void start_step(const StepWork& step);

    // Steps the threads may work at once: a segment heads the next step as
    // soon as its neighbours are done with the one before, and the last
    // segment finishes a step some two steps' time after the first began it.
    static constexpr int32_t STEPS_UNSETTLED = 3;

    // Waits until every segment is done with the oldest step started and not
    // yet settled, and returns what it found. Every value of the step is
    // then final (and when the step was unsound, the beds were updated all
    // the same: the run is to stop). With one thread a step is done when
    // start_step returns.
    StepOutcome settle();

    // Steps started and not yet settled.
    int32_t unsettled() const {
        return static_cast<int32_t>(started_.load(std::memory_order_relaxed) - settled_);
    }

  private:
    static constexpr int32_t STEP_SLOTS = STEPS_UNSETTLED + 1;
    // A step handed to the threads: its work and a copy of its references,
    // by the step number modulo STEP_SLOTS (one more than the steps under
    // way, so that a step is handed out while the oldest is settled).
    struct StepSlot {
        StepWork work;
        bool turned = false; // the current runs the other way than in the step before
    };
    // The stamps a segment shows the others, each on its own cache line (the
    // others poll them), and what it hands on with them.
    struct alignas(64) CarryStamp {
        std::atomic<uint64_t> step{0}; // step number whose carry is done
        StepCarry out;                 // loads at the segment's last point
    };
    // What a check found, by the step's slot: a segment may check a later
    // step while another still reads what it found in this one. A segment stamps its check once the
    // segment before it along the bed update has, and hands on where a layer first runs out.
    struct alignas(64) CheckStamp {
        std::atomic<uint64_t> step{0}; // step number whose layers are checked
        // The place along the bed update of the first segment up to this
        // one where a layer runs out; -1: none.
        int32_t first_out[STEP_SLOTS] = {-1, -1, -1, -1};
        BedStepCheck unsound[STEP_SLOTS]; // the segment's first unsound point
    };
    struct alignas(64) UpdateStamp {
        std::atomic<uint64_t> step{0}; // step number whose bed update is done
    };
    struct SegmentState {
        CarryStamp carried;
        CheckStamp checked;
        UpdateStamp updated;
        SegmentScratch faces{};        // the segment's faces, from its check to its update
        StepTally tally[STEP_SLOTS]{}; // the segment's tally, by the step's slot
    };
    // The loads of the boundary flux by the step's slot,
    // written by the segments that hold their points after their carries.
    struct alignas(64) LoadsStamp {
        BoundaryLoads loads[STEP_SLOTS];
    };

    void worker(int32_t k);
    // Thread k's part of step `number`; thread k works the k-th segment from
    // the inflow point. Returns early when the threads stop.
    void segment_step(int32_t k, uint64_t number);
    // Its phases up to the carry pass (false when the threads stop), and
    // from the bed check on.
    bool sweep_segment(int32_t k, uint64_t number);
    void bed_segment(int32_t k, uint64_t number);
    // Polls, then yields between polls, until `stamp` reaches step_number;
    // false when the threads are stopping instead.
    bool wait_for(const std::atomic<uint64_t>& stamp, uint64_t step_number) const;
    // Sets `stamp` to step_number.
    static void stamp(std::atomic<uint64_t>& stamp, uint64_t step_number);
    // Waits until every segment's check (updates = false) or bed update
    // (true) of step_number is done; false when the threads are stopping.
    bool wait_for_all(uint64_t step_number, bool updates) const;

    int32_t nx_;
    std::vector<GridSegment> flood_; // segment k: the k-th from point 1
    std::vector<GridSegment> ebb_;   // segment k: the k-th from point nx
    std::unique_ptr<SegmentState[]> state_;
    std::vector<float> face_store_; // the faces of every segment, each on its own cache lines
    StepSlot slots_[STEP_SLOTS]{};
    LoadsStamp boundary_{};
    // Steps started and settled; written by the caller's thread only.
    uint64_t settled_ = 0;
    alignas(64) std::atomic<uint64_t> started_{0}; // number of the step handed out
    std::atomic<int32_t> sleepers_{0};             // workers waiting in the kernel
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};

} // namespace braxlin
