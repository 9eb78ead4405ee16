// The threads that work the grid of one run. The grid is cut into segments,
// one per thread, and each thread keeps its segment through the run: in
// every step it computes the segment's bed slope, the local half of the
// sweep, the carry half once the loads of the segment upstream are known,
// and the bed update. Only the carried loads at a segment's end pass from
// thread to thread, in the direction of the current, so the carry
// recurrence runs in the same order as on one thread and every result is
// the same for any number of threads. In the rare step where a layer of the
// bed runs out, the bed update depends on the points along the current and
// the first thread does it for the whole grid.
//
// The threads are started once, by the constructor, and wait between steps;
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

// The segments of a grid of nx points for n threads: consecutive, in whole
// blocks of MIN_SEGMENT_POINTS points (the last may be shorter), as even as the blocks allow;
// fewer than n when the grid has fewer blocks.
std::vector<GridSegment> grid_segments(int32_t nx, int32_t n);

class GridThreads {
  public:
    // Starts threads - 1 threads for a grid of nx points (the caller's thread
    // works the first segment).
    GridThreads(int32_t nx, int32_t threads);
    ~GridThreads();
    GridThreads(const GridThreads&) = delete;
    GridThreads& operator=(const GridThreads&) = delete;

    int32_t threads() const { return static_cast<int32_t>(segments_.size()); }

    // The bed slope (when on), the sweep and the bed update of one step, on
    // every segment; returns when all are done. Before the bed update every
    // segment checks its points (check_bed_step_part); when one is unsound
    // no bed changes, and the first unsound point of the grid is returned
    // (point 0 when the step was sound and the bed is updated).
    BedStepCheck run_step(const GridStep& step);

  private:
    // What a segment hands on and shows the others in a step; each on its
    // own cache line.
    struct alignas(64) SegmentState {
        std::atomic<uint64_t> local{0};   // step number whose local pass is done
        std::atomic<uint64_t> carried{0}; // step number whose carry is done
        std::atomic<uint64_t> checked{0}; // step number whose layers are checked
        CarriedLoads out;                 // loads at the segment's last point
        bool runs_out = false;            // a layer of the segment runs out this step
        BedStepCheck unsound;             // the segment's first unsound point this step
        BedScratch faces{};               // the segment's faces, from its check to its update
    };

    void worker(int32_t k);
    void segment_step(int32_t k, uint64_t step_number);
    // Polls, then yields between polls, until `stamp` reaches step_number.
    static void wait_for(const std::atomic<uint64_t>& stamp, uint64_t step_number);
    // Sets `stamp` to step_number.
    static void stamp(std::atomic<uint64_t>& stamp, uint64_t step_number);

    int32_t nx_;
    std::vector<GridSegment> segments_;
    std::unique_ptr<SegmentState[]> state_;
    std::vector<float> face_store_; // the faces of every segment, each on its own cache lines
    GridStep step_{};
    alignas(64) std::atomic<uint64_t> started_{0}; // number of the step handed out
    std::atomic<int32_t> sleepers_{0};             // workers waiting in the kernel
    alignas(64) std::atomic<int32_t> unfinished_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};

} // namespace braxlin
