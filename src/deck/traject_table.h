// The traject table: the profile points of the input deck (after the line
// that starts with "<tab_1"), read into a TrajectTable with the spacing of
// every segment adjusted to a whole number of grid cells.
#pragma once

#include <cstdint>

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
};

// Finds the table in the deck (from its beginning), reads it and adjusts
// the spacings. Stops the run when the table is missing, unreadable, has
// fewer than 2 or more than NTRAJECT rows, or has a segment without a
// cell or an x that does not increase.
void read_traject_table(InputFile& deck, TrajectTable& table);

// Adjusts the spacing of every segment so that it holds a whole number of
// cells: N = int(L / spacing + 0.5001), spacing = L / N. Stops the run on a
// segment of no length or no cell.
void adjust_spacings(TrajectTable& table);

} // namespace braxlin
