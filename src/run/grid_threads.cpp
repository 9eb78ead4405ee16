// The threads of a run's grid: segments, the hand-over of the carried loads
// and the waits of a step.
#include "run/grid_threads.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "bed/bed_slope.h"
#include "bed/bed_update.h"
#include "sweep/sweep_threads.h"

namespace braxlin {

namespace {

constexpr int32_t BLOCK_POINTS = MIN_SEGMENT_POINTS;

// The sizes of the segments follow the timing of a step (measured with 8
// threads on 2001 and 10000 points): the local pass of a point, with its
// bed slope, takes about eleven times its carry (26.8 and 2.4 ns), and
// handing the carried loads on and starting a carry about 1 us, the local
// pass of some 40 points. Each segment is made as long as its local pass
// can be while the loads are carried down to it, so that no segment waits
// for its own local pass and none waits long for the loads.
constexpr double CARRY_PER_LOCAL = 2.4 / 26.8;
constexpr double HAND_OVER_POINTS = 1000.0 / 26.8;

// The lengths of n segments that start with one of `first` points, each
// next one as long as the time the loads take to reach it allows.
void growing_lengths(double first, int32_t n, double* length) {
    double arrival = first * (1.0 + CARRY_PER_LOCAL); // the loads leave the first segment
    length[0] = first;
    for (int32_t k = 1; k < n; ++k) {
        length[k] = arrival + HAND_OVER_POINTS;
        arrival = length[k] + length[k] * CARRY_PER_LOCAL;
    }
}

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
    // The first length for which the n lengths fill the grid (by halving
    // the interval; the sum grows with the first length). When even a
    // first segment of no points leaves too little grid for the others to
    // be given the time the loads take to reach them (many threads on a
    // short grid), the segments are even.
    double length[MAX_THREADS];
    auto filled = [&](double first) {
        growing_lengths(first, n, length);
        double sum = 0.0;
        for (int32_t k = 0; k < n; ++k)
            sum += length[k];
        return sum >= static_cast<double>(nx);
    };
    if (filled(0.0)) {
        for (int32_t k = 0; k < n; ++k)
            length[k] = static_cast<double>(nx) / n;
    } else {
        double low = 0.0;
        double high = static_cast<double>(nx);
        for (int32_t round = 0; round < 60; ++round) {
            const double mid = 0.5 * (low + high);
            (filled(mid) ? high : low) = mid;
        }
        growing_lengths(high, n, length);
    }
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
    // A segment of lo..hi needs hi - lo + 2 entries in each of the four
    // arrays of its scratch, for the longer of its two sides; each is
    // rounded up to whole cache lines of 16 floats.
    auto lines = [](int32_t n) { return (static_cast<size_t>(n) + 15) / 16 * 16; };
    auto entries = [&](size_t k) {
        return lines(std::max(flood_[k].hi - flood_[k].lo, ebb_[k].hi - ebb_[k].lo) + 2);
    };
    size_t total = 0;
    for (size_t k = 0; k < flood_.size(); ++k)
        total += 4 * entries(k);
    face_store_.assign(total + 16, 0.0f);
    // Start on a cache line.
    float* next = face_store_.data();
    while (reinterpret_cast<uintptr_t>(next) % 64 != 0)
        ++next;
    for (size_t k = 0; k < flood_.size(); ++k) {
        const size_t n = entries(k);
        state_[k].faces = BedScratch{next, next + n, next + 2 * n, next + 3 * n};
        next += 4 * n;
    }
    workers_.reserve(flood_.size());
    for (int32_t k = 1; k < static_cast<int32_t>(flood_.size()); ++k)
        workers_.emplace_back([this, k] { worker(k); });
}

GridThreads::~GridThreads() {
    stop_.store(true);
    started_.fetch_add(1);
    started_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

void GridThreads::wait_for(const std::atomic<uint64_t>& stamp, uint64_t step_number) {
    for (int32_t polls = 0; stamp.load(std::memory_order_acquire) < step_number;)
        wait_a_while(polls);
}

void GridThreads::stamp(std::atomic<uint64_t>& stamp, uint64_t step_number) {
    stamp.store(step_number, std::memory_order_release);
}

void GridThreads::wait_for_all(uint64_t step_number, bool updates) const {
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
        if (all) return;
        wait_a_while(polls);
    }
}

void GridThreads::worker(int32_t k) {
    uint64_t seen = 0;
    while (true) {
        // Wait for the next step: spinning first, as a step follows the
        // last one within microseconds, then asleep (a report being written).
        uint64_t now = started_.load(std::memory_order_acquire);
        for (int32_t n = 0; now == seen && n < SPINS; ++n) {
            pause();
            now = started_.load(std::memory_order_acquire);
        }
        if (now == seen) {
            sleepers_.fetch_add(1);
            while ((now = started_.load()) == seen)
                started_.wait(seen);
            sleepers_.fetch_sub(1);
        }
        if (stop_.load()) return;
        seen = now;
        segment_step(k, now);
    }
}

BedStepCheck GridThreads::run_step(const GridStep& step) {
    const int32_t n = threads();
    const uint64_t number = started_.load(std::memory_order_relaxed) + 1;
    StepSlot& slot = slots_[number & 1];
    slot.st = *step.st;
    slot.work = step;
    slot.work.st = &slot.st;
    if (n == 1) {
        segment_step(0, number);
        started_.store(number, std::memory_order_relaxed);
        return state_[0].checked.unsound[number & 1];
    }
    started_.store(number, std::memory_order_release);
    if (sleepers_.load() > 0) started_.notify_all();
    segment_step(0, number);
    // Every segment has checked its step (segment_step waited for that).
    // The first unsound point of the grid is that of the first segment from
    // point 1 on that has one.
    BedStepCheck first;
    bool runs_out = false;
    for (int32_t j = 0; j < n && first.point == 0; ++j) {
        const int32_t k = step.st->flood ? j : n - 1 - j;
        const CheckStamp& c = state_[static_cast<size_t>(k)].checked;
        first = c.unsound[number & 1];
        runs_out = runs_out || c.runs_out[number & 1];
    }
    if (step.full || first.point != 0 || runs_out) wait_for_all(number, true);
    return first;
}

void GridThreads::settle_ends(bool next_flood) const {
    const uint64_t number = started_.load(std::memory_order_relaxed);
    if (threads() == 1 || number == 0) return;
    // The last segment holds the end of the grid away from the first
    // thread's inflow point.
    if (!next_flood || !slots_[number & 1].st.flood)
        wait_for(state_[static_cast<size_t>(threads() - 1)].updated.step, number);
}

void GridThreads::finish() const {
    const uint64_t number = started_.load(std::memory_order_relaxed);
    if (threads() > 1 && number > 0) wait_for_all(number, true);
}

void GridThreads::segment_step(int32_t k, uint64_t number) {
    const StepSlot& slot = slots_[number & 1];
    const GridStep& w = slot.work;
    const SweepStep& st = slot.st;
    ProfileState& ps = *w.ps;
    SweepScratch& sw = *w.sw;
    const GridSegment seg =
        st.flood ? flood_[static_cast<size_t>(k)] : ebb_[static_cast<size_t>(k)];
    SegmentState& mine = state_[static_cast<size_t>(k)];
    const int32_t last = threads() - 1;

    if (last == 0) {
        if (w.slope_on) bed_slope_part(nx_, seg.lo, seg.hi, ps.NEWZB, ps.X, ps.SLOPE, st.flood);
        CarriedLoads c;
        sweep_part(seg.lo, seg.hi, nx_, *w.rc, st, ps, sw, c, w.full);
        mine.checked.unsound[number & 1] = checked_bed_update(
            nx_, w.rhod, w.deltat, ps.X, ps.BSEFF, w.velocity, ps.NEWZB, ps.HARD, ps.FSAND,
            ps.QSAND, ps.MLT, ps.DSAND, ps.DMUD, ps.PMUD, sw.regime, ps.DEPTH, mine.faces);
        return;
    }

    // The bed slope reads the beds of the neighbours: they must have been
    // updated in the step before. When the current turns, the segments
    // change sides: every bed update of the step before must be done.
    if (number > 1) {
        if (slots_[(number - 1) & 1].st.flood != st.flood) {
            wait_for_all(number - 1, true);
        } else {
            if (k > 0) wait_for(state_[static_cast<size_t>(k - 1)].updated.step, number - 1);
            if (k < last) wait_for(state_[static_cast<size_t>(k) + 1].updated.step, number - 1);
        }
    }
    if (w.slope_on) bed_slope_part(nx_, seg.lo, seg.hi, ps.NEWZB, ps.X, ps.SLOPE, st.flood);

    // The segment upstream, whose carried loads this one continues, is the
    // one before; the first holds the inflow point.
    CarriedLoads c;
    if (k == 0) {
        sweep_part(seg.lo, seg.hi, nx_, *w.rc, st, ps, sw, c, w.full);
    } else {
        sweep_local_part(seg.lo, seg.hi, nx_, *w.rc, st, ps, sw, w.full);
        const CarryStamp& up = state_[static_cast<size_t>(k - 1)].carried;
        wait_for(up.step, number);
        c = up.out;
        sweep_carry_part(seg.lo, seg.hi, *w.rc, st, ps, sw, c, w.full);
    }
    mine.carried.out = c;
    stamp(mine.carried.step, number);

    // The bed update and the check of a point read the transports, regimes
    // and depths of both neighbours (the faces of shallow water compare the
    // transports on both sides): the segment downstream must have carried
    // its loads too (the one upstream has, before this one).
    if (k < last) wait_for(state_[static_cast<size_t>(k) + 1].carried.step, number);
    const BedPartCheck checked =
        check_bed_part(nx_, seg.lo, seg.hi, w.rhod, w.deltat, ps.X, ps.BSEFF, w.velocity, ps.QSAND,
                       ps.MLT, ps.DSAND, ps.DMUD, sw.regime, ps.DEPTH, mine.faces);
    const size_t parity = number & 1;
    mine.checked.runs_out[parity] = checked.runs_out;
    mine.checked.unsound[parity] =
        checked.unsound ? check_bed_step_part(nx_, seg.lo, seg.hi, w.rhod, w.deltat, ps.X, ps.BSEFF,
                                              w.velocity, ps.QSAND, ps.MLT, sw.regime, ps.DEPTH)
                        : BedStepCheck{};
    stamp(mine.checked.step, number);

    // Every segment has checked its layers and its stability.
    wait_for_all(number, false);
    bool any = false;
    bool unsound = false;
    for (int32_t j = 0; j <= last; ++j) {
        const CheckStamp& other = state_[static_cast<size_t>(j)].checked;
        any = any || other.runs_out[parity];
        unsound = unsound || other.unsound[parity].point != 0;
    }
    if (!unsound) {
        if (!any) {
            bed_update_part(nx_, seg.lo, seg.hi, ps.NEWZB, ps.HARD, ps.FSAND, ps.DSAND, ps.DMUD,
                            ps.PMUD, sw.regime, mine.faces);
        } else if (k == 0) {
            bed_update_along_current(nx_, w.rhod, w.deltat, ps.X, ps.BSEFF, w.velocity, ps.NEWZB,
                                     ps.HARD, ps.FSAND, ps.QSAND, ps.MLT, ps.DSAND, ps.DMUD,
                                     ps.PMUD, sw.regime, ps.DEPTH);
        } else {
            // The first thread updates every segment's bed.
            wait_for(state_[0].updated.step, number);
        }
    }
    stamp(mine.updated.step, number);
}

} // namespace braxlin
