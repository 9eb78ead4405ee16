// The run clock: the wall-clock time of a run, as the fixed 40-character
// elapsed-time text of the report's last line.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace braxlin {

struct RunClock {
    std::chrono::steady_clock::time_point start{};
    bool started = false;
};

// Mode 0 stores the start reading and returns 40 blanks; any other mode
// returns the text for the time since the start.
std::string elapsed_text(RunClock& clock, int32_t mode);

// The 40-character text for `seconds` elapsed seconds:
// "elapsed time: ddd d  hh h  mm m  ss s" and three blanks.
std::string format_elapsed(int32_t seconds);

} // namespace braxlin
