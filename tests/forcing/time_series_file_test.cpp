// The time-series file: finding and opening it from the deck, the layouts
// that reading accepts and rejects, and the exact layout that is written.
#include "forcing/time_series_file.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/run_stop.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

using test::exists;
using test::read_file;
using test::TempDir;
using test::write_file;

// The console line of the stop that `f` ends with, or "<no stop>".
template <class F> std::string stop_of(F f) {
    try {
        f();
    } catch (const RunStop& stop) {
        return stop.message;
    }
    return "<no stop>";
}

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Opens the time-series file named in `deck_text` (after the deck has been
// read to its end, as the set-up leaves it).
void open_from_deck(const std::string& deck_text, int32_t mode, SeriesFile& series) {
    write_file("p.inp", deck_text);
    InputFile deck;
    open_input(deck, "p.inp");
    while (read_line(deck)) {
    }
    open_time_series_file(deck, mode, series);
    close_input(deck);
}

// Reads `text` as a time-series file.
int32_t read_text_series(const std::string& text, ForcingSeries& series) {
    write_file("s.txt", text);
    SeriesFile file;
    open_input(file.in, "s.txt");
    const int32_t n = read_time_series(file, series);
    close_input(file.in);
    return n;
}

const char* const HEADING = "  time     level   velocity   alfa_f alfa_e   Hs     Tp\n";

TEST(TimeSeriesFile, NameAfterTheMarkerLine) {
    TempDir dir;
    write_file("my series.txt", "");
    write_file("series.txt", "");
    write_file("plain", "");
    const std::string keywords = "'deltat' 4\nend\n<tab_1\n2\nx\n0 5 8 10 50 0\n";
    struct Case {
        const char* after_keywords;
        const char* name;
    } cases[] = {
        {"<tab_2\n'my series.txt'\n", "my series.txt"},
        {"<tab_2\n\"my series.txt\"  more\n", "my series.txt"},
        {"<tab_2\n'series.txt   '\n", "series.txt"}, // trailing blanks dropped
        {"<tab_2\nseries.txt extra words\n", "series.txt"},
        {"<tab_2\nseries.txt,other\n", "series.txt"},
        {"<tab_2\nseries.txt/other\n", "series.txt"},
        {"<tab_2\n\n   \n  plain\n", "plain"}, // empty lines passed over
        // Only columns 1-6 are compared, in lower case; the first marker
        // line counts.
        {" <tab_2\nplain\n<TAB_2\nplain\n<tab_2 the forcing\nseries.txt\n<tab_2\nplain\n",
         "series.txt"},
    };
    for (const Case& c : cases) {
        SeriesFile series;
        open_from_deck(keywords + c.after_keywords, 1, series);
        EXPECT_EQ(series.mode, 1);
        EXPECT_EQ(series.in.name, c.name) << c.after_keywords;
        EXPECT_NE(series.in.fp, nullptr);
        close_input(series.in);
    }
}

TEST(TimeSeriesFile, LongNameIsCutToEightyCharacters) {
    TempDir dir;
    const std::string name80(80, 'n');
    write_file(name80, "");
    SeriesFile series;
    open_from_deck("<tab_2\n'" + name80 + "tail'\n", 5, series);
    EXPECT_EQ(series.in.name, name80);
    EXPECT_NE(series.in.fp, nullptr);
    close_input(series.in);
}

TEST(TimeSeriesFile, OpeningStops) {
    TempDir dir;
    SeriesFile series;
    // No marker, in either mode.
    EXPECT_EQ(stop_of([&] { open_from_deck("end\n<tab_1\n <tab_2\n", 1, series); }),
              "name of time series file not found");
    EXPECT_EQ(stop_of([&] { open_from_deck("end\n<tab_1\n", -1, series); }),
              "name of time series file not found");
    // Series mode: the named file must exist.
    EXPECT_EQ(stop_of([&] { open_from_deck("<tab_2\nabsent.txt\n", 1, series); }),
              "time series file not found");
    // The deck ends before a name: a read error naming the deck.
    const std::string eof = stop_of([&] { open_from_deck("end\n<tab_2\n\n", 1, series); });
    EXPECT_TRUE(starts_with(eof, "read error in p.inp")) << eof;
    // Written mode: a file that cannot be created, and the deck itself
    // (names with a slash need quotes).
    EXPECT_EQ(stop_of([&] { open_from_deck("<tab_2\n'no_dir/s.txt'\n", -1, series); }),
              "cannot create time series file no_dir/s.txt");
    EXPECT_EQ(stop_of([&] { open_from_deck("<tab_2\n'./p.inp'\n", -1, series); }),
              "time series file would replace the input file ./p.inp");
    EXPECT_EQ(read_file("p.inp"), "<tab_2\n'./p.inp'\n");
}

TEST(TimeSeriesFile, WrittenModeCreatesOrReplaces) {
    TempDir dir;
    write_file("out.txt", "old contents\n");
    SeriesFile series;
    open_from_deck("<tab_2\nout.txt\n", -1, series);
    EXPECT_EQ(series.mode, -1);
    // Found and checked at the set-up, replaced when the time loop starts.
    EXPECT_EQ(read_file("out.txt"), "old contents\n");
    create_time_series_file(series);
    close_output(series.out);
    EXPECT_TRUE(exists("out.txt"));
    EXPECT_EQ(read_file("out.txt"), "");
}

TEST(TimeSeriesFile, WrittenLayout) {
    TempDir dir;
    SeriesFile file;
    ASSERT_TRUE(open_output(file.out, "w.txt"));
    write_time_series_header(file, 43200);
    write_time_series_line(file, 15.0f, 1.2f, 0.5f, 30.0f, 90.0f, 1.25f, 8.0f);
    // Minutes are rounded to whole minutes; values too wide for their field
    // become asterisks.
    write_time_series_line(file, 0.4666667f, -0.25f, -0.7f, 5.0f, 89.96f, 0.0f, 10.0f);
    write_time_series_line(file, 1439.9333f, 123456.0f, 1000.0f, 90.0f, 90.0f, 100.0f, 6.0f);
    close_output(file.out);
    const std::string expected = std::string("*\n") + "  43200\n" + HEADING +
                                 "    15.     1.200    0.500     30.0   90.0   1.25   8.00\n"
                                 "     0.    -0.250   -0.700      5.0   90.0   0.00  10.00\n"
                                 "  1440.  ********  *******     90.0   90.0  *****   6.00\n";
    EXPECT_EQ(read_file("w.txt"), expected);
    const std::string first_data = expected.substr(expected.find("    15."));
    EXPECT_EQ(first_data.find('\n'), 56u);
}

TEST(TimeSeriesFile, WrittenSeriesReadsBack) {
    TempDir dir;
    SeriesFile file;
    ASSERT_TRUE(open_output(file.out, "s.txt"));
    const int32_t n = 20;
    write_time_series_header(file, n);
    for (int32_t k = 1; k <= n; ++k) {
        const float t = static_cast<float>(k) * 4.0f;
        write_time_series_line(file, t / 60.0f, 0.25f * static_cast<float>(k), -0.125f, 30.0f,
                               90.0f, 1.5f, 7.0f);
    }
    close_output(file.out);

    auto series = std::make_unique<ForcingSeries>();
    SeriesFile in;
    ASSERT_TRUE(open_input(in.in, "s.txt"));
    EXPECT_EQ(read_time_series(in, *series), n);
    EXPECT_EQ(series->n, n);
    // Steps 1..7 are minute 0, steps 8..20 minute 1 (equal times allowed).
    EXPECT_EQ(series->time[7], 0.0f);
    EXPECT_EQ(series->time[8], 1.0f);
    EXPECT_EQ(series->time[20], 1.0f);
    EXPECT_EQ(series->level[20], 5.0f);
    EXPECT_EQ(series->velocity[1], -0.125f);
    EXPECT_EQ(series->tp[13], 7.0f);
}

TEST(TimeSeriesFile, AcceptedLayouts) {
    TempDir dir;
    auto series = std::make_unique<ForcingSeries>();
    struct Case {
        const char* what;
        const char* text;
    } cases[] = {
        {"free text, blank-asterisk lines and '*text' as the asterisk line",
         "forcing of one tidal cycle\n *not yet\n\n *\n*  the data\n3 lines follow\nheadings\n"
         "0 0.0 0.5 80 90 1.0 6.0\n360 1.0 0.0 85 90 1.0 6.0\n720 0.0 -0.5 89 90 1.0 6.0\n"},
        {"commas, exponents, numbers beyond the seventh and continued lines",
         "*\n 3\n\n0,0.0, 0.5 ,80,90,1.0,6.0, 99 99\n3.6e2 1.0 0.0\n 85\n\n 90 1.0 6.0\n"
         "720. 0.0 -5E-1 89 90 1.0 6.0\n"},
        {"five of seven lines: the lines after the count are never read",
         "*\n3\nh\n0 0.0 0.5 80 90 1.0 6.0\n360 1.0 0.0 85 90 1.0 6.0\n"
         "720 0.0 -0.5 89 90 1.0 6.0\n1080 x\nnot a number at all\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read_text_series(c.text, *series), 3);
        EXPECT_EQ(series->n, 3);
        EXPECT_EQ(series->time[1], 0.0f);
        EXPECT_EQ(series->time[2], 360.0f);
        EXPECT_EQ(series->time[3], 720.0f);
        EXPECT_EQ(series->level[2], 1.0f);
        EXPECT_EQ(series->velocity[3], -0.5f);
        EXPECT_EQ(series->alfa_f[2], 85.0f);
        EXPECT_EQ(series->alfa_e[3], 90.0f);
        EXPECT_EQ(series->hs[2], 1.0f);
        EXPECT_EQ(series->tp[3], 6.0f);
    }
    // Announcing 5 of 7 lines reads 5.
    const std::string seven = "*\n5\nh\n1 0 0 0 0 0 0\n2 0 0 0 0 0 0\n3 0 0 0 0 0 0\n"
                              "4 0 0 0 0 0 0\n5 0 0 0 0 0 0\n6 9 0 0 0 0 0\n7 9 0 0 0 0 0\n";
    EXPECT_EQ(read_text_series(seven, *series), 5);
    EXPECT_EQ(series->time[5], 5.0f);
}

TEST(TimeSeriesFile, RejectedLayouts) {
    TempDir dir;
    auto series = std::make_unique<ForcingSeries>();
    const std::string line = "1 0 0 0 0 0 0\n";
    struct Case {
        std::string text;
        std::string stop; // the whole console line, or its beginning for read errors
        bool prefix;
    } cases[] = {
        {"no asterisk\n *\n 5\n", "missing * in time series file", false},
        {"", "missing * in time series file", false},
        // Seven announced, five present.
        {"*\n7\nh\n" + line + line + line + line + line,
         "number of lines in time series is less then specified", false},
        // The last line ends before its seventh value.
        {"*\n2\nh\n" + line + "2 0 0 0\n\n0 0\n",
         "number of lines in time series is less then specified", false},
        // The end of the file right after the asterisk or the count line.
        {"text\n*\n", "read error in s.txt", true},
        {"*\n  \n", "read error in s.txt", true},
        {"*\n3\n", "read error in s.txt", true},
        // A count that is not an integer, a value that is not a number.
        {"*\n3.0\nh\n" + line, "read error in s.txt, line 2", true},
        {"*\n1\nh\n1 0 0 0 0 0 x\n", "read error in s.txt, line 4", true},
        // Counts the lookup cannot use (checked before any data line).
        {"*\n110001\nh\n", "number of lines in time series is more than 110000: 110001", false},
        {"*\n0\nh\n", "number of lines in time series is less than 1: 0", false},
        {"*\n-4\nh\n" + line, "number of lines in time series is less than 1: -4", false},
        // A cycle without length, and times that go back.
        {"*\n2\nh\n-5 0 0 0 0 0 0\n0 0 0 0 0 0 0\n",
         "last time in time series is not greater than 0", false},
        {"*\n3\nh\n0 0 0 0 0 0 0\n60 0 0 0 0 0 0\n59.9 0 0 0 0 0 0\n",
         "times in time series decrease at line 6 of s.txt", false},
    };
    for (const Case& c : cases) {
        const std::string got = stop_of([&] { read_text_series(c.text, *series); });
        if (c.prefix)
            EXPECT_TRUE(starts_with(got, c.stop)) << got << "\nfor file:\n" << c.text;
        else
            EXPECT_EQ(got, c.stop) << "for file:\n" << c.text;
    }
    // The largest count is accepted.
    std::string full = "*\n110000\nh\n";
    for (int32_t i = 1; i <= 110000; ++i)
        full += std::to_string(i) + " 0 0 0 0 0 0\n";
    EXPECT_EQ(read_text_series(full, *series), 110000);
    EXPECT_EQ(series->time[110000], 110000.0f);
}

} // namespace
} // namespace braxlin
