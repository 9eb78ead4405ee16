// End-to-end regression of the example decks: each example runs in-process
// in a fresh directory, and its whole report (the elapsed-time line aside)
// and any series it writes are compared with the golden files under
// tests/golden. With the reference sweep they must be equal byte for byte
// on the toolchain that made them (BRAXLIN_GOLDEN_BYTES) and within one
// unit of the last printed digit elsewhere; with the default sweep (the
// vector path) within one unit. The golden files are rewritten only by the
// deliberate command of tests/README.md.
//
// Checked by hand before the golden files were committed (tests/README.md
// lists the checks for every example). For dune1 (2 days, deltat 4,
// resfle -3, one wave class, 21 points): the version line; the legend, the
// title and their blank lines; the 38 model-time lines (step 1 at 4 s, every
// whole hour up to 1 d 0 h, then 1 d 12 h to 2 d 0 h, the last step written
// once); water level 0.00 and storm set-up 0.00 at 4 s; D* 6.24 for the
// default grain; Ucr 0.28 (the current and wave parts weighted by UM 0.606
// and UMAX 0.57); Ch 50.00 = 3.13 x C'(5.001 m); the first row worked out by
// hand (DEPTH 5.001, UM 0.606 = 0.7 sin(pi/3 + omega 4 s), UME 0.835,
// U* 0.052, SLTEQ 3.056, BLTEQ 0.221, TLT 3.277); header, units and row
// widths 181, 180 and 182; the balance records' layout and S - E.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/golden_support.h"
#include "support/report_compare.h"
#include "support/test_support.h"
#include "sweep/sweep_path.h"

namespace braxlin::test {
namespace {

struct ExampleRun {
    std::string id;   // project id typed at the console
    std::string days; // number of days typed at the console
};

struct Example {
    std::string folder;              // examples/<folder>, tests/golden/<folder>
    std::vector<std::string> decks;  // files copied from the example folder
    std::vector<ExampleRun> runs;    // in this order, in the same directory
    std::vector<std::string> series; // series files written by the runs
    std::string console_info;        // an information line the console must show
    // The starts of the warnings the runs write on the error stream, in
    // their order: where the example leaves the model's range.
    std::vector<std::string> warnings = {};
};

// Names an example in the test log.
void PrintTo(const Example& ex, std::ostream* os) {
    *os << ex.folder;
}

const std::vector<Example>& examples() {
    static const std::vector<Example> list = {
        // The waves of 1 m are higher than 0.8 of the shallow end's depth at
        // low water, and the bed beside point 1 fills by 2.1 m of its 5 m.
        {"dune1",
         {"dune1.inp"},
         {{"dune1", "2"}},
         {},
         "",
         {"warning: the wave height Hs was above 0.8 of the water depth",
          "warning: the bed at point 2 (X = 10.00 m), beside the end point 1, moved by 2.10 m"}},
        {"channel", {"channel.inp"}, {{"channel", "2"}}, {}, ""},
        {"mudflat", {"mudflat.inp"}, {{"mudflat", "3"}}, {}, ""},
        {"storm", {"storm.inp"}, {{"storm", "4"}}, {}, ""},
        {"roundtrip",
         {"write.inp", "read.inp"},
         {{"write", "1"}, {"read", "2"}},
         {"tide.tss"},
         " number of read lines:         1440"},
    };
    return list;
}

class Golden : public ::testing::TestWithParam<Example> {
  protected:
    void TearDown() override { use_default_sweep(); }
};

// How a produced text must agree with its golden file.
enum class Agreement {
    bytes,    // byte for byte
    one_unit, // within one unit of the last printed digit
};

// Compares a produced text with its golden file, or rewrites the golden
// file when regeneration was asked for.
void check_against_golden(const std::string& folder, const std::string& file,
                          const std::string& actual, Agreement agreement) {
    if (regenerating_golden()) {
        write_golden(folder, file, actual);
        std::printf("regenerated %s\n", golden_path(folder, file).c_str());
        return;
    }
    const std::string path = golden_path(folder, file);
    ASSERT_TRUE(exists(path)) << "no golden file " << path
                              << " (see tests/README.md for the regeneration command)";
    const std::string expected = read_file(path);
    const std::string faults = within_one_unit(expected, actual, "golden", "run");
    if (agreement == Agreement::one_unit) {
        EXPECT_TRUE(faults.empty())
            << file << " differs from " << path << " by more than one unit of the last digit:\n"
            << faults;
        return;
    }
    const std::string diff = first_difference(expected, actual);
    EXPECT_TRUE(diff.empty()) << file << " differs from " << path << ": " << diff
                              << (faults.empty() ? "\n(within one unit of the last digit: a "
                                                   "change of compiler or libm?)"
                                                 : "");
}

// Runs an example in a fresh directory and checks its reports, series and
// console against the golden files.
void run_example(const Example& ex, Agreement agreement);

// The scalar path is the reference the golden files were made with: byte
// for byte on the toolchain that made them, within one unit elsewhere.
TEST_P(Golden, ScalarPathMatchesGoldenFiles) {
    use_reference_sweep();
    run_example(GetParam(), BRAXLIN_GOLDEN_BYTES ? Agreement::bytes : Agreement::one_unit);
}

// The path a run takes by default (the vector path where the processor
// has it) over the examples' whole length.
TEST_P(Golden, DefaultPathWithinOneUnit) {
    if (!vector_sweep_available()) GTEST_SKIP() << "the default path is the scalar path here";
    // The golden files hold the scalar path's results; only that test writes them.
    if (regenerating_golden()) GTEST_SKIP() << "golden files are made on the scalar path";
    use_default_sweep();
    run_example(GetParam(), Agreement::one_unit);
}

void run_example(const Example& ex, Agreement agreement) {
    TempDir dir;
    for (const std::string& deck : ex.decks)
        copy_source_file("examples/" + ex.folder + "/" + deck, deck);

    std::string console_out;
    std::string console_err;
    for (const ExampleRun& run : ex.runs) {
        const ProgramResult r = run_in_process(run.id + "\n" + run.days + "\n");
        ASSERT_EQ(r.status, 0) << run.id << ": " << r.err;
        console_out += r.out;
        console_err += r.err;

        const std::string report = read_file(run.id + ".out");
        bool had_elapsed = false;
        const std::string kept = drop_elapsed_line(report, &had_elapsed);
        EXPECT_TRUE(had_elapsed) << run.id << ".out does not end with the elapsed-time line";
        // A complete run ends its report with an empty line and the clock.
        EXPECT_TRUE(kept.size() >= 2 && kept.compare(kept.size() - 2, 2, "\n\n") == 0)
            << run.id << ".out: no empty line before the elapsed-time line";
        check_against_golden(ex.folder, run.id + ".out", kept, agreement);
    }
    for (const std::string& file : ex.series) {
        ASSERT_TRUE(exists(file)) << file << " was not written";
        check_against_golden(ex.folder, file, read_file(file), agreement);
    }
    // Only the warnings expected, one line each; the console's output is
    // the dialogue's.
    const std::vector<std::string> errors = split_lines(console_err);
    ASSERT_EQ(errors.size(), ex.warnings.size()) << console_err;
    for (size_t i = 0; i < errors.size(); ++i)
        EXPECT_EQ(errors[i].rfind(ex.warnings[i], 0), 0u) << errors[i];
    if (!ex.console_info.empty()) {
        const std::vector<std::string> lines = split_lines(console_out);
        EXPECT_NE(std::find(lines.begin(), lines.end(), ex.console_info), lines.end())
            << "console output lacks [" << ex.console_info << "]:\n"
            << console_out;
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, Golden, ::testing::ValuesIn(examples()),
                         [](const ::testing::TestParamInfo<Example>& info) {
                             return info.param.folder;
                         });

} // namespace
} // namespace braxlin::test
