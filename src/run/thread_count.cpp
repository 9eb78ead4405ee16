// The thread count of a run: the request (set_thread_count or the
// BRAXLIN_THREADS environment variable), the processors the process may use,
// those other work keeps busy, and the grid size.
#include "run/thread_count.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/messages.h"
#include "step/time_step.h"

namespace braxlin {

namespace {

constexpr int32_t UNSET = -1;
int32_t g_requested = UNSET;

// The count in BRAXLIN_THREADS: 0 (automatic) when unset; a text that is not
// a whole number from 0 to MAX_THREADS is reported once and taken as 0.
int32_t environment_thread_count() {
    const char* text = std::getenv("BRAXLIN_THREADS");
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (*end != '\0' || n < 0 || n > MAX_THREADS) {
        static bool warned = false;
        if (!warned) std::fprintf(stderr, "%s\n", msg::THREADS_ENV_IGNORED);
        warned = true;
        return 0;
    }
    return static_cast<int32_t>(n);
}

} // namespace

void set_thread_count(int32_t n) {
    g_requested = n < 0 ? UNSET : (n > MAX_THREADS ? MAX_THREADS : n);
}

int32_t requested_thread_count() {
    return g_requested == UNSET ? environment_thread_count() : g_requested;
}

int32_t usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int n = CPU_COUNT(&set);
    return n < 1 ? 1 : n;
}

int32_t busy_processors() {
    // /proc/loadavg: the load averages of 1, 5 and 15 minutes, then the
    // tasks running now / all tasks, then the last process id.
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (f == nullptr) return 0;
    double minute = 0.0;
    long running = 0;
    const int read = std::fscanf(f, "%lf %*f %*f %ld", &minute, &running);
    std::fclose(f);
    if (read != 2) return 0;
    const double busy = std::max(std::ceil(minute), static_cast<double>(running - 1));
    if (!(busy > 0.0)) return 0;
    return static_cast<int32_t>(std::min(busy, 1.0e6));
}

int32_t automatic_thread_count(int32_t nx, int32_t usable, int32_t busy) {
    if (nx < AUTO_MIN_POINTS) return 1;
    const int32_t idle = usable - std::max(busy, 0);
    if (idle < 2) return 1;
    return std::min(AUTO_THREADS, idle);
}

int32_t threads_for_grid(int32_t nx) {
    const int32_t requested = requested_thread_count();
    int32_t n = 0;
    if (requested > 0) {
        n = requested;
        const int32_t segments = (nx + SEGMENT_BLOCK_POINTS - 1) / SEGMENT_BLOCK_POINTS;
        if (n > segments) n = segments;
    } else {
        n = automatic_thread_count(nx, usable_processors(), busy_processors());
    }
    if (n > MAX_THREADS) n = MAX_THREADS;
    return n < 1 ? 1 : n;
}

} // namespace braxlin
