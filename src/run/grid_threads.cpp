// The scheduler of a run's grid: segments, the threads, the hand-over of the
// carried loads and the waits between the phases of a step.
#include "run/grid_threads.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "run/thread_count.h"

namespace braxlin {

namespace {

constexpr int32_t BLOCK_POINTS = SEGMENT_BLOCK_POINTS;

// The segments are nearly even. Once the steps overlap (a segment starts a
// step as soon as its neighbours are done with the one before), a step
// takes about the time of one segment's whole step plus a few hand-overs,
// the same for every segment. The first segment is a little longer: it
// runs its local and carry halves together, in chunks that stay in the
// first-level cache, and heads every chain of waits of a step (measured on
// 2001 and 10000 points, 8 threads: 64 more points than the others were no
// slower and up to 10 % faster than even segments, within the noise of a
// busy machine; segments that grow along the current, sized for a step
// that waits for its whole carry, were slower).
constexpr double FIRST_EXTRA_POINTS = 64.0;

// Polls before a thread waiting within a step yields its processor between
// polls (to a thread it may be waiting for, on a busy machine). A step's
// waits are a few microseconds: sleeping in the kernel and being woken
// costs more than that (measured: 8 threads on 2001 points ten times slower
// than with polling), so a thread polls for about 100 us (a pause is about
// 25 ns on the processors measured), several steps' time. Napping for 20 us
// between polls after that was slower than yielding on a busy machine (one
// day of 10000 points on 8 threads at load 10: up to 3.8 s against 2.1 s):
// the napping threads lose their processors to other work.
constexpr int32_t SPINS = 4000;

inline void pause() {
#if defined(__x86_64__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// One more poll of a wait that has polled `polls` times: a pause, or a
// yield once the wait has been long.
inline void wait_a_while(int32_t& polls) {
    if (polls < SPINS) {
        pause();
        ++polls;
    } else {
        std::this_thread::yield();
    }
}

} // namespace

std::vector<GridSegment> grid_segments(int32_t nx, int32_t n) {
    std::vector<GridSegment> out;
    if (nx < 1) {
        out.push_back(GridSegment{1, nx});
        return out;
    }
    const int32_t blocks = (nx + BLOCK_POINTS - 1) / BLOCK_POINTS;
    if (n > blocks) n = blocks;
    if (n > MAX_THREADS) n = MAX_THREADS;
    if (n < 1) n = 1;
    // Even on a grid short for its threads.
    const double extra = nx >= 2 * n * FIRST_EXTRA_POINTS ? FIRST_EXTRA_POINTS : 0.0;
    double length[MAX_THREADS];
    const double even = (static_cast<double>(nx) - extra) / n;
    for (int32_t k = 0; k < n; ++k)
        length[k] = even;
    length[0] += extra;
    // Whole blocks: each segment ends at the block nearest its share's end,
    // and holds at least one.
    double reach = 0.0;
    int32_t first = 0;
    for (int32_t k = 0; k < n; ++k) {
        reach += length[k];
        auto end = static_cast<int32_t>(std::lround(reach / BLOCK_POINTS));
        if (end < first + 1) end = first + 1;
        if (end > blocks - (n - 1 - k)) end = blocks - (n - 1 - k);
        if (k == n - 1) end = blocks;
        GridSegment s;
        s.lo = 1 + BLOCK_POINTS * first;
        s.hi = std::min(nx, BLOCK_POINTS * end);
        out.push_back(s);
        first = end;
    }
    return out;
}

GridThreads::GridThreads(int32_t nx, int32_t threads)
    : nx_(nx), flood_(grid_segments(nx, threads)), ebb_(flood_.size()),
      state_(std::make_unique<SegmentState[]>(flood_.size())) {
    // In ebb the k-th segment from point nx takes the blocks of the k-th
    // from point 1, counted from the other end (the short block holding
    // point nx, if any, is then its first one).
    const int32_t blocks = (nx + BLOCK_POINTS - 1) / BLOCK_POINTS;
    for (size_t k = 0; k < flood_.size(); ++k) {
        const int32_t first = (flood_[k].lo - 1) / BLOCK_POINTS;
        const int32_t end = (flood_[k].hi + BLOCK_POINTS - 1) / BLOCK_POINTS;
        ebb_[k].lo = 1 + BLOCK_POINTS * (blocks - end);
        ebb_[k].hi = std::min(nx, BLOCK_POINTS * (blocks - first));
    }
    if (nx < 1) ebb_[0] = flood_[0];
    // Each segment has the scratch the step asks for, for the longer of its
    // two sides, each array rounded up to whole cache lines of 16 floats.
    auto lines = [](int32_t n) { return (static_cast<size_t>(n) + 15) / 16 * 16; };
    auto entries = [&](size_t k) {
        const int32_t points = std::max(flood_[k].hi - flood_[k].lo, ebb_[k].hi - ebb_[k].lo) + 1;
        return lines(segment_scratch_entries(points));
    };
    size_t total = 0;
    for (size_t k = 0; k < flood_.size(); ++k)
        total += SEGMENT_SCRATCH_ARRAYS * entries(k);
    face_store_.assign(total + 16, 0.0f);
    // Start on a cache line.
    float* next = face_store_.data();
    while (reinterpret_cast<uintptr_t>(next) % 64 != 0)
        ++next;
    for (size_t k = 0; k < flood_.size(); ++k) {
        const size_t n = entries(k);
        state_[k].faces = segment_scratch(next, n);
        next += SEGMENT_SCRATCH_ARRAYS * n;
    }
    workers_.reserve(flood_.size());
    for (int32_t k = 1; k < static_cast<int32_t>(flood_.size()); ++k)
        workers_.emplace_back([this, k] { worker(k); });
}

GridThreads::~GridThreads() {
    // A run that stops while steps are under way (an unsound step, a file
    // that cannot be written) ends here: every wait sees the stop.
    stop_.store(true);
    started_.fetch_add(1);
    started_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

bool GridThreads::wait_for(const std::atomic<uint64_t>& stamp, uint64_t step_number) const {
    for (int32_t polls = 0; stamp.load(std::memory_order_acquire) < step_number;) {
        if (stop_.load(std::memory_order_relaxed)) return false;
        wait_a_while(polls);
    }
    return true;
}

void GridThreads::stamp(std::atomic<uint64_t>& stamp, uint64_t step_number) {
    stamp.store(step_number, std::memory_order_release);
}

bool GridThreads::wait_for_all(uint64_t step_number, bool updates) const {
    const int32_t n = threads();
    for (int32_t polls = 0;;) {
        // Every stamp is read in each round, so that the reads of the lines
        // of the other segments overlap rather than follow one another.
        bool all = true;
        for (int32_t j = 0; j < n; ++j) {
            const SegmentState& other = state_[static_cast<size_t>(j)];
            const uint64_t done = updates ? other.updated.step.load(std::memory_order_acquire)
                                          : other.checked.step.load(std::memory_order_acquire);
            all = all && done >= step_number;
        }
        if (all) return true;
        if (stop_.load(std::memory_order_relaxed)) return false;
        wait_a_while(polls);
    }
}

void GridThreads::worker(int32_t k) {
    // The steps are worked in turn: the next may be handed out before this
    // thread has seen the one before it.
    uint64_t done = 0;
    while (true) {
        // Wait for the next step: spinning first, as a step follows the
        // last one within microseconds, then asleep (a report being written).
        uint64_t now = started_.load(std::memory_order_acquire);
        for (int32_t n = 0; now == done && n < SPINS; ++n) {
            pause();
            now = started_.load(std::memory_order_acquire);
        }
        if (now == done) {
            sleepers_.fetch_add(1);
            while ((now = started_.load()) == done)
                started_.wait(done);
            sleepers_.fetch_sub(1);
        }
        if (stop_.load()) return;
        ++done;
        segment_step(k, done);
    }
}

void GridThreads::start_step(const StepWork& step) {
    const int32_t n = threads();
    const uint64_t number = started_.load(std::memory_order_relaxed) + 1;
    StepSlot& slot = slots_[number % STEP_SLOTS];
    // The slot and the findings kept by it were last those of step
    // number - STEP_SLOTS: every segment must be done with it (the caller
    // settles it first, so this does not wait).
    if (n > 1 && number > STEP_SLOTS) wait_for_all(number - STEP_SLOTS, true);
    slot.turned = number > 1 && sweeps_from_point_one(slots_[(number - 1) % STEP_SLOTS].work) !=
                                    sweeps_from_point_one(step);
    slot.work = step;
    if (n == 1) {
        segment_step(0, number);
        started_.store(number, std::memory_order_relaxed);
        return;
    }
    // Sequentially consistent, like the sleepers' count: a worker that is
    // going to sleep either sees the step or is counted.
    started_.store(number);
    if (sleepers_.load() > 0) started_.notify_all();
    segment_step(0, number);
}

StepOutcome GridThreads::settle() {
    const uint64_t number = settled_ + 1;
    const int32_t n = threads();
    if (n > 1) wait_for_all(number, true);
    settled_ = number;
    StepOutcome outcome;
    const size_t at = number % STEP_SLOTS;
    outcome.loads = boundary_.loads[at];
    for (int32_t k = 0; k < n; ++k)
        add_tally(outcome.tally, state_[static_cast<size_t>(k)].tally[at]);
    // The first unsound point of the grid is that of the first segment from
    // point 1 on that has one; the worst value is that of all segments.
    for (int32_t k = 0; k < n; ++k)
        merge_unsound(outcome.unsound, state_[static_cast<size_t>(k)].checked.unsound[at]);
    return outcome;
}

void GridThreads::segment_step(int32_t k, uint64_t number) {
    if (threads() == 1) {
        // One thread: the step's phases in order over the whole grid.
        const size_t slot_at = number % STEP_SLOTS;
        const StepOutcome outcome = run_step(slots_[slot_at].work, state_[0].faces);
        boundary_.loads[slot_at] = outcome.loads;
        state_[0].tally[slot_at] = outcome.tally;
        state_[0].checked.unsound[slot_at] = outcome.unsound;
        return;
    }
    if (sweep_segment(k, number)) bed_segment(k, number);
}

bool GridThreads::sweep_segment(int32_t k, uint64_t number) {
    const StepSlot& slot = slots_[number % STEP_SLOTS];
    const StepWork& work = slot.work;
    const bool flood = sweeps_from_point_one(work);
    const auto at = [](int32_t j) { return static_cast<size_t>(j); };
    const GridSegment seg = flood ? flood_[at(k)] : ebb_[at(k)];
    SegmentState& mine = state_[at(k)];
    const int32_t last = threads() - 1;

    // The bed slope of a point reads the beds of the points on either side
    // (NEIGHBOUR_POINTS of them), and the neighbours' checks and bed updates
    // of the step before read the depths, regimes and transports at this
    // segment's two end points (a segment whose bed a segment upstream
    // updates along the current is done only once that update is). So the
    // block at each end that has a neighbour waits for that neighbour to be
    // done with the step before, and the points between are worked first.
    // When the current turns, the segments change sides: every segment must
    // be done with the step before.
    const bool turned = number > 1 && slot.turned;
    if (turned && !wait_for_all(number - 1, true)) return false;
    const bool neighbours = number > 1 && !turned;
    const int32_t inner_lo = seg.lo > 1 ? seg.lo + BLOCK_POINTS : seg.lo;
    const int32_t inner_hi = seg.hi < nx_ ? seg.hi - BLOCK_POINTS : seg.hi;
    const bool inner_first = neighbours && inner_lo <= inner_hi;
    // The bed slope and the local pass (with the carry pass on the first
    // segment, which holds the inflow point and works its points along the
    // current) of lo..hi.
    StepCarry carried;
    const auto local = [&](int32_t lo, int32_t hi) {
        if (lo > hi) return;
        slope_phase(work, lo, hi);
        if (k == 0)
            local_and_carry_phase(work, lo, hi, carried);
        else
            local_phase(work, lo, hi);
    };
    if (inner_first) local(inner_lo, inner_hi);
    if (neighbours) {
        if (k > 0 && !wait_for(state_[at(k - 1)].updated.step, number - 1)) return false;
        if (k < last && !wait_for(state_[at(k + 1)].updated.step, number - 1)) return false;
    }
    if (!inner_first) {
        local(seg.lo, seg.hi);
    } else if (flood) {
        // The first segment has no neighbour upstream; its end block
        // downstream comes after its other points.
        local(seg.lo, inner_lo - 1);
        local(inner_hi + 1, seg.hi);
    } else {
        local(inner_hi + 1, seg.hi);
        local(seg.lo, inner_lo - 1);
    }

    // The carry pass continues the loads of the segment upstream, the one
    // before; the first holds the inflow point.
    if (k > 0) {
        const CarryStamp& up = state_[at(k - 1)].carried;
        if (!wait_for(up.step, number)) return false;
        carried = up.out;
        carry_phase(work, seg.lo, seg.hi, carried);
    }
    mine.carried.out = carried;
    stamp(mine.carried.step, number);
    return true;
}

void GridThreads::bed_segment(int32_t k, uint64_t number) {
    const size_t slot_at = number % STEP_SLOTS;
    const StepWork& work = slots_[slot_at].work;
    const auto at = [](int32_t j) { return static_cast<size_t>(j); };
    const GridSegment seg = sweeps_from_point_one(work) ? flood_[at(k)] : ebb_[at(k)];
    SegmentState& mine = state_[at(k)];
    const int32_t last = threads() - 1;

    // The bed update runs along the current of the step, which is the order
    // of the segments except in a step of no current. A segment takes the
    // common update when no layer runs out in it or in a segment before it
    // along that order; the place of the first segment where one does is
    // handed from segment to segment with the checks, and from there the
    // step's run-out ordered phase (RUN_OUT_ORDERED_PHASE) runs along the
    // current.
    static_assert(RUN_OUT_ORDERED_PHASE == StepPhase::update);
    const bool along = updates_in_sweep_order(work);
    const auto segment_at = [&](int32_t q) { return along ? q : last - q; };
    const int32_t place = along ? k : last - k;

    // The check reads the transports, regimes and depths of the points on
    // either side: that of the end block downstream waits for the segment
    // downstream to carry its loads. The other points are checked, and when
    // nothing runs out up to them updated, first.
    GridSegment ahead = seg;     // checked and updated first
    GridSegment end_block{1, 0}; // the block that waits
    if (k < last && along && seg.hi - seg.lo + 1 > BLOCK_POINTS) {
        if (sweeps_from_point_one(work)) {
            ahead.hi = seg.hi - BLOCK_POINTS;
            end_block = {ahead.hi + 1, seg.hi};
        } else {
            ahead.lo = seg.lo + BLOCK_POINTS;
            end_block = {seg.lo, ahead.lo - 1};
        }
    }
    const auto check = [&](const GridSegment& part, BedStepCheck& unsound) {
        return check_phase(work, part.lo, part.hi, mine.faces, unsound);
    };
    BedStepCheck unsound;     // the segment's first unsound point
    BedStepCheck end_unsound; // that of its end block
    bool runs_out = false;
    int32_t first_out = -1; // place of the first segment where a layer runs out
    bool ahead_done = false;
    if (end_block.lo <= end_block.hi) {
        runs_out = check(ahead, unsound);
        if (place > 0) {
            const CheckStamp& before = state_[at(segment_at(place - 1))].checked;
            if (!wait_for(before.step, number)) return;
            first_out = before.first_out[slot_at];
        }
        if (first_out < 0 && !runs_out) {
            update_phase(work, ahead.lo, ahead.hi, mine.faces);
            ahead_done = true;
        }
        if (!wait_for(state_[at(k + 1)].carried.step, number)) return;
        runs_out = check(end_block, end_unsound) || runs_out;
        // The first unsound point from point 1 on.
        merge_unsound(unsound, end_unsound);
    } else {
        if (k < last && !wait_for(state_[at(k + 1)].carried.step, number)) return;
        runs_out = check(seg, unsound);
        if (place > 0) {
            const CheckStamp& before = state_[at(segment_at(place - 1))].checked;
            if (!wait_for(before.step, number)) return;
            first_out = before.first_out[slot_at];
        }
    }
    if (first_out < 0 && runs_out) first_out = place;
    mine.checked.unsound[slot_at] = unsound;
    mine.checked.first_out[slot_at] = first_out;
    stamp(mine.checked.step, number);

    const GridSegment rest = ahead_done ? end_block : seg; // what is not updated yet
    if (first_out < 0) {
        update_phase(work, rest.lo, rest.hi, mine.faces);
    } else if (first_out == place) {
        // This segment updates what it has not updated of itself and every
        // segment after it, along the current: their checks, which read the
        // layers, must be done.
        for (int32_t q = place + 1; q <= last; ++q)
            if (!wait_for(state_[at(segment_at(q))].checked.step, number)) return;
        update_along_current_phase(work, rest.lo, rest.hi);
    } else if (!wait_for(state_[at(segment_at(first_out))].updated.step, number)) {
        return;
    }
    // The loads of the boundary flux, while they stand: this segment's
    // next step rewrites its transports.
    mine.tally[slot_at] = StepTally{};
    results_phase(work, seg.lo, seg.hi, boundary_.loads[slot_at], mine.tally[slot_at]);
    stamp(mine.updated.step, number);
}

} // namespace braxlin
