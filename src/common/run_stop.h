// How the program stops on unusable input: a stop carries its kind and its
// one console line up to the run driver, which writes the line, leaves every
// file complete up to its last whole line and ends the program with a
// non-zero status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace braxlin {

// The kind of a stop: a code that tells stops apart, so that code which
// treats one stop differently compares kinds, never texts. The catalogue of
// stops (model/messages.h) defines the kinds; the file layer here knows only
// its own two.
enum class StopKind : int32_t;
inline constexpr StopKind READ_ERROR_STOP{1};  // a line or value the reader cannot use
inline constexpr StopKind WRITE_ERROR_STOP{2}; // a file that cannot be written

struct RunStop {
    StopKind kind;
    std::string message; // the one console line, without line end
    // The file a stop looked for and did not find (empty: none); outside the
    // console dialogue the driver names it on a second line.
    std::string looked_for{};
};

// Stops the run.
[[noreturn]] void stop_run(RunStop stop);

// Stops the run with a read error: the file, its line number (0 when the
// source is not a file line) and what was wrong.
[[noreturn]] void stop_read_error(std::string_view source, int32_t line, std::string_view what);

// Stops the run with a write error: the file and the error number of the
// failed call (0 when it set none).
[[noreturn]] void stop_write_error(std::string_view file, int error);

} // namespace braxlin
