// How the program stops on unusable input: a stop carries its one console
// line up to the run driver, which writes it, leaves every file complete up
// to its last whole line and ends the program with a non-zero status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace braxlin {

struct RunStop {
    std::string message; // the one console line, without line end
};

// Stops the run with the given console line.
[[noreturn]] void stop_run(std::string_view message);

// Stops the run with a read error: the file, its line number (0 when the
// source is not a file line) and what was wrong.
[[noreturn]] void stop_read_error(std::string_view source, int32_t line, std::string_view what);

} // namespace braxlin
