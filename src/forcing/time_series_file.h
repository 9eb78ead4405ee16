// The time-series file of a run: finding its name after the "<tab_2" line
// of the input deck, opening it, reading it into a ForcingSeries (series
// mode) and writing the analytic forcing into it (analytic-and-written mode)
// in the layout that the series mode reads back.
#pragma once

#include <cstdint>
#include <string>

#include "common/text_file.h"
#include "model/model_types.h"

namespace braxlin {

// The time-series file: read in series mode (+1), written in the
// analytic-and-written mode (-1), unused in the analytic mode (0).
struct SeriesFile {
    int32_t mode = 0;
    InputFile in;
    OutputFile out;
};

// The name of the time-series file: the first value after the first line
// of the deck that begins "<tab_2", cut to 80 characters, without trailing
// blanks; `line` receives the line it stands on. Stops the run without
// such a line (or a value after it).
std::string find_series_name(InputFile& deck, int32_t* line = nullptr);

// Finds the name after the "<tab_2" line of the deck and opens the file for
// reading (mode +1, which must exist); in the written mode (-1) it checks
// that the file can be created and is neither the deck nor `report`, and
// leaves the replacing to create_time_series_file. Stops the run on a
// missing name or file.
void open_time_series_file(InputFile& deck, int32_t forcing_mode, SeriesFile& series,
                           const OutputFile* report = nullptr);

// Written mode: creates or replaces the file found by open_time_series_file
// (called by the simulation when its time loop is about to start).
void create_time_series_file(SeriesFile& series);

// Reads the whole series (series mode); returns the line count. Stops the
// run on a malformed file, on a count outside 1..NSERIES, on times that
// decrease and on a last time of 0 or less (a cycle without length).
// With `line_of` (room for NSERIES + 1 entries), line_of[i] is the line of
// the file on which data line i starts.
int32_t read_time_series(SeriesFile& file, ForcingSeries& series, int32_t* line_of = nullptr);

// Writes the header announcing `line_count` data lines.
void write_time_series_header(SeriesFile& file, int32_t line_count);
// Writes one 56-character data line.
void write_time_series_line(SeriesFile& file, float minutes, float level, float velocity,
                            float alfa_f, float alfa_e, float hs, float tp);

} // namespace braxlin
