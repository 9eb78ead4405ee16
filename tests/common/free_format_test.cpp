// The free-format reader: the forms of numbers and texts, separators,
// reading on across lines, extra values, and read errors that name the file
// and line.
#include "common/free_format.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "common/run_stop.h"
#include "common/text_file.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

// An input file with the given text, opened for reading in a fresh
// working directory.
struct Deck {
    test::TempDir dir;
    InputFile file;
    explicit Deck(const std::string& text) {
        test::write_file("deck.inp", text);
        EXPECT_TRUE(open_input(file, "deck.inp"));
    }
    ~Deck() { close_input(file); }
};

// The console line of the stop raised by `read`, or "" when it does not stop.
template <typename Read> std::string stop_message(Read read) {
    try {
        read();
    } catch (const RunStop& stop) {
        return stop.message;
    }
    return "";
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

TEST(FreeFormat, RealForms) {
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"2.5E-4", 2.5e-4f}, {"25e-5", 2.5e-4f}, {".5", 0.5f},       {"5.", 5.0f},
        {"7", 7.0f},         {"-3.25", -3.25f},  {"+.5e+1", 5.0f},   {"1d3", 1000.0f},
        {"1D-2", 0.01f},     {"-0.0", -0.0f},    {"0012.50", 12.5f}, {"1e-99999", 0.0f},
        {"-1e-60", -0.0f},
    };
    for (const Case& c : cases) {
        FreeFormatCursor cur;
        begin_read_text(cur, c.text, "value", 0);
        const float v = read_real(cur);
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
    }
    // A number of any length reads (leading zeros of a long token), and one
    // beyond the range of a real does not.
    float v = 0.0f;
    EXPECT_TRUE(parse_real(std::string(300, '0') + "100.5", v));
    EXPECT_EQ(v, 100.5f);
    EXPECT_FALSE(parse_real("1e99999", v));
    EXPECT_FALSE(parse_real("-1e39", v));
}

TEST(FreeFormat, IntegerForms) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {{"42", 42},
                          {"-7", -7},
                          {"+3", 3},
                          {"0012", 12},
                          {"2147483647", 2147483647},
                          {"-2147483648", INT32_MIN}};
    for (const Case& c : cases) {
        FreeFormatCursor cur;
        begin_read_text(cur, c.text, "value", 0);
        EXPECT_EQ(read_integer(cur), c.value) << c.text;
    }
}

TEST(FreeFormat, TextsQuotedOrEndingAtBlankCommaOrSlash) {
    FreeFormatCursor cur;
    begin_read_text(cur, "'two  words'  \"a, b/c\" plain,next path/name\tlast", "value", 0);
    EXPECT_EQ(read_text(cur), "two  words");
    EXPECT_EQ(read_text(cur), "a, b/c");
    EXPECT_EQ(read_text(cur), "plain");
    EXPECT_EQ(read_text(cur), "next");
    EXPECT_EQ(read_text(cur), "path");
    // A point or a digit does not end a text.
    begin_read_text(cur, "dune1.tim 2", "value", 0);
    EXPECT_EQ(read_text(cur), "dune1.tim");
}

TEST(FreeFormat, SeparatorsAreBlanksTabsOrOneComma) {
    FreeFormatCursor cur;
    begin_read_text(cur, "  1 2,3 , 4\t5,\t 6\t\t7 ,8", "value", 0);
    for (int32_t expected = 1; expected <= 8; ++expected)
        EXPECT_EQ(read_integer(cur), expected);
    begin_read_text(cur, "0.5,1e2 -3.", "value", 0);
    EXPECT_EQ(read_real(cur), 0.5f);
    EXPECT_EQ(read_real(cur), 100.0f);
    EXPECT_EQ(read_real(cur), -3.0f);
}

TEST(FreeFormat, ReadGoesOnAcrossLinesAndIgnoresExtraValues) {
    Deck deck("1 2,\n"
              "\n"
              "   \n"
              "3\n"
              "4.5 'name' 99 extra\n"
              "next 1\n");
    FreeFormatCursor cur;
    begin_read(cur, deck.file);
    EXPECT_EQ(read_integer(cur), 1);
    EXPECT_EQ(read_integer(cur), 2);
    EXPECT_EQ(read_integer(cur), 3); // past an empty and a blank line
    EXPECT_EQ(cur.line_no, 4);
    EXPECT_EQ(read_real(cur), 4.5f);
    EXPECT_EQ(read_text(cur), "name");
    // A new read starts on a new line: 99 and extra are never read.
    begin_read(cur, deck.file);
    EXPECT_EQ(read_text(cur), "next");
    EXPECT_EQ(cur.line_no, 6);
}

TEST(FreeFormat, BadValuesStopWithFileAndLine) {
    struct Case {
        const char* value;
        bool integer;
    };
    const Case cases[] = {
        {"2.0", true},        {"1e3", true},  {"5.", true},   {"ten", true},    {"12a", true},
        {"2147483648", true}, {"-", true},    {"abc", false}, {"1.2.3", false}, {"e5", false},
        {".", false},         {"1e", false},  {"--1", false}, {"1e39", false},  {"inf", false},
        {"nan", false},       {"'5'", false},
    };
    for (const Case& c : cases) {
        // The bad value sits on line 3, reached by a read that goes on from
        // line 1.
        Deck deck(std::string("7\n\n") + c.value + "\n");
        FreeFormatCursor cur;
        const std::string message = stop_message([&] {
            begin_read(cur, deck.file);
            EXPECT_EQ(read_integer(cur), 7);
            if (c.integer)
                read_integer(cur);
            else
                read_real(cur);
        });
        EXPECT_TRUE(starts_with(message, "read error in deck.inp, line 3: "))
            << c.value << ": " << message;
    }
}

TEST(FreeFormat, EndOfInputBeforeAllValuesStops) {
    {
        Deck deck("1 2\n3\n");
        FreeFormatCursor cur;
        begin_read(cur, deck.file);
        const std::string message = stop_message([&] {
            for (int i = 0; i < 4; ++i)
                read_integer(cur);
        });
        EXPECT_TRUE(starts_with(message, "read error in deck.inp, line 2: ")) << message;
        // Nothing is left for a new read either.
        EXPECT_TRUE(starts_with(stop_message([&] { begin_read(cur, deck.file); }),
                                "read error in deck.inp"));
    }
    {
        Deck deck("'open quote\n");
        FreeFormatCursor cur;
        begin_read(cur, deck.file);
        EXPECT_TRUE(
            starts_with(stop_message([&] { read_text(cur); }), "read error in deck.inp, line 1: "));
    }
    // A text read (a keyword's value) never reads on into the file.
    FreeFormatCursor cur;
    begin_read_text(cur, "0.25", "deck.inp, keyword d50", 12);
    EXPECT_EQ(read_real(cur), 0.25f);
    const std::string message = stop_message([&] { read_real(cur); });
    EXPECT_TRUE(starts_with(message, "read error in deck.inp, keyword d50, line 12: ")) << message;
}

} // namespace
} // namespace braxlin
