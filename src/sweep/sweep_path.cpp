// The choice between the scalar and the vector implementation of the local
// pass of the sweep.
#include "sweep/sweep_path.h"
#include "sweep/sweep_vector.h"

namespace braxlin {

namespace {

SweepPath g_sweep_path = SweepPath::automatic;

} // namespace

void set_sweep_path(SweepPath path) {
    g_sweep_path = path;
}

SweepPath sweep_path() {
    return g_sweep_path;
}

bool vector_sweep_available() {
    // The processor is asked first: nothing compiled for AVX2 runs before.
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                                  __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                                  sweep_vector_built();
    return available;
}

} // namespace braxlin
