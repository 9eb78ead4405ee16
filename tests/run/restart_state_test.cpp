// Restart: a run of N + M days and a run of N days continued for M days
// from its saved state end with the same bed, layers and mud fractions, bit
// for bit, on every kind of forcing; the state file has its documented
// layout; a state from another deck or format version is refused unless
// forced, and a damaged or unfitting one always.
#include "run/restart_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/golden_support.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

using test::read_file;
using test::run_with_arguments;
using test::TempDir;
using test::write_file;

const SavedState read_state(const std::string& path) {
    return read_saved_state(path, 0, true);
}

// The array of the state by its place in the file's table.
std::vector<float> array_of(const SavedState& s, int32_t k) {
    const size_t n = static_cast<size_t>(s.nx);
    return {s.arrays.begin() + static_cast<long>(k * n),
            s.arrays.begin() + static_cast<long>((k + 1) * n)};
}

// The last block's rows of a report, without the ZB column (the initial
// bed, which after a restart is the restart's bed).
std::vector<std::string> last_rows_without_zb(const std::string& report) {
    const auto lines = test::split_lines(report);
    size_t last = 0;
    for (size_t n = 0; n < lines.size(); ++n)
        if (lines[n].rfind("*** MODEL TIME:", 0) == 0) last = n;
    std::vector<std::string> rows;
    for (size_t n = last; n < lines.size(); ++n)
        if (lines[n].size() == 182) rows.push_back(lines[n].substr(0, 15) + lines[n].substr(24));
    return rows;
}

struct RestartCase {
    const char* folder;
    std::vector<const char*> decks;
    std::vector<std::string> before; // a run that makes the case's input
    const char* id;
    int n_days;
    int m_days;
    std::string deck_text = {}; // a deck of its own, in place of the examples'
    // Options of the first and of the whole run; the restart takes the
    // factor from the state and the options in `every`.
    std::vector<std::string> options = {};
    std::vector<std::string> every = {};
};

// A profile whose middle has no sand above its hard layer (from X = 80 to
// 120 m the bed lies on it) under a flood current at the end of day 1:
// the layer there is exhausted when the state is saved, and the bed load
// of the next step moves towards equilibrium by the saved deficit FSAND.
const std::string EXHAUSTED_DECK = "'deltat' 30.0\n'resfle' 0\n'hsa   ' 1 1.0\n'tsa   ' 1 6.0\n"
                                   "'nwav  ' 1 3\nend\n<tab_1\n4\nx zb hard bs dx mud\n"
                                   "0 4 8 20 10 0\n80 4 4 20 10 0\n120 4 4 10 10 0\n"
                                   "200 4 8 10 10 0\n";

// Whether the saved state holds a sand layer exhausted at an interior point.
bool layer_exhausted(const SavedState& s) {
    const auto ps = std::make_unique<ProfileState>();
    give_profile(s, *ps);
    for (int32_t i = 2; i < s.nx; ++i)
        if (ps->FSAND[i] > 0.0f) return true;
    return false;
}

TEST(Restart, ContinuedRunEndsBitForBitAsOneRun) {
    const RestartCase cases[] = {
        {"dune1", {"dune1.inp"}, {}, "dune1", 1, 1},       // analytic tide and waves
        {"mudflat", {"mudflat.inp"}, {}, "mudflat", 1, 2}, // mud
        {"storm", {"storm.inp"}, {}, "storm", 2, 2},       // storm set-up, wave classes
        {"roundtrip", {"write.inp", "read.inp"}, {"write", "1"}, "read", 1, 2}, // series
        {"a layer exhausted at the restart", {}, {}, "bare", 1, 1, EXHAUSTED_DECK},
        // A morphological factor, kept in the state, and a rising sea.
        {"dune1",
         {"dune1.inp"},
         {},
         "dune1",
         1,
         1,
         "",
         {"--morfac", "7"},
         {"--sea-level-rise", "0.8"}},
    };
    for (const RestartCase& c : cases) {
        SCOPED_TRACE(c.folder);
        TempDir dir;
        for (const char* deck : c.decks)
            test::copy_source_file(std::string("examples/") + c.folder + "/" + deck, deck);
        if (!c.deck_text.empty()) write_file(std::string(c.id) + ".inp", c.deck_text);
        if (!c.before.empty()) {
            ASSERT_EQ(run_with_arguments({"-q", c.before[0], c.before[1]}).status, 0);
        }
        const std::string nm = std::to_string(c.n_days + c.m_days);
        const auto run = [&](std::vector<std::string> args, bool first) {
            if (first) args.insert(args.begin(), c.options.begin(), c.options.end());
            args.insert(args.begin(), c.every.begin(), c.every.end());
            args.insert(args.begin(), "-q");
            return run_with_arguments(args);
        };
        ASSERT_EQ(run({"--save-state", "full.state", c.id, nm}, true).status, 0);
        const std::string full_report = read_file(std::string(c.id) + ".out");
        ASSERT_EQ(run({"--save-state", "first.state", c.id, std::to_string(c.n_days)}, true).status,
                  0);
        const auto r = run({"--restart", "first.state", "--save-state", "second.state", c.id,
                            std::to_string(c.m_days)},
                           false);
        ASSERT_EQ(r.status, 0) << r.err;

        const SavedState full = read_state("full.state");
        const SavedState first = read_state("first.state");
        const SavedState second = read_state("second.state");
        if (!c.deck_text.empty()) {
            ASSERT_TRUE(layer_exhausted(first));
        }
        EXPECT_EQ(second.loop.step, full.loop.step);
        EXPECT_EQ(second.loop.morfac, full.loop.morfac);
        EXPECT_EQ(second.loop.morph_time, full.loop.morph_time);
        EXPECT_GT(second.loop.step, first.loop.step);
        EXPECT_EQ(second.loop.forcing.wave_class, full.loop.forcing.wave_class);
        EXPECT_EQ(second.loop.forcing.lookup.k, full.loop.forcing.lookup.k);
        EXPECT_EQ(second.loop.forcing.lookup.cycle_start, full.loop.forcing.lookup.cycle_start);
        ASSERT_EQ(second.nx, full.nx);
        // Every array, the bed (NEWZB, 7th), layers (DSAND, DMUD) and mud
        // fractions (PMUD) among them, but the initial bed ZB (6th).
        for (int32_t k = 0;
             k < static_cast<int32_t>(full.arrays.size() / static_cast<size_t>(full.nx)); ++k) {
            if (k == 5) continue;
            const auto a = array_of(full, k);
            const auto b = array_of(second, k);
            EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0)
                << "array " << k;
        }
        // The restarted report holds its own blocks: its time goes on from
        // the first run's, and its last block shows the same profile.
        const std::string report = read_file(std::string(c.id) + ".out");
        EXPECT_NE(report.find("LEGENDA"), std::string::npos);
        EXPECT_EQ(last_rows_without_zb(report), last_rows_without_zb(full_report));
        bool had_elapsed = false;
        EXPECT_EQ(test::drop_elapsed_line(report, &had_elapsed).find("*** MODEL TIME:     0 d"),
                  std::string::npos)
            << "every block lies after the first run";
    }
}

uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

uint32_t u32_at(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + static_cast<size_t>(k)]))
             << (8 * k);
    return v;
}

// The bytes as docs/restart.md describes them, read without the program's
// reader.
TEST(Restart, StateFileHasTheDocumentedLayout) {
    TempDir dir;
    test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
    ASSERT_EQ(run_with_arguments({"-q", "--save-state", "s.state", "dune1", "1"}).status, 0);
    const std::string b = read_file("s.state");
    ASSERT_GT(b.size(), 64u);
    EXPECT_EQ(b.substr(0, 8), "BRXSTATE");
    EXPECT_EQ(u32_at(b, 8), 2u);
    const uint32_t vlen = u32_at(b, 20);
    size_t at = 24 + vlen;
    const int32_t nx = static_cast<int32_t>(u32_at(b, at));
    const int32_t step = static_cast<int32_t>(u32_at(b, at + 4));
    float deltat = 0;
    double time = 0;
    std::memcpy(&deltat, &b[at + 8], 4);
    std::memcpy(&time, &b[at + 12], 8);
    EXPECT_EQ(nx, 21);
    EXPECT_EQ(step, 21600);
    EXPECT_EQ(deltat, 4.0f);
    EXPECT_EQ(time, 86400.0);
    double morph_time = 0;
    float morfac = 0;
    std::memcpy(&morph_time, &b[at + 20], 8);
    std::memcpy(&morfac, &b[at + 28], 4);
    EXPECT_EQ(morph_time, 86400.0);
    EXPECT_EQ(morfac, 1.0f);
    at += 32 + 4 * 5; // wave class, flux sum, lookup line and cycle start, series lines
    const uint32_t arrays = u32_at(b, at);
    EXPECT_EQ(arrays, 26u);
    at += 4;
    EXPECT_EQ(std::string(b.c_str() + at), "X");
    EXPECT_EQ(b.size(), at + arrays * (8 + 4 * 21) + 8);
    const std::string body = b.substr(0, b.size() - 8);
    uint64_t sum = 0;
    for (int k = 0; k < 8; ++k)
        sum |= static_cast<uint64_t>(
                   static_cast<unsigned char>(b[body.size() + static_cast<size_t>(k)]))
               << (8 * k);
    EXPECT_EQ(sum, fnv1a(body));
}

// A state of another deck, read with force, overrides the deck's traject
// columns where they differ: one warning per column, at its first point.
TEST(Restart, ForcedStateNamesEachDeckColumnItOverrides) {
    TempDir dir;
    test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
    ASSERT_EQ(run_with_arguments({"-q", "--save-state", "s.state", "dune1", "1"}).status, 0);
    const std::string deck = read_file("dune1.inp");
    // The deck with each (text, replacement) of `edits` made.
    const auto changed = [&](const std::vector<std::pair<std::string, std::string>>& edits) {
        std::string text = deck;
        for (const auto& [from, into] : edits)
            text.replace(text.find(from), from.size(), into);
        return text;
    };
    const std::pair<std::string, std::string> width{"100    3.0    8.0    10.0",
                                                    "100    3.0    8.0    20.0"};
    const std::pair<std::string, std::string> hard_layer{"200    2.0    8.0", "200    2.0    9.0"};
    const std::string bs = "warning: restart: the state's bs differs from the deck's at 19 points, "
                           "first at point 2 (X = 10.00 m): bs 11 in the deck, 10 in the state; "
                           "the state's is used\n";
    const std::string hard =
        "warning: restart: the state's hard differs from the deck's at 10 points, first at point "
        "12 (X = 110.00 m): hard 8.1 in the deck, 8 in the state; the state's is used\n";
    const struct Case {
        const char* what;
        std::string deck;
        std::string err;
    } cases[] = {
        {"another deck, the same profile", changed({{"lasting to day 2", "a note"}}), ""},
        {"a row's width", changed({width}), bs},
        {"a width and a hard layer", changed({width, hard_layer}), hard + bs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("other.inp", c.deck);
        const auto r =
            run_with_arguments({"-q", "--restart-force", "--restart", "s.state", "other", "1"});
        EXPECT_EQ(r.status, 0) << r.err;
        // The restart's lines; the run's own warnings at its end may follow.
        std::string restart_lines;
        for (const std::string& line : test::split_lines(r.err))
            if (line.rfind("warning: restart: ", 0) == 0) restart_lines += line + "\n";
        EXPECT_EQ(restart_lines, c.err) << r.err;
    }
}

TEST(Restart, RefusalsAreOneLineAndLeaveTheReport) {
    TempDir dir;
    test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
    ASSERT_EQ(run_with_arguments({"-q", "--save-state", "s.state", "dune1", "1"}).status, 0);
    const std::string state = read_file("s.state");
    const std::string deck = read_file("dune1.inp");

    // Another deck: a changed keyword value.
    std::string other = deck;
    other.replace(other.find("'deltat' 4.0"), 12, "'deltat' 4.00");
    write_file("other.inp", other);
    // A state file of another format version, its checksum made right.
    std::string newer = state.substr(0, state.size() - 8);
    newer[8] = 3;
    const uint64_t sum = fnv1a(newer);
    for (int k = 0; k < 8; ++k)
        newer.push_back(static_cast<char>(sum >> (8 * k)));
    write_file("newer.state", newer);
    std::string damaged = state;
    damaged[damaged.size() / 2] ^= 1;
    write_file("damaged.state", damaged);
    write_file("short.state", state.substr(0, state.size() - 1));
    write_file("text.state", "not a state\n");
    // A deck whose grid has other points.
    std::string coarse = deck;
    for (size_t at = coarse.find("10.0   10.0"); at != std::string::npos;
         at = coarse.find("10.0   10.0", at))
        coarse.replace(at, 11, "10.0   20.0");
    write_file("coarse.inp", coarse);

    struct Case {
        std::vector<std::string> args;
        const char* line; // the start of the one stop line
        bool forced_runs; // with --restart-force the run goes ahead
    } cases[] = {
        {{"--restart", "s.state", "other", "1"},
         "restart state s.state was saved from another deck",
         true},
        {{"--restart", "newer.state", "dune1", "1"},
         "restart state newer.state has format version 3",
         true},
        {{"--restart", "damaged.state", "dune1", "1"},
         "restart state damaged.state is damaged",
         false},
        {{"--restart", "short.state", "dune1", "1"}, "restart state short.state is damaged", false},
        {{"--restart", "text.state", "dune1", "1"},
         "restart state text.state is not a braxlin state file",
         false},
        {{"--restart", "missing.state", "dune1", "1"},
         "restart state missing.state cannot be read",
         false},
        {{"--save-state", "dune1.inp", "dune1", "1"},
         "--save-state dune1.inp would replace the input file",
         false},
        {{"--save-state", "dune1.out", "dune1", "1"},
         "--save-state dune1.out would replace the report file",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        for (const char* id : {"dune1", "other"})
            write_file(std::string(id) + ".out", "an earlier report\n");
        const auto r = run_with_arguments(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(read_file("dune1.out"), "an earlier report\n");
        EXPECT_EQ(read_file("other.out"), "an earlier report\n");

        std::vector<std::string> forced = c.args;
        forced.insert(forced.begin(), {"-q", "--restart-force"});
        if (c.args[0] != "--restart") continue;
        const auto f = run_with_arguments(forced);
        EXPECT_EQ(f.status, c.forced_runs ? 0 : 1) << f.err;
    }
    // A state that does not fit the grid is refused even when forced.
    const auto r = run_with_arguments({"--restart-force", "--restart", "s.state", "coarse", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("restart state s.state holds 21 grid points", 0), 0u) << r.err;
}

// A state continued with --restart-force at another time step: the model
// time goes on from the saved time at the deck's step (here twice the
// saved one), the morphological time with it.
TEST(Restart, ForcedRestartGoesOnAtTheDecksTimeStep) {
    TempDir dir;
    test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
    ASSERT_EQ(
        run_with_arguments({"-q", "--morfac", "3", "--save-state", "s.state", "dune1", "1"}).status,
        0);
    std::string deck = read_file("dune1.inp");
    deck.replace(deck.find("'deltat' 4.0"), 12, "'deltat' 8.0");
    write_file("dune1.inp", deck);
    const auto refused = run_with_arguments({"-q", "--restart", "s.state", "dune1", "1"});
    EXPECT_EQ(refused.status, 1);
    const auto r = run_with_arguments(
        {"-q", "--restart", "s.state", "--restart-force", "--save-state", "t.state", "dune1", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = read_file("dune1.out");
    EXPECT_NE(report.find("*** MODEL TIME:     1 d   0 h   0 m   8 s"), std::string::npos);
    EXPECT_NE(report.find("*** MODEL TIME:     2 d   0 h   0 m   0 s"), std::string::npos);
    const SavedState t = read_state("t.state");
    EXPECT_EQ(t.loop.step, 21600 + 10800);
    EXPECT_EQ(t.loop.deltat, 8.0f);
    EXPECT_EQ(t.loop.time, 2 * 86400.0);
    EXPECT_EQ(t.loop.morfac, 3.0f);
    EXPECT_EQ(t.loop.morph_time, 6 * 86400.0);
}

// The boundary flux of a chain of runs is summed in steps of the last run's
// deltat: continued at half the step, the chain's boundary volume is that of
// a run at the first step throughout, within what the shorter step changes,
// and far from counting the first day's steps at half their length.
TEST(Restart, FluxSumOfARestartAtAnotherStepKeepsTheVolume) {
    TempDir dir;
    test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
    ASSERT_EQ(run_with_arguments({"-q", "--save-state", "whole.state", "dune1", "2"}).status, 0);
    ASSERT_EQ(run_with_arguments({"-q", "--save-state", "s.state", "dune1", "1"}).status, 0);
    std::string deck = read_file("dune1.inp");
    deck.replace(deck.find("'deltat' 4.0"), 12, "'deltat' 2.0");
    write_file("dune1.inp", deck);
    ASSERT_EQ(run_with_arguments({"-q", "--restart", "s.state", "--restart-force", "--save-state",
                                  "t.state", "dune1", "1"})
                  .status,
              0);
    const SavedState whole = read_state("whole.state");
    const SavedState first = read_state("s.state");
    const SavedState chain = read_state("t.state");
    ASSERT_EQ(chain.loop.deltat, 2.0f);
    const double whole_volume = static_cast<double>(whole.loop.flux_sum) * 4.0;
    const double first_day = static_cast<double>(first.loop.flux_sum) * 4.0;
    const double chain_volume = static_cast<double>(chain.loop.flux_sum) * 2.0;
    // Counted at the saved step, the first day's steps would weigh half.
    ASSERT_GT(std::fabs(first_day), 0.1 * std::fabs(whole_volume));
    EXPECT_NEAR(chain_volume, whole_volume, 0.01 * std::fabs(whole_volume));
}

} // namespace
} // namespace braxlin
