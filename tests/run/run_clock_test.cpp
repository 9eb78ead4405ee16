// The elapsed-time text: its exact 40-character layout.
#include "run/run_clock.h"

#include <gtest/gtest.h>

namespace braxlin {
namespace {

TEST(RunClock, ElapsedTextLayout) {
    EXPECT_EQ(format_elapsed(83), "elapsed time:   0 d   0 h   1 m  23 s   ");
    EXPECT_EQ(format_elapsed(86400 + 2 * 3600 + 3 * 60 + 4),
              "elapsed time:   1 d   2 h   3 m   4 s   ");
    EXPECT_EQ(format_elapsed(0).size(), 40u);
    // Days beyond the field are asterisks; the layout stays 40 characters.
    EXPECT_EQ(format_elapsed(1000 * 86400), "elapsed time: *** d   0 h   0 m   0 s   ");
}

TEST(RunClock, StartReadingIsBlankAndFinalReadingCounts) {
    RunClock clock;
    EXPECT_EQ(elapsed_text(clock, 0), std::string(40, ' '));
    const std::string text = elapsed_text(clock, 1);
    EXPECT_EQ(text, "elapsed time:   0 d   0 h   0 m   0 s   ");
}

} // namespace
} // namespace braxlin
