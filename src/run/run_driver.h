// The run driver: the console dialogue, the files of a run, and the order
// of set-up, simulation and the closing elapsed-time line.
#pragma once

#include <cstdio>

#include "run/run_options.h"

namespace braxlin {

// Runs the program with the given console streams; returns the exit
// status: 0 after a complete run, 1 after a stop on unusable input.
int run_program(std::FILE* console_in, std::FILE* console_out, std::FILE* console_err);

// Runs the program as the options ask: the project id and days given are
// not asked for on the console; outside the dialogue the run ends with an
// information line naming the report written (none with `quiet`).
int run_program(const RunOptions& options, std::FILE* console_in, std::FILE* console_out,
                std::FILE* console_err);

} // namespace braxlin
