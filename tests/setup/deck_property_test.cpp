// A property of the model over the decks it accepts: a deck that the input
// rules do not refuse never puts a value that is not finite into its report,
// its bed never cuts into its hard layer and never rises above the highest
// water level the run has reached. Decks are generated from a fixed seed over the
// accepted domain, every keyword at its default, at either end of its sensible range or in between,
// with profiles, wave climates, schedules and series of the same kind; each runs in-process through
// the set-up and the time loop and is checked at every step.
//
// BRAXLIN_PROPERTY_DECKS sets the number of decks (the sanitizer stage of
// CI runs a larger sweep); a failure names the deck's number and keeps its
// text in the failure message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/run_stop.h"
#include "common/text_file.h"
#include "deck/keyword_table.h"
#include "model/messages.h"
#include "model/run_recorder.h"
#include "run/time_loop.h"
#include "setup/parameter_set.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

using test::TempDir;
using test::write_file;

// Steps checked of one deck; a longer run is checked over its first steps.
constexpr int32_t STEPS_CHECKED = 1500;

int32_t deck_count() {
    const char* env = std::getenv("BRAXLIN_PROPERTY_DECKS");
    if (env == nullptr) return 60;
    const long n = std::strtol(env, nullptr, 10);
    return n > 0 ? static_cast<int32_t>(n) : 60;
}

struct Generator {
    std::mt19937 rng;
    explicit Generator(uint32_t seed) : rng(seed) {}

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    int32_t pick(int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
};

std::string real_text(float v) {
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
}

// A keyword at its default (left out), at one end of its sensible range or
// in between.
void scalar_keyword(Generator& g, const KeywordInfo& info, std::string& deck) {
    const int32_t choice = g.pick(0, 4);
    if (choice == 0) return;
    float v = choice == 1   ? info.range_min
              : choice == 2 ? info.range_max
                            : g.uniform(info.range_min, info.range_max);
    if (info.int_field != nullptr) {
        deck += test::keyword_line(info.name, std::to_string(static_cast<int32_t>(std::lround(v))));
        return;
    }
    deck += test::keyword_line(info.name, real_text(v));
}

struct GeneratedDeck {
    std::string text;
    std::string series; // the series file's text in series mode
    int32_t days = 1;
};

GeneratedDeck generate(Generator& g) {
    GeneratedDeck d;
    std::string& deck = d.text;
    const int32_t mode = g.pick(0, 5) == 0 ? 1 : (g.pick(0, 4) == 0 ? -1 : 0);
    deck += test::keyword_line("table", std::to_string(mode));
    // Mostly a time step that spreads the checked steps over the run; at
    // times one at an end: very short, an hour, or the whole run.
    d.days = g.pick(0, 3);
    const float ends[] = {0.01f, 1.0f, 3600.0f, 86400.0f * static_cast<float>(d.days)};
    const float deltat = g.chance(0.25) ? ends[g.pick(0, 3)] : g.uniform(5.0f, 900.0f);
    deck += test::keyword_line("deltat", real_text(deltat > 0.0f ? deltat : 4.0f));
    const int32_t resfle[] = {0, -1, -2, -3};
    if (g.chance(0.8)) {
        deck += test::keyword_line("resfle", std::to_string(resfle[g.pick(0, 3)]));
    } else {
        deck += test::keyword_line("resfle", "2 2 " + std::to_string(g.pick(3, 6)));
    }
    // Now and then a keyword just inside the edge of what is refused; the
    // first entry of a keyword wins, so it goes before the others.
    struct Edge {
        const char* name;
        const char* value;
    };
    static const Edge edges[] = {
        {"d50", "1e-7"},   {"d90", "1e-7"},     {"rhos", "1026"},    {"rhow", "500"},
        {"por", "0.999"},  {"por", "0.001"},    {"te", "-19.99"},    {"rks", "1e-6"},
        {"t_per", "0.01"}, {"alfa_f", "179.9"}, {"alfa_e", "179.9"}, {"wsand", "0"},
        {"game", "0"},     {"alfad", "0"},      {"wsmud", "0"},      {"ucsand", "-1"},
        {"gamsl", "10"},   {"hstorm", "-20"},   {"amp_h", "10"},     {"amp_v", "5"},
        {"rnp", "0"},      {"bh", "50"},        {"ro", "10"},        {"gambh1", "0"},
        {"pmud", "-1"},    {"ucmud", "0"},      {"gamb", "10"},      {"gams", "10"},
        {"rncr", "5"},     {"vcons", "-3"},     {"xrfld", "0"},      {"xrebb", "100000"},
        {"amp_v", "50"},   {"vcons", "50"},     {"game", "1000"},    {"rnp", "5"},
        {"rnp", "-5"},     {"amp_h", "0"},      {"amp_v", "0"},      {"amp_h", "20"},
        {"amp_h", "-20"},  {"hstorm", "20"},    {"amp_h2", "20"},    {"gamsb", "0"},
        {"gamsb", "1"},    {"rhos", "25000"},   {"te", "100"},       {"rncr", "10"},
        {"rncr", "-10"},
    };
    for (int32_t e = 0; e < 3; ++e) {
        if (!g.chance(0.3)) continue;
        const Edge& edge = edges[g.pick(0, static_cast<int32_t>(std::size(edges)) - 1)];
        deck += test::keyword_line(edge.name, edge.value);
    }
    for (const KeywordInfo& info : MODEL_KEYWORDS) {
        if (info.real_field == nullptr && info.int_field == nullptr) continue;
        if (info.index == KW_TABLE || info.index == KW_DELTAT) continue;
        // The second tide's period is refused at 0 while amp_h2 > 0; it is
        // given a period so that most such decks run.
        if (info.index == KW_T_PER2) {
            deck += test::keyword_line(info.name, real_text(g.uniform(1.0f, 1000.0f)));
            continue;
        }
        scalar_keyword(g, info, deck);
    }
    // The wave climate: one to three classes, heights and periods in range.
    const int32_t classes = g.pick(1, 3);
    std::string hsa = std::to_string(classes);
    std::string tsa = hsa;
    std::string nwav = hsa;
    for (int32_t j = 1; j <= classes; ++j) {
        hsa += ' ';
        hsa += real_text(g.chance(0.2) ? 0.0f : (g.chance(0.05) ? 100.0f : g.uniform(0.0f, 15.0f)));
        tsa += ' ';
        tsa += real_text(g.chance(0.05) ? 1000.0f : g.uniform(1.0f, 30.0f));
        nwav += ' ';
        nwav += std::to_string(j);
    }
    // Mostly the whole climate; sometimes keywords left to their markers.
    if (g.chance(0.9)) deck += test::keyword_line("hsa", hsa);
    if (g.chance(0.9)) deck += test::keyword_line("tsa", tsa);
    if (g.chance(0.9)) deck += test::keyword_line("nwav", nwav);
    deck += "end\n";

    // The profile: two to four rows, depths of a sea bed or a tidal flat.
    const int32_t rows = g.pick(2, 4);
    deck += "<tab_1\n" + std::to_string(rows) + "\nx zb hard bs dx mud\n";
    float x = 0.0f;
    const bool mud_rows = g.chance(0.3);
    for (int32_t i = 1; i <= rows; ++i) {
        const float bed = g.chance(0.2) ? g.uniform(-1.0f, 0.5f) : g.uniform(0.5f, 15.0f);
        const float hard = g.chance(0.1) ? bed - 0.5f : bed + g.uniform(0.0f, 10.0f);
        const float width = g.uniform(1.0f, 100.0f);
        const float dx = g.uniform(2.0f, 50.0f);
        const float mud = mud_rows ? g.uniform(0.0f, 1.0f) : 0.0f;
        deck += real_text(x) + " " + real_text(bed) + " " + real_text(hard) + " " +
                real_text(width) + " " + real_text(dx) + " " + real_text(mud) + "\n";
        x += dx * static_cast<float>(g.pick(1, 20));
    }
    if (mode != 0) deck += "<tab_2\ns.tss\n";
    if (mode > 0) {
        const int32_t lines = g.pick(2, 5);
        d.series = "*\n" + std::to_string(lines) + "\ntime level velocity alfa_f alfa_e Hs Tp\n";
        float minute = 0.0f;
        for (int32_t i = 1; i <= lines; ++i) {
            d.series +=
                real_text(minute) + " " + real_text(g.uniform(-3.0f, 3.0f)) + " " +
                real_text(g.uniform(-2.0f, 2.0f)) + " " + real_text(g.uniform(1.0f, 179.0f)) + " " +
                real_text(g.uniform(1.0f, 179.0f)) + " " + real_text(g.uniform(0.0f, 10.0f)) + " " +
                real_text(g.chance(0.1) ? 0.01f : g.uniform(0.5f, 20.0f)) + "\n";
            minute += g.uniform(10.0f, 400.0f);
        }
    }
    return d;
}

struct EnoughSteps {};

// Checks the state at every step and stops the run after STEPS_CHECKED.
class StateChecker : public RunRecorder {
  public:
    std::string fault;
    float highest_level = -1.0e30f;

    void start(const RunStartView&) override {}
    bool due(int32_t, double, bool) override { return true; }
    void record(const StepView& v) override {
        if (!fault.empty()) return;
        const ProfileState& s = *v.state;
        const struct {
            const char* name;
            const float* a;
        } arrays[] = {
            {"DEPTH", s.DEPTH}, {"UM", s.UM},       {"FI", s.FI},       {"UME", s.UME},
            {"R", s.R},         {"UMAX", s.UMAX},   {"U*", s.USTAR},    {"BLTEQ", s.BLTEQ},
            {"SLTEQ", s.SLTEQ}, {"SLT", s.SLT},     {"MLTEQ", s.MLTEQ}, {"NEWZB", s.NEWZB},
            {"PMUD", s.PMUD},   {"MLT", s.MLT},     {"CMUDE", s.CMUDE}, {"DSAND", s.DSAND},
            {"DMUD", s.DMUD},   {"BSEFF", s.BSEFF}, {"QSAND", s.QSAND}};
        for (const auto& arr : arrays) {
            for (int32_t i = 1; i <= v.nx; ++i) {
                if (std::isfinite(arr.a[i])) continue;
                fault = "step " + std::to_string(v.step) + ": " + arr.name + "(" +
                        std::to_string(i) + ") = " + std::to_string(arr.a[i]);
                return;
            }
        }
        const float heads[] = {v.level, v.dstar, v.ucr, v.cprime};
        for (const float h : heads) {
            if (!std::isfinite(h)) {
                fault = "step " + std::to_string(v.step) + ": a head line value is " +
                        std::to_string(h);
                return;
            }
        }
        // The bed never cuts into its hard layer (depths are positive down).
        const float slack = 1.0e-3f;
        for (int32_t i = 1; i <= v.nx; ++i) {
            if (s.NEWZB[i] > s.HARD[i] + slack) {
                fault = "step " + std::to_string(v.step) + ": bed below the hard layer at point " +
                        std::to_string(i);
                return;
            }
        }
        // Nor does it rise above the highest water level the run has
        // reached (where it did not start above it).
        highest_level = std::fmax(highest_level, v.level);
        for (int32_t i = 1; i <= v.nx; ++i) {
            const float top = std::fmin(s.ZB[i], -highest_level);
            if (s.NEWZB[i] >= top - slack) continue;
            fault = "step " + std::to_string(v.step) + ": bed at point " + std::to_string(i) +
                    " rises to " + std::to_string(-s.NEWZB[i]) +
                    " m, above the highest water level " + std::to_string(highest_level) + " m";
            return;
        }
        if (v.step >= STEPS_CHECKED) throw EnoughSteps{};
    }
    void balance(const BalanceView& b) override {
        if (!fault.empty()) return;
        if (!std::isfinite(b.sedimentation) || !std::isfinite(b.erosion) ||
            !std::isfinite(b.boundaries))
            fault = "the sediment balance is not finite";
    }
};

// Runs a deck in-process; empty when it ran soundly or stopped with its one
// line (a refusal, or the stop of an unstable run; `refused` tells which),
// otherwise what went wrong.
std::string run_generated(const GeneratedDeck& d, bool& refused) {
    refused = false;
    write_file("p.inp", d.text);
    if (!d.series.empty()) write_file("s.tss", d.series);
    InputFile deck;
    OutputFile report;
    SeriesFile series_file;
    if (!open_input(deck, "p.inp") || !open_output(report, "p.out")) return "cannot open the files";
    auto params = std::make_unique<ModelParameters>();
    auto state = std::make_unique<ProfileState>();
    auto series = std::make_unique<ForcingSeries>();
    StateChecker checker;
    std::string outcome;
    try {
        SetUpChecks checks;
        checks.days = d.days;
        int32_t nx = 0;
        set_up_model(deck, report, series_file, NMAX, nx, *state, "test", 0, *params, &checks);
        SimulationOutput out;
        out.report = &report;
        out.series = &series_file;
        out.information = false;
        out.recorder = &checker;
        run_simulation(out, *params, *state, *series, nx, d.days);
    } catch (const EnoughSteps&) {
    } catch (const RunStop& stop) {
        // A run whose bed becomes unstable (a long step under strong
        // forcing) stops itself in the time loop: a sound outcome, checked
        // up to that step.
        if (stop.kind == StopKind::unstable_bed) {
            close_output(report);
            close_output(series_file.out);
            close_input(series_file.in);
            close_input(deck);
            return checker.fault;
        }
        // A refusal (or another stop of the set-up) ends the deck here.
        refused = true;
        outcome = stop.message;
        if (std::getenv("BRAXLIN_PROPERTY_VERBOSE") != nullptr)
            std::fprintf(stderr, "refused: %s\n", outcome.c_str());
    }
    close_output(report);
    close_output(series_file.out);
    close_input(series_file.in);
    close_input(deck);
    if (refused) return "";
    return checker.fault;
}

TEST(DeckProperty, AcceptedDecksGiveFiniteReportsAndPhysicalBeds) {
    TempDir dir;
    Generator g(20260923u);
    const int32_t count = deck_count();
    int32_t refused_count = 0;
    for (int32_t n = 1; n <= count; ++n) {
        const GeneratedDeck d = generate(g);
        bool refused = false;
        const std::string fault = run_generated(d, refused);
        if (refused) ++refused_count;
        ASSERT_EQ(fault, "") << "deck " << n << " of seed 20260923:\n"
                             << d.text << (d.series.empty() ? "" : "series:\n" + d.series);
    }
    // The generator stays in the accepted domain for most decks.
    EXPECT_LT(refused_count, count / 4) << refused_count << " of " << count << " refused";
}

} // namespace
} // namespace braxlin
