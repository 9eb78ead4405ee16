// Helpers of the test suite: temporary working directories, files, and
// running the program with a console dialogue.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/version.h"

namespace braxlin::test {

// The first line of every report.
inline const std::string VERSION_LINE = std::string("BRAXLIN-MS version: ") + PROGRAM_VERSION;

// A fresh temporary directory that becomes the working directory for the
// life of the object; the old working directory is restored afterwards.
struct TempDir {
    std::string path;
    std::string old_cwd;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

void write_file(const std::string& name, const std::string& text);
std::string read_file(const std::string& name);
bool exists(const std::string& name);

// Everything written to an open stream so far (it is flushed and rewound).
std::string read_stream(std::FILE* f);

// A keyword line of a deck: the name between apostrophes, padded to six
// characters, and the value from column 10.
std::string keyword_line(std::string name, const std::string& value);

// Runs the program in-process with `console` as its console input; returns
// the exit status and fills the console output and error texts.
struct ProgramResult {
    int status = 0;
    std::string out;
    std::string err;
};
ProgramResult run_in_process(const std::string& console);

// Runs the program in-process with the command-line arguments `args` (the
// program name not included) and `console` as its console input.
ProgramResult run_with_arguments(const std::vector<std::string>& args,
                                 const std::string& console = "");

// Path of a file under the source tree (for example "examples/dune1/dune1.inp").
std::string source_path(const std::string& relative);

// A deck to run: its project id and the text of its input file.
struct Deck {
    std::string id;
    std::string text;
};

// Runs the decks in order, one day each, in one fresh working directory
// that also holds the other files of `folder` (the series files a deck
// reads), and returns their reports. A deck that writes a time series must
// come before the one that reads it.
std::vector<std::string> run_decks(const std::vector<Deck>& decks,
                                   const std::filesystem::path& folder);

// Each example folder with its decks, the decks that write a time series
// (table < 0) first, the others by id.
std::vector<std::pair<std::filesystem::path, std::vector<Deck>>> example_decks();

// The text of the benchmark deck `id` (under bench/decks) with a time step
// of 1 min, reported at the first and the last step, and the tidal current
// lowered from 0.8 to 0.3 m/s. Fails the test fatally when the deck no
// longer holds one of the settings it changes.
void short_step_bench_deck(const std::string& id, std::string* text);

} // namespace braxlin::test
