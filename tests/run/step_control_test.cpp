// The step control seen from the command line: a step too long for the bed
// runs as sub-steps and ends near a run at the shorter fixed step; the
// morphological factor and the sea-level rise at their defaults leave the
// run as it was; a rising sea raises the level of every step, analytic or
// series; bad values of the options are refused with the usage line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/golden_support.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

using test::read_file;
using test::run_with_arguments;
using test::TempDir;

std::string with_deltat(std::string deck, const std::string& deltat) {
    const std::string key = "'deltat' 4.0";
    const size_t at = deck.find(key);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) deck.replace(at, key.size(), "'deltat' " + deltat);
    return deck;
}

// The last block's columns ZB (initial bed) and NEWZB (bed), as levels.
struct Beds {
    std::vector<double> initial;
    std::vector<double> now;
};
Beds last_beds(const std::string& report) {
    const auto lines = test::split_lines(report);
    size_t last = 0;
    for (size_t n = 0; n < lines.size(); ++n)
        if (lines[n].rfind("*** MODEL TIME:", 0) == 0) last = n;
    Beds b;
    for (size_t n = last; n < lines.size(); ++n) {
        if (lines[n].size() != 182) continue;
        b.initial.push_back(std::strtod(lines[n].substr(15, 9).c_str(), nullptr));
        b.now.push_back(std::strtod(lines[n].substr(174).c_str(), nullptr));
    }
    return b;
}

// The water level of every block of a report.
std::vector<double> levels(const std::string& report) {
    std::vector<double> out;
    const std::string head = "*** WATER LEVEL TO MSL =";
    for (size_t at = report.find(head); at != std::string::npos; at = report.find(head, at + 1))
        out.push_back(std::strtod(report.c_str() + at + head.size(), nullptr));
    return out;
}

// dune1 at a step of 5 min stops today's fixed-step run on the rising
// tide; split into sub-steps it runs to the end, and its bed after two days
// lies within a tenth of the bed's change of the run at 75 s (a quarter of
// the step, the shortest sub-step the split took).
TEST(StepControl, SplitRunAgreesWithTheShorterFixedStep) {
    TempDir dir;
    const std::string deck = read_file(test::source_path("examples/dune1/dune1.inp"));
    test::write_file("long.inp", with_deltat(deck, "300"));
    test::write_file("short.inp", with_deltat(deck, "75 "));
    ASSERT_EQ(run_with_arguments({"-q", "--fixed-step", "long", "2"}).status, 1);
    const test::ProgramResult split = run_with_arguments({"-q", "long", "2"});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_NE(split.err.find("too long for the bed ran as sub-steps"), std::string::npos);
    const test::ProgramResult fine = run_with_arguments({"-q", "--fixed-step", "short", "2"});
    ASSERT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(fine.err.find("sub-steps"), std::string::npos) << fine.err;

    const Beds a = last_beds(read_file("long.out"));
    const Beds b = last_beds(read_file("short.out"));
    ASSERT_EQ(a.now.size(), 21u);
    ASSERT_EQ(b.now.size(), a.now.size());
    double diff = 0.0;
    double change = 0.0;
    for (size_t i = 0; i < a.now.size(); ++i) {
        diff += (a.now[i] - b.now[i]) * (a.now[i] - b.now[i]);
        change += (b.now[i] - b.initial[i]) * (b.now[i] - b.initial[i]);
    }
    ASSERT_GT(change, 0.01);
    EXPECT_LE(std::sqrt(diff), 0.1 * std::sqrt(change));
}

// A factor of 1, no rise and a fixed step on a deck that never needs a
// split are the run without them, byte for byte.
TEST(StepControl, DefaultsLeaveTheRunAsItWas) {
    TempDir dir;
    test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
    const test::ProgramResult first = run_with_arguments({"-q", "dune1", "1"});
    ASSERT_EQ(first.status, 0);
    bool elapsed = false;
    const std::string plain = test::drop_elapsed_line(read_file("dune1.out"), &elapsed);
    const std::vector<std::vector<std::string>> variants = {
        {"--morfac", "1", "--sea-level-rise", "0"}, {"--fixed-step"}, {"--sea-level-rise", "-0"}};
    for (const auto& options : variants) {
        std::vector<std::string> args = {"-q"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"dune1", "1"});
        const test::ProgramResult r = run_with_arguments(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, first.err);
        EXPECT_EQ(test::first_difference(plain,
                                         test::drop_elapsed_line(read_file("dune1.out"), &elapsed)),
                  "")
            << options[0];
    }
}

// A rise of RATE m per year raises the level of every block by RATE times
// the morphological time (the factor times the model time), on the
// analytic tide and on a forcing series alike; the bed follows its own
// clock, the report's times stay those of the forcing.
TEST(StepControl, SeaLevelRiseRaisesEveryLevel) {
    struct Case {
        const char* name;
        std::vector<const char*> decks;
        std::vector<std::string> before; // a run that writes the series
        const char* id;
    } cases[] = {{"analytic", {"dune1.inp"}, {}, "dune1"},
                 {"series", {"write.inp", "read.inp"}, {"write", "1"}, "read"}};
    const char* folders[] = {"dune1", "roundtrip"};
    int f = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const char* deck : c.decks)
            test::copy_source_file(std::string("examples/") + folders[f] + "/" + deck, deck);
        ++f;
        if (!c.before.empty()) {
            ASSERT_EQ(run_with_arguments({"-q", c.before[0], c.before[1]}).status, 0);
        }
        ASSERT_EQ(run_with_arguments({"-q", c.id, "1"}).status, 0);
        const std::vector<double> still = levels(read_file(std::string(c.id) + ".out"));
        const test::ProgramResult r =
            run_with_arguments({"-q", "--morfac", "40", "--sea-level-rise", "0.75", c.id, "1"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.rfind("warning: morphological factor 40", 0), 0u) << r.err;
        const std::string report = read_file(std::string(c.id) + ".out");
        const std::vector<double> raised = levels(report);
        ASSERT_EQ(raised.size(), still.size());
        ASSERT_GE(raised.size(), 2u);
        // The last block is at one day: 40 days of bed, 0.75 * 40 / 365.25 m.
        EXPECT_NEAR(raised.back() - still.back(), 0.75 * 40.0 / 365.25, 0.011);
        EXPECT_NEAR(raised.front() - still.front(), 0.0, 0.011);
        EXPECT_NE(report.find("*** MODEL TIME:     1 d   0 h   0 m   0 s"), std::string::npos);
    }
}

// Values the options cannot take are refused before anything is touched,
// with the usage line and status 2.
TEST(StepControl, BadValuesAreRefusedWithTheUsageLine) {
    const struct {
        const char* option;
        const char* value;
    } cases[] = {
        {"--morfac", "0"},
        {"--morfac", "-2"},
        {"--morfac", "0.5"},
        {"--morfac", "ten"},
        {"--morfac", "nan"},
        {"--morfac", "inf"},
        {"--morfac", "5x"},
        {"--morfac", ""},
        {"--sea-level-rise", "fast"},
        {"--sea-level-rise", "1.5"},
        {"--sea-level-rise", "-1.01"},
        {"--sea-level-rise", "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        TempDir dir;
        test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
        const test::ProgramResult r = run_with_arguments({c.option, c.value, "dune1", "1"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(std::string(c.option) + ": "), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists("dune1.out"));
    }
}

} // namespace
} // namespace braxlin
