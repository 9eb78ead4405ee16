// The threads of a run's grid: segments, the hand-over of the carried loads
// and the waits of a step.
#include "run/grid_threads.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "bed/bed_slope.h"
#include "bed/bed_update.h"
#include "sweep/sweep_threads.h"

namespace braxlin {

namespace {

constexpr int32_t BLOCK_POINTS = MIN_SEGMENT_POINTS;

// Polls before a thread waiting within a step yields its processor between
// polls (to a thread it may be waiting for, on a busy machine). A step's
// waits are a few microseconds: sleeping in the kernel and being woken
// costs more than that (measured: 8 threads on 2001 points ten times slower
// than with polling), so only the wait between steps sleeps.
constexpr int32_t SPINS = 4000;

inline void pause() {
#if defined(__x86_64__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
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
    if (n < 1) n = 1;
    for (int32_t k = 0; k < n; ++k) {
        const int64_t first = static_cast<int64_t>(blocks) * k / n;
        const int64_t end = static_cast<int64_t>(blocks) * (k + 1) / n;
        GridSegment s;
        s.lo = static_cast<int32_t>(1 + BLOCK_POINTS * first);
        s.hi = static_cast<int32_t>(BLOCK_POINTS * end);
        if (s.hi > nx) s.hi = nx;
        out.push_back(s);
    }
    return out;
}

GridThreads::GridThreads(int32_t nx, int32_t threads)
    : nx_(nx), segments_(grid_segments(nx, threads)),
      state_(std::make_unique<SegmentState[]>(segments_.size())) {
    // A segment of lo..hi needs hi - lo + 2 entries in each of the four
    // arrays of its scratch; each is rounded up to whole cache lines of 16
    // floats.
    auto lines = [](int32_t n) { return (static_cast<size_t>(n) + 15) / 16 * 16; };
    size_t total = 0;
    for (const GridSegment& s : segments_)
        total += 4 * lines(s.hi - s.lo + 2);
    face_store_.assign(total + 16, 0.0f);
    // Start on a cache line.
    float* next = face_store_.data();
    while (reinterpret_cast<uintptr_t>(next) % 64 != 0)
        ++next;
    for (size_t k = 0; k < segments_.size(); ++k) {
        const size_t n = lines(segments_[k].hi - segments_[k].lo + 2);
        state_[k].faces = BedScratch{next, next + n, next + 2 * n, next + 3 * n};
        next += 4 * n;
    }
    workers_.reserve(segments_.size());
    for (int32_t k = 1; k < static_cast<int32_t>(segments_.size()); ++k)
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
    for (int32_t n = 0; stamp.load(std::memory_order_acquire) < step_number; ++n) {
        if (n < SPINS)
            pause();
        else
            std::this_thread::yield();
    }
}

void GridThreads::stamp(std::atomic<uint64_t>& stamp, uint64_t step_number) {
    stamp.store(step_number, std::memory_order_release);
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
        unfinished_.fetch_sub(1, std::memory_order_acq_rel);
    }
}

BedStepCheck GridThreads::run_step(const GridStep& step) {
    step_ = step;
    const int32_t n = threads();
    if (n == 1) {
        segment_step(0, 0);
        return state_[0].unsound;
    }
    unfinished_.store(n - 1, std::memory_order_relaxed);
    const uint64_t number = started_.fetch_add(1) + 1;
    if (sleepers_.load() > 0) started_.notify_all();
    segment_step(0, number);
    for (int32_t spins = 0; unfinished_.load(std::memory_order_acquire) > 0; ++spins) {
        if (spins < SPINS)
            pause();
        else
            std::this_thread::yield();
    }
    // The first unsound point of the grid: that of the first segment that
    // has one.
    for (int32_t k = 0; k < n; ++k)
        if (state_[static_cast<size_t>(k)].unsound.point != 0)
            return state_[static_cast<size_t>(k)].unsound;
    return BedStepCheck{};
}

void GridThreads::segment_step(int32_t k, uint64_t number) {
    const GridStep& w = step_;
    const SweepStep& st = *w.st;
    ProfileState& ps = *w.ps;
    SweepScratch& sw = *w.sw;
    const GridSegment seg = segments_[static_cast<size_t>(k)];
    SegmentState& mine = state_[static_cast<size_t>(k)];
    const int32_t last = threads() - 1;

    if (w.slope_on) bed_slope_part(nx_, seg.lo, seg.hi, ps.NEWZB, ps.X, ps.SLOPE, st.flood);

    // The segment upstream, whose carried loads this one continues; -1 for
    // the segment holding the inflow point.
    const int32_t upstream = st.flood ? k - 1 : (k == last ? -1 : k + 1);
    CarriedLoads c;
    if (upstream < 0) {
        sweep_part(seg.lo, seg.hi, nx_, *w.rc, st, ps, sw, c, w.full);
        stamp(mine.local, number);
    } else {
        sweep_local_part(seg.lo, seg.hi, nx_, *w.rc, st, ps, sw, w.full);
        stamp(mine.local, number);
        const SegmentState& up = state_[static_cast<size_t>(upstream)];
        wait_for(up.carried, number);
        c = up.out;
        sweep_carry_part(seg.lo, seg.hi, *w.rc, st, ps, sw, c, w.full);
    }
    mine.out = c;
    stamp(mine.carried, number);

    if (last == 0) {
        mine.unsound = checked_bed_update(nx_, w.rhod, w.deltat, ps.X, ps.BSEFF, w.velocity,
                                          ps.NEWZB, ps.HARD, ps.FSAND, ps.QSAND, ps.MLT, ps.DSAND,
                                          ps.DMUD, ps.PMUD, sw.regime, ps.DEPTH, mine.faces);
        return;
    }

    // The bed update and the check of a point read the transports, regimes
    // and depths of both neighbours (the faces of shallow water compare the
    // transports on both sides): the segments on either side must have
    // carried their loads.
    const int32_t ahead = k < last ? k + 1 : -1;
    const int32_t behind = k - 1;
    if (ahead >= 0) wait_for(state_[static_cast<size_t>(ahead)].carried, number);
    if (behind >= 0) wait_for(state_[static_cast<size_t>(behind)].carried, number);
    const BedPartCheck checked =
        check_bed_part(nx_, seg.lo, seg.hi, w.rhod, w.deltat, ps.X, ps.BSEFF, w.velocity, ps.QSAND,
                       ps.MLT, ps.DSAND, ps.DMUD, sw.regime, ps.DEPTH, mine.faces);
    mine.runs_out = checked.runs_out;
    mine.unsound = checked.unsound
                       ? check_bed_step_part(nx_, seg.lo, seg.hi, w.rhod, w.deltat, ps.X, ps.BSEFF,
                                             w.velocity, ps.QSAND, ps.MLT, sw.regime, ps.DEPTH)
                       : BedStepCheck{};
    stamp(mine.checked, number);

    // Every segment has checked its layers and its stability (so every
    // slope, which reads the beds of the neighbours, is done as well).
    bool any = false;
    bool unsound = false;
    for (int32_t j = 0; j <= last; ++j) {
        const SegmentState& other = state_[static_cast<size_t>(j)];
        wait_for(other.checked, number);
        any = any || other.runs_out;
        unsound = unsound || other.unsound.point != 0;
    }
    if (unsound) return;
    if (!any) {
        bed_update_part(nx_, seg.lo, seg.hi, ps.NEWZB, ps.HARD, ps.FSAND, ps.DSAND, ps.DMUD,
                        ps.PMUD, sw.regime, mine.faces);
    } else if (k == 0) {
        bed_update_along_current(nx_, w.rhod, w.deltat, ps.X, ps.BSEFF, w.velocity, ps.NEWZB,
                                 ps.HARD, ps.FSAND, ps.QSAND, ps.MLT, ps.DSAND, ps.DMUD, ps.PMUD,
                                 sw.regime, ps.DEPTH);
    }
}

} // namespace braxlin
