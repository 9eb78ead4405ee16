// The command line of the program: `braxlin [OPTIONS] [ID [DAYS]]`. One
// option table gives the parsing, the --help text (from which the manual
// page is made) and the bash completion.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "run/run_options.h"

namespace braxlin {

// Exit statuses of the program.
inline constexpr int EXIT_COMPLETE = 0; // the run is complete
inline constexpr int EXIT_STOPPED = 1;  // the model stopped with a stop message
inline constexpr int EXIT_USAGE = 2;    // the command line could not be used

struct CommandLine {
    bool run = false; // false: nothing to run, end with `status`
    int status = EXIT_COMPLETE;
    RunOptions options;
};

// Parses the arguments after the program name. Help, the version and the
// completion script are written to `out`; a usage error is written to
// `err` as one line naming the option and what it allows.
CommandLine parse_command_line(int argc, const char* const argv[], std::FILE* out, std::FILE* err);

// The whole program: without arguments the console dialogue, otherwise the
// command line and the run it asks for. Returns the exit status.
int run_command_line(int argc, const char* const argv[], std::FILE* in, std::FILE* out,
                     std::FILE* err);

// Seconds of an interval such as 30d, 6h, 15m or 900s; false when the text
// is not a positive number followed by one of these units.
bool parse_interval(const std::string& text, double& seconds);

// Distances along the profile such as "250,1000.5,-3e2", separated by
// commas; false when a word is not a finite decimal number.
bool parse_points(const std::string& text, std::vector<double>& points);

// A date YYYY-MM-DD or date and time YYYY-MM-DDTHH:MM:SS (a blank for the T
// also works) into "YYYY-MM-DD HH:MM:SS"; false when it is not a valid date.
bool parse_start_date(const std::string& text, std::string& normalised);

} // namespace braxlin
