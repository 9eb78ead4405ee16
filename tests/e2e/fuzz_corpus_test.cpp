// Replays the fuzz corpus of every harness (tests/fuzz/corpus/<harness>/)
// through the same harness functions, built here without libFuzzer, so
// that every input that once found a fault stays a regression test. A
// fault shows as a crash, a sanitizer report (in the sanitizer build) or a
// broken harness property, which aborts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "../fuzz/fuzz_harnesses.h"
#include "support/test_support.h"

namespace braxlin::test {
namespace {

struct Harness {
    std::string name;
    int (*run)(const uint8_t*, size_t);
};

// Names a harness in the test log.
void PrintTo(const Harness& h, std::ostream* os) {
    *os << h.name;
}

class FuzzCorpus : public ::testing::TestWithParam<Harness> {};

TEST_P(FuzzCorpus, EveryInputIsHandled) {
    const Harness& h = GetParam();
    const std::filesystem::path dir = source_path("tests/fuzz/corpus/" + h.name);
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no seed inputs in " << dir;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        // A broken property aborts the process: the last line names the input.
        std::fprintf(stderr, "corpus input %s\n", file.string().c_str());
        std::fflush(stderr);
        const std::string bytes = read_file(file.string());
        EXPECT_EQ(h.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzCorpus,
                         ::testing::Values(Harness{"keyword_reader", fuzz::keyword_reader_input},
                                           Harness{"traject_table", fuzz::traject_table_input},
                                           Harness{"time_series", fuzz::time_series_input},
                                           Harness{"free_format", fuzz::free_format_input}),
                         [](const ::testing::TestParamInfo<Harness>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace braxlin::test
