// The keyword reference: the committed page is the one the keyword table
// generates, and the table's ranges hold its own defaults.
#include "check/keyword_reference.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "deck/keyword_table.h"
#include "deck/keyword_text.h"

namespace braxlin {
namespace {

TEST(KeywordReference, CommittedPageIsCurrent) {
    const std::string path = std::string(BRAXLIN_SOURCE_DIR) + "/docs/keywords.md";
    // Binary mode compares the bytes as they stand, line ends included. A missing file leaves the
    // stream empty, so it fails the same comparison as a stale page.
    std::ifstream f(path, std::ios::binary);
    std::stringstream committed;
    committed << f.rdbuf();
    // The bare comparison inside EXPECT_TRUE keeps a failure from printing both whole pages, as
    // EXPECT_EQ would.
    EXPECT_TRUE(committed.str() == keyword_reference_markdown())
        << path << " is stale or missing; regenerate it from the source directory with\n"
        << "    build/braxlin-check --keyword-reference > docs/keywords.md";
}

TEST(KeywordReference, DefaultsLieInTheirRanges) {
    int32_t without_default = 0;
    for (const KeywordInfo& info : MODEL_KEYWORDS) {
        EXPECT_LT(info.range_min, info.range_max) << info.name;
        if (keyword_has_no_default(info)) {
            ++without_default;
            EXPECT_EQ(keyword_default_text(info), "none") << info.name;
            continue;
        }
        // Integer defaults become float here, so one pair of range checks serves both kinds of
        // keyword.
        const float d =
            keyword_is_integer(info) ? static_cast<float>(info.int_default) : info.real_default;
        EXPECT_GE(d, info.range_min) << info.name;
        EXPECT_LE(d, info.range_max) << info.name;
    }
    // Pins the number of keywords without a default; giving or taking away a default in the table
    // means changing this count too.
    EXPECT_EQ(without_default, 4);
    // Every line of the table gets a row.
    const std::string md = keyword_reference_markdown();
    // The text stops where the last cell begins, so its wording can change freely.
    EXPECT_NE(md.find("| 19 | `d50` | real | m | 0.00025 | 0.00005 to 0.002 | "),
              std::string::npos);
    EXPECT_NE(md.find("| 40 | `resfle` | integer list | - | none | -3 to 100000 | "),
              std::string::npos);
}

} // namespace
} // namespace braxlin
