// Files a run writes are safe: a write that fails (a full device) stops the
// run with "cannot write FILE: reason" instead of ending as a success; a
// report or series held by another run is left alone; and a program started
// with its standard streams closed still writes its report, and only its
// report, into the report file. The runs go through the built program as a
// separate process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "support/golden_support.h"
#include "support/test_support.h"

namespace braxlin::test {
namespace {

const std::string KEYWORDS = "'deltat' 60.0\n"
                             "'resfle' -3\n"
                             "'hsa   ' 1 1.0\n"
                             "'tsa   ' 1 6.0\n"
                             "'nwav  ' 1 2\n";
const std::string TABLE = "<tab_1\n"
                          "2\n"
                          "x zb hard bs dx mud\n"
                          "0 5 8 10 10 0\n"
                          "100 3 8 10 10 0\n";
const std::string DECK = KEYWORDS + "end\n" + TABLE;
const std::string WRITING_DECK = "'table ' -1\n" + KEYWORDS + "end\n" + TABLE + "<tab_2\nrun.tss\n";

struct FullDevice {
    std::string name;
    std::string deck;
    std::string link;    // the file of the run made a link to the full device
    std::string message; // the one line on standard error
};

TEST(FileSafety, AFullDeviceStopsTheRunWithoutClaimingSuccess) {
    if (!exists("/dev/full") && ::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "this system has no /dev/full to fill";
    const std::vector<FullDevice> cases = {
        {"report", DECK, "run.out", "cannot write run.out: No space left on device"},
        {"series", WRITING_DECK, "run.tss", "cannot write run.tss: No space left on device"},
    };
    for (const FullDevice& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file("run.inp", c.deck);
        ASSERT_EQ(::symlink("/dev/full", c.link.c_str()), 0);
        const ProcessResult r = run_binary("run\n2\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(r.out.find("elapsed time"), std::string::npos) << r.out;
        EXPECT_EQ(read_file("run.inp"), c.deck);
    }
}

// Holds the exclusive lock of a file as another run would.
struct HeldLock {
    int fd = -1;
    explicit HeldLock(const std::string& name) {
        fd = ::open(name.c_str(), O_RDWR | O_CREAT, 0644);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~HeldLock() {
        if (fd >= 0) ::close(fd);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
};

TEST(FileSafety, AFileInUseByAnotherRunStopsTheSecondBeforeItChangesAnything) {
    struct InUse {
        std::string deck;
        std::string locked;
        std::string message;
    };
    const std::vector<InUse> cases = {
        {DECK, "run.out", "report file is in use by another run: run.out"},
        {WRITING_DECK, "run.tss", "time series file is in use by another run: run.tss"},
    };
    for (const InUse& c : cases) {
        SCOPED_TRACE(c.locked);
        TempDir dir;
        write_file("run.inp", c.deck);
        write_file("run.out", "the report of the first run\n");
        write_file("run.tss", "the series of the first run\n");
        const HeldLock first(c.locked);
        ASSERT_GE(first.fd, 0);
        const ProcessResult r = run_binary("run\n2\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(read_file("run.inp"), c.deck);
        if (c.locked == "run.out") {
            EXPECT_EQ(read_file("run.out"), "the report of the first run\n");
        }
        EXPECT_EQ(read_file("run.tss"), "the series of the first run\n");
    }
}

TEST(FileSafety, TheLockLastsForTheWholeRunAndIsGoneAfterIt) {
    TempDir dir;
    write_file("run.inp", DECK);
    const ProcessResult r = run_binary("run\n1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The run has ended: its report is free again.
    const HeldLock after("run.out");
    EXPECT_GE(after.fd, 0);
}

TEST(FileSafety, ClosedStandardStreamsLeaveTheReportToTheReport) {
    TempDir dir;
    write_file("run.inp", DECK);
    const ProcessResult normal = run_binary("run\n2\n");
    ASSERT_EQ(normal.status, 0) << normal.err;
    bool had_elapsed = false;
    const std::string expected = drop_elapsed_line(read_file("run.out"), &had_elapsed);
    ASSERT_TRUE(had_elapsed);

    // Standard output and error closed: the deck and the report would
    // otherwise be opened on descriptors 1 and 2 and receive the console's
    // lines.
    const ProcessResult closed = run_binary("run\n2\n", {1, 2});
    EXPECT_EQ(closed.status, 0);
    const std::string report = drop_elapsed_line(read_file("run.out"), &had_elapsed);
    EXPECT_TRUE(had_elapsed);
    EXPECT_EQ(report, expected) << first_difference(expected, report);
    EXPECT_EQ(read_file("run.inp"), DECK);

    // A stop after the report was opened: its console line must not land in
    // the report, which holds the version line alone.
    write_file("stop.inp", KEYWORDS + "end\n");
    const ProcessResult stop = run_binary("stop\n2\n", {1, 2});
    EXPECT_EQ(stop.status, 1);
    EXPECT_EQ(read_file("stop.out"), VERSION_LINE + "\n");

    // With standard input closed there is no answer to read: the dialogue
    // ends with a read error and no report is written.
    const ProcessResult no_input = run_binary("", {0});
    EXPECT_EQ(no_input.status, 1);
    EXPECT_FALSE(exists("braxlin.out"));
}

} // namespace
} // namespace braxlin::test
