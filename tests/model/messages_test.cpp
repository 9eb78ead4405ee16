// The catalogue of stops: a stop reaches the code that catches it with the
// kind of its entry, whichever layer raised it and whatever was put in front
// of its line on the way, so that a catcher can tell stops apart by kind.
#include "model/messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/free_format.h"
#include "common/run_stop.h"
#include "common/text_file.h"
#include "deck/keyword_table.h"
#include "deck/traject_table.h"
#include "forcing/time_series_file.h"
#include "model/model_types.h"
#include "setup/grid_generation.h"
#include "setup/input_rules.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

using test::TempDir;
using test::write_file;

// The traject table of the deck t.inp, read as a run reads it (a fault
// stops), and the grid built from it.
void build_grid(const std::string& rows) {
    write_file("t.inp", "<tab_1\n" + rows);
    InputFile in;
    open_input(in, "t.inp");
    auto table = std::make_unique<TrajectTable>();
    auto grid = std::make_unique<ProfileState>();
    try {
        read_traject_table(in, *table);
        int32_t nx = 0;
        genblk(*table, false, NMAX, nx, *grid);
    } catch (...) {
        close_input(in);
        throw;
    }
    close_input(in);
}

TEST(StopCatalogue, AStopReachesItsCatcherWithItsKind) {
    TempDir dir;
    struct Case {
        const char* what;
        std::function<void()> raise;
        StopKind kind;
        std::string line_start; // the caught line begins with it
    };
    const std::vector<Case> cases = {
        {"a grid larger than the model holds",
         [] { build_grid("2\nh\n0 5 8 10 0.01 0\n1000 3 8 10 10 0\n"); }, StopKind::grid_too_large,
         "genblk: nx > NMAX"},
        {"a traject fault, with the file and line put in front",
         [] { build_grid("3\nh\n0 5 8 10 10 0\n100 3 8 10 10 0\n100 2 8 10 10 0\n"); },
         StopKind::traject_x_not_increasing, "t.inp:6: traject table: x does not increase"},
        {"a deck without the series file's name",
         [] {
             write_file("s.inp", "end\n<tab_1\n");
             InputFile in;
             open_input(in, "s.inp");
             try {
                 find_series_name(in);
             } catch (...) {
                 close_input(in);
                 throw;
             }
         },
         StopKind::series_name_missing, "name of time series file not found"},
        {"a value the input rules refuse",
         [] {
             ModelParameters params = default_model_parameters();
             params.d50 = 0.0f;
             RuleInput in;
             in.params = &params;
             in.deck = "r.inp";
             std::vector<Finding> warnings;
             apply_input_rules(in, RulePhase::deck, warnings);
         },
         StopKind::input_refused, "r.inp: d50 = 0"},
        {"a read error of the file layer",
         [] {
             FreeFormatCursor c;
             begin_read_text(c, "x", "f.txt", 3);
             read_integer(c);
         },
         StopKind::read_error, "read error in f.txt, line 3: "},
        {"a write error of the file layer",
         [] {
             OutputFile out;
             if (!open_output(out, "/dev/full")) return;
             write_line(out, "a line");
             flush_output(out);
         },
         StopKind::write_error, "cannot write /dev/full: "},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << c.what << ": no stop";
        } catch (const RunStop& stop) {
            EXPECT_EQ(stop.kind, c.kind) << c.what << ": " << stop.message;
            EXPECT_EQ(stop.message.rfind(c.line_start, 0), 0u) << c.what << ": " << stop.message;
        }
    }
}

} // namespace
} // namespace braxlin
