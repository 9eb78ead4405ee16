// The form of a keyword section: each fault the reader passes over without a
// word, found on its line with its advice; titles, comments and continued
// lists that are no fault and keep the line numbers of the reader's split;
// and the nearest keyword a misspelt name is pointed to.
#include "deck/keyword_lint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck/keyword_table.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

using test::TempDir;
using test::write_file;

// The keyword section of a clean deck, one keyword per line (line numbers
// 1 to 7), and its end.
const std::string CLEAN_KEYWORDS = "'deltat' 4.0       * time step (s)\n"
                                   "'resfle' -3\n"
                                   "'table ' 0\n"
                                   "'hsa   ' 1 1.0\n"
                                   "'tsa   ' 1 6.0\n"
                                   "'nwav  ' 1 2\n"
                                   "'d50   ' 0.00025\n";
const std::string END = "end of the keyword section\n";

std::vector<std::string> lint_text(const std::string& section) {
    write_file("d.inp", section);
    InputFile deck;
    EXPECT_TRUE(open_input(deck, "d.inp"));
    std::vector<Finding> findings;
    lint_keyword_section(deck, findings);
    close_input(deck);
    std::vector<std::string> out;
    for (const Finding& f : findings) {
        EXPECT_EQ(f.level, FindingLevel::warn) << f.message;
        out.push_back(finding_text(f));
    }
    return out;
}

TEST(KeywordLint, FaultsOfFormOnTheirLines) {
    struct Case {
        const char* what;
        std::string section;
        std::vector<std::string> findings;
    };
    const std::vector<Case> cases = {
        {"clean section", CLEAN_KEYWORDS + END, {}},
        {"upper-case name",
         CLEAN_KEYWORDS + "'D50   ' 0.0003\n" + END,
         {"warning: d.inp:8: name 'D50' matches no keyword; the entry is skipped; did you mean "
          "'d50   '?"}},
        {"misspelt name",
         CLEAN_KEYWORDS + "'detlat' 5.0\n" + END,
         {"warning: d.inp:8: name 'detlat' matches no keyword; the entry is skipped; did you mean "
          "'deltat'?"}},
        {"name near no keyword",
         CLEAN_KEYWORDS + "'xyzzy ' 5.0\n" + END,
         {"warning: d.inp:8: name 'xyzzy' matches no keyword; the entry is skipped"}},
        {"unpadded name",
         CLEAN_KEYWORDS + "'rks' 0.2\n" + END,
         {"warning: d.inp:8: keyword 'rks' is not padded to six characters; write 'rks   '"}},
        {"name not left-justified",
         CLEAN_KEYWORDS + "' rks  ' 0.2\n" + END,
         {"warning: d.inp:8: keyword 'rks' is not left-justified; write 'rks   '"}},
        {"repeated keyword",
         CLEAN_KEYWORDS + "'deltat' 8.0\n" + END,
         {"warning: d.inp:8: keyword 'deltat' repeats the one on line 1; the first wins, this "
          "entry is skipped"}},
        {"value from column 9",
         CLEAN_KEYWORDS + "'rks   '10.05\n" + END,
         {"warning: d.inp:8: column 9 is not read, so '1' of keyword 'rks' is lost; start the "
          "value in column 10"}},
        {"continuation indented by a tab",
         CLEAN_KEYWORDS + "'rks   ' 0.2\n\t0.3\n" + END,
         {"warning: d.inp:9: line starts with a tab, not a blank: it is no continuation line, "
          "and it and its continuation lines are skipped"}},
        {"keyword without its apostrophe",
         CLEAN_KEYWORDS + "RKS    0.2\n" + END,
         {"warning: d.inp:8: line starts with the keyword rks without an apostrophe in column 1, "
          "so it is skipped; write 'rks   '"}},
        // A title line and comment lines of any kind are skipped quietly.
        {"title and comments",
         "A title line\n" + CLEAN_KEYWORDS + "# a comment\n! another\n'rks   ' 0.1\n" + END,
         {}},
        // Comment lines and a continued list before the entry keep the line
        // numbers of the reader's own split.
        {"line numbers past comments and continuations",
         CLEAN_KEYWORDS +
             "* a comment line\n'rhow  '\n         1025.0\n"
             "         * only a comment\n'D90   ' 0.0005\n" +
             END,
         {"warning: d.inp:12: name 'D90' matches no keyword; the entry is skipped; did you mean "
          "'d90   '?"}},
    };
    TempDir dir;
    for (const Case& c : cases)
        EXPECT_EQ(lint_text(c.section), c.findings) << c.what;
}

TEST(KeywordLint, NearestKeyword) {
    struct Case {
        const char* name;
        const char* expected; // nullptr: no suggestion
    };
    const Case cases[] = {
        {"D50", "d50"},      {"DELTAT", "deltat"}, {"delat", "deltat"}, {"amph", "amp_h"},
        {"resfl", "resfle"}, {"xyzzy", nullptr},   {"q", nullptr},      {"", nullptr},
    };
    for (const Case& c : cases) {
        const int32_t k = nearest_keyword(c.name);
        if (c.expected == nullptr) {
            EXPECT_EQ(k, 0) << c.name;
        } else {
            ASSERT_GT(k, 0) << c.name;
            EXPECT_STREQ(MODEL_KEYWORDS[k - 1].name, c.expected) << c.name;
        }
    }
}

} // namespace
} // namespace braxlin
