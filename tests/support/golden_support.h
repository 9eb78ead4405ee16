// Helpers of the end-to-end tests: the reference sweep path, golden files
// (where they live, whether this run regenerates them, comparing a report
// with one), the report's elapsed-time line, and running the built program
// as a separate process in the working directory.
#pragma once

#include <string>
#include <vector>

namespace braxlin::test {

// Makes the simulation use its reference (scalar) sweep for the runs that
// follow, and gives the choice back to the program afterwards. Golden
// files hold the reference path's results.
void use_reference_sweep();
void use_default_sweep();

// True when the environment asks for the golden files to be rewritten
// (BRAXLIN_REGENERATE_GOLDEN=1). Only the deliberate regeneration command
// sets it; a normal test run never writes a golden file.
bool regenerating_golden();

// Path of a golden file: tests/golden/<example>/<file> in the source tree.
std::string golden_path(const std::string& example, const std::string& file);

// Writes a golden file, creating its folder.
void write_golden(const std::string& example, const std::string& file, const std::string& text);

// The lines of a text; a last line without its line end is kept (and
// flagged through `complete` = false).
std::vector<std::string> split_lines(const std::string& text, bool* complete = nullptr);

// Empty when the two texts are equal byte for byte; otherwise a short
// description of the first difference (line number and both lines).
std::string first_difference(const std::string& expected, const std::string& actual);

// True when `line` is an elapsed-time line of the run clock: 40 characters,
// "elapsed time: " and the day, hour, minute and second fields.
bool is_elapsed_line(const std::string& line);

// The report without its last line when that line is the elapsed-time
// line; `had_elapsed` tells whether it was.
std::string drop_elapsed_line(const std::string& report, bool* had_elapsed);

// Runs the built program (BRAXLIN_BINARY) in the working directory with
// `console` on its standard input; returns its exit status (or 128 + the
// signal that ended it) and what it wrote to standard output and error.
struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};
// The descriptors listed in `closed` (of 0, 1 and 2) are closed in the
// program instead.
ProcessResult run_binary(const std::string& console, const std::vector<int>& closed = {});

// Copies a file of the source tree (for example "examples/dune1/dune1.inp")
// into the working directory under `name`.
void copy_source_file(const std::string& relative, const std::string& name);

} // namespace braxlin::test
