// The run driver: asks for the project id and the number of days, opens the
// input deck and creates the report, hands over to the set-up and the
// simulation, and ends with the elapsed time. A stop on unusable input ends
// the run with its one console line; what was written stays complete.
#include "run/run_driver.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "common/free_format.h"
#include "common/run_stop.h"
#include "common/text_file.h"
#include "common/version.h"
#include "common/zeroed_record.h"
#include "deck/keyword_table.h"
#include "forcing/time_series_file.h"
#include "model/messages.h"
#include "model/model_parameters.h"
#include "model/model_types.h"
#include "report/netcdf_output.h"
#include "run/run_clock.h"
#include "run/thread_count.h"
#include "run/time_loop.h"
#include "setup/parameter_set.h"

namespace braxlin {

namespace {

constexpr size_t ID_FIELD = 24;
constexpr size_t ID_MAX = 20;

// The full path of a file name in the working directory (the -C folder
// while the run is in it).
std::string absolute_path(const std::string& name) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(name, error);
    return error ? name : full.lexically_normal().string();
}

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

// Goes back to the directory the run started in, once the run has
// changed to the one of -C.
struct WorkingDirectory {
    std::string start;
    ~WorkingDirectory() {
        if (!start.empty() && ::chdir(start.c_str()) != 0) return;
    }
};

// Takes the report for this run: locked against a second run, refused when
// it is the deck under another name, and only then emptied.
void open_report(OutputFile& report, const std::string& name, const InputFile& deck) {
    switch (lock_output(report, name, {deck.fp})) {
    case LockResult::ok:
        break;
    case LockResult::in_use:
        stop_run(msg::report_in_use(name));
    case LockResult::same_file:
        stop_run(msg::report_is_deck(name));
    case LockResult::cannot_open:
        stop_run(msg::report_not_created(name));
    }
    if (!start_output(report)) stop_run(msg::report_not_created(name));
}

// Stops the run when an extra output file named on the command line would
// replace one of the run's own files (`what` names it in the message).
void check_extra_file(const char* option, const std::string& name, const std::string& kept,
                      const char* what) {
    if (!name.empty() && !kept.empty() && (name == kept || same_file(name, kept)))
        stop_run(msg::extra_file_replaces(option, name, what));
}

// The information lines that close a run: the elapsed time and, outside
// the dialogue, the report written (none with --quiet).
void closing_lines(const RunOptions& options, std::FILE* out, const std::string& elapsed,
                   const std::string& report_name) {
    if (options.quiet) return;
    console_line(out, " " + elapsed);
    if (options.dialogue) return;
    const std::string where =
        options.directory.empty() ? report_name : options.directory + "/" + report_name;
    console_line(out, " report written: " + where);
}

// The run's NetCDF file as the command line asks for it (none: nullptr).
std::unique_ptr<RunRecorder> netcdf_output_of(const RunOptions& options, const std::string& id,
                                              const ModelParameters& params) {
    if (options.netcdf.empty()) return nullptr;
    NetcdfSettings settings;
    settings.path = options.netcdf;
    settings.every = options.netcdf_every;
    settings.start_date = options.start_date;
    settings.id = id;
    settings.version = PROGRAM_VERSION;
    settings.command = options.command;
    if (options.netcdf_compression >= 0) settings.compression = options.netcdf_compression;
    settings.points = options.netcdf_points;
    settings.keywords = keyword_settings(params);
    return make_netcdf_recorder(settings);
}

// The step control of the run: a continued run keeps the morphological
// factor of its state unless the command line gives one.
StepControl step_control_of(const RunOptions& options, const SavedState& saved) {
    StepControl control;
    control.fixed_step = options.fixed_step;
    control.morfac = options.morfac;
    if (!options.restart.empty() && !options.morfac_given) control.morfac = saved.loop.morfac;
    control.sea_level_rise = options.sea_level_rise;
    return control;
}

} // namespace

int run_program(std::FILE* console_in, std::FILE* console_out, std::FILE* console_err) {
    return run_program(RunOptions{}, console_in, console_out, console_err);
}

int run_program(const RunOptions& options, std::FILE* console_in, std::FILE* console_out,
                std::FILE* console_err) {
    RunFiles files;
    WorkingDirectory cwd;
    try {
        InputFile console;
        console.fp = console_in;
        console.name = "console";

        if (!options.directory.empty()) {
            char buf[4096];
            if (::getcwd(buf, sizeof buf) == nullptr) stop_run(msg::working_directory_unreadable());
            if (::chdir(options.directory.c_str()) != 0)
                stop_run(msg::directory_not_entered(options.directory));
            cwd.start = buf;
        }
        if (options.threads >= 0) set_thread_count(options.threads);
        // A build without NetCDF, or a netCDF library that cannot be
        // opened, says so before any file is touched.
        if (!options.netcdf.empty()) require_netcdf_output();

        std::string id = options.id;
        if (options.dialogue) {
            console_line(console_out, msg::PROMPT_PROJECT);
            id = read_project_id(console);
        }

        int32_t days = options.days;
        if (!options.days_given) {
            console_line(console_out, msg::PROMPT_DAYS);
            FreeFormatCursor answer;
            begin_read(answer, console);
            days = read_integer(answer);
        }
        int32_t echo = 0;
        if (days < 0) {
            days = days == INT32_MIN ? INT32_MAX : -days;
            echo = 1;
        }

        RunClock clock;
        elapsed_text(clock, 0);

        if (id.size() > ID_MAX) stop_run(msg::project_id_too_long(id));
        const std::string deck_name = id + ".inp";
        const std::string report_name = id + ".out";

        const FileKind deck_kind = file_kind(deck_name);
        if (deck_kind == FileKind::missing) stop_run(msg::input_missing(deck_name));
        if (deck_kind != FileKind::regular) stop_run(msg::input_not_regular());
        // The extra output files named on the command line.
        const std::pair<const char*, const std::string*> extra_files[] = {
            {"--netcdf", &options.netcdf}, {"--save-state", &options.save_state}};
        for (auto [option, name] : extra_files) {
            check_extra_file(option, *name, deck_name, "input file");
            check_extra_file(option, *name, report_name, "report file");
        }
        if (!options.netcdf.empty() && options.netcdf == options.save_state)
            stop_run(msg::extra_files_same(options.netcdf));
        // The state is checked against the deck before the report is touched.
        const uint64_t hash = deck_hash(deck_name);
        SavedState saved;
        if (!options.restart.empty())
            saved = read_saved_state(options.restart, hash, options.restart_force);
        if (!open_input(files.deck, deck_name)) stop_run(msg::input_not_opened(deck_name));
        open_report(files.report, report_name, files.deck);

        auto params = std::make_unique<ModelParameters>();
        // The profile and the series are sized for the largest grid and
        // series; only the part a run uses becomes resident.
        const auto state = make_zeroed_record<ProfileState>();
        const auto series = make_zeroed_record<ForcingSeries>();
        int32_t nx = 0;
        SetUpChecks checks;
        checks.days = days;
        set_up_model(files.deck, files.report, files.series, NMAX, nx, *state, PROGRAM_VERSION,
                     echo, *params, &checks);
        for (const Finding& w : checks.warnings)
            console_line(console_err, finding_text(w));
        if (!options.dialogue && days == 0) console_line(console_err, msg::NO_STEP_TAKEN);

        if (!options.restart.empty()) {
            check_state_fits(saved, options.restart, nx, params->deltat, options.restart_force);
            for (const std::string& w : state_overrides(saved, *state))
                console_line(console_err, w);
        }
        // Nor may they replace the forcing series the deck names.
        for (const std::string* series_name : {&files.series.in.name, &files.series.out.name}) {
            for (auto [option, name] : extra_files)
                check_extra_file(option, *name, *series_name, "time series file");
        }

        std::unique_ptr<RunRecorder> netcdf = netcdf_output_of(options, id, *params);

        SimulationOutput out;
        out.recorder = netcdf.get();
        LoopState end_state;
        if (!options.restart.empty()) out.restart = &saved;
        if (!options.save_state.empty()) out.end_state = &end_state;
        out.report = &files.report;
        out.series = &files.series;
        out.console = console_out;
        out.information = !options.quiet;
        out.progress = options.quiet ? nullptr : console_err;
        out.warnings = console_err;
        // Outside the dialogue the run ends with its summary.
        out.summary = options.dialogue || options.quiet ? nullptr : console_out;
        out.control = step_control_of(options, saved);
        if (out.control.morfac != 1.0f)
            console_line(console_err, msg::morfac_warning(out.control.morfac));
        SplitSummary splits;
        out.splits = &splits;
        run_simulation(out, *params, *state, *series, nx, days);
        if (!options.save_state.empty()) {
            SavedState finished;
            finished.deck_hash = hash;
            finished.version = PROGRAM_VERSION;
            finished.loop = end_state;
            take_profile(*state, nx, finished);
            write_saved_state(options.save_state, finished);
        }

        // The elapsed time is shown only once the report and the series
        // are safely written and closed.
        const std::string elapsed = elapsed_text(clock, 1);
        write_line(files.report, "");
        write_line(files.report, elapsed);
        finish_output(files.report);
        finish_output(files.series.out);
        netcdf.reset();
        closing_lines(options, console_out, elapsed, report_name);
        // What the step control did, in argument mode, when it split a step.
        if (!options.dialogue && splits.steps_split > 0)
            console_line(console_err,
                         msg::split_summary(splits.steps_split, splits.largest, splits.shortest,
                                            splits.first_time, splits.first_point, splits.first_x));
        return 0;
    } catch (const RunStop& stop) {
        std::fflush(console_out);
        console_line(console_err, stop.message);
        // The dialogue's stop is its one line, as it always was.
        if (!options.dialogue && !stop.looked_for.empty())
            console_line(console_err, msg::looked_for(absolute_path(stop.looked_for)));
        return 1;
    } catch (const std::bad_alloc&) {
        std::fflush(console_out);
        console_line(console_err, "not enough memory for the model's arrays");
        return 1;
    }
}

} // namespace braxlin
