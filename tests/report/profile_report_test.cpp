// The profile report written to a file and compared line by line: the
// legend and title of step 1, the model-time line, the storm set-up line,
// the 23-column rows (levels negated, UM signed by FI, TLT from the signed
// sum, the smoothed new bed level) and the exact widths of the fixed lines.
#include "report/profile_report.h"

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/report_columns.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

// The two literals join into one line without a break, so a space lost at the seam would shift the
// titles after it. FixedLineWidths pins the lengths at 181 here and 180 for UNITS; a row has 182
// characters.
const char* const HEADER =
    "   I         X      ZB      HARD   DEPTH      BS    UM     FI    UME    R   UMAX    U*     "
    "BLTEQ     SLTEQ      SLT       TLT    CMUDE   MLTEQ    MLT     DMUD   DSAND   PMUD   NEWZB";
const char* const UNITS =
    "            (m)    (m)      (m)     (m)      (m)   (m/s) (deg)  (m/s)  (-) (m/s)  (m/s)   "
    "(kg/s)    (kg/s)    (kg/s)    (kg/s) (kg/m3)  (kg/s)   (kg/s)   (m)     (m)    (-)     (m)";

// Empty lines are kept, and the final line end opens no extra line: "a\n\nb\n" gives "a", "" and
// "b", since begin then equals the size and the loop stops. The line counts in the tests rest on
// this.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            // ADD_FAILURE records the failure and goes on; an ASSERT macro would not compile in a
            // function that returns a value. The unfinished line is still kept, so that the
            // comparison that follows can show it.
            ADD_FAILURE() << "last line has no line end";
            lines.push_back(text.substr(begin));
            break;
        }
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// The values of an ordinary later block, of which a test changes what it needs. Step 2 leaves out
// the legend and title, 3600 s prints as 1 h, and with nx = 0 no rows are written. The level
// prints with its own sign, unlike the bed levels, and cprime 20.0 shows as 62.60 in the Ch line,
// a factor of 3.13.
struct BlockInput {
    int32_t step = 2;
    float t = 3600.0f;
    float level = -1.5f;
    int32_t nx = 0;
    float dstar = 12.5f;
    float ucr = 0.3f;
    float cprime = 20.0f;
};

// Writes one block into a fresh file and returns its lines.
std::vector<std::string> block_lines(const BlockInput& in, const ProfileState& state,
                                     const ModelParameters& params) {
    // Declared first and so destroyed last, after the OutputFile that writes into it.
    test::TempDir dir;
    OutputFile report;
    EXPECT_TRUE(open_output(report, "block.out"));
    report_block(report, in.step, in.t, in.level, in.nx, state, in.dstar, in.ucr, in.cprime,
                 params);
    // The file is closed before it is read back, so that buffered output has reached it.
    close_output(report);
    return split_lines(test::read_file("block.out"));
}

// Takes a double, so that a long time reaches model_time_line without being rounded to single
// precision here. The text is returned unsplit, which makes the line end part of the comparison.
std::string time_line(double t) {
    test::TempDir dir;
    OutputFile report;
    EXPECT_TRUE(open_output(report, "time.out"));
    model_time_line(t, report);
    close_output(report);
    return test::read_file("time.out");
}

// Three points: flood at point 1 (FI = 0), ebb at point 2 (FI = -30), an R
// too wide for its field at point 3; transports of mixed sign.
void fill_three_points(ProfileState& s) {
    const float X[] = {0.0f, 50.0f, 100.0f};
    const float ZB[] = {2.5f, 3.0f, 2.0f};
    const float DEPTH[] = {3.1f, 3.6f, 0.5f};
    const float UM[] = {0.25f, 0.25f, 1.2f};
    // Zero is the edge case of the sign rule: it leaves UM positive, as 45 does, while -30 turns
    // the printed UM negative and is itself printed without its sign.
    const float FI[] = {0.0f, -30.0f, 45.0f};
    const float UME[] = {0.3f, 0.3f, 1.5f};
    // 12.0 needs the five characters of 12.00 in a field of four, so the row shows asterisks.
    const float R[] = {1.0f, 1.5f, 12.0f};
    const float UMAX[] = {0.15f, 0.15f, 0.0f};
    const float USTAR[] = {0.02f, 0.02f, 0.125f};
    // At point 1 BLTEQ is 2 and SLT is -3, so the printed total tells the signed sum, |2 - 3| = 1,
    // from a sum of magnitudes, which would be 5. At point 2 both are negative and give |-1.25 -
    // 1.5| = 2.75.
    const float BLTEQ[] = {2.0f, -1.25f, 0.0f};
    const float SLTEQ[] = {-4.0f, -2.0f, 0.0f};
    const float SLT[] = {-3.0f, -1.5f, 0.0f};
    const float CMUDE[] = {0.0f, 0.125f, 0.0f};
    const float MLTEQ[] = {-0.5f, 0.0f, 0.0f};
    const float MLT[] = {-0.25f, 0.0f, 0.0f};
    const float DMUD[] = {0.0f, 0.5f, 0.0f};
    const float DSAND[] = {2.5f, 1.5f, 3.0f};
    const float PMUD[] = {0.0f, 0.25f, 0.0f};
    // The tables above count from 0 and the state's points from 1, hence the i - 1. Element 0 of
    // the state's arrays is not set.
    for (int i = 1; i <= 3; ++i) {
        s.X[i] = X[i - 1];
        s.ZB[i] = ZB[i - 1];
        // The new level equals the initial one, so where the ZB and NEWZB columns of a row differ,
        // the smoothing alone has done it.
        s.NEWZB[i] = ZB[i - 1];
        s.HARD[i] = 5.0f;
        s.DEPTH[i] = DEPTH[i - 1];
        s.BS[i] = 10.0f;
        s.UM[i] = UM[i - 1];
        s.FI[i] = FI[i - 1];
        s.UME[i] = UME[i - 1];
        s.R[i] = R[i - 1];
        s.UMAX[i] = UMAX[i - 1];
        s.USTAR[i] = USTAR[i - 1];
        s.BLTEQ[i] = BLTEQ[i - 1];
        s.SLTEQ[i] = SLTEQ[i - 1];
        s.SLT[i] = SLT[i - 1];
        s.CMUDE[i] = CMUDE[i - 1];
        s.MLTEQ[i] = MLTEQ[i - 1];
        s.MLT[i] = MLT[i - 1];
        s.DMUD[i] = DMUD[i - 1];
        s.DSAND[i] = DSAND[i - 1];
        s.PMUD[i] = PMUD[i - 1];
    }
}

TEST(ProfileReport, FirstBlockWithLegendTitleAndRows) {
    auto state = std::make_unique<ProfileState>();
    fill_three_points(*state);
    ModelParameters params;
    // Zero lies above the limit of -1, so the storm line is expected even though the set-up is
    // 0.00.
    params.hstorm = 0.0f;
    params.gamsb = 0.2f; // c = 0.1: H(2) = 3 + 0.1 * ((2 - 6) + 2.5) = 2.85
    BlockInput in;
    // Step 1 is what puts the legend and title before the model-time line.
    in.step = 1;
    in.t = 4.0f;
    in.nx = 3;
    const std::vector<std::string> expected = {
        "",
        "",
        "      ****** LEGENDA ******",
        "",
        " X     (m)        = COORDINATE",
        " ZB    (m)        = INITIAL BED LEVEL",
        " HARD  (m)        = LEVEL OF HARD LAYER",
        " DEPTH (m)        = WATER DEPTH TO CURRENT BED",
        " BS    (m)        = WIDTH OF STREAMTUBE",
        " UM    (m/s)      = MEAN VELOCITY VECTOR +: FLOOD, -: EBB",
        " FI    (deg)      = ANGLE OF VELOCITY VECTOR >0, <=90",
        " UME   (m/s)      = EFFECTIVE MEAN VELOCITY VECTOR",
        " R     (-)        = TURBULENCE COEFFICIENT (R=1 MEANS NO EXTRA TURBULENCE)",
        " UMAX  (m/s)      = MAXIMUM ORBITAL VELOCITY",
        " U*    (m/s)      = BED SHEAR VELOCITY",
        " BLTEQ (kg/s)     = EQUILIBRIUM BED LOAD TRANSPORT VECTOR",
        " SLTEQ (kg/s)     = EQUILIBRIUM SUSPENDED LOAD TRANSPORT VECTOR",
        " SLT   (kg/s)     = SUSPENDED LOAD TRANSPORT VECTOR",
        " TLT   (kg/s)     = TOTAL TRANSPORT VECTOR",
        " CMUDE (kg/m3)    = EQUILIBRIUM MUD CONCENTRATION",
        " MLTEQ (kg/s)     = EQUILIBRIUM MUD LOAD TRANSPORT VECTOR",
        " MLT   (kg/s)     = MUD LOAD TRANSPORT VECTOR",
        " DMUD  (m)        = THICKNESS OF MUD FRACTION LAYER",
        " DSAND (m)        = THICKNESS OF SAND FRACTION LAYER",
        " PMUD  (-)        = MUD FRACTION",
        " NEWZB (m)        = NEW BED LEVEL",
        "",
        " OUTPUT ALONG X-AXIS (PERPENDICULAR TO BERM)",
        " ===========================================",
        "",
        "",
        "*** MODEL TIME:     0 d   0 h   0 m   4 s",
        "*** WATER LEVEL TO MSL =  -1.50 (m)",
        "*** STORM SETUP =   0.00 (m)",
        "*** D* =   12.50 (-)",
        "*** Ucr =  0.30 (m/s)",
        "*** Ch =  62.60 (m**0.5/s)",
        "",
        "",
        HEADER,
        UNITS,
        "",
        // FI = 0 keeps UM positive; TLT = |2 - 3| = 1; NEWZB(1) unsmoothed.
        "    1      0.00   -2.500   -5.000   3.100  10.000  0.250   0.0  0.300 1.00  0.15  0.020"
        "    2.000     4.000     3.000     1.000   0.000   0.500   0.250   0.000   2.500  0.000"
        "   -2.500",
        // FI = -30 prints UM as -0.250 and FI as 30.0; NEWZB smoothed.
        "    2     50.00   -3.000   -5.000   3.600  10.000 -0.250  30.0  0.300 1.50  0.15  0.020"
        "    1.250     2.000     1.500     2.750   0.125   0.000   0.000   0.500   1.500  0.250"
        "   -2.850",
        // R = 12 does not fit F4.2; NEWZB(nx) unsmoothed.
        "    3    100.00   -2.000   -5.000   0.500  10.000  1.200  45.0  1.500 ****  0.00  0.125"
        "    0.000     0.000     0.000     0.000   0.000   0.000   0.000   0.000   3.000  0.000"
        "   -2.000",
        "",
        "",
        "",
    };
    // Comparing the whole vectors also catches a missing or extra blank line: two lead the block
    // and three close it.
    EXPECT_EQ(block_lines(in, *state, params), expected);
}

TEST(ProfileReport, FixedLineWidths) {
    EXPECT_EQ(std::string(HEADER).size(), 181u);
    EXPECT_EQ(std::string(UNITS).size(), 180u);
    auto state = std::make_unique<ProfileState>();
    fill_three_points(*state);
    // Wide values everywhere still give rows of 182 characters.
    for (int i = 1; i <= 3; ++i) {
        // 123456.78 takes nine of the ten characters of the X field, so one blank still parts it
        // from the point number.
        state->X[i] = 123456.78f;
        // The transport columns print magnitudes, so 99999.000 just fills nine characters. The sum
        // with SLT is 199998.000, ten characters, and overflows while both of its terms still fit.
        state->BLTEQ[i] = -99999.0f;
        state->SLT[i] = -99999.0f;
    }
    ModelParameters params;
    BlockInput in;
    in.nx = 3;
    const std::vector<std::string> lines = block_lines(in, *state, params);
    // Before the rows stand 11 lines: time, level, storm, D*, Ucr, Ch, two blanks, the titles, the
    // units and a blank. The default hstorm thus has to lie above -1. Three rows and three closing
    // blanks follow, and the fixed indices below depend on this count, so the test stops here if
    // it is wrong.
    ASSERT_EQ(lines.size(), 11u + 3u + 3u);
    EXPECT_EQ(lines[0].substr(0, 16), "*** MODEL TIME: ");
    EXPECT_EQ(lines[8], HEADER);
    EXPECT_EQ(lines[9], UNITS);
    for (int k = 11; k <= 13; ++k)
        EXPECT_EQ(lines[static_cast<size_t>(k)].size(), 182u) << lines[static_cast<size_t>(k)];
    EXPECT_EQ(lines[11].substr(5, 10), " 123456.78");
    // The fields before TLT take 116 characters; the ten read here are one blank and the nine
    // asterisks.
    EXPECT_EQ(lines[11].substr(116, 10), " *********"); // TLT = 199998 overflows F9.3
}

// The limit is strict: -0.99 still prints a line and exactly -1 does not. Leaving the line out
// leaves no blank in its place, so the D* line moves up to index 2.
TEST(ProfileReport, StormSetUpLineOnlyAboveMinusOne) {
    struct Case {
        float hstorm;
        const char* line; // nullptr: no storm line
    };
    const Case cases[] = {
        {0.0f, "*** STORM SETUP =   0.00 (m)"},
        {1.25f, "*** STORM SETUP =   1.25 (m)"},
        {-0.99f, "*** STORM SETUP =  -0.99 (m)"},
        {-1.0f, nullptr},
        {-7.5f, nullptr},
    };
    auto state = std::make_unique<ProfileState>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hstorm);
        ModelParameters params;
        params.hstorm = c.hstorm;
        // A block after step 1 starts directly with the model-time line.
        const std::vector<std::string> lines = block_lines(BlockInput{}, *state, params);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "*** MODEL TIME:     0 d   1 h   0 m   0 s");
        EXPECT_EQ(lines[1], "*** WATER LEVEL TO MSL =  -1.50 (m)");
        if (c.line != nullptr)
            EXPECT_EQ(lines[2], c.line);
        else
            EXPECT_EQ(lines[2], "*** D* =   12.50 (-)");
    }
}

// A count of zero or below is a valid block without rows, not a failure. The titles and closing
// blanks are still written, 13 lines in all, because hstorm = -1 also drops the storm line.
TEST(ProfileReport, BlockWithoutPoints) {
    auto state = std::make_unique<ProfileState>();
    ModelParameters params;
    params.hstorm = -1.0f;
    for (int32_t nx : {0, -3}) {
        BlockInput in;
        in.nx = nx;
        const std::vector<std::string> expected = {
            "*** MODEL TIME:     0 d   1 h   0 m   0 s",
            "*** WATER LEVEL TO MSL =  -1.50 (m)",
            "*** D* =   12.50 (-)",
            "*** Ucr =  0.30 (m/s)",
            "*** Ch =  62.60 (m**0.5/s)",
            "",
            "",
            HEADER,
            UNITS,
            "",
            "",
            "",
            "",
        };
        EXPECT_EQ(block_lines(in, *state, params), expected);
    }
}

// The rows of a block of every point the arrays hold, written in blocks
// of many lines: each row (the first and last of a block of lines among
// them) is the record writer's record of the row's values.
TEST(ProfileReport, RowsOfTheLargestBlockAreTheRecordWriters) {
    auto state = std::make_unique<ProfileState>();
    // The fixed seed repeats the same values from run to run with the same library. No expected
    // text is stored, so another library's sequence would do as well.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Exponents from -4 to 5 give magnitudes from those that round to zero in three decimals up to
    // nearly 100000, so that both ordinary and overflowing fields occur.
    std::uniform_int_distribution<int32_t> scale(-4, 5);
    // These 21 columns are filled from the state. The other two of the 23 printed are the point
    // number and TLT, which is the sum of BLTEQ and SLT. A new stored column must be added here to
    // be tested with varied values.
    for (float* column :
         {state->X,     state->ZB,    state->HARD, state->NEWZB, state->DEPTH, state->BS,
          state->UM,    state->FI,    state->UME,  state->R,     state->UMAX,  state->USTAR,
          state->BLTEQ, state->SLTEQ, state->SLT,  state->CMUDE, state->MLTEQ, state->MLT,
          state->DMUD,  state->DSAND, state->PMUD})
        for (int32_t i = 1; i <= NMAX; ++i)
            column[i] = unit(rng) * std::pow(10.0f, static_cast<float>(scale(rng)));
    ModelParameters params;
    params.gamsb = 0.1f;
    BlockInput in;
    in.nx = NMAX;
    const std::vector<std::string> lines = block_lines(in, *state, params);
    ASSERT_EQ(lines.size(), 11u + static_cast<size_t>(NMAX) + 3u);
    const EditList& list = profile_row_edit_list();
    float v[ROW_VALUES];
    for (int32_t i = 1; i <= NMAX; ++i) {
        // row_values is given the point count as well as the index, since the last point, like the
        // first, is not smoothed. Using it for the expected row means this test checks the
        // formatting and block handling, while the tests with literal numbers check the values.
        row_values(*state, NMAX, i, params.gamsb, v);
        // The point number goes in as an integer, ahead of the real values, in the order of the
        // edit list.
        std::vector<RecordValue> values = {i};
        for (float r : v)
            values.emplace_back(r);
        RecordLines record;
        format_record(list, values, record);
        // Row i stands at index 10 + i, as 11 lines precede row 1. ASSERT stops at the first row
        // that differs instead of reporting thousands.
        ASSERT_EQ(lines[static_cast<size_t>(10 + i)],
                  std::string(record.text[0], static_cast<size_t>(record.length[0])))
            << "row " << i;
    }
}

// With one or two points there are only end points, so a gamsb of 0.5 must change nothing. With
// gamsb = 1 the inner level becomes the mean of its neighbours, (2.5 + 2) / 2 = 2.25.
TEST(ProfileReport, PrintedNewBedLevel) {
    // Column 23 (the last 8 characters): the end points and, with gamsb = 0,
    // every point show -NEWZB unsmoothed; inner points use the unsmoothed
    // neighbours on both sides.
    struct Case {
        int32_t nx;
        float gamsb;
        std::vector<std::string> column;
    };
    const Case cases[] = {
        {1, 0.5f, {"  -2.500"}},
        {2, 0.5f, {"  -2.500", "  -3.000"}},
        {3, 0.0f, {"  -2.500", "  -3.000", "  -2.000"}},
        // c = 0.5: H(2) = 3 + 0.5 * ((2 - 6) + 2.5) = 2.25
        {3, 1.0f, {"  -2.500", "  -2.250", "  -2.000"}},
    };
    auto state = std::make_unique<ProfileState>();
    fill_three_points(*state);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "nx " << c.nx << " gamsb " << c.gamsb);
        ModelParameters params;
        params.gamsb = c.gamsb;
        BlockInput in;
        in.nx = c.nx;
        const std::vector<std::string> lines = block_lines(in, *state, params);
        ASSERT_EQ(lines.size(), 11u + static_cast<size_t>(c.nx) + 3u);
        // Character 174 is where the last 8 of the 182 characters begin.
        for (int32_t i = 1; i <= c.nx; ++i)
            EXPECT_EQ(lines[static_cast<size_t>(10 + i)].substr(174),
                      c.column[static_cast<size_t>(i - 1)]);
    }
}

// Seconds are split into days, hours, minutes and seconds: 90061 = 86400 + 3600 + 60 + 1. When the
// days overflow, the rest must still be right: 1.0e12f is really 999999995904, which leaves 2304
// s, or 38 m 24 s, after the whole days.
TEST(ProfileReport, ModelTimeLine) {
    struct Case {
        // A double, though most cases are float literals and keep their single precision rounding.
        // 86399.99f is stored as 86399.9921875, so adding 0.01 passes 86400 and gives a full day.
        // The last case is a double literal: 8639957700 - 99999 * 86400 = 44100 s, or 12 h 15 m.
        double t;
        const char* line;
    };
    const Case cases[] = {
        {0.0f, "*** MODEL TIME:     0 d   0 h   0 m   0 s\n"},
        {90061.0f, "*** MODEL TIME:     1 d   1 h   1 m   1 s\n"},
        // 0.01 s is added before truncating to whole seconds.
        {3599.995f, "*** MODEL TIME:     0 d   1 h   0 m   0 s\n"},
        {3599.98f, "*** MODEL TIME:     0 d   0 h  59 m  59 s\n"},
        {172800.0f, "*** MODEL TIME:     2 d   0 h   0 m   0 s\n"},
        {86399.99f, "*** MODEL TIME:     1 d   0 h   0 m   0 s\n"},
        // Days beyond the field are asterisks.
        {1.0e12f, "*** MODEL TIME: ***** d   0 h  38 m  24 s\n"},
        // A time of a very long run that single precision cannot hold
        // (it would show 12 h 20 m 16 s) keeps its whole seconds.
        {8639957700.0, "*** MODEL TIME: 99999 d  12 h  15 m   0 s\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(time_line(c.t), c.line);
    }
}

} // namespace
} // namespace braxlin
