// The threads that work the grid of one run. The grid is cut into segments,
// one per thread: thread k works the k-th segment from the inflow point, so
// each keeps its segment while the current runs one way (the segments change
// sides only when the current turns). In every step a thread computes its
// segment's bed slope, the local half of the sweep, the carry half once the
// loads of the segment upstream are known, and the bed update. Only the
// carried loads at a segment's end pass from thread to thread, in the
// direction of the current, so the carry recurrence runs in the same order
// as on one thread and every result is the same for any number of threads.
// In the rare step where a layer of the bed runs out, the bed update depends
// on the points along the current and the first thread does it for the
// whole grid.
//
// There is no barrier between steps: a segment starts a step as soon as the
// beds of its neighbours, which its bed slope reads, are updated. The
// threads are started once, by the constructor, and wait between steps;
// nothing is allocated while the run steps.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "bed/bed_faces.h"
#include "bed/bed_stability.h"
#include "model/model_types.h"
#include "sweep/sweep.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// What one step asks of the grid.
struct GridStep {
    const StreamConstants* rc = nullptr;
    const SweepStep* st = nullptr;
    ProfileState* ps = nullptr;
    SweepScratch* sw = nullptr;
    bool full = false;     // a reporting step: every reported value is written
    bool slope_on = false; // the bed slope is computed
    float rhod = 0.0f;     // dry bulk density of the bed (kg/m3)
    float deltat = 0.0f;   // time step (s)
    float velocity = 0.0f; // velocity of the step: chooses the interval of the bed update
};

// Points lo..hi of one segment.
struct GridSegment {
    int32_t lo = 1;
    int32_t hi = 0;
};

// The segments of a grid of nx points for n threads in flood, from point 1
// on: consecutive, in whole blocks of MIN_SEGMENT_POINTS points (the last may
// be shorter), fewer than n when the grid has fewer blocks. They grow along
// the current: the first segment's local pass comes before every carry of
// the step, while a segment further down has until the carried loads reach
// it. In ebb the segments are the mirror image, from point nx on.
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

    // The bed slope (when on), the sweep and the bed update of one step, on
    // every segment. Before the bed update every segment checks its points
    // (check_bed_step_part); when one is unsound no bed changes, and the
    // first unsound point of the grid is returned (point 0 when the step was
    // sound and the bed is updated). Returns once the first thread's own bed
    // update is done and every load of the step is carried, or, when the
    // step is a reporting one (`full`), is unsound or updated the bed along
    // the current, once every value is final. The other segments may still
    // be updating their beds: the next step waits for them where it reads
    // them.
    BedStepCheck run_step(const GridStep& step);

    // Waits until the beds at both ends of the grid, which the references of
    // the next step read (step_references), are updated: at once when the
    // step before and the next are both in flood (the first thread updated
    // point 1 itself).
    void settle_ends(bool next_flood) const;

    // Waits until every bed update of the last step is done.
    void finish() const;

  private:
    // A step handed to the threads: its work and a copy of its references.
    // Two alternate, as a thread may still update the bed of one step while
    // the next is being set up.
    struct StepSlot {
        GridStep work;
        SweepStep st;
    };
    // The stamps a segment shows the others, each on its own cache line (the
    // others poll them), and what it hands on with them.
    struct alignas(64) CarryStamp {
        std::atomic<uint64_t> step{0}; // step number whose carry is done
        CarriedLoads out;              // loads at the segment's last point
    };
    // What a check found, by the parity of the step number: a segment may
    // check the next step while another still reads what it found in this one.
    struct alignas(64) CheckStamp {
        std::atomic<uint64_t> step{0}; // step number whose layers are checked
        bool runs_out[2] = {};         // a layer of the segment runs out
        BedStepCheck unsound[2];       // the segment's first unsound point
    };
    struct alignas(64) UpdateStamp {
        std::atomic<uint64_t> step{0}; // step number whose bed update is done
    };
    struct SegmentState {
        CarryStamp carried;
        CheckStamp checked;
        UpdateStamp updated;
        BedScratch faces{}; // the segment's faces, from its check to its update
    };

    void worker(int32_t k);
    // Thread k's part of step `number`; thread k works the k-th segment from
    // the inflow point.
    void segment_step(int32_t k, uint64_t number);
    // Polls, then yields between polls, until `stamp` reaches step_number.
    static void wait_for(const std::atomic<uint64_t>& stamp, uint64_t step_number);
    // Sets `stamp` to step_number.
    static void stamp(std::atomic<uint64_t>& stamp, uint64_t step_number);
    // Waits until every segment's check (all = false) or bed update (true)
    // of step_number is done.
    void wait_for_all(uint64_t step_number, bool updates) const;

    int32_t nx_;
    std::vector<GridSegment> flood_; // segment k: the k-th from point 1
    std::vector<GridSegment> ebb_;   // segment k: the k-th from point nx
    std::unique_ptr<SegmentState[]> state_;
    std::vector<float> face_store_; // the faces of every segment, each on its own cache lines
    StepSlot slots_[2]{};
    alignas(64) std::atomic<uint64_t> started_{0}; // number of the step handed out
    std::atomic<int32_t> sleepers_{0};             // workers waiting in the kernel
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};

} // namespace braxlin
