// How many threads work the grid of one run: the request, the processors
// this process may use and those other work keeps busy, and the grid size.
// The threads themselves are run/grid_threads.
#pragma once

#include <cstdint>

namespace braxlin {

// The number of threads a run asks for: n > 0 exactly n (as far as the grid
// has segments for them), 0 automatic. Set before a run; the command line's
// --threads sets it. Without a call (or after a call with n < 0) the
// BRAXLIN_THREADS environment variable gives the number (0 or unset:
// automatic).
void set_thread_count(int32_t n);

// The requested count after the environment: n > 0, or 0 for automatic.
int32_t requested_thread_count();

// The processors this process may run on (its CPU affinity mask), at least 1.
int32_t usable_processors();

// The automatic choice (measured on one day of the benchmark decks, whole
// program): threads pay from about AUTO_MIN_POINTS grid points (a step of
// 1000 points takes about 20 us on one core; with the steps overlapping
// across the segments, 1000 points ran 1.5x faster on 8 threads than on
// one, 500 points no faster on 4 or 8, 100 points three times slower);
// then AUTO_THREADS: past that, the carried loads pass through more
// segments in every step than the shorter local passes save (on 10000
// points 12 threads were no faster than 8, and much slower on a busy
// machine).
inline constexpr int32_t AUTO_MIN_POINTS = 1000;
inline constexpr int32_t AUTO_THREADS = 8;

// Upper bound on the threads of one run.
inline constexpr int32_t MAX_THREADS = 64;

// The processors other work keeps busy now: the larger of the number of
// tasks running at this moment (this one not counted) and the load average
// of the last minute, rounded up; 0 where the system does not tell.
int32_t busy_processors();

// The automatic count for a grid of nx points on `usable` processors of
// which `busy` are kept busy by other work: one thread below
// AUTO_MIN_POINTS points, else AUTO_THREADS, at most the processors left
// idle, and one thread when fewer than two are. The threads of a run wait
// for one another in every step, so a thread that has to share its
// processor holds up all the others (a run on 8 threads of a machine
// already full ran many times slower than on one).
int32_t automatic_thread_count(int32_t nx, int32_t usable, int32_t busy);

// The threads that work a grid of nx points: the requested count limited
// by the segments the grid holds, or the automatic count for the usable
// processors and those other work keeps busy.
int32_t threads_for_grid(int32_t nx);

} // namespace braxlin
