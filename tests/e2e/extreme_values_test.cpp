// Decks at and far beyond the values a formula can take: each kind of value
// (the level's amplitudes and storm set-up, gamsb, the densities, the
// temperature, rncr, the currents, waves and coefficients with ceilings,
// the traject table's depths and widths, a series level) is run over one
// ladder of values from -1e30 to 1e30. No deck may end with exit status 0
// and a report whose DEPTH, ZB or NEWZB column or block head (level, storm
// set-up, D*, Ucr, Ch) holds asterisks, Inf or NaN: it runs soundly or
// stops with its one line. A value within what the input rules allow is
// not refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "report/report_columns.h"
#include "support/golden_support.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

using test::read_file;
using test::run_in_process;
using test::TempDir;
using test::write_file;

// One ladder for every kind: both signs, the edges of the rules and the
// magnitudes of a mistyped exponent.
const char* const LADDER[] = {
    "-1e30", "-1e10",  "-1e4",  "-1000", "-100",  "-60.5", "-30.5", "-20.5", "-20",  "-10.5",
    "-1",    "-0.001", "0",     "0.001", "0.009", "0.5",   "1",     "1.001", "10.5", "20",
    "20.5",  "60.5",   "100.5", "499",   "500.5", "1000",  "25001", "1e5",   "1e10", "1e30"};

// How a value goes into the deck, and the values the rules allow there.
struct Kind {
    const char* what;
    std::string keywords; // extra keyword lines; "V" stands for the value
    const char* row1;     // traject rows; "V" stands for the value
    const char* row2;
    const char* series_line2; // in series mode, its second data line
    float lo;                 // allowed from lo to hi
    float hi;
};

const char* const ROW1 = "0 5 8 10 10 0";
const char* const ROW2 = "100 3 8 10 10 0";

const Kind KINDS[] = {
    {"amp_h", "'amp_h ' V\n", ROW1, ROW2, nullptr, -20.0f, 20.0f},
    {"amp_h2", "'amp_h2' V\n't_per2' 6.0\n", ROW1, ROW2, nullptr, -1e30f, 20.0f},
    {"hstorm", "'hstorm' V\n", ROW1, ROW2, nullptr, -20.0f, 20.0f},
    {"gamsb", "'gamsb ' V\n", ROW1, ROW2, nullptr, 0.0f, 1.0f},
    {"rhos", "'rhos  ' V\n", ROW1, ROW2, nullptr, 1025.001f, 25000.0f},
    {"rhow", "'rhow  ' V\n", ROW1, ROW2, nullptr, 500.0f, 2649.999f},
    {"te", "'te    ' V\n", ROW1, ROW2, nullptr, -19.999f, 100.0f},
    {"rncr", "'rncr  ' V\n", "0 5 8 10 10 0.3", "100 3 8 10 10 0.6", nullptr, -10.0f, 10.0f},
    {"amp_v", "'amp_v ' V\n", ROW1, ROW2, nullptr, -50.0f, 50.0f},
    {"vcons", "'vcons ' V\n", ROW1, ROW2, nullptr, -50.0f, 50.0f},
    {"hsa", "'hsa   ' 1 V\n", ROW1, ROW2, nullptr, 0.0f, 100.0f},
    {"tsa", "'tsa   ' 1 V\n", ROW1, ROW2, nullptr, 0.001f, 1000.0f},
    {"game", "'game  ' V\n", ROW1, ROW2, nullptr, 0.0f, 1000.0f},
    {"rnp", "'rnp   ' V\n", ROW1, ROW2, nullptr, -5.0f, 5.0f},
    {"bed depth", "", ROW1, "100 V 8 10 10 0", nullptr, -30.0f, 500.0f},
    {"hard-layer depth", "", ROW1, "100 3 V 10 10 0", nullptr, -30.0f, 500.0f},
    {"width", "", ROW1, "100 3 8 V 10 0", nullptr, 0.01f, 100000.0f},
    {"series level", "", ROW1, ROW2, "360 V 0.0 90 90 1.0 6.0", -60.0f, 60.0f},
    // The level's three parts at their ceilings over a profile from the
    // deepest bed to the highest: the water depth stays within its column.
    {"hstorm with both tides at their ceilings",
     "'amp_h ' 20.0\n'amp_h2' 20.0\n't_per2' 6.0\n'hstorm' V\n", "0 500 500 10 10 0",
     "100 -30 -30 10 10 0", nullptr, -20.0f, 20.0f},
};

std::string with_value(std::string text, const std::string& value) {
    for (size_t at = text.find('V'); at != std::string::npos; at = text.find('V', at))
        text.replace(at, 1, value);
    return text;
}

std::string deck_text(const Kind& k, const std::string& value) {
    std::string text = with_value(k.keywords, value);
    text += "'deltat' 60.0\n'resfle' -3\n'hsa   ' 1 1.0\n'tsa   ' 1 6.0\n'nwav  ' 1 2\n";
    if (k.series_line2 != nullptr) text += "'table ' 1\n";
    text += "end\n<tab_1\n2\nx zb hard bs dx mud\n" + with_value(k.row1, value) + "\n" +
            with_value(k.row2, value) + "\n";
    if (k.series_line2 != nullptr) text += "<tab_2\ns.tss\n";
    return text;
}

std::string series_text(const Kind& k, const std::string& value) {
    return "*\n3\ntime level velocity alfa_f alfa_e Hs Tp\n0 0.0 0.5 90 90 1.0 6.0\n" +
           with_value(k.series_line2, value) + "\n720 0.0 -0.5 90 90 1.0 6.0\n";
}

bool unreadable(const std::string& field) {
    if (field.find('*') != std::string::npos) return true;
    for (const char* word : {"inf", "nan", "INF", "NAN", "Inf", "NaN"})
        if (field.find(word) != std::string::npos) return true;
    return false;
}

// Where a column's field lies in a table row.
struct Field {
    const char* header;
    size_t at = 0;
    size_t width = 0;
};

// The first unreadable DEPTH, ZB or NEWZB field or block head value of a
// report, as "line N: text"; empty when there is none.
std::string first_unreadable(const std::string& report) {
    std::vector<Field> fields = {{"DEPTH"}, {"ZB"}, {"NEWZB"}};
    size_t row_length = 0;
    for (const ReportColumn& c : ROW_COLUMNS) {
        row_length += static_cast<size_t>(c.blanks);
        for (Field& f : fields) {
            if (std::string(c.header) != f.header) continue;
            f.at = row_length;
            f.width = static_cast<size_t>(c.width);
        }
        row_length += static_cast<size_t>(c.width);
    }
    const std::vector<std::string> lines = test::split_lines(report);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        std::string where = "line " + std::to_string(n + 1) + ": " + line;
        for (const char* head :
             {"*** WATER LEVEL", "*** STORM SETUP", "*** D* =", "*** Ucr =", "*** Ch ="}) {
            if (line.rfind(head, 0) != 0) continue;
            const size_t value = line.find('=') + 1;
            if (unreadable(line.substr(value, line.find(" (", value) - value))) return where;
        }
        const std::string point = line.substr(0, 5);
        const bool row = line.size() == row_length && point.find_first_not_of(' ') < 5 &&
                         point.find_first_not_of(" 0123456789") == std::string::npos;
        if (!row) continue;
        for (const Field& f : fields) {
            if (unreadable(line.substr(f.at, f.width))) return where;
        }
    }
    return "";
}

TEST(ExtremeValues, NoDeckEndsInAnUnreadableReport) {
    TempDir dir;
    for (const Kind& k : KINDS) {
        for (const char* value : LADDER) {
            SCOPED_TRACE(std::string(k.what) + " = " + value);
            write_file("d.inp", deck_text(k, value));
            if (k.series_line2 != nullptr) write_file("s.tss", series_text(k, value));
            const test::ProgramResult r = run_in_process("d\n1\n");
            const float v = std::strtof(value, nullptr);
            if (v >= k.lo && v <= k.hi) {
                EXPECT_EQ(r.err.find("is refused"), std::string::npos) << r.err;
            }
            if (r.status != 0) {
                // A stop, with its one line after any warnings.
                EXPECT_EQ(r.status, 1) << r.err;
                const std::vector<std::string> err = test::split_lines(r.err);
                ASSERT_FALSE(err.empty());
                EXPECT_NE(err.back().rfind("warning: ", 0), 0u) << r.err;
                continue;
            }
            EXPECT_EQ(first_unreadable(read_file("d.out")), "");
        }
    }
}

} // namespace
} // namespace braxlin
