// The traject table: the profile points of the input deck (after the line
// that starts with "<tab_1"), read into a TrajectTable with the spacing of
// every segment adjusted to a whole number of grid cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/finding.h"
#include "common/text_file.h"
#include "model/model_types.h"

namespace braxlin {

// Rows and segments are numbered from 1. Segment k runs from row k to row
// k + 1, from x_end[k - 1] to x_end[k] with x_end[0] = 0: the first point
// always lies at X = 0.
struct TrajectTable {
    int32_t n = 0;                         // number of rows
    float x_end[NTRAJECT + 1] = {};        // end of segment k, k = 1 .. n - 1 (m)
    float bed_depth[NTRAJECT + 1] = {};    // initial bed below the reference level (m)
    float hard_depth[NTRAJECT + 1] = {};   // hard layer below the reference level (m)
    float width[NTRAJECT + 1] = {};        // width of the streamtube (m)
    float spacing[NTRAJECT + 1] = {};      // adjusted spacing of segment k (m)
    float mud_fraction[NTRAJECT + 1] = {}; // mud fraction of the erodible layer (-)
    int32_t line[NTRAJECT + 1] = {};       // line of the deck on which row i starts
};

// Finds the table in the deck (from its beginning), reads it and adjusts
// the spacings. Stops the run when the table is missing, unreadable, has
// fewer than 2 or more than NTRAJECT rows, or has a segment without a
// cell or an x that does not increase. With `findings`, the last three are
// handed back there (every segment that fails, on its row's line) instead,
// and the result tells whether the table is usable.
bool read_traject_table(InputFile& deck, TrajectTable& table,
                        std::vector<Finding>* findings = nullptr);

// Adjusts the spacing of every segment so that it holds a whole number of
// cells: N = int(L / spacing + 0.5001), spacing = L / N. A segment of no
// length or no cell stops the run, or with `findings` is handed back there
// (the result tells whether every segment was usable).
bool adjust_spacings(TrajectTable& table, const std::string& deck_name = "",
                     std::vector<Finding>* findings = nullptr);

} // namespace braxlin
