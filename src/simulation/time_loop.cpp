// The time loop (placeholder until the simulation lands).
#include "simulation/simulation.h"

namespace braxlin {

void run_simulation(SimulationOutput&, ModelParameters&, ProfileState&, ForcingSeries&, int32_t,
                    int32_t) {}

} // namespace braxlin
