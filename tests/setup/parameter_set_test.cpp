// The model set-up: the report head and echo, the settings copied from the
// keyword section (angle floor, forcing mode, wave climate, resfle), the
// stops of the set-up, and a whole run of the example deck.
#include "setup/parameter_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/run_stop.h"
#include "common/version.h"
#include "deck/keyword_table.h"
#include "support/golden_support.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

using test::read_file;
using test::run_in_process;
using test::source_path;
using test::TempDir;
using test::write_file;

// A keyword line of a deck.
const auto kw = test::keyword_line;

// A two-row profile: 100 m at 50 m spacing, so three points.
const char* const PROFILE = "<tab_1\n2\nx zb hard bs dx mud\n0 5 8 10 50 0\n100 3 8 10 50 0\n";

struct SetUpResult {
    ModelParameters params;
    std::unique_ptr<ProfileState> state = std::make_unique<ProfileState>();
    int32_t nx = -1;
    std::string report;
    std::string stop; // console line of a stop, "" when the set-up completed
};

SetUpResult set_up(const std::string& deck, int32_t echo = 0) {
    TempDir dir;
    write_file("s.inp", deck);
    SetUpResult r;
    InputFile in;
    OutputFile out;
    SeriesFile series;
    open_input(in, "s.inp");
    open_output(out, "s.out");
    try {
        set_up_model(in, out, series, NMAX, r.nx, *r.state, PROGRAM_VERSION, echo, r.params);
    } catch (const RunStop& stop) {
        r.stop = stop.message;
    }
    close_input(in);
    close_output(out);
    r.report = read_file("s.out");
    return r;
}

// A list keyword with n values of 1, continued over lines of 50 values.
std::string long_list(const char* name, int n) {
    std::string text = kw(name, std::to_string(n));
    for (int i = 0; i < n; i += 50) {
        std::string line(9, ' ');
        for (int j = i; j < n && j < i + 50; ++j)
            line += j == i ? "1" : " 1";
        text += line + "\n";
    }
    return text;
}

TEST(ModelSetUp, ReportHeadAndAllDefaultsEcho) {
    const std::string deck = std::string(" \nend\n") + PROFILE;
    SetUpResult r = set_up(deck, 1);
    ASSERT_EQ(r.stop, "");
    const auto lines = test::split_lines(r.report);
    ASSERT_EQ(lines.size(), 5u + 46u + 1u);
    EXPECT_EQ(lines[0], test::VERSION_LINE);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "ECHO INPUT:");
    EXPECT_EQ(lines[4], "");
    for (const KeywordInfo& info : MODEL_KEYWORDS) {
        std::string name = info.name;
        name.resize(6, ' ');
        const bool real = info.type == KEYWORD_REAL || info.type == KEYWORD_REAL_LIST;
        const bool none =
            real ? info.real_default == REAL_NO_DEFAULT : info.int_default == INT_NO_DEFAULT;
        const std::string head =
            " " + name + (none ? " NOT FOUND, NO DEFAULT " : " NOT FOUND, ASSUMED= ");
        EXPECT_EQ(lines[4 + info.index].substr(0, head.size()), head);
        if (none) {
            EXPECT_EQ(lines[4 + info.index], head);
        }
    }
    EXPECT_EQ(lines[51], " iret = 5");

    // Missing lists carry their marker as a single value into the model.
    EXPECT_EQ(r.params.hsa_count, 1);
    EXPECT_EQ(r.params.hsa[1], 9999.9f);
    EXPECT_EQ(r.params.wave_classes, 1);
    EXPECT_EQ(r.params.nwav[1], 999999);
    EXPECT_EQ(r.params.schedule_mode, 1);
    EXPECT_EQ(r.params.resfle[1], 999999);
    EXPECT_EQ(r.params.wsmud, 0.00005f);
    EXPECT_EQ(r.params.deltat, 4.0f);
    EXPECT_EQ(r.params.iswr, 1);
    EXPECT_EQ(r.params.ibedtr, 1);
    EXPECT_EQ(r.nx, 3);
    EXPECT_EQ(r.state->ZB0[2], 4.0f);

    // Without the echo flag the report holds the version line alone.
    r = set_up(deck, 0);
    EXPECT_EQ(r.report, test::VERSION_LINE + "\n");
}

TEST(ModelSetUp, AnglesHaveAFloorOfFiveDegrees) {
    struct Case {
        const char* given;
        float angle;
    } cases[] = {{"3.0", 5.0f}, {"-10.0", 5.0f}, {"90.0", 90.0f}, {"5.5", 5.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const SetUpResult r =
            set_up(kw("alfa_f", c.given) + kw("alfa_e", c.given) + "e\n" + PROFILE);
        EXPECT_EQ(r.params.alfa_f, c.angle);
        EXPECT_EQ(r.params.alfa_e, c.angle);
    }
}

TEST(ModelSetUp, ForcingModeIsTheSignOfTable) {
    struct Case {
        const char* given;
        int32_t mode;
    } cases[] = {{"7", 1}, {"-2", -1}, {"0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        TempDir dir;
        write_file("f.inp", kw("table", c.given) + "e\n");
        InputFile in;
        OutputFile out;
        open_input(in, "f.inp");
        KeywordTable table;
        fill_model_keyword_table(table);
        KeywordStore store;
        int32_t iret = 0;
        read_keyword_section(0, in, out, table, store, iret);
        close_input(in);
        ModelParameters p;
        copy_scalar_settings(store, p);
        EXPECT_EQ(p.forcing_mode, c.mode);
        EXPECT_EQ(p.table, std::stoi(c.given));
    }
}

TEST(ModelSetUp, ResfleGivesTheScheduleMode) {
    struct Case {
        const char* given;
        const char* then; // a keyword line after resfle
        int32_t mode;
        std::vector<int32_t> list; // places 1..5
    } cases[] = {
        {"-1", "", -1, {0, 0, 0, 0, 0}},             // a negative count: the single value -1
        {"1 0", "", 0, {0, 0, 0, 0, 0}},             // a list of one value, 0
        {"2 1 3", "", 2, {1, 3, 0, 0, 0}},           // two cycles
        {"2 -1 5", "", -1, {0, 0, 0, 0, 0}},         // a first value not positive is the mode
        {"0", "", 0, {0, 0, 0, 0, 0}},               // an empty list
        {"0", "iswr", 0, {0, 0, 0, 0, 0}},           // ... also when the next integer is negative
        {"7 1 2 3 4 5 6 7", "", 7, {1, 2, 3, 4, 5}}, // count kept, five copied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const SetUpResult r =
            set_up(kw("resfle", c.given) + (*c.then ? kw(c.then, "-1") : "") + "e\n" + PROFILE);
        ASSERT_EQ(r.stop, "");
        EXPECT_EQ(r.params.schedule_mode, c.mode);
        EXPECT_EQ(std::vector<int32_t>(r.params.resfle + 1, r.params.resfle + 6), c.list);
    }
}

TEST(ModelSetUp, WaveClimate) {
    SetUpResult r = set_up(kw("nwav", "3 10 20 30") + kw("hsa", "3 0.5 1.0 1.5") +
                           kw("tsa", "3 4 6 8") + "e\n" + PROFILE);
    EXPECT_EQ(r.params.wave_classes, 3);
    EXPECT_EQ(r.params.nwav[3], 30);
    EXPECT_EQ(r.params.hsa_count, 3);
    EXPECT_EQ(r.params.hsa[2], 1.0f);
    EXPECT_EQ(r.params.tsa_count, 3);
    EXPECT_EQ(r.params.tsa[3], 8.0f);

    r = set_up(kw("nwav", "0") + kw("hsa", "-1") + "e\n" + PROFILE);
    EXPECT_EQ(r.params.wave_classes, 0);
    EXPECT_EQ(r.params.hsa_count, 1);
    EXPECT_EQ(r.params.hsa[1], -1.0f);

    // Twenty classes fit; the twenty-first does not.
    r = set_up(long_list("tsa", 20) + "e\n" + PROFILE);
    EXPECT_EQ(r.stop, "");
    EXPECT_EQ(r.params.tsa_count, 20);
    for (const char* name : {"hsa", "tsa", "nwav"}) {
        r = set_up(long_list(name, 21) + "e\n" + PROFILE);
        EXPECT_EQ(r.stop,
                  std::string("too many values for keyword ") + name + ": 21 given, room for 20");
    }
}

TEST(ModelSetUp, StopsOfTheSetUp) {
    struct Case {
        const char* what;
        std::string deck;
        std::string report_tail; // last line of the report
        const char* message;
    } cases[] = {
        {"integer store full", long_list("nwav", 300) + "e\n" + PROFILE, " iret = 3",
         "keyword section holds more than 300 integer values"},
        {"real store full", long_list("hsa", 300) + "e\n" + PROFILE, " iret = 4",
         "keyword section holds more than 300 real values"},
        {"no traject table", kw("d50", "0.0002") + "e\n", test::VERSION_LINE,
         "traject table not found"},
        {"grid too large",
         kw("d50", "0.0002") + "e\n<tab_1\n2\n\n0 5 8 10 0.01 0\n100 5 8 10 1 0\n",
         test::VERSION_LINE, "genblk: nx > NMAX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SetUpResult r = set_up(c.deck);
        EXPECT_EQ(r.stop, c.message);
        const auto lines = test::split_lines(r.report);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.report_tail);
    }
}

TEST(ModelSetUp, MudFractionsFromTheTable) {
    SetUpResult r = set_up(std::string("e\ne\n<tab_1\n2\n\n0 5 8 10 50 -0.3\n100 5 8 10 50 0\n"));
    EXPECT_EQ(r.params.pmud, -1.0f);
    EXPECT_EQ(r.state->PMUD[1], 0.3f);
    EXPECT_EQ(r.state->PMUD[3], 0.3f);

    // The keyword alone still switches mud on, with no fraction per point.
    r = set_up(kw("pmud", "-1") + "e\n" + PROFILE);
    EXPECT_EQ(r.params.pmud, -1.0f);
    EXPECT_EQ(r.state->PMUD[2], 0.0f);
}

TEST(ModelSetUp, ExampleDeckRunsWithEcho) {
    TempDir dir;
    write_file("dune1.inp", read_file(source_path("examples/dune1/dune1.inp")));
    const auto r = run_in_process("dune1\n-2\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string report = read_file("dune1.out");
    const std::string head = test::VERSION_LINE + "\n\n\nECHO INPUT:\n\n"
                                                  " deltat= 4.0\n resfle= -3\n table = 0\n";
    EXPECT_EQ(report.substr(0, head.size()), head);
    EXPECT_NE(report.find(" amp_v = 0.7\n d50   = 0.00025\n pmud   NOT FOUND, ASSUMED= 0.0\n"),
              std::string::npos);
    EXPECT_EQ(report.find("iret"), std::string::npos);

    // A stop in the set-up leaves what was written and ends with its line.
    write_file("big.inp",
               kw("d50", "0.0002") + "e\n<tab_1\n2\n\n0 5 8 10 0.001 0\n10 5 8 10 1 0\n");
    const auto s = run_in_process("big\n-1\n");
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.err, "genblk: nx > NMAX\n");
    const auto lines = test::split_lines(read_file("big.out"));
    ASSERT_EQ(lines.size(), 5u + 46u + 1u);
    EXPECT_EQ(lines[5], " d50   = 2e-04");
    EXPECT_EQ(lines.back(), " iret = 5");
}

} // namespace
} // namespace braxlin
