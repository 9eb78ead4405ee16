// The deck checker: each kind of fault in a small deck, found on its line
// and with its advice; clean decks that stay clean; decks that cannot be
// read; and a check that writes no file.
#include "check/deck_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/test_support.h"

namespace braxlin {
namespace {

using test::exists;
using test::TempDir;
using test::write_file;

// The keyword section of a clean analytic deck, one keyword per line
// (line numbers 1 to 7), and the parts after it.
const std::string CLEAN_KEYWORDS = "'deltat' 4.0       * time step (s)\n"
                                   "'resfle' -3\n"
                                   "'table ' 0\n"
                                   "'hsa   ' 1 1.0\n"
                                   "'tsa   ' 1 6.0\n"
                                   "'nwav  ' 1 2\n"
                                   "'d50   ' 0.00025\n";
const std::string END = "end of the keyword section\n";
const std::string CLEAN_TRAJECT = "<tab_1 traject table\n"
                                  "3\n"
                                  "x      zb     hard   bs     dx     mud\n"
                                  "0      5.0    8.0    10.0   10.0   0.0\n"
                                  "100    3.0    8.0    10.0   10.0   0.0\n"
                                  "200    2.0    8.0    10.0   10.0   0.0\n";
// Built from the strings above during start-up, so it has to stay below them: objects in one
// source file are initialized in the order they are defined.
const std::string CLEAN_DECK = CLEAN_KEYWORDS + END + CLEAN_TRAJECT;

// The reader needs the "*" line, then the row count, a headings line and at least that many rows.
// Dropping the "*" or promising more rows than follow gives the faults tested in TimeSeriesFile.
const std::string SERIES = "forcing of one tidal cycle\n"
                           "*\n"
                           "3\n"
                           "time  level  velocity  alfa_f  alfa_e  Hs  Tp\n"
                           "0    0.0   0.5  90  90  1.0  6.0\n"
                           "360  1.0   0.0  90  90  1.0  6.0\n"
                           "720  0.0  -0.5  90  90  1.0  6.0\n";

// A series-mode deck naming `series` after its "<tab_2" line.
std::string series_deck(const std::string& series) {
    return "'resfle' -3\n'table ' 1\n" + END + CLEAN_TRAJECT + "<tab_2\n" + series + "\n";
}

// Keeps the order of the findings, so comparing the result with a vector checks their number,
// order and full wording at once.
std::vector<std::string> texts_of(const DeckCheckResult& r) {
    std::vector<std::string> out;
    for (const DeckFinding& f : r.findings)
        out.push_back(finding_text(f));
    return out;
}

// Uses the same relative name for each deck, which is why the expected texts start with "d.inp".
// Callers hold a TempDir while they use it, and a later call in the same test replaces the deck of
// the earlier one.
DeckCheckResult check_text(const std::string& deck) {
    write_file("d.inp", deck);
    return check_deck("d.inp");
}

// Guards against false alarms in both modes. The texts of any findings are printed on failure,
// since the status alone would not tell which rule fired.
TEST(DeckCheck, CleanDecksGiveNoFinding) {
    TempDir dir;
    const DeckCheckResult clean = check_text(CLEAN_DECK);
    EXPECT_EQ(clean.status, DECK_CLEAN);
    EXPECT_TRUE(clean.findings.empty()) << ::testing::PrintToString(texts_of(clean));

    // The shipped example is clean where it stands.
    const DeckCheckResult example = check_deck(test::source_path("examples/dune1/dune1.inp"));
    EXPECT_EQ(example.status, DECK_CLEAN) << ::testing::PrintToString(texts_of(example));

    // In series mode the wave climate plays no part, and a well-formed
    // series file read through the run's reader passes.
    write_file("series.txt", SERIES);
    const DeckCheckResult series = check_text(series_deck("series.txt"));
    EXPECT_EQ(series.status, DECK_CLEAN) << ::testing::PrintToString(texts_of(series));
}

// Each deck carries one fault and must give one finding, so a rule that also fires on a
// neighbouring fault fails here. Both kinds of finding occur: those marked "warning:" and those
// without the mark, mostly values that are refused.
TEST(DeckCheck, KeywordSectionFaultsOnTheirLines) {
    struct Case {
        const char* what;
        std::string deck;
        // The only finding expected, with its file, line and advice; a change of wording in the
        // checker has to be repeated here.
        std::string finding;
    };
    const std::vector<Case> cases = {
        // The form of the section is the lint's (its cases are in its own
        // test); the checker lists its findings with the rest.
        {"misspelt name", CLEAN_KEYWORDS + "'detlat' 5.0\n" + END + CLEAN_TRAJECT,
         "warning: d.inp:8: name 'detlat' matches no keyword; the entry is skipped; did you mean "
         "'deltat'?"},
        // A title line and comment lines of any kind are skipped quietly.
        {"title and comments are no fault",
         "A title line\n" + CLEAN_KEYWORDS + "# a comment\n! another\n'rks   ' -0.1\n" + END +
             CLEAN_TRAJECT,
         "d.inp:11: rks = -0.1 m is refused: rks must be greater than 0"},
        {"value out of range", CLEAN_KEYWORDS + "'rks   ' 2.0\n" + END + CLEAN_TRAJECT,
         "warning: d.inp:8: rks = 2.0 m is outside the sensible range 0.001 to 1.0 m"},
        {"list value out of range",
         "'deltat' 4.0\n'resfle' -3\n'hsa   ' 2 1.0 20.0\n'tsa   ' 2 6.0 8.0\n"
         "'nwav  ' 2 2 4\n" +
             END + CLEAN_TRAJECT,
         "warning: d.inp:3: hsa value 2 of 2 = 20.0 m is outside the sensible range 0.0 to 15.0 m"},
        {"integer out of range", CLEAN_KEYWORDS + "'ibedtr' 3\n" + END + CLEAN_TRAJECT,
         "warning: d.inp:8: ibedtr = 3 is outside the sensible range 1 to 2"},
        {"unequal wave lists",
         "'resfle' -3\n'hsa   ' 2 1.0 1.5\n'tsa   ' 1 6.0\n'nwav  ' 2 2 4\n" + END + CLEAN_TRAJECT,
         "d.inp:3: tsa holds 1 value for the 2 wave classes of nwav: every wave class needs a "
         "period"},
        {"a wave class without a height",
         "'resfle' -3\n'hsa   ' 1 1.0\n'tsa   ' 2 6.0 7.0\n'nwav  ' 2 2 4\n" + END + CLEAN_TRAJECT,
         "warning: d.inp:2: hsa holds 1 value but nwav gives 2 wave classes"},
        {"wave classes out of order",
         "'resfle' -3\n'hsa   ' 2 1.0 1.5\n'tsa   ' 2 6.0 7.0\n'nwav  ' 2 4 4\n" + END +
             CLEAN_TRAJECT,
         "warning: d.inp:4: nwav: wave class 2 ends on day 4, not after class 1 (day 4)"},
        {"wave list longer than the climate holds",
         "'resfle' -3\n'hsa   ' 1 1.0\n'tsa   ' 1 6.0\n"
         "'nwav  ' 21 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21\n" +
             END + CLEAN_TRAJECT,
         "d.inp:4: too many values for keyword nwav: 21 given, room for 20"},
        {"listed cycle 1 is already past",
         "'resfle' 2 1 3\n'hsa   ' 1 1.0\n'tsa   ' 1 6.0\n'nwav  ' 1 2\n" + END + CLEAN_TRAJECT,
         "warning: d.inp:1: resfle: tidal cycle 1 starts at 0.0 h, no later than the report before "
         "it at "
         "12.0 h; its reports and all later scheduled ones are never written"},
        {"listed cycles overlap",
         "'resfle' 2 3 3\n'hsa   ' 1 1.0\n'tsa   ' 1 6.0\n'nwav  ' 1 2\n" + END + CLEAN_TRAJECT,
         "warning: d.inp:1: resfle: tidal cycle 3 starts at 24.0 h, no later than the report "
         "before it "
         "at 36.0 h; its reports and all later scheduled ones are never written"},
        {"too many listed cycles",
         "'resfle' 4 3 4 5 6\n'hsa   ' 1 1.0\n'tsa   ' 1 6.0\n'nwav  ' 1 2\n" + END + CLEAN_TRAJECT,
         "warning: d.inp:1: resfle lists 4 tidal cycles but the schedule takes at most 3: the run "
         "writes "
         "\"wrong value of resfle\" at every step and reports only the last step"},
        {"second tide without a period", CLEAN_KEYWORDS + "'amp_h2' 0.5\n" + END + CLEAN_TRAJECT,
         "d.inp:8: t_per2 = 0.0 h (its default) is refused: the second tidal component (amp_h2 > "
         "0) needs t_per2 greater than 0"},
        {"d90 below d50", CLEAN_KEYWORDS + "'d90   ' 0.0001\n" + END + CLEAN_TRAJECT,
         "warning: d.inp:8: d90 (0.0001 m) is smaller than d50 (0.00025 m)"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const DeckCheckResult r = check_text(c.deck);
        const std::vector<std::string> found = texts_of(r);
        // Warnings alone are enough for DECK_PROBLEMS; the status does not separate them from
        // refusals.
        EXPECT_EQ(r.status, DECK_PROBLEMS) << c.what;
        EXPECT_EQ(found, std::vector<std::string>{c.finding}) << c.what;
    }
}

// The deck sets only deltat, so the three wave lists and resfle are all absent. Other keywords,
// such as d50, may be left out without a finding.
TEST(DeckCheck, MissingKeywordsWithoutDefault) {
    TempDir dir;
    const DeckCheckResult r = check_text("'deltat' 4.0\n" + END + CLEAN_TRAJECT);
    EXPECT_EQ(r.status, DECK_PROBLEMS);
    // Must be an ASSERT: the loop and the last check index four findings, and going on with fewer
    // would read past the end of the vector.
    ASSERT_EQ(r.findings.size(), 4u) << ::testing::PrintToString(texts_of(r));
    // In the order the checker reports them, because entry i is compared with finding i.
    const char* names[] = {"hsa", "tsa", "nwav", "resfle"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.findings[i].line, 0);
        EXPECT_NE(r.findings[i].message.find("keyword '" + std::string(names[i]) +
                                             "' is missing and has no default"),
                  std::string::npos)
            << r.findings[i].message;
    }
    // Without a line the finding names the file alone.
    EXPECT_EQ(finding_text(r.findings[3]).rfind("warning: d.inp: keyword 'resfle'", 0), 0u);
}

// Faults of single rows are reported on the line of a row, while a grid that is too large or a
// table that is absent is reported for the deck as a whole.
TEST(DeckCheck, TrajectTableFaults) {
    struct Case {
        const char* what;
        std::string rows;
        // A list, since one table can give several findings: checking goes on after the first x
        // that does not increase.
        std::vector<std::string> findings;
    };
    const std::vector<Case> cases = {
        {"segment without a cell",
         "0 5 8 10 40 0\n10 3 8 10 10 0\n100 2 8 10 10 0\n",
         {"d.inp:12: traject table: no grid cell fits between rows 1 and 2 (length 10.0 m, "
          "spacing 40.0 m)"}},
        {"x that does not increase, every segment reported",
         "0 5 8 10 10 0\n100 3 8 10 10 0\n100 2 8 10 10 0\n50 2 8 10 10 0\n",
         {"d.inp:14: traject table: x does not increase at row 3 (x = 100.0 m after 100.0 m)",
          "d.inp:15: traject table: x does not increase at row 4 (x = 50.0 m after 100.0 m)"}},
        {"streamtube without width",
         "0 5 8 10 10 0\n100 3 8 0 10 0\n",
         {"d.inp:13: traject table row 2: width bs = 0.0 m is refused: the streamtube width must "
          "be greater than 0"}},
        {"grid larger than the model holds",
         "0 5 8 10 0.01 0\n1000 3 8 10 10 0\n",
         {"d.inp: genblk: nx > NMAX (the grid would hold 100001 points, at most 10000)"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // Counts line ends, so every row string must finish with a newline; otherwise the deck
        // would announce fewer rows than it holds.
        const int32_t rows = static_cast<int32_t>(std::count(c.rows.begin(), c.rows.end(), '\n'));
        const std::string deck = CLEAN_KEYWORDS + END + "<tab_1\n" + std::to_string(rows) +
                                 "\nx zb hard bs dx mud\n" + c.rows;
        const DeckCheckResult r = check_text(deck);
        EXPECT_EQ(r.status, DECK_PROBLEMS) << c.what;
        EXPECT_EQ(texts_of(r), c.findings) << c.what;
    }
    const DeckCheckResult none = check_text(CLEAN_KEYWORDS + END);
    EXPECT_EQ(texts_of(none), std::vector<std::string>{"d.inp: traject table not found"});
}

// Faults inside the series are reported under the name of the series file, whereas a missing file
// or a missing name is reported under the deck.
TEST(DeckCheck, TimeSeriesFile) {
    TempDir dir;
    const DeckCheckResult missing = check_text(series_deck("nowhere.txt"));
    EXPECT_EQ(missing.status, DECK_PROBLEMS);
    EXPECT_EQ(texts_of(missing),
              std::vector<std::string>{"d.inp:11: time series file not found: nowhere.txt"});

    write_file("nostar.txt", "3\n0 0 0 90 90 1 6\n");
    const DeckCheckResult nostar = check_text(series_deck("nostar.txt"));
    EXPECT_EQ(texts_of(nostar),
              std::vector<std::string>{"nostar.txt: missing * in time series file"});

    // Announces 5 rows but holds 2.
    write_file("short.txt", "*\n5\nheadings\n0 0 0 90 90 1 6\n10 0 0 90 90 1 6\n");
    const DeckCheckResult shorter = check_text(series_deck("short.txt"));
    EXPECT_EQ(texts_of(shorter),
              std::vector<std::string>{
                  "short.txt: number of lines in time series is less then specified"});

    // The same deck as series_deck makes, but ending before the "<tab_2" line, so there is no name
    // to find.
    const DeckCheckResult no_name = check_text("'resfle' -3\n'table ' 1\n" + END + CLEAN_TRAJECT);
    EXPECT_EQ(texts_of(no_name),
              std::vector<std::string>{"d.inp: name of time series file not found"});

    // The file is looked for beside the deck, as a run in the deck's
    // directory would.
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    // Only sub/ holds a series.txt in this test, so the deck is clean only if the name is resolved
    // from the deck's directory and not from the current one.
    write_file("sub/series.txt", SERIES);
    write_file("sub/d.inp", series_deck("series.txt"));
    EXPECT_EQ(check_deck("sub/d.inp").status, DECK_CLEAN);
}

TEST(DeckCheck, WritesNoFile) {
    TempDir dir;
    // The analytic-and-written mode would create its series file; the
    // checker only looks at the name.
    const std::string written = "'resfle' -3\n'table ' -1\n'hsa   ' 1 1.0\n'tsa   ' 1 6.0\n"
                                "'nwav  ' 1 2\n" +
                                END + CLEAN_TRAJECT + "<tab_2\n";
    const DeckCheckResult r = check_text(written + "forcing.txt\n");
    EXPECT_EQ(r.status, DECK_CLEAN) << ::testing::PrintToString(texts_of(r));
    EXPECT_FALSE(exists("forcing.txt"));
    // The deck's own output file must not appear either.
    EXPECT_FALSE(exists("d.out"));
    // Naming the deck itself would destroy it in a run.
    const DeckCheckResult self = check_text(written + "d.inp\n");
    EXPECT_EQ(texts_of(self), std::vector<std::string>{
                                  "d.inp:14: time series file would replace the input file d.inp"});
}

// These decks stop the checker before it can finish, which is a status of its own, apart from
// decks that were read and found at fault.
TEST(DeckCheck, UnreadableDecks) {
    struct Case {
        const char* what;
        std::string deck; // empty: no file at all
        // Only the beginning of the message is compared, which leaves its remaining wording free.
        std::string start;
    };
    const std::vector<Case> cases = {
        {"no deck", "", "d.inp: input file does not exists"},
        {"word for a number", CLEAN_KEYWORDS + "'rks   ' abc\n" + END + CLEAN_TRAJECT,
         "d.inp: read error in d.inp, keyword rks, line 8"},
        {"no end line", CLEAN_KEYWORDS, "d.inp: read error in d.inp"},
        {"traject row with a word",
         CLEAN_KEYWORDS + END +
             "<tab_1\n2\nx\n0 5 8 10 10 0\n1O 3 8 10 "
             "10 0\n",
         "d.inp: read error in d.inp, line 13"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // Clears the deck of the previous case, so that an empty deck string really means no file
        // wherever the case stands in the list. This is also why check_text, which writes the file
        // first, is not used.
        std::remove("d.inp");
        if (!c.deck.empty()) write_file("d.inp", c.deck);
        const DeckCheckResult r = check_deck("d.inp");
        EXPECT_EQ(r.status, DECK_UNREADABLE) << c.what;
        // Stops the test before back() is called on an empty vector, which would be undefined
        // behaviour.
        ASSERT_FALSE(r.findings.empty()) << c.what;
        // Looks at the last finding, so earlier ones may precede the fault that ended the reading.
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(finding_text(r.findings.back()).rfind(c.start, 0), 0u)
            << c.what << ": " << finding_text(r.findings.back());
    }
}

} // namespace
} // namespace braxlin
