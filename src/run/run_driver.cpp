// The run driver: asks for the project id and the number of days, opens the
// input deck and creates the report, hands over to the set-up and the
// simulation, and ends with the elapsed time. A stop on unusable input ends
// the run with its one console line; what was written stays complete.
#include "run/run_driver.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "common/free_format.h"
#include "common/run_stop.h"
#include "common/text_file.h"
#include "forcing/time_series_file.h"
#include "model/messages.h"
#include "model/model_parameters.h"
#include "model/model_types.h"
#include "run/run_clock.h"
#include "run/time_loop.h"
#include "setup/parameter_set.h"

namespace braxlin {

namespace {

constexpr size_t ID_FIELD = 24;
constexpr size_t ID_MAX = 20;

void console_line(std::FILE* out, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

// The project id: the first 24 characters of the answer, blank padded;
// an empty answer gives "braxlin".
std::string read_project_id(InputFile& console) {
    std::string id = read_line(console) ? console.line : std::string();
    if (id.size() > ID_FIELD) id.resize(ID_FIELD);
    id.resize(ID_FIELD, ' ');
    size_t n = id.find_last_not_of(' ');
    n = n == std::string::npos ? 0 : n + 1;
    if (n == 0) return "braxlin";
    return id.substr(0, n);
}

struct RunFiles {
    InputFile deck;
    OutputFile report;
    SeriesFile series;
    ~RunFiles() {
        close_output(series.out);
        close_input(series.in);
        close_output(report);
        close_input(deck);
    }
};

} // namespace

int run_program(std::FILE* console_in, std::FILE* console_out, std::FILE* console_err) {
    RunFiles files;
    try {
        InputFile console;
        console.fp = console_in;
        console.name = "console";

        console_line(console_out, msg::PROMPT_PROJECT);
        const std::string id = read_project_id(console);

        console_line(console_out, msg::PROMPT_DAYS);
        FreeFormatCursor answer;
        begin_read(answer, console);
        int32_t days = read_integer(answer);
        int32_t echo = 0;
        if (days < 0) {
            days = days == INT32_MIN ? INT32_MAX : -days;
            echo = 1;
        }

        RunClock clock;
        elapsed_text(clock, 0);

        if (id.size() > ID_MAX) stop_run("project id \"" + id + "\" is longer than 20 characters");
        const std::string deck_name = id + ".inp";
        const std::string report_name = id + ".out";

        if (!file_exists(deck_name)) stop_run(msg::INPUT_MISSING);
        if (!open_input(files.deck, deck_name)) stop_run("cannot open input file " + deck_name);
        if (!open_output(files.report, report_name))
            stop_run("cannot create report file " + report_name);

        auto params = std::make_unique<ModelParameters>();
        auto state = std::make_unique<ProfileState>();
        auto series = std::make_unique<ForcingSeries>();
        int32_t nx = 0;
        set_up_model(files.deck, files.report, files.series, NMAX, nx, *state, PROGRAM_VERSION,
                     echo, *params);

        SimulationOutput out;
        out.report = &files.report;
        out.series = &files.series;
        out.console = console_out;
        out.progress = console_err;
        run_simulation(out, *params, *state, *series, nx, days);

        const std::string elapsed = elapsed_text(clock, 1);
        console_line(console_out, " " + elapsed);
        write_line(files.report, "");
        write_line(files.report, elapsed);
        return 0;
    } catch (const RunStop& stop) {
        std::fflush(console_out);
        console_line(console_err, stop.message);
        return 1;
    } catch (const std::bad_alloc&) {
        std::fflush(console_out);
        console_line(console_err, "not enough memory for the model's arrays");
        return 1;
    }
}

} // namespace braxlin
