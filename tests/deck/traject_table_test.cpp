// The traject table: finding the marker line, the free-format rows, the
// spacing adjustment and the tables that are refused.
#include "deck/traject_table.h"

#include <gtest/gtest.h>

#include <string>

#include "common/run_stop.h"
#include "common/text_file.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

using test::TempDir;
using test::write_file;

const char* const SECTION = "'d50   ' 0.0002\nend\n";

// Reads the table of the deck t.inp; `skip` lines are read first, to show
// that the reader goes back to the beginning.
TrajectTable read_table(const std::string& deck, int skip = 0) {
    TempDir dir;
    write_file("t.inp", deck);
    InputFile in;
    open_input(in, "t.inp");
    for (int i = 0; i < skip; ++i)
        read_line(in);
    TrajectTable t;
    try {
        read_traject_table(in, t);
    } catch (...) {
        close_input(in);
        throw;
    }
    close_input(in);
    return t;
}

std::string stop_of(const std::string& deck) {
    try {
        read_table(deck);
    } catch (const RunStop& stop) {
        return stop.message;
    }
    return "";
}

TEST(TrajectTable, ExampleTable) {
    const std::string rows = "3\n"
                             "x  zb  hard  bs  dx  mud\n"
                             "0    2.0  6.0  50  10  0\n"
                             "100  1.0  5.0  40  5   0.2\n"
                             "150  0.5  4.0  30  7   0.1\n";
    // Three lines are skipped: the section and the marker line itself. A reader that carried on
    // from there would never meet the marker. The text after <tab_1 on that line has no effect.
    const TrajectTable t =
        read_table(std::string(SECTION) + "<tab_1 profile 7 * points\n" + rows, 3);
    ASSERT_EQ(t.n, 3);
    // Row i describes the segment from row i to row i + 1, and x_end[1] is the x of row 2. Three
    // rows thus make two segments, the second from 100 to 150.
    EXPECT_EQ(t.x_end[1], 100.0f);
    EXPECT_EQ(t.x_end[2], 150.0f);
    EXPECT_EQ(t.spacing[1], 10.0f);
    EXPECT_EQ(t.spacing[2], 5.0f);
    EXPECT_EQ(t.bed_depth[3], 0.5f);
    EXPECT_EQ(t.hard_depth[2], 5.0f);
    EXPECT_EQ(t.width[3], 30.0f);
    EXPECT_EQ(t.mud_fraction[2], 0.2f);
    EXPECT_EQ(t.spacing[3], 0.0f); // the spacing of the last row starts no segment

    // Row 1 always lies at X = 0, whatever x it is given; only the first
    // marker counts; rows may use commas, run over lines and carry extras.
    const TrajectTable u =
        read_table(std::string(SECTION) + "<tab_1\n3\nheadings\n"
                                          "100, 2.0, 6.0, 50, 10, 0, 99 99\n"
                                          "100  1.0  5.0\n  40  5\n 0.2\n"
                                          "150  0.5  4.0  30  7   0.1\n"
                                          "<tab_1\n2\n\n0 0 0 0 1 0\n5 0 0 0 1 0\n");
    // The second table has 2 rows, so n = 3 shows that the first marker was used. Had the x of 100
    // in row 1 counted, row 2 at 100 would have been refused as not increasing.
    EXPECT_EQ(u.n, 3);
    EXPECT_EQ(u.x_end[1], 100.0f);
    EXPECT_EQ(u.spacing[1], 10.0f);
    EXPECT_EQ(u.width[2], 40.0f);
    EXPECT_EQ(u.mud_fraction[2], 0.2f);
    EXPECT_EQ(u.bed_depth[3], 0.5f);
}

TEST(TrajectTable, SpacingFitsWholeCells) {
    struct Case {
        float spacing;
        float cells;
    } cases[] = {
        {3.0f, 3.0f},     // 10 / 3 + 0.5001 = 3.83
        {4.0f, 3.0f},     // 3.0001: the half rounds up
        {4.1f, 2.0f},     // 2.94
        {20.0f, 1.0f},    // 1.0001
        {4.00008f, 3.0f}, // 2.49995 + 0.5001: a fraction of 0.4999 or more rounds up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        // Segment 2 runs from 50 to 60: its start is the end of segment 1.
        TrajectTable t;
        t.n = 3;
        t.x_end[1] = 50.0f;
        t.x_end[2] = 60.0f;
        t.spacing[1] = 10.0f;
        t.spacing[2] = c.spacing;
        // The number of cells is length / spacing + 0.5001 with the fraction dropped, and the
        // spacing becomes length / cells. A spacing of 3 on the 10 m gives 3.83, so 3 cells of
        // 3.33 m. Segment 1 is already even: 50 / 10 gives 5 cells and the spacing stays 10.
        adjust_spacings(t);
        EXPECT_EQ(t.spacing[1], 10.0f);
        EXPECT_EQ(t.spacing[2], 10.0f / c.cells);
    }
}

TEST(TrajectTable, RefusedTables) {
    const std::string head = std::string(SECTION) + "<tab_1\n";
    // In the case with x values 50 and 0, row 1 counts as lying at 0, so the message says after
    // 0.0 m. No cell fits when the cell count comes out below 1: 10 / 25 + 0.5001 = 0.9001 leaves
    // 0, and a spacing of -5 gives a negative number. That message names the line of the row that
    // starts the segment, while the ones about x name the row that breaks the order.
    struct Case {
        const char* what;
        std::string deck;
        const char* message;
    } cases[] = {
        {"no marker line", std::string(SECTION) + " <tab_1\n2\n\n0 1 1 1 1 0\n",
         "traject table not found"},
        {"marker in upper case", std::string(SECTION) + "<TAB_1\n", "traject table not found"},
        {"a single row", head + "1\n\n0 1 1 1 1 0\n",
         "t.inp:4: traject table needs from 2 to 300 rows, number of rows given: 1"},
        {"too many rows", head + "301\n\n0 1 1 1 1 0\n",
         "t.inp:4: traject table needs from 2 to 300 rows, number of rows given: 301"},
        {"x of row 2 at 0", head + "2\n\n50 1 1 1 1 0\n0 1 1 1 1 0\n",
         "t.inp:7: traject table: x does not increase at row 2 (x = 0.0 m after 0.0 m)"},
        {"x falling back", head + "3\n\n0 1 1 1 1 0\n50 1 1 1 1 0\n40 1 1 1 1 0\n",
         "t.inp:8: traject table: x does not increase at row 3 (x = 40.0 m after 50.0 m)"},
        {"segment shorter than half its spacing", head + "2\n\n0 1 1 1 25 0\n10 1 1 1 1 0\n",
         "t.inp:6: traject table: no grid cell fits between rows 1 and 2 (length 10.0 m, spacing "
         "25.0 m)"},
        {"negative spacing", head + "2\n\n0 1 1 1 -5 0\n10 1 1 1 1 0\n",
         "t.inp:6: traject table: no grid cell fits between rows 1 and 2 (length 10.0 m, spacing "
         "-5.0 m)"},
        {"a word in a row", head + "2\n\n0 1 deep 1 1 0\n10 1 1 1 1 0\n",
         "read error in t.inp, line 6: a number was expected, found 'deep'"},
        {"a count with a point", head + "2.0\n\n",
         "read error in t.inp, line 4: an integer was expected, found '2.0'"},
        {"end of file inside the rows", head + "2\n\n0 1 1 1 1 0\n10 1 1\n",
         "read error in t.inp, line 7: end of input where a number was expected"},
        {"end of file before the headings", head + "2\n",
         "read error in t.inp, line 4: end of file inside the traject table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stop_of(c.deck), c.message);
    }
}

} // namespace
} // namespace braxlin
