// The fuzz harnesses of the input readers. Each takes arbitrary bytes as
// the contents of a file, hands that file to one reader of the program the
// way a run would, and returns 0. A stop of the run (RunStop) is a sound
// outcome for bad input; a crash, a sanitizer report, an uncaught exception,
// a hang or unbounded memory is a fault. The same functions serve the
// libFuzzer targets and the corpus replay of the normal test suite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace braxlin::fuzz {

// The keyword section as the set-up reads it, with the echo on, followed by
// the copies into the parameter set.
int keyword_reader_input(const uint8_t* data, size_t size);

// The traject table (found after "<tab_1"), the mud-fraction rule, the grid
// generation, and the search for the series file name after "<tab_2".
int traject_table_input(const uint8_t* data, size_t size);

// A time-series file read in series mode, then looked up over several
// cycles by the forcing interpolation.
int time_series_input(const uint8_t* data, size_t size);

// The free-format reader over a file (integers, reals, texts, reads across
// lines) and over a text, with the number syntax checked for consistency.
int free_format_input(const uint8_t* data, size_t size);

// Writes the bytes into this process's scratch file and returns its path.
const std::string& write_scratch_file(const uint8_t* data, size_t size);

// Ends the process with a message when a property every input must keep is
// broken, so that the fuzzer records the input.
void require(bool condition, const char* what);

} // namespace braxlin::fuzz
