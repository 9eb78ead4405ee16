// Fuzz harness of the traject table reader: the bytes are an input deck
// whose table is read, given its mud fractions and turned into the grid;
// then the name of the series file is looked for and the file, when it
// exists, opened for reading (never for writing).
#include <memory>

#include "common/run_stop.h"
#include "common/text_file.h"
#include "deck/traject_table.h"
#include "forcing/time_series_file.h"
#include "fuzz_harnesses.h"
#include "model/model_parameters.h"
#include "model/model_types.h"
#include "setup/grid_generation.h"

namespace braxlin::fuzz {

int traject_table_input(const uint8_t* data, size_t size) {
    static const auto state = std::make_unique<ProfileState>();
    const std::string& path = write_scratch_file(data, size);
    InputFile deck;
    require(open_input(deck, path), "the scratch deck opens");
    SeriesFile series;
    try {
        TrajectTable table;
        read_traject_table(deck, table);
        require(table.n >= 2 && table.n <= NTRAJECT, "the row count lies in 2..300");
        ModelParameters params;
        const bool mud = apply_mud_fraction_rule(table, params);
        int32_t nx = 0;
        genblk(table, mud, NMAX, nx, *state);
        require(nx >= 1 && nx <= NMAX, "the grid holds 1..NMAX points");
        require(state->X[1] == 0.0f, "the first point lies at X = 0");
        open_time_series_file(deck, 1, series);
    } catch (const RunStop&) {
    }
    close_input(series.in);
    close_input(deck);
    return 0;
}

} // namespace braxlin::fuzz
