// The choice between the scalar and the vector implementation of the local
// pass of the sweep.
#pragma once

namespace braxlin {

// Which implementation of the local pass of the sweep runs. `automatic`
// (the default, and what the program always uses) takes the 8-lane vector
// path when this build has it and the processor supports it, and the scalar
// path otherwise; `scalar` forces the scalar path, whose results are the
// reference ones. Meant for tests and measurements; set it before a run.
enum class SweepPath { automatic, scalar };
void set_sweep_path(SweepPath path);
SweepPath sweep_path();

// True when the vector path was built in and the processor can run it.
bool vector_sweep_available();

} // namespace braxlin
