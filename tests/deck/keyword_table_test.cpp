// The keyword values of a run as the table lists them for an output: one
// value for a scalar keyword, the given values of a list, and resfle as its
// schedule mode or its listed cycles.
#include "deck/keyword_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace braxlin {
namespace {

const KeywordSetting& setting(const KeywordSettings& all, int32_t k) {
    return all[static_cast<size_t>(k - 1)];
}

TEST(KeywordSettings, ScalarsAndListsAsTheRunHasThem) {
    ModelParameters p = default_model_parameters();
    p.deltat = 4.0f;
    p.iswr = 1;
    p.hsa_count = 2;
    p.hsa[1] = 1.0f;
    p.hsa[2] = 1.5f;
    p.tsa_count = 0; // a list given with no value
    p.wave_classes = 3;
    p.nwav[1] = 1;
    p.nwav[2] = 5;
    p.nwav[3] = 9;
    const KeywordSettings all = keyword_settings(p);
    ASSERT_EQ(all.size(), static_cast<size_t>(MODEL_KEYWORD_COUNT));
    for (int32_t k = 1; k <= MODEL_KEYWORD_COUNT; ++k)
        EXPECT_EQ(setting(all, k).name, keyword_info(k).name);

    EXPECT_EQ(setting(all, KW_DELTAT).reals, std::vector<float>{4.0f});
    EXPECT_TRUE(setting(all, KW_DELTAT).integers.empty());
    EXPECT_EQ(setting(all, KW_ISWR).integers, std::vector<int32_t>{1});
    EXPECT_TRUE(setting(all, KW_ISWR).reals.empty());
    EXPECT_EQ(setting(all, KW_HSA).reals, (std::vector<float>{1.0f, 1.5f}));
    EXPECT_TRUE(setting(all, KW_TSA).reals.empty());
    EXPECT_EQ(setting(all, KW_NWAV).integers, (std::vector<int32_t>{1, 5, 9}));
}

TEST(KeywordSettings, ResfleIsTheModeOrTheListedCycles) {
    struct Case {
        int32_t mode;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {-3, {-3}},                                  // a schedule mode
        {0, {0}},                                    // every cycle
        {2, {10, 20}},                               // two listed cycles
        {RESFLE_CAPACITY + 3, {10, 20, 30, 40, 50}}, // no more than the list holds
    };
    for (const Case& c : cases) {
        ModelParameters p = default_model_parameters();
        p.schedule_mode = c.mode;
        for (int32_t j = 1; j <= RESFLE_CAPACITY; ++j)
            p.resfle[j] = 10 * j;
        EXPECT_EQ(setting(keyword_settings(p), KW_RESFLE).integers, c.expected) << c.mode;
    }
}

} // namespace
} // namespace braxlin
