// The progress line: its text, silence on a stream that is not a terminal,
// and drawing and clearing with carriage returns.
#include "run/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/test_support.h"

namespace braxlin {
namespace {

using test::read_stream;

TEST(Progress, LineText) {
    struct Case {
        int32_t k;
        int32_t nsteps;
        float deltat;
        double elapsed;
        const char* line;
    };
    const Case cases[] = {
        // Speed and time left wait for half a second of measurement.
        {1, 43200, 4.0f, 0.01, "  0.0 %  day 0.00 of 2.00  -- steps/s  --:--:-- left"},
        {21600, 43200, 4.0f, 10.0,
         " 50.0 %  day 1.00 of 2.00  2160 steps/s (360 d/h)  0:00:10 left"},
        {43200, 43200, 4.0f, 20.0,
         "100.0 %  day 2.00 of 2.00  2160 steps/s (360 d/h)  0:00:00 left"},
        // Hours of time left, and a time step that does not divide the day.
        {1000, 12342, 7.0f, 1.0, "  8.1 %  day 0.08 of 1.00  1000 steps/s (292 d/h)  0:00:11 left"},
        {100, 10000000, 4.0f, 1.0,
         "  0.0 %  day 0.00 of 462.96  100 steps/s (16.7 d/h)  27:46:39 left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progress_line(c.k, c.nsteps, c.deltat, c.elapsed), c.line) << c.k;
}

TEST(Progress, NothingOnAStreamThatIsNotATerminal) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        Progress p;
        progress_begin(p, f, 100000, 4.0f);
        EXPECT_FALSE(p.active);
        // The per-step test never passes: the clock is not even read.
        EXPECT_EQ(p.next_check, INT32_MAX);
        for (int32_t k = 1; k <= 100000; ++k)
            progress_step(p, k);
        progress_end(p);
    }
    EXPECT_EQ(read_stream(f), "");
    std::fclose(f);
}

TEST(Progress, DrawsWithCarriageReturnAndClearsTheLine) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        Progress p;
        progress_start(p, f, 1000, 4.0f, true);
        for (int32_t k = 1; k <= 1000; ++k)
            progress_step(p, k);
        const std::string drawn = read_stream(f);
        // The first step draws at once; later draws wait for the clock.
        ASSERT_GE(drawn.size(), 2u);
        EXPECT_EQ(drawn.rfind("\r  0.1 %  day 0.00 of 0.05", 0), 0u) << drawn;
        EXPECT_EQ(drawn.find('\n'), std::string::npos);
        std::fseek(f, 0, SEEK_END);
        progress_end(p);
        const std::string all = read_stream(f);
        const std::string cleared = all.substr(drawn.size());
        std::string blank_line(p.drawn_width + 2, ' ');
        blank_line.front() = '\r';
        blank_line.back() = '\r';
        EXPECT_EQ(cleared, blank_line);
        EXPECT_GE(p.drawn_width, std::string("  0.1 %  day 0.00 of 0.05").size());
        // Ending twice (and the end of the record) writes nothing more.
        progress_end(p);
    }
    const std::string all = read_stream(f);
    EXPECT_EQ(all.back(), '\r');
    EXPECT_EQ(all.find('\n'), std::string::npos);
    std::fclose(f);
}

} // namespace
} // namespace braxlin
