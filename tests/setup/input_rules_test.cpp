// The input rules as a run applies them: each refused value stops the run
// at set-up with its one line (keyword or row or series line, value, file
// and line, what is allowed) before any step is reported; a value that no
// formula of this run uses is not refused; warnings go to standard error
// only and let the run finish.
#include "setup/input_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/deck_check.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

using test::read_file;
using test::run_in_process;
using test::TempDir;
using test::write_file;

// The base keyword lines. A case's own keyword lines come first (lines 1,
// 2, ...) and replace the base lines of their keywords.
const std::string BASE = "'deltat' 600.0\n"
                         "'resfle' 0\n"
                         "'hsa   ' 1 1.0\n"
                         "'tsa   ' 1 6.0\n"
                         "'nwav  ' 1 2\n"
                         "'d50   ' 0.00025\n";
const std::string ROW1 = "0 5 8 10 10 0";
const std::string ROW2 = "100 3 8 10 10 0";
// The series file's data lines stand on lines 4, 5 and 6.
const std::string SERIES_HEAD = "*\n3\ntime level velocity alfa_f alfa_e Hs Tp\n";
const std::string L1 = "0 0.0 0.5 90 90 1.0 6.0\n";
const std::string L2 = "360 1.0 0.0 90 90 1.0 6.0\n";
const std::string L3 = "720 0.0 -0.5 90 90 1.0 6.0\n";

struct Deck {
    std::string keywords;    // the case's own keyword lines
    std::string row1 = ROW1; // on line 11 + the lines the case adds
    std::string row2 = ROW2;
    std::string series = ""; // with a series the deck runs in series mode
};

// The case's keyword lines, then the base lines of the keywords it leaves
// out.
std::string keyword_lines(const std::string& own) {
    std::string text = own;
    size_t start = 0;
    while (start < BASE.size()) {
        const size_t end = BASE.find('\n', start) + 1;
        const std::string line = BASE.substr(start, end - start);
        if (own.find(line.substr(0, 8)) == std::string::npos) text += line;
        start = end;
    }
    return text;
}

std::string deck_text(const Deck& d) {
    std::string text = keyword_lines(d.keywords);
    if (!d.series.empty()) text += "'table ' 1\n";
    text += "end\n<tab_1\n2\nx zb hard bs dx mud\n" + d.row1 + "\n" + d.row2 + "\n";
    if (!d.series.empty()) text += "<tab_2\ns.tss\n";
    return text;
}

test::ProgramResult run_deck(const Deck& d, const std::string& days = "1") {
    write_file("d.inp", deck_text(d));
    if (!d.series.empty()) write_file("s.tss", d.series);
    return run_in_process("d\n" + days + "\n");
}

// The checker, on the deck the run refused, lists the run's line among its
// findings: both apply the same rules to the same values.
void expect_checker_finds(const std::string& line) {
    const DeckCheckResult check = check_deck("d.inp");
    std::vector<std::string> texts;
    for (const DeckFinding& f : check.findings)
        texts.push_back(finding_text(f));
    EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end())
        << "braxlin-check does not list [" << line << "]";
}

TEST(InputRules, RefusedValuesStopTheRunBeforeItsFirstStep) {
    struct Case {
        const char* what;
        Deck deck;
        std::string message;
        std::string days = "1";
    };
    const std::vector<Case> cases = {
        {"d50 zero",
         {"'d50   ' 0.0\n"},
         "d.inp:1: d50 = 0.0 m is refused: d50 must be greater than 0"},
        {"d90 zero where the critical velocity is computed",
         {"'d90   ' 0.0\n"},
         "d.inp:1: d90 = 0.0 m is refused: d90 must be greater than 0"},
        {"rhow zero",
         {"'rhow  ' 0.0\n"},
         "d.inp:1: rhow = 0.0 kg/m3 is refused: rhow must be greater than 0"},
        {"rhos of water",
         {"'rhos  ' 1025.0\n"},
         "d.inp:1: rhos = 1025.0 kg/m3 is refused: rhos must be greater than rhow"},
        {"rhos below water",
         {"'rhos  ' 1000.0\n"},
         "d.inp:1: rhos = 1000.0 kg/m3 is refused: rhos must be greater than rhow"},
        {"porosity 1",
         {"'por   ' 1.0\n"},
         "d.inp:1: por = 1.0 is refused: por must lie between 0 and 1, both excluded"},
        {"porosity 0",
         {"'por   ' 0.0\n"},
         "d.inp:1: por = 0.0 is refused: por must lie between 0 and 1, both excluded"},
        {"te at -20",
         {"'te    ' -20.0\n"},
         "d.inp:1: te = -20.0 degC is refused: te must be greater than -20"},
        {"rks negative",
         {"'rks   ' -0.1\n"},
         "d.inp:1: rks = -0.1 m is refused: rks must be greater than 0"},
        {"tidal period zero",
         {"'t_per ' 0.0\n"},
         "d.inp:1: t_per = 0.0 h is refused: t_per must be greater than 0"},
        {"second component without a period",
         {"'amp_h2' 0.3\n"},
         "d.inp:1: t_per2 = 0.0 h (its default) is refused: the second tidal component (amp_h2 "
         "> 0) needs t_per2 greater than 0"},
        {"flood angle of 180",
         {"'alfa_f' 180.0\n"},
         "d.inp:1: alfa_f = 180.0 degree is refused: the current's angle must lie below 180 "
         "degrees"},
        {"wave period zero",
         {"'hsa   ' 2 1.0 1.0\n'tsa   ' 2 6.0 0.0\n'nwav  ' 2 1 2\n"},
         "d.inp:2: tsa value 2 of 2 = 0.0 s is refused: a wave period must be greater than 0"},
        {"a wave class without a period",
         {"'hsa   ' 2 1.0 1.0\n'nwav  ' 2 1 2\n"},
         "d.inp:5: tsa holds 1 value for the 2 wave classes of nwav: every wave class needs a "
         "period"},
        {"negative wave height",
         {"'hsa   ' 1 -1.0\n"},
         "d.inp:1: hsa = -1.0 m is refused: a wave height must be 0 or more"},
        {"a current beyond any sea",
         {"'amp_v ' 60.0\n"},
         "d.inp:1: amp_v = 60.0 m/s is refused: a velocity must lie within 50 m/s"},
        {"depth exponent that overflows the along-berm velocity",
         {"'rnp   ' 10.0\n"},
         "d.inp:1: rnp = 10.0 is refused: rnp must lie from -5 to 5"},
        {"negative fall velocity",
         {"'wsand ' -0.01\n"},
         "d.inp:1: wsand = -0.01 m/s is refused: wsand must be 0 or more"},
        {"negative adaptation factor",
         {"'alfad ' -1.0\n"},
         "d.inp:1: alfad = -1.0 is refused: alfad must be 0 or more"},
        {"time step zero",
         {"'deltat' 0.0\n"},
         "d.inp:1: deltat = 0.0 s is refused: deltat must be greater than 0"},
        {"no step in the run",
         {"'deltat' 90000.0\n"},
         "d.inp:1: deltat = 90000.0 s is refused for a run of 1 day: deltat must not be longer "
         "than the run"},
        {"width zero",
         {"", ROW1, "100 3 8 0 10 0"},
         "d.inp:12: traject table row 2: width bs = 0.0 m is refused: the streamtube width must "
         "be greater than 0"},
        {"mud fraction above 1",
         {"", ROW1, "100 3 8 10 10 1.5"},
         "d.inp:12: traject table row 2: mud fraction = 1.5 is refused: a mud fraction must lie "
         "from 0 to 1"},
        {"series period zero",
         {"", ROW1, ROW2, SERIES_HEAD + "0 0.0 0.5 90 90 1.0 0.0\n" + L2 + L3},
         "s.tss:4: time series line 1: Tp = 0.0 s is refused: a wave period must be greater "
         "than 0"},
        {"series wave beyond any sea",
         {"", ROW1, ROW2, SERIES_HEAD + L1 + "360 1.0 0.0 90 90 200.0 6.0\n" + L3},
         "s.tss:5: time series line 2: Hs = 200.0 m is refused: a velocity must lie within 50 m/s, "
         "a wave height within 100 m and a period within 1000 s"},
        {"series angle zero",
         {"", ROW1, ROW2, SERIES_HEAD + L1 + "360 1.0 0.0 0 90 1.0 6.0\n" + L3},
         "s.tss:5: time series line 2: alfa_f = 0.0 degree is refused: an angle must lie between "
         "0 and 180 degrees, both excluded"},
        {"series angle 180",
         {"", ROW1, ROW2, SERIES_HEAD + L1 + L2 + "720 0.0 -0.5 90 180 1.0 6.0\n"},
         "s.tss:6: time series line 3: alfa_e = 180.0 degree is refused: an angle must lie "
         "between 0 and 180 degrees, both excluded"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ProgramResult r = run_deck(c.deck, c.days);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message + "\n");
        // Refused before the time loop: no block was written.
        EXPECT_EQ(read_file("d.out").find("MODEL TIME"), std::string::npos);
        // A time step longer than the run is refused for the run's length,
        // which the checker does not know.
        if (c.message.find("for a run of") == std::string::npos) expect_checker_finds(c.message);
    }
}

// The rows of a deck whose table supplies mud fractions.
const std::string MUD_ROW1 = "0 5 8 10 10 0.2";
const std::string MUD_ROW2 = "100 3 8 10 10 0.2";

// Each ceiling (or floor) holds its own edge: the value at it runs, one
// just beyond it is refused with its line.
TEST(InputRules, CeilingsTakeTheirEdgeAndRefuseJustBeyond) {
    struct Case {
        const char* what;
        Deck edge;
        Deck beyond;
        std::string message;
    };
    const std::string series_at = SERIES_HEAD + L1 + "360 60.0 0.0 90 90 1.0 6.0\n" + L3;
    const std::string series_beyond = SERIES_HEAD + L1 + "360 -60.5 0.0 90 90 1.0 6.0\n" + L3;
    const std::vector<Case> cases = {
        {"tidal amplitude, either sign",
         {"'amp_h ' 20.0\n"},
         {"'amp_h ' -20.5\n"},
         "d.inp:1: amp_h = -20.5 m is refused: a tidal amplitude or storm set-up must lie within "
         "20 m"},
        {"second tidal amplitude",
         {"'amp_h2' 20.0\n't_per2' 6.0\n"},
         {"'amp_h2' 20.5\n't_per2' 6.0\n"},
         "d.inp:1: amp_h2 = 20.5 m is refused: a tidal amplitude or storm set-up must lie within "
         "20 m"},
        {"storm set-up",
         {"'hstorm' -20.0\n"},
         {"'hstorm' 20.5\n"},
         "d.inp:1: hstorm = 20.5 m is refused: a tidal amplitude or storm set-up must lie within "
         "20 m"},
        {"smoothing at 1",
         {"'gamsb ' 1.0\n"},
         {"'gamsb ' 1.001\n"},
         "d.inp:1: gamsb = 1.001 is refused: gamsb must lie from 0 to 1"},
        {"smoothing at 0",
         {"'gamsb ' 0.0\n"},
         {"'gamsb ' -0.001\n"},
         "d.inp:1: gamsb = -0.001 is refused: gamsb must lie from 0 to 1"},
        {"water density",
         {"'rhow  ' 500.0\n"},
         {"'rhow  ' 499.0\n"},
         "d.inp:1: rhow = 499.0 kg/m3 is refused: rhow must be at least 500 kg/m3"},
        {"sediment density",
         {"'rhos  ' 25000.0\n"},
         {"'rhos  ' 25001.0\n"},
         "d.inp:1: rhos = 25001.0 kg/m3 is refused: rhos must not exceed 25000 kg/m3"},
        {"temperature",
         {"'te    ' 100.0\n"},
         {"'te    ' 100.5\n"},
         "d.inp:1: te = 100.5 degC is refused: te must not exceed 100 degC"},
        {"mud exponent, either sign",
         {"'rncr  ' 10.0\n", MUD_ROW1, MUD_ROW2},
         {"'rncr  ' -10.5\n", MUD_ROW1, MUD_ROW2},
         "d.inp:1: rncr = -10.5 is refused: rncr must lie from -10 to 10"},
        {"narrowest streamtube",
         {"", ROW1, "100 3 8 0.01 10 0"},
         {"", ROW1, "100 3 8 0.009 10 0"},
         "d.inp:12: traject table row 2: width bs = 0.009 m is refused: the streamtube width "
         "must lie from 0.01 to 100000 m"},
        {"widest streamtube",
         {"", "0 5 8 100000 10 0", ROW2},
         {"", "0 5 8 100001 10 0", ROW2},
         "d.inp:11: traject table row 1: width bs = 100001.0 m is refused: the streamtube width "
         "must lie from 0.01 to 100000 m"},
        {"bed above the reference level",
         {"", ROW1, "100 -30 8 10 10 0"},
         {"", ROW1, "100 -30.5 8 10 10 0"},
         "d.inp:12: traject table row 2: bed depth zb = -30.5 m is refused: a depth must lie "
         "from -30 m (above the reference level) to 500 m"},
        {"deepest hard layer",
         {"", "0 5 500 10 10 0", ROW2},
         {"", "0 5 500.5 10 10 0", ROW2},
         "d.inp:11: traject table row 1: hard-layer depth = 500.5 m is refused: a depth must "
         "lie from -30 m (above the reference level) to 500 m"},
        {"series level",
         {"", ROW1, ROW2, series_at},
         {"", ROW1, ROW2, series_beyond},
         "s.tss:5: time series line 2: level = -60.5 m is refused: a water level must lie "
         "within 60 m"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Zero days: the set-up applies every rule without a step to take.
        const test::ProgramResult at = run_deck(c.edge, "0");
        EXPECT_EQ(at.status, 0) << at.err;
        const test::ProgramResult past = run_deck(c.beyond, "0");
        EXPECT_EQ(past.status, 1);
        EXPECT_EQ(past.err, c.message + "\n");
        expect_checker_finds(c.message);
    }
}

// A mud fraction lies from 0 to 1, both included; a first row from -1 to
// 0 gives every row its magnitude, and one below -1 leaves the column
// unused.
TEST(InputRules, MudFractionsFromZeroToOneBothIncluded) {
    struct Case {
        const char* row1;
        const char* row2;
        std::string message; // empty: the deck runs
    };
    const std::vector<Case> cases = {
        {"0 5 8 10 10 0.5", "100 3 8 10 10 1.0", ""},
        {"0 5 8 10 10 0.0", "100 3 8 10 10 0.5", ""},
        {"0 5 8 10 10 -1.0", "100 3 8 10 10 1.5", ""},
        {"0 5 8 10 10 -1.0000001", "100 3 8 10 10 1.5", ""},
        {"0 5 8 10 10 0.5", "100 3 8 10 10 1.0000001",
         "d.inp:12: traject table row 2: mud fraction = 1.0000001 is refused: a mud fraction "
         "must lie from 0 to 1"},
        {"0 5 8 10 10 0.5", "100 3 8 10 10 -0.000001",
         "d.inp:12: traject table row 2: mud fraction = -0.000001 is refused: a mud fraction "
         "must lie from 0 to 1"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row1) + " / " + c.row2);
        const test::ProgramResult r = run_deck({"", c.row1, c.row2});
        EXPECT_EQ(r.status, c.message.empty() ? 0 : 1) << r.err;
        EXPECT_EQ(r.err, c.message.empty() ? "" : c.message + "\n");
    }
}

TEST(InputRules, AValueIsRefusedOnlyWhereItIsUsed) {
    const std::vector<std::pair<const char*, Deck>> cases = {
        // The critical velocity is given, and the second bed-load formula
        // is not chosen: d90 enters no formula.
        {"d90 zero with ucsand given", {"'d90   ' 0.0\n'ucsand' 0.3\n"}},
        // The grain roughness d90 replaces rks with ibedtr 2.
        {"rks zero with ibedtr 2", {"'rks   ' 0.0\n'ibedtr' 2\n"}},
        // In series mode the tide's keywords play no part (the schedule
        // mode 0 does not use t_per either).
        {"tide periods zero in series mode",
         {"'t_per ' 0.0\n'amp_h2' 0.3\n'tsa   ' 1 0.0\n", ROW1, ROW2, SERIES_HEAD + L1 + L2 + L3}},
        // A first-row mud fraction below -1: the table gives none.
        {"mud fractions not used", {"", "0 5 8 10 10 -2", "100 3 8 10 10 1.5"}},
        // The second component is off, so amp_v2 and t_per2 go unused.
        {"amp_v2 without amp_h2", {"'amp_v2' 0.3\n"}},
        // In series mode the level comes from the series.
        {"tide and storm beyond any sea in series mode",
         {"'amp_h ' 1000.0\n'hstorm' -1000.0\n", ROW1, ROW2, SERIES_HEAD + L1 + L2 + L3}},
        // A negative amp_h2 turns the second component off.
        {"second amplitude far below 0", {"'amp_h2' -1000.0\n"}},
        // The mud factor is 1 on a bed without mud, and a given critical
        // velocity takes no mud factor.
        {"mud exponent without mud fractions", {"'rncr  ' 1000.0\n"}},
        {"mud exponent with ucsand given", {"'rncr  ' 1000.0\n'ucsand' 0.3\n", MUD_ROW1, MUD_ROW2}},
    };
    TempDir dir;
    for (const auto& [what, deck] : cases) {
        SCOPED_TRACE(what);
        const test::ProgramResult r = run_deck(deck);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    // Zero days is the set-up-only run: no step, so no time step to refuse.
    EXPECT_EQ(run_deck({"'deltat' 0.0\n"}, "0").status, 0);
}

TEST(InputRules, WarningsGoToStandardErrorOnlyAndTheRunGoesOn) {
    struct Case {
        const char* what;
        Deck deck;
        std::string warning;
        std::string days = "1";
    };
    const std::vector<Case> cases = {
        {"hard layer above the bed",
         {"", "0 5 4 10 10 0", ROW2},
         "warning: d.inp:11: traject table row 1: the hard layer (-4.0 m) lies above the bed "
         "(-5.0 m); the bed starts at the hard layer"},
        // (With the deck's 10 min step this tide would make the bed
        // unstable and stop the run.)
        {"profile falls dry at low water",
         {"'amp_h ' 3.5\n'deltat' 30.0\n"},
         "warning: d.inp:13: traject table row 2: at the lowest water level of the tide (-3.5 m) "
         "the water depth is -0.5 m, less than the dry depth of 0.05 m; the profile falls dry "
         "there"},
        {"a wave class without a height",
         {"'hsa   ' 1 1.0\n'tsa   ' 2 6.0 6.0\n'nwav  ' 2 1 2\n"},
         "warning: d.inp:1: hsa holds 1 value but nwav gives 2 wave classes"},
        {"value outside the sensible range",
         {"'rhos  ' 5000.0\n"},
         "warning: d.inp:1: rhos = 5000.0 kg/m3 is outside the sensible range 1500.0 to 3000.0 "
         "kg/m3"},
        // The checker's findings of form are warnings of the run as well.
        {"misspelt keyword",
         {"'detlat' 5.0\n"},
         "warning: d.inp:1: name 'detlat' matches no keyword; the entry is skipped; did you mean "
         "'deltat'?"},
        {"schedule that loses its reports",
         {"'resfle' -1\n'deltat' 900.0\n"},
         "warning: d.inp:2: deltat = 900.0 s is not shorter than the 900.0 s between the "
         "scheduled reports: only the first and the last step are reported"},
        // The run's last day is known to the run (the checker does not know it).
        {"a wave climate that ends before the run",
         {"'hsa   ' 2 1.0 2.0\n'tsa   ' 2 6.0 6.0\n'nwav  ' 2 1 2\n'deltat' 600.0\n"},
         "warning: d.inp:3: nwav: the wave climate ends on day 2, before the end of the 3-day "
         "run: its last class (2) goes on to the end",
         "3"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ProgramResult r = run_deck(c.deck, c.days);
        EXPECT_EQ(r.status, 0) << r.err;
        // The deck's warning first; the run's own warnings at its end may follow.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.warning + "\n");
        EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
        EXPECT_EQ(read_file("d.out").find("warning"), std::string::npos);
    }
    // A keyword without a default left out: its marker goes into the model.
    write_file("m.inp",
               "'resfle' 0\n'deltat' 600.0\nend\n<tab_1\n2\nx\n" + ROW1 + "\n" + ROW2 + "\n");
    const test::ProgramResult r = run_in_process("m\n1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: m.inp: keyword 'tsa' is missing and has no default"),
              std::string::npos)
        << r.err;
}

} // namespace
} // namespace braxlin
