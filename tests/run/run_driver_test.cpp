// The console dialogue and the files of a run: project id rules, the day
// count and its echo flag, the missing-input stop and the closing lines.
#include "run/run_driver.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace braxlin {
namespace {

using test::exists;
using test::read_file;
using test::run_in_process;
using test::TempDir;
using test::write_file;

// The smallest deck that the set-up accepts: defaults for every keyword
// and a two-row traject table.
const char* const MINIMAL_DECK = "'resfle' -3\n"
                                 "end\n"
                                 "<tab_1\n"
                                 "2\n"
                                 "x zb hard bs dx mud\n"
                                 "0 5 8 10 50 0\n"
                                 "100 5 8 10 50 0\n";

// Only one closing newline is dropped, so text ending in two newlines gives an empty string.
// Without any newline left, rfind returns npos, npos + 1 wraps to 0 and the whole text comes back.
std::string last_line(const std::string& text) {
    std::string t = text;
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t.substr(t.rfind('\n') + 1);
}

TEST(RunDriver, PromptsAndProjectIdDefault) {
    TempDir dir;
    write_file("braxlin.inp", MINIMAL_DECK);
    const auto r = run_in_process("\n0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Both prompts with their newlines take 28 + 27 = 55 characters, so the comparison covers them
    // exactly and ignores what the run prints afterwards.
    EXPECT_EQ(r.out.substr(0, 55), " project id (max 20 chars)?\n number of days (integer)?\n");
    EXPECT_TRUE(exists("braxlin.out"));
    // All-blank answers count as empty.
    std::remove("braxlin.out");
    EXPECT_EQ(run_in_process("      \n0\n").status, 0);
    // The first run's report was removed above, so this one can only come from the second run.
    EXPECT_TRUE(exists("braxlin.out"));
}

// Trailing blanks are cut but leading ones stay, so "  ab  " names the files "  ab.inp" and "
// ab.out".
TEST(RunDriver, LeadingBlanksBelongToTheId) {
    TempDir dir;
    write_file("  ab.inp", MINIMAL_DECK);
    const auto r = run_in_process("  ab  \n0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists("  ab.out"));
    EXPECT_FALSE(exists("ab.out"));
}

TEST(RunDriver, TwentyCharactersFitTwentyOneDoNot) {
    TempDir dir;
    const std::string id20 = "abcdefghijklmnopqrst";
    write_file(id20 + ".inp", MINIMAL_DECK);
    EXPECT_EQ(run_in_process(id20 + "\n0\n").status, 0);
    EXPECT_TRUE(exists(id20 + ".out"));

    const std::string id21 = id20 + "u";
    // The deck exists under the long name too, so the stop can only come from the length check and
    // not from a missing input file.
    write_file(id21 + ".inp", MINIMAL_DECK);
    const auto r = run_in_process(id21 + "\n0\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("longer than 20 characters"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(id21 + ".out"));
    // Characters beyond the 24th are dropped before the length is taken.
    EXPECT_EQ(run_in_process(id20 + "    zzz\n0\n").status, 0);
}

// A negative count turns the echo on. The last answer shows that blank lines are skipped and that
// reading ends at the comma: 2 is taken, 7 is ignored.
TEST(RunDriver, DayCountAndEchoFlag) {
    TempDir dir;
    write_file("p.inp", MINIMAL_DECK);
    struct Case {
        const char* answer;
        bool echo;
    } cases[] = {{"-3\n", true}, {"3\n", false}, {"0\n", false}, {"\n   \n 2, 7\n", false}};
    // The echoing case runs first on the same p.out, so the later cases also fail if a report is
    // appended to instead of replaced.
    for (const Case& c : cases) {
        const auto r = run_in_process(std::string("p\n") + c.answer);
        ASSERT_EQ(r.status, 0) << c.answer << r.err;
        const std::string report = read_file("p.out");
        EXPECT_EQ(report.find("ECHO INPUT:") != std::string::npos, c.echo) << c.answer;
    }
}

TEST(RunDriver, UnreadableDayCountStops) {
    TempDir dir;
    write_file("p.inp", MINIMAL_DECK);
    // The last two answers run out of input before any number appears: one at once, the other
    // after two blank lines.
    for (const char* answer : {"abc\n", "2.5\n", "", "\n\n"}) {
        const auto r = run_in_process(std::string("p\n") + answer);
        EXPECT_EQ(r.status, 1) << answer;
        EXPECT_EQ(r.err.rfind("read error in console", 0), 0u) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line only: " << r.err;
        EXPECT_FALSE(exists("p.out"));
    }
}

// The day count is valid here, so the missing deck alone causes the stop, and it must be noticed
// before the report is opened, which would empty the earlier one.
TEST(RunDriver, MissingInputLeavesReportUntouched) {
    TempDir dir;
    write_file("gone.out", "an earlier report\n");
    const auto r = run_in_process("gone\n2\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "input file does not exists\n");
    EXPECT_EQ(read_file("gone.out"), "an earlier report\n");
}

TEST(RunDriver, CompleteRunEndsWithElapsedTime) {
    TempDir dir;
    write_file("p.inp", MINIMAL_DECK);
    const auto r = run_in_process("p\n0\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = read_file("p.out");
    const std::string last = last_line(report);
    EXPECT_EQ(last.size(), 40u);
    EXPECT_EQ(last.rfind("elapsed time: ", 0), 0u);
    // An empty line comes before it, after the set-up's lines.
    ASSERT_GE(report.size(), 44u);
    // Counted from the end, 43 characters are two newlines, the 40 of the elapsed text and its own
    // newline. The character before them must not be a newline, which limits the gap to one empty
    // line.
    EXPECT_EQ(report.substr(report.size() - 43, 2), "\n\n") << report;
    EXPECT_NE(report[report.size() - 44], '\n') << report;
    // The console shows it after one blank.
    EXPECT_EQ(last_line(r.out), " " + last);
}

} // namespace
} // namespace braxlin
