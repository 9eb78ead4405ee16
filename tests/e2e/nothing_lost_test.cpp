// Nothing is lost when the program ends: a run that stops after its report
// was opened leaves exactly the lines written before the stop, each one
// whole; a series written by a complete run announces exactly the data
// lines it holds. The runs go through the built program as a separate
// process, so that what is checked is what a real exit leaves on disk.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/golden_support.h"
#include "support/test_support.h"

namespace braxlin::test {
namespace {

const std::string KEYWORDS = "'deltat' 60.0\n"
                             "'resfle' 0\n"
                             "'hsa   ' 1 1.0\n"
                             "'tsa   ' 1 6.0\n"
                             "'nwav  ' 1 2\n"
                             "end\n";
const std::string TABLE = "<tab_1\n"
                          "2\n"
                          "x zb hard bs dx mud\n"
                          "0 5 8 10 10 0\n"
                          "100 3 8 10 10 0\n";

// Runs `deck` as project `id` and returns its report; the run must end with
// the given status.
std::string report_of(const std::string& id, const std::string& deck, const std::string& days,
                      int status) {
    write_file(id + ".inp", deck);
    const ProcessResult r = run_binary(id + "\n" + days + "\n");
    EXPECT_EQ(r.status, status) << id << ": " << r.err;
    return read_file(id + ".out");
}

// The stopped run's report must be the complete run's report cut at the
// place where the stopped run had to give up: same bytes, last line whole.
void expect_prefix_ending_before(const std::string& stopped, const std::string& complete,
                                 const std::string& continuation) {
    ASSERT_FALSE(stopped.empty());
    EXPECT_EQ(stopped.back(), '\n') << "the last line of the stopped report is torn";
    ASSERT_LE(stopped.size(), complete.size());
    EXPECT_EQ(complete.compare(0, stopped.size(), stopped), 0)
        << first_difference(complete.substr(0, stopped.size()), stopped);
    EXPECT_EQ(complete.compare(stopped.size(), continuation.size(), continuation), 0)
        << "the stopped report does not end where the next output begins";
    bool had_elapsed = false;
    (void)drop_elapsed_line(stopped, &had_elapsed);
    EXPECT_FALSE(had_elapsed);
}

TEST(NothingLost, StopInSetUpKeepsVersionLineAndEchoWhole) {
    TempDir dir;
    // With the echo asked for (a negative number of days) the set-up has
    // written the version line, the echo heading and 46 echo lines when it
    // finds that the traject table is missing.
    const std::string complete = report_of("whole", KEYWORDS + TABLE, "-1", 0);
    const std::string stopped = report_of("cut", KEYWORDS, "-1", 1);
    expect_prefix_ending_before(stopped, complete, "\n\n      ****** LEGENDA ******\n");
    EXPECT_EQ(split_lines(stopped).size(), 1u + 4u + 46u);
}

TEST(NothingLost, StopInTheTimeLoopKeepsTheBlocksAlreadyWritten) {
    TempDir dir;
    // A series whose cycle lasts 0.001 minute: the cycle offset stops
    // moving in single precision after about 22.7 days of model time, and
    // the run stops there; a run of 20 days ends normally. Both report
    // their first step (at 1 hour) and nothing else until the end.
    write_file("cycle.tss", "*\n1\nheading\n0.001 0.0 0.5 90 90 1.0 6.0\n");
    const std::string deck =
        "'table ' 1\n'deltat' 3600.0\n'resfle' -3\nend\n" + TABLE + "<tab_2\ncycle.tss\n";
    const std::string complete = report_of("whole", deck, "20", 0);
    const std::string stopped = report_of("cut", deck, "30", 1);
    expect_prefix_ending_before(stopped, complete, "*** MODEL TIME:    20 d   0 h   0 m   0 s\n");
    // The block of the first step is whole: it ends with its three empty
    // lines.
    EXPECT_GE(stopped.size(), 4u);
    EXPECT_EQ(stopped.compare(stopped.size() - 4, 4, "\n\n\n\n"), 0);
}

TEST(NothingLost, WrittenSeriesAnnouncesEveryDataLine) {
    TempDir dir;
    write_file("w.inp", "'table ' -1\n" + KEYWORDS + TABLE + "<tab_2\nw.tss\n");
    const ProcessResult r = run_binary("w\n2\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = read_file("w.tss");
    bool complete = false;
    const std::vector<std::string> lines = split_lines(text, &complete);
    EXPECT_TRUE(complete) << "the last series line is torn";
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "*");
    // Two days of 60 s steps.
    EXPECT_EQ(lines[1], "   2880");
    EXPECT_EQ(lines.size() - 3, 2880u);
    for (size_t i = 3; i < lines.size(); ++i)
        ASSERT_EQ(lines[i].size(), 56u) << "series line " << i + 1;
    EXPECT_EQ(lines.back().substr(0, 7), "  2880.");
}

TEST(NothingLost, WrittenSeriesOfNoStepIsCreatedEmpty) {
    TempDir dir;
    // No step, no header: the file exists and holds nothing, rather than a
    // header that announces lines which never follow.
    write_file("w.inp", "'table ' -1\n" + KEYWORDS + TABLE + "<tab_2\nw.tss\n");
    const ProcessResult r = run_binary("w\n0\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(exists("w.tss"));
    EXPECT_EQ(read_file("w.tss"), "");
}

} // namespace
} // namespace braxlin::test
