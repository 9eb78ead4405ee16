// The keyword reader: the column rules of the section, name matching,
// lists and their counts, defaults and no-default markers in the echo, read
// errors and the limits of the section.
#include "deck/keyword_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/run_stop.h"
#include "common/text_file.h"
#include "deck/keyword_table.h"
#include "support/golden_support.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// A keyword line of a deck.
const auto kw = test::keyword_line;
// A continuation line with its text from column 10.
std::string cont(const std::string& value) {
    // Nine blanks put the value in column 10. The blank in column 1 makes the line a continuation;
    // a tab or an asterisk there would start a new entry.
    return std::string(9, ' ') + value + "\n";
}

// What one reading leaves behind. The table is kept as well, because the reader changes types in
// it: a list keyword becomes a scalar when it holds a default or a negative count.
struct Section {
    KeywordTable table;
    KeywordStore store;
    // Starts at a value that no test expects, so a call that returned without setting a status
    // would show up in the comparisons.
    int32_t iret = -1;
    std::string echo;
    int32_t lines_read = 0;
};

KeywordTable model_table() {
    KeywordTable t;
    fill_model_keyword_table(t);
    return t;
}

// Reads `deck` as the keyword section of the file k.inp.
Section read_section(const std::string& deck, int32_t echo = 1,
                     const KeywordTable& table = model_table()) {
    TempDir dir;
    write_file("k.inp", deck);
    Section s;
    // The reader works on this copy, so its type changes do not reach the caller's table and one
    // table can serve several readings.
    s.table = table;
    InputFile in;
    OutputFile out;
    open_input(in, "k.inp");
    open_output(out, "k.out");
    try {
        read_keyword_section(echo, in, out, s.table, s.store, s.iret);
    } catch (...) {
        close_input(in);
        close_output(out);
        throw;
    }
    s.lines_read = in.line_no;
    close_input(in);
    close_output(out);
    s.echo = read_file("k.out");
    return s;
}

// The console line of the stop that reading `deck` ends with ("" if none).
std::string stop_of(const std::string& deck, const KeywordTable& table = model_table()) {
    // An accepted section also gives "", and tests below use that to show that a section just
    // inside a limit does not stop. Exceptions other than RunStop pass through.
    try {
        read_section(deck, 1, table);
    } catch (const RunStop& stop) {
        return stop.message;
    }
    return "";
}

// first and last are places counted from 1 and both belong to the keyword, hence the + 1 at the
// end. An empty list has last = first - 1, so first 1 and last 0 give an empty vector.
std::vector<float> reals_of(const Section& s, int32_t k) {
    return std::vector<float>(s.store.reals + s.store.first[k],
                              s.store.reals + s.store.last[k] + 1);
}
std::vector<int32_t> ints_of(const Section& s, int32_t k) {
    return std::vector<int32_t>(s.store.ints + s.store.first[k],
                                s.store.ints + s.store.last[k] + 1);
}

TEST(KeywordReader, WorkedExampleSection) {
    const Section s = read_section(kw("d50", "0.0002   * a comment") + kw("hsa", "3 0.5 1.0") +
                                   cont("1.5") + kw("resfle", "-1") + "end\n");
    EXPECT_EQ(reals_of(s, KW_D50), std::vector<float>{0.0002f});
    EXPECT_EQ(reals_of(s, KW_HSA), (std::vector<float>{0.5f, 1.0f, 1.5f}));
    EXPECT_EQ(s.table.types[KW_HSA], KEYWORD_REAL_LIST);
    // A negative count is the value itself; the list becomes a scalar.
    EXPECT_EQ(ints_of(s, KW_RESFLE), std::vector<int32_t>{-1});
    EXPECT_EQ(s.table.types[KW_RESFLE], KEYWORD_INT);
    // Places are handed out in entry order, per store.
    EXPECT_EQ(s.store.first[KW_D50], 1);
    EXPECT_EQ(s.store.first[KW_HSA], 2);
    EXPECT_EQ(s.store.last[KW_HSA], 4);
    EXPECT_EQ(s.store.first[KW_RESFLE], 1);
    // A keyword missing from the deck gets its place after those given: d50 takes 1 and hsa 2 to
    // 4, so the first missing real keyword gets 5.
    EXPECT_EQ(s.store.first[KW_PMUD], 5);
    EXPECT_EQ(s.store.first[KW_ISWR], 3); // after resfle (1) and the missing nwav (2)
    EXPECT_EQ(s.lines_read, 5);

    const auto echo = test::split_lines(s.echo);
    // One line for each of the 46 keywords: three given ones in deck order, then 43 missing ones.
    // A wrong size has to end the test, as the lines below index up to 45.
    ASSERT_EQ(echo.size(), 46u);
    EXPECT_EQ(echo[0], " d50   = 2e-04");
    EXPECT_EQ(echo[1], " hsa   = 0.5 1.0 1.5");
    EXPECT_EQ(echo[2], " resfle= -1");
    EXPECT_EQ(echo[3], " pmud   NOT FOUND, ASSUMED= 0.0");
    EXPECT_EQ(echo[14], " tsa    NOT FOUND, NO DEFAULT ");
    EXPECT_EQ(echo[15], " nwav   NOT FOUND, NO DEFAULT ");
    EXPECT_EQ(echo[45], " ibedtr NOT FOUND, ASSUMED= 1");
    // tsa sets 6, then nwav 5: the last finding is returned.
    EXPECT_EQ(s.iret, IRET_INT_NO_DEFAULT);
}

TEST(KeywordReader, KeptTextAndColumnRules) {
    struct Case {
        const char* what;
        std::string deck;
        int32_t keyword;
        std::vector<float> values;
    };
    // Reading stops after column 119, so the value is 7 and not 75.
    const std::string col119 = std::string(118, ' ') + "75\n"; // '7' in 119, '5' in 120
    // Without the added blank, 0.5 and 1.5 on two lines would run together as 0.51.5. In the case
    // on columns 2-9 the second asterisk stands in column 8 and the number starts in column 10, so
    // neither asterisk begins a comment. In 'deltat'12 the 1 falls in column 9 and only the 2 is
    // read. After the tab the whole d50 line is skipped, which shows in the default 0.00025.
    const Case cases[] = {
        {"asterisk right after the value ends it", kw("d50", "0.0003* comment"), KW_D50, {0.0003f}},
        {"the blank after a piece keeps continued pieces apart",
         kw("hsa", "2 0.5") + cont("1.5"),
         KW_HSA,
         {0.5f, 1.5f}},
        {"blank and comment-only lines add only blanks",
         kw("hsa", "3 0.5") + "\n" + cont("   * note") + cont("1.5") + cont("*") + cont("2.5"),
         KW_HSA,
         {0.5f, 1.5f, 2.5f}},
        {"columns 2-9 of a continuation are not read",
         kw("hsa", "2 0.5") + " *  '  * 1.5\n",
         KW_HSA,
         {0.5f, 1.5f}},
        {"an asterisk in column 1 ends the entry and starts a skipped one",
         kw("d50", "0.0003") + "* note\n" + cont("0.0009"),
         KW_D50,
         {0.0003f}},
        {"only columns 1-119 are read", kw("hsa", "2 0.5") + col119, KW_HSA, {0.5f, 7.0f}},
        {"a value starting in column 9 loses its first character",
         "'deltat'12\n",
         KW_DELTAT,
         {2.0f}},
        {"e in column 1 of the first line is no end line",
         std::string("end?\n") + kw("d50", "0.0004"),
         KW_D50,
         {0.0004f}},
        {"a tab in column 1 starts a skipped entry",
         std::string("\t") + kw("d50", "0.0007"),
         KW_D50,
         {0.00025f}},
        {"words after the values are not read", kw("hsa", "1 0.5 m, one class"), KW_HSA, {0.5f}},
        {"values separated by commas", kw("hsa", "2,0.5, 1.5"), KW_HSA, {0.5f, 1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Section s = read_section(c.deck + "END\n", 0);
        EXPECT_EQ(reals_of(s, c.keyword), c.values);
    }
}

TEST(KeywordReader, NamesMatchInAllSixCharactersAndFirstEntryHolds) {
    // Two entries miss d50: one has a capital, the other closes its quote too early, so that its
    // six name characters are d50' 0 instead of d50 and three blanks. Both are passed over without
    // a stop, and d50 gets its default.
    const Section s = read_section(kw("D50", "0.0009") + "'d50' 0.0008\n" + kw("rks", "0.3") +
                                   kw("rks", "0.5") + kw("gamb", "2") + "e\n");
    EXPECT_EQ(reals_of(s, KW_D50), std::vector<float>{0.00025f});
    EXPECT_EQ(reals_of(s, KW_RKS), std::vector<float>{0.3f});
    const auto echo = test::split_lines(s.echo);
    ASSERT_GE(echo.size(), 3u);
    // The repeated rks is skipped in the echo as well.
    EXPECT_EQ(echo[0], " rks   = 0.3");
    EXPECT_EQ(echo[1], " gamb  = 2.0");
    EXPECT_NE(s.echo.find(" d50    NOT FOUND, ASSUMED= 0.00025\n"), std::string::npos);
    EXPECT_EQ(echo.size(), 46u);
}

TEST(KeywordReader, ListCounts) {
    // The first number of a list is its count: 2 3 7 means two values, 3 and 7. A count of 0 is a
    // given but empty list, so hsa keeps its list type and no default takes its place.
    Section s = read_section(kw("nwav", "2 3 7") + kw("hsa", "0") + kw("tsa", "-2") + "e\n", 0);
    EXPECT_EQ(ints_of(s, KW_NWAV), (std::vector<int32_t>{3, 7}));
    EXPECT_EQ(s.table.types[KW_NWAV], KEYWORD_INT_LIST);
    EXPECT_EQ(s.store.last[KW_HSA], s.store.first[KW_HSA] - 1);
    EXPECT_EQ(s.table.types[KW_HSA], KEYWORD_REAL_LIST);
    // A negative count of a real list is stored as a real.
    EXPECT_EQ(reals_of(s, KW_TSA), std::vector<float>{-2.0f});
    EXPECT_EQ(s.table.types[KW_TSA], KEYWORD_REAL);

    s = read_section(kw("nwav", "-4") + "e\n", 0);
    EXPECT_EQ(ints_of(s, KW_NWAV), std::vector<int32_t>{-4});
    EXPECT_EQ(s.table.types[KW_NWAV], KEYWORD_INT);
}

TEST(KeywordReader, DefaultsReadBackIdentically) {
    // The blank line has to come first, because an e in column 1 of the very first line is not
    // taken as the end line.
    const Section s = read_section(" \nend\n", 1);
    for (const KeywordInfo& info : MODEL_KEYWORDS) {
        SCOPED_TRACE(info.name);
        const int32_t k = info.index;
        EXPECT_EQ(s.store.first[k], s.store.last[k]);
        if (info.type == KEYWORD_REAL || info.type == KEYWORD_REAL_LIST) {
            EXPECT_EQ(s.table.types[k], KEYWORD_REAL);
            const float v = s.store.reals[s.store.first[k]];
            // The bytes are compared, so a default of 0.0 read back as -0.0 would fail, which ==
            // would let through.
            EXPECT_EQ(std::memcmp(&v, &info.real_default, sizeof v), 0) << v;
        } else {
            EXPECT_EQ(s.table.types[k], KEYWORD_INT);
            EXPECT_EQ(s.store.ints[s.store.first[k]], info.int_default);
        }
    }
    EXPECT_EQ(s.iret, IRET_INT_NO_DEFAULT); // resfle is the last without a default
    EXPECT_EQ(test::split_lines(s.echo).size(), 46u);
}

TEST(KeywordReader, NoDefaultMarkersInTheEcho) {
    struct Case {
        const char* what;
        std::string deck;
        int32_t echo;
        int32_t iret;
        const char* line; // expected among the echo lines ("" for no echo)
    };
    // Four keywords of the model table have no default: hsa, tsa, nwav and resfle. This gives
    // three of them, so a case needs only resfle to be complete.
    const std::string lists = kw("hsa", "1 1.0") + kw("tsa", "1 6.0") + kw("nwav", "1 2");
    // Status 6 stands for a real value without default and 5 for an integer one. The check looks
    // at values and not at where they came from: 9999.9 written for d50, or 999999 inside the
    // resfle list, counts as missing although the deck gives it. In the last case all four are
    // missing, yet the status stays 0, since the check goes with the echo.
    const Case cases[] = {
        {"real marker missing last", kw("nwav", "1 2") + kw("resfle", "-3"), 1, 6,
         " tsa    NOT FOUND, NO DEFAULT "},
        {"marker written in the deck", lists + kw("resfle", "1 2") + kw("d50", "9999.9"), 1, 6,
         " d50    NOT FOUND, NO DEFAULT "},
        {"integer marker written as a list value", lists + kw("resfle", "2 999999 3"), 1, 5,
         " resfle NOT FOUND, NO DEFAULT "},
        {"everything given", lists + kw("resfle", "-3"), 1, 0, " resfle= -3"},
        {"no echo, no report of missing markers", "\n", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Section s = read_section(c.deck + "e\n", c.echo);
        EXPECT_EQ(s.iret, c.iret);
        if (c.echo == 0) {
            EXPECT_EQ(s.echo, "");
        } else {
            EXPECT_NE(s.echo.find(std::string(c.line) + "\n"), std::string::npos) << s.echo;
        }
    }
}

TEST(KeywordReader, ReadErrorsNameFileAndLine) {
    struct Case {
        const char* what;
        std::string deck;
        const char* message;
    };
    const Case cases[] = {
        {"a word where a number belongs", std::string("\n") + kw("d50", "fine"),
         "read error in k.inp, keyword d50, line 2: a number was expected, found 'fine'"},
        {"a real where an integer belongs", kw("iswr", "1.0"),
         "read error in k.inp, keyword iswr, line 1: an integer was expected, found '1.0'"},
        {"fewer values than the count", kw("hsa", "3 0.5") + cont("1.0"),
         "read error in k.inp, keyword hsa, line 1: end of input where a number was expected"},
        {"an empty value text", kw("rks", "   * none"),
         "read error in k.inp, keyword rks, line 1: end of input where a number was expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stop_of(c.deck + "end\n"), c.message);
    }
    EXPECT_EQ(stop_of(kw("d50", "0.0002") + kw("rks", "0.1")),
              "read error in k.inp, line 2: end of file before the end line of the keyword "
              "section");
    EXPECT_EQ(stop_of(""),
              "read error in k.inp: end of file before the end line of the keyword section");
}

TEST(KeywordReader, SectionLimitsStop) {
    std::string lines100 = kw("d50", "0.0003");
    for (int i = 0; i < 99; ++i)
        lines100 += cont("* note");
    // The d50 line and 99 notes make exactly 100 lines; the end line is the 101st and is not
    // counted.
    EXPECT_EQ(read_section(lines100 + "end\n", 0).store.reals[1], 0.0003f);
    EXPECT_EQ(stop_of(lines100 + cont("* one more") + "end\n"),
              "keyword section has more than 100 lines before its end line");

    // 54 comment entries, one keyword and 45 defaults fill the 100 entries.
    std::string comments;
    for (int i = 0; i < 54; ++i)
        comments += "* note\n";
    EXPECT_EQ(stop_of(comments + kw("d50", "0.0003") + "end\n"), "");
    EXPECT_EQ(stop_of(std::string("* note\n") + comments + kw("d50", "0.0003") + "end\n"),
              "keyword section has more than 100 entries, counting the keywords left to their "
              "defaults");

    // Six blank lines fit into a value text of 700 characters, seven do not;
    // a skipped entry may be longer, as its text is never read.
    const std::string blanks6(6, '\n');
    EXPECT_EQ(
        reals_of(
            read_section(std::string("\n") + kw("hsa", "2 0.5") + blanks6 + cont("1.5") + "e\n", 0),
            KW_HSA),
        (std::vector<float>{0.5f, 1.5f}));
    EXPECT_EQ(
        stop_of(std::string("\n") + kw("hsa", "2 0.5") + blanks6 + "\n" + cont("1.5") + "e\n"),
        "value text longer than 700 characters for keyword hsa (line 2)");
    EXPECT_EQ(stop_of(blanks6 + blanks6 + kw("hsa", "1 0.5") + "e\n"), "");
}

TEST(KeywordReader, StatusesForTablesAndStoresBeyondCapacity) {
    KeywordTable small;
    small.count = 2;
    // Names lie one after another, six characters each and padded with blanks; the 12 bytes leave
    // out the closing null of the literal.
    std::memcpy(small.names, "nw    x     ", 12);
    small.types[1] = KEYWORD_INT_LIST;
    small.types[2] = KEYWORD_REAL_LIST;
    small.int_defaults[1] = 7;
    small.real_defaults[2] = 0.5f;
    small.capacity = 4;

    // A store that fills to its last place has no next free place.
    Section s = read_section(kw("nw", "3 1 2 3") + kw("x", "3 1 2 3") + "e\n", 1, small);
    // Three values fill places 1 to 3 of 4, and the next free place, 4, still exists.
    EXPECT_EQ(s.iret, IRET_OK);
    // All four values of nw fit, but the next free place would be 5, so the reader gives up before
    // it reaches x, whose first is still 0.
    s = read_section(kw("nw", "4 1 2 3 4") + kw("x", "1 2") + "e\n", 1, small);
    EXPECT_EQ(s.iret, IRET_INT_STORE_FULL);
    EXPECT_EQ(s.echo, ""); // the call returns before the echo
    EXPECT_EQ(s.store.first[2], 0);
    s = read_section(kw("x", "6 1 2 3 4 5 6") + "e\n", 1, small);
    EXPECT_EQ(s.iret, IRET_REAL_STORE_FULL);
    // The end of the list is recorded although it lies beyond the capacity: 1 + 6 - 1 = 6.
    EXPECT_EQ(s.store.last[2], 6);

    // Missing list keywords with a default become one-value scalars.
    s = read_section("e\ne\n", 1, small);
    EXPECT_EQ(s.echo, " nw     NOT FOUND, ASSUMED= 7\n x      NOT FOUND, ASSUMED= 0.5\n");
    EXPECT_EQ(s.table.types[1], KEYWORD_INT);
    EXPECT_EQ(s.table.types[2], KEYWORD_REAL);

    small.count = 101;
    s = read_section(kw("nw", "1 1") + "e\n", 1, small);
    EXPECT_EQ(s.iret, IRET_TOO_MANY_KEYWORDS);
    EXPECT_EQ(s.lines_read, 0);
}

} // namespace
} // namespace braxlin
