// The catalogue of console texts of the program: prompts, information lines,
// warnings and every stop. A stop is an entry that takes the values its text
// names and gives the stop, its kind with its one line, so that each text
// lives here only and code that treats a stop differently compares its
// kind. Texts the users know from earlier versions are kept exactly,
// spelling included.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "common/run_stop.h"

namespace braxlin {

// One kind per stop of the catalogue; the file layer's read and write
// errors keep the codes it gives them.
enum class StopKind : int32_t {
    read_error = 1,
    write_error = 2,
    // The dialogue, the input deck, the report and the extra output files.
    project_id_too_long,
    working_directory_unreadable,
    directory_not_entered,
    input_missing,
    input_not_regular,
    input_not_opened,
    report_is_deck,
    report_in_use,
    report_not_created,
    extra_file_replaces,
    extra_files_same,
    // The keyword section.
    keyword_section_too_long,
    keyword_too_many_entries,
    keyword_value_too_long,
    keyword_table_too_large,
    keyword_too_many_skipped,
    keyword_int_store_full,
    keyword_real_store_full,
    keyword_list_too_long,
    // The traject table, the input rules and the grid.
    traject_missing,
    traject_row_count,
    traject_x_not_increasing,
    traject_no_cell,
    input_refused,
    grid_too_large,
    // The time-series file.
    series_name_missing,
    series_file_missing,
    series_file_not_regular,
    series_file_not_opened,
    series_file_in_use,
    series_file_is_deck,
    series_file_is_report,
    series_file_not_created,
    series_star_missing,
    series_count_too_large,
    series_count_too_small,
    series_too_short,
    series_times_decrease,
    series_last_time_not_positive,
    series_cycle_too_short,
    // The run and its restart state.
    steps_too_many,
    unstable_bed,
    restart_unreadable,
    restart_not_a_state,
    restart_damaged,
    restart_format_differs,
    restart_deck_differs,
    restart_profile_unreadable,
    restart_grid_differs,
    restart_step_differs,
    restart_series_longer,
    restart_not_written,
    // The NetCDF output.
    netcdf_not_built,
    netcdf_library_missing,
    netcdf_function_missing,
    netcdf_not_written,
    netcdf_point_beyond,
};
static_assert(StopKind::read_error == READ_ERROR_STOP && StopKind::write_error == WRITE_ERROR_STOP);

} // namespace braxlin

namespace braxlin::msg {

// Console dialogue.
inline constexpr const char* PROMPT_PROJECT = " project id (max 20 chars)?";
inline constexpr const char* PROMPT_DAYS = " number of days (integer)?";
inline constexpr const char* READ_LINES = " number of read lines: ";
inline constexpr const char* WRONG_RESFLE = " wrong value of resfle";

// Warning on standard error when BRAXLIN_THREADS is not a whole number from
// 0 to 64; the run then chooses its thread count itself.
inline constexpr const char* THREADS_ENV_IGNORED =
    "braxlin: BRAXLIN_THREADS is not a thread count from 0 to 64; ignored";

// Warning on standard error outside the dialogue when the number of days
// is 0: the deck is read and the report begun, but no step is taken.
inline constexpr const char* NO_STEP_TAKEN =
    "warning: DAYS is 0: no time step is taken; the report holds only its head";

// What a read error found; the file layer puts the file and line in front.
inline constexpr const char* KEYWORD_SECTION_EOF =
    "end of file before the end line of the keyword section";
inline constexpr const char* TRAJECT_EOF = "end of file inside the traject table";
inline constexpr const char* SERIES_HEADINGS_EOF =
    "end of file where the column headings were expected";

// Stops for the dialogue, the input deck, the report file and the extra
// output files named on the command line.
inline RunStop project_id_too_long(std::string_view id) {
    return {StopKind::project_id_too_long,
            "project id \"" + std::string(id) + "\" is longer than 20 characters"};
}
inline RunStop working_directory_unreadable() {
    return {StopKind::working_directory_unreadable, "cannot read the working directory"};
}
inline RunStop directory_not_entered(std::string_view directory) {
    return {StopKind::directory_not_entered,
            "cannot change to directory " + std::string(directory)};
}
// `name` is the deck's file name as the run looked for it.
inline RunStop input_missing(std::string_view name = {}) {
    return {StopKind::input_missing, "input file does not exists", std::string(name)};
}
inline RunStop input_not_regular() {
    return {StopKind::input_not_regular, "input file is not a regular file"};
}
inline RunStop input_not_opened(std::string_view name) {
    return {StopKind::input_not_opened, "cannot open input file " + std::string(name)};
}
inline RunStop report_is_deck(std::string_view name) {
    return {StopKind::report_is_deck,
            "report file would replace the input file " + std::string(name)};
}
inline RunStop report_in_use(std::string_view name) {
    return {StopKind::report_in_use, "report file is in use by another run: " + std::string(name)};
}
inline RunStop report_not_created(std::string_view name) {
    return {StopKind::report_not_created, "cannot create report file " + std::string(name)};
}
// `option` names the file `name` that would replace the run's file `kept_what`.
inline RunStop extra_file_replaces(std::string_view option, std::string_view name,
                                   std::string_view kept_what) {
    return {StopKind::extra_file_replaces, std::string(option) + " " + std::string(name) +
                                               " would replace the " + std::string(kept_what)};
}
inline RunStop extra_files_same(std::string_view name) {
    return {StopKind::extra_files_same,
            "--netcdf and --save-state name the same file " + std::string(name)};
}

// Stops for a keyword section beyond what the model can hold or use.
inline RunStop keyword_section_too_long() {
    return {StopKind::keyword_section_too_long,
            "keyword section has more than 100 lines before its end line"};
}
inline RunStop keyword_too_many_entries() {
    return {StopKind::keyword_too_many_entries,
            "keyword section has more than 100 entries, counting the keywords left to their "
            "defaults"};
}
inline RunStop keyword_value_too_long(std::string_view keyword, int32_t line) {
    return {StopKind::keyword_value_too_long, "value text longer than 700 characters for keyword " +
                                                  std::string(keyword) + " (line " +
                                                  std::to_string(line) + ")"};
}
inline RunStop keyword_table_too_large() {
    return {StopKind::keyword_table_too_large, "keyword table holds more than 100 keywords"};
}
inline RunStop keyword_too_many_skipped() {
    return {StopKind::keyword_too_many_skipped,
            "keyword section has more than 100 skipped entries"};
}
inline RunStop keyword_int_store_full() {
    return {StopKind::keyword_int_store_full, "keyword section holds more than 300 integer values"};
}
inline RunStop keyword_real_store_full() {
    return {StopKind::keyword_real_store_full, "keyword section holds more than 300 real values"};
}
inline RunStop keyword_list_too_long(std::string_view keyword, int32_t given, int32_t room) {
    return {StopKind::keyword_list_too_long, "too many values for keyword " + std::string(keyword) +
                                                 ": " + std::to_string(given) +
                                                 " given, room for " + std::to_string(room)};
}
// The checker's line for a status of the keyword reader it has no finding
// of its own for.
inline std::string keyword_reader_status(int32_t status) {
    return "keyword section: reader status " + std::to_string(status);
}

// Stops for a traject table the grid cannot be built from; the numbers of
// the table are given as the report writes them.
inline RunStop traject_missing() {
    return {StopKind::traject_missing, "traject table not found"};
}
inline RunStop traject_row_count(int32_t rows) {
    return {StopKind::traject_row_count,
            "traject table needs from 2 to 300 rows, number of rows given: " +
                std::to_string(rows)};
}
inline RunStop traject_x_not_increasing(int32_t row, std::string_view x, std::string_view before) {
    return {StopKind::traject_x_not_increasing,
            "traject table: x does not increase at row " + std::to_string(row) +
                " (x = " + std::string(x) + " m after " + std::string(before) + " m)"};
}
inline RunStop traject_no_cell(int32_t row, std::string_view length, std::string_view spacing) {
    return {StopKind::traject_no_cell, "traject table: no grid cell fits between rows " +
                                           std::to_string(row) + " and " + std::to_string(row + 1) +
                                           " (length " + std::string(length) + " m, spacing " +
                                           std::string(spacing) + " m)"};
}
// A value the input rules refuse, as its finding's line.
inline RunStop input_refused(std::string line) {
    return {StopKind::input_refused, std::move(line)};
}
inline RunStop grid_too_large() {
    return {StopKind::grid_too_large, "genblk: nx > NMAX"};
}
// The checker's line for the same stop, with the count it found.
inline std::string grid_too_large_holding(int32_t points, int32_t room) {
    return grid_too_large().message + " (the grid would hold " + std::to_string(points) +
           " points, at most " + std::to_string(room) + ")";
}

// Findings of the input rules: a refusal stops a run before its time loop
// (as input_refused), a warning lets it go on. Numbers come as the rules
// write them, with their units where the text has none.
namespace detail {
inline std::string str(std::string_view text) {
    return std::string(text);
}
inline std::string count_of(int32_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
}
} // namespace detail

// A keyword, or value `item` of its list of `items`.
inline std::string keyword_item(std::string_view keyword, int32_t item, int32_t items) {
    return detail::str(keyword) + " value " + std::to_string(item) + " of " + std::to_string(items);
}
inline std::string keyword_refused(std::string_view what, std::string_view value, bool is_default,
                                   std::string_view allowed) {
    return detail::str(what) + " = " + detail::str(value) + (is_default ? " (its default)" : "") +
           " is refused: " + detail::str(allowed);
}
inline std::string tsa_count_short(int32_t count, int32_t classes, std::string_view allowed) {
    return "tsa holds " + detail::count_of(count, " value", " values") + " for the " +
           std::to_string(classes) + " wave classes of nwav: " + detail::str(allowed);
}
inline std::string deltat_longer_than_run(std::string_view deltat, bool is_default, int32_t days,
                                          std::string_view allowed) {
    return "deltat = " + detail::str(deltat) + " s" + (is_default ? " (its default)" : "") +
           " is refused for a run of " + detail::count_of(days, " day", " days") + ": " +
           detail::str(allowed);
}
inline std::string traject_width_refused(int32_t row, std::string_view width,
                                         std::string_view allowed) {
    return "traject table row " + std::to_string(row) + ": width bs = " + detail::str(width) +
           " m is refused: " + detail::str(allowed);
}
// `what` names the depth: "bed depth zb" or "hard-layer depth".
inline std::string traject_depth_refused(int32_t row, std::string_view what, std::string_view depth,
                                         std::string_view allowed) {
    return "traject table row " + std::to_string(row) + ": " + detail::str(what) + " = " +
           detail::str(depth) + " m is refused: " + detail::str(allowed);
}
inline std::string traject_mud_refused(int32_t row, std::string_view fraction,
                                       std::string_view allowed) {
    return "traject table row " + std::to_string(row) +
           ": mud fraction = " + detail::str(fraction) + " is refused: " + detail::str(allowed);
}
inline std::string series_value_refused(int32_t line, std::string_view column,
                                        std::string_view value, std::string_view unit,
                                        std::string_view allowed) {
    return "time series line " + std::to_string(line) + ": " + detail::str(column) + " = " +
           detail::str(value) + " " + detail::str(unit) + " is refused: " + detail::str(allowed);
}
inline std::string wave_climate_missing(std::string_view keyword) {
    return "keyword '" + detail::str(keyword) +
           "' is missing and has no default; the analytic forcing needs the wave climate (hsa, "
           "tsa and nwav)";
}
inline std::string resfle_missing() {
    return "keyword 'resfle' is missing and has no default; it sets the output schedule (0, -1, "
           "-2, -3, or a list of tidal cycles)";
}
inline std::string wave_list_count(std::string_view keyword, int32_t count, int32_t classes) {
    return detail::str(keyword) + " holds " + detail::count_of(count, " value", " values") +
           " but nwav gives " + detail::count_of(classes, " wave class", " wave classes");
}
inline std::string nwav_not_increasing(int32_t wave_class, int32_t day, int32_t day_before) {
    return "nwav: wave class " + std::to_string(wave_class) + " ends on day " +
           std::to_string(day) + ", not after class " + std::to_string(wave_class - 1) + " (day " +
           std::to_string(day_before) + ")";
}
inline std::string wave_climate_ends(int32_t wave_class, int32_t day, int32_t days) {
    return "nwav: the wave climate ends on day " + std::to_string(day) +
           ", before the end of the " + std::to_string(days) + "-day run" + ": its last class (" +
           std::to_string(wave_class) + ") goes on to the end";
}
inline std::string outside_sensible_range(std::string_view what, std::string_view value,
                                          std::string_view low, std::string_view high) {
    return detail::str(what) + " = " + detail::str(value) + " is outside the sensible range " +
           detail::str(low) + " to " + detail::str(high);
}
inline std::string d90_below_d50(std::string_view d90, std::string_view d50) {
    return "d90 (" + detail::str(d90) + " m) is smaller than d50 (" + detail::str(d50) + " m)";
}
inline std::string second_component_off(std::string_view amp_h2, std::string_view amp_v2) {
    return "the second tidal component is off (amp_h2 = " + detail::str(amp_h2) +
           " m, on only above 0), so amp_v2 = " + detail::str(amp_v2) + " m/s has no effect";
}
inline std::string hard_above_bed(int32_t row, std::string_view hard, std::string_view bed) {
    return "traject table row " + std::to_string(row) + ": the hard layer (" + detail::str(hard) +
           " m) lies above the bed (" + detail::str(bed) + " m); the bed starts at the hard layer";
}
// `source` names the forcing whose lowest level is `level`.
inline std::string traject_row_falls_dry(int32_t row, std::string_view source,
                                         std::string_view level, std::string_view depth,
                                         std::string_view dry_depth) {
    return "traject table row " + std::to_string(row) + ": at the lowest water level of " +
           detail::str(source) + " (" + detail::str(level) + " m) the water depth is " +
           detail::str(depth) + " m, less than the dry depth of " + detail::str(dry_depth) +
           " m; the profile falls dry there";
}
inline std::string series_line_falls_dry(int32_t line, std::string_view level, std::string_view x,
                                         std::string_view depth, std::string_view dry_depth) {
    return "time series line " + std::to_string(line) + ": at its level of " + detail::str(level) +
           " m the water depth at X = " + detail::str(x) + " m is " + detail::str(depth) +
           " m, less than the dry depth of " + detail::str(dry_depth) +
           " m; the profile falls dry there";
}
inline std::string resfle_too_many_cycles(int32_t cycles) {
    return "resfle lists " + std::to_string(cycles) +
           " tidal cycles but the schedule takes at most 3: the run writes \"" +
           std::string(WRONG_RESFLE).substr(1) + "\" at every step and reports only the last step";
}
inline std::string resfle_no_schedule(int32_t mode) {
    return "resfle = " + std::to_string(mode) +
           " is no schedule: only the first and the last step are reported";
}
inline std::string deltat_not_below_spacing(std::string_view deltat, std::string_view spacing) {
    return "deltat = " + detail::str(deltat) + " s is not shorter than the " +
           detail::str(spacing) +
           " s between the scheduled reports: only the first and the last step are reported";
}
// Hours of model time, as the rules write them.
inline std::string resfle_cycle_unreported(int32_t cycle, std::string_view start_hours,
                                           std::string_view before_hours) {
    return "resfle: tidal cycle " + std::to_string(cycle) + " starts at " +
           detail::str(start_hours) + " h, no later than the report before it at " +
           detail::str(before_hours) +
           " h; its reports and all later scheduled ones are never "
           "written";
}

// Stops for the time-series file and for series the forcing lookup cannot
// use.
inline RunStop series_name_missing() {
    return {StopKind::series_name_missing, "name of time series file not found"};
}
// `name` is the file name the deck gives.
inline RunStop series_file_missing(std::string_view name = {}) {
    return {StopKind::series_file_missing, "time series file not found", std::string(name)};
}
// The second line of a stop on a file not found, outside the dialogue:
// `path` is where the run looked.
inline std::string looked_for(std::string_view path) {
    return "looked for " + std::string(path);
}
// The checker's line for the same stop, with the path it looked at.
inline std::string series_file_missing_at(std::string_view path) {
    return series_file_missing().message + ": " + std::string(path);
}
inline RunStop series_file_not_regular(std::string_view name) {
    return {StopKind::series_file_not_regular,
            "time series file is not a regular file: " + std::string(name)};
}
inline RunStop series_file_not_opened(std::string_view name) {
    return {StopKind::series_file_not_opened, "cannot open time series file " + std::string(name)};
}
inline RunStop series_file_in_use(std::string_view name) {
    return {StopKind::series_file_in_use,
            "time series file is in use by another run: " + std::string(name)};
}
inline RunStop series_file_is_deck(std::string_view name) {
    return {StopKind::series_file_is_deck,
            "time series file would replace the input file " + std::string(name)};
}
inline RunStop series_file_is_report(std::string_view name) {
    return {StopKind::series_file_is_report,
            "time series file would replace the report file " + std::string(name)};
}
inline RunStop series_file_not_created(std::string_view name) {
    return {StopKind::series_file_not_created,
            "cannot create time series file " + std::string(name)};
}
inline RunStop series_star_missing() {
    return {StopKind::series_star_missing, "missing * in time series file"};
}
inline RunStop series_count_too_large(int32_t count) {
    return {StopKind::series_count_too_large,
            "number of lines in time series is more than 110000: " + std::to_string(count)};
}
inline RunStop series_count_too_small(int32_t count) {
    return {StopKind::series_count_too_small,
            "number of lines in time series is less than 1: " + std::to_string(count)};
}
inline RunStop series_too_short() {
    return {StopKind::series_too_short, "number of lines in time series is less then specified"};
}
inline RunStop series_times_decrease(int32_t line, std::string_view file) {
    return {StopKind::series_times_decrease, "times in time series decrease at line " +
                                                 std::to_string(line) + " of " + std::string(file)};
}
inline RunStop series_last_time_not_positive() {
    return {StopKind::series_last_time_not_positive,
            "last time in time series is not greater than 0"};
}
inline RunStop series_cycle_too_short() {
    return {StopKind::series_cycle_too_short,
            "cycle of time series is too short for the length of the run"};
}

// Stop for a run whose number of days and time step give more time steps
// than a step counter can hold.
inline RunStop steps_too_many() {
    return {StopKind::steps_too_many,
            "number of time steps is more than 2147483647: lower the number of days or raise "
            "deltat"};
}

// Stop for a step that would move the bed further than a sound step may:
// at model time `time` (s), at point `point` (X in m), either the
// morphological Courant number or the bed change as a fraction of the
// water depth, `value`, exceeds `limit`; a time step of `passes` seconds,
// `split` sub-steps of this one, would pass.
inline RunStop unstable_bed(double time, int32_t point, float x, bool courant, float value,
                            float limit, double passes, int32_t split) {
    char text[320];
    char head[96];
    std::snprintf(head, sizeof head,
                  "unstable bed at model time %.0f s, point %d (X = %.2f m): ", time, point,
                  static_cast<double>(x));
    char remedy[96];
    std::snprintf(remedy, sizeof remedy, "; lower deltat to %.4g s or less (%d sub-steps)", passes,
                  split);
    if (courant)
        std::snprintf(text, sizeof text, "%smorphological Courant number %.4g (at most %.3g)%s",
                      head, static_cast<double>(value), static_cast<double>(limit), remedy);
    else
        std::snprintf(text, sizeof text,
                      "%sthe step would change the bed by %.4g of the water depth (at most %.3g)%s",
                      head, static_cast<double>(value), static_cast<double>(limit), remedy);
    return {StopKind::unstable_bed, text};
}

// Warnings on standard error at the end of a run where the model left the
// range its formulas hold for; each is written once, with the place and
// what to do. `steps` steps had such points, at most `points` in one step;
// the first was at X = `x` (m) at model time `time` (s).
namespace detail {
inline std::string seen_in(const char* what, int32_t steps, int32_t points, float x, double time) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "warning: %s in %d step%s, at up to %d point%s in a step, first at X = %.2f m at "
                  "model time %.0f s",
                  what, steps, steps == 1 ? "" : "s", points, points == 1 ? "" : "s",
                  static_cast<double>(x), time);
    return text;
}
} // namespace detail
inline std::string current_held(int32_t steps, int32_t points, float x, double time) {
    return detail::seen_in("the current was held at the critical velocity sqrt(g h)", steps, points,
                           x, time) +
           ": the streamtube carries its discharge into shallow water; widen bs where the "
           "profile shoals";
}
inline std::string waves_above_breaking(int32_t steps, int32_t points, float x, double time,
                                        float share) {
    char what[96];
    std::snprintf(what, sizeof what, "the wave height Hs was above %.2g of the water depth",
                  static_cast<double>(share));
    return detail::seen_in(what, steps, points, x, time) +
           ": the model's waves do not break, so there they work on the bed at their full "
           "height; treat the results there with care or lower hsa";
}
// The bed at `point` (X = `x`), next to the end point `end_point` whose bed
// stays, moved by `change` (m), more than `share` of the water depth
// `depth` (m) at the end point.
inline std::string end_bed_moved(int32_t point, float x, int32_t end_point, float change,
                                 float share, float depth) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "warning: the bed at point %d (X = %.2f m), beside the end point %d, moved by "
                  "%.2f m, more than %.2g of the water depth there (%.2f m): the end points keep "
                  "their bed; extend the profile to where the bed does not change",
                  point, static_cast<double>(x), end_point, static_cast<double>(change),
                  static_cast<double>(share), static_cast<double>(depth));
    return text;
}

// The summary of a run outside the dialogue, two information lines: the
// volumes (m3) of bed deposited and eroded, what passed the two end faces
// (m3 in at X = `x_in`, out at X = `x_out`, with their signs along the
// profile) and how far the balance of the two misses (m3); then the largest
// bed change, `change` m (positive: the bed rose) at `point`, X = `x`.
inline std::string summary_balance(double deposited, double eroded, double in, float x_in,
                                   double out, float x_out, double miss) {
    char text[384];
    std::snprintf(text, sizeof text,
                  " sediment: %.1f m3 deposited, %.1f m3 eroded; through the end points %.1f m3 "
                  "in at X = %.2f m, %.1f m3 out at X = %.2f m; the balance closes within %.1f m3",
                  deposited, eroded, in, static_cast<double>(x_in), out, static_cast<double>(x_out),
                  miss);
    return text;
}
inline std::string summary_bed_change(float change, int32_t point, float x) {
    char text[160];
    std::snprintf(text, sizeof text,
                  " largest bed change: the bed %s %.3f m at point %d (X = %.2f m)",
                  change < 0.0f ? "fell" : "rose", std::fabs(static_cast<double>(change)), point,
                  static_cast<double>(x));
    return text;
}

// Warning on standard error of a run with a morphological factor.
inline std::string morfac_warning(float morfac) {
    char text[192];
    std::snprintf(text, sizeof text,
                  "warning: morphological factor %g: the bed changes %g times as fast as the "
                  "forcing of every step moves it",
                  static_cast<double>(morfac), static_cast<double>(morfac));
    return text;
}

// The line at the end of a run in argument mode whose step control split
// steps: how many, the most sub-steps of one, the shortest sub-step (s),
// and the first step split with its first unsound point.
inline std::string split_summary(int32_t steps, int32_t largest, double shortest, double first,
                                 int32_t point, float x) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "note: %d step%s too long for the bed ran as sub-steps (at most %d, the "
                  "shortest %.4g s), the first at model time %.0f s, point %d (X = %.2f m)",
                  steps, steps == 1 ? "" : "s", largest, shortest, first, point,
                  static_cast<double>(x));
    return text;
}

// braxlin-check's estimate of the longest stable time step of a deck
// (from its first tidal cycle, `cycle` s, on the initial bed), limited at
// `point` (X = x m); not limited: no step of the cycle moves the bed.
inline std::string stable_step_line(std::string_view deck, bool limited, float deltat,
                                    int32_t point, float x, double cycle) {
    char text[320];
    if (!limited)
        std::snprintf(text, sizeof text,
                      "%.*s: no step of the first %.4g h moves the bed: deltat is not limited by "
                      "the bed there",
                      static_cast<int>(deck.size()), deck.data(), cycle / 3600.0);
    else
        std::snprintf(text, sizeof text,
                      "%.*s: the longest stable deltat is about %.4g s (the first %.4g h on the "
                      "initial bed; limited at point %d, X = %.2f m)",
                      static_cast<int>(deck.size()), deck.data(), static_cast<double>(deltat),
                      cycle / 3600.0, point, static_cast<double>(x));
    return text;
}
inline std::string deltat_beyond_stable(std::string_view deck, float deltat, float stable,
                                        int32_t point, float x) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "warning: %.*s: deltat = %g s is longer than the stable step of about %.4g s "
                  "(point %d, X = %.2f m): the run splits its steps into sub-steps, "
                  "--fixed-step stops it",
                  static_cast<int>(deck.size()), deck.data(), static_cast<double>(deltat),
                  static_cast<double>(stable), point, static_cast<double>(x));
    return text;
}

// Stops for a restart state that cannot be read or does not fit the run.
inline RunStop restart_refused(StopKind kind, std::string_view path, std::string_view why) {
    return {kind, "restart state " + std::string(path) + " " + std::string(why)};
}
inline RunStop restart_unreadable(std::string_view path) {
    return restart_refused(StopKind::restart_unreadable, path, "cannot be read");
}
inline RunStop restart_not_a_state(std::string_view path) {
    return restart_refused(StopKind::restart_not_a_state, path, "is not a braxlin state file");
}
inline RunStop restart_damaged(std::string_view path) {
    return restart_refused(StopKind::restart_damaged, path,
                           "is damaged (its checksum does not match)");
}
inline RunStop restart_format_differs(std::string_view path, uint32_t format, uint32_t readable) {
    return restart_refused(StopKind::restart_format_differs, path,
                           "has format version " + std::to_string(format) +
                               ", this program reads " + std::to_string(readable) +
                               " (--restart-force to read it anyway)");
}
inline RunStop restart_deck_differs(std::string_view path) {
    return restart_refused(StopKind::restart_deck_differs, path,
                           "was saved from another deck (--restart-force to start from it anyway)");
}
inline RunStop restart_profile_unreadable(std::string_view path) {
    return restart_refused(StopKind::restart_profile_unreadable, path,
                           "does not hold a profile this program can read");
}
inline RunStop restart_grid_differs(std::string_view path, int32_t saved, int32_t deck) {
    return restart_refused(StopKind::restart_grid_differs, path,
                           "holds " + std::to_string(saved) + " grid points, the deck's grid " +
                               std::to_string(deck));
}
inline RunStop restart_step_differs(std::string_view path, float saved, float deck) {
    return restart_refused(StopKind::restart_step_differs, path,
                           "was run with another time step (deltat " + std::to_string(saved) +
                               ", the deck's " + std::to_string(deck) +
                               "); --restart-force continues at the deck's");
}
inline RunStop restart_series_longer() {
    return {StopKind::restart_series_longer,
            "restart state was saved with a longer forcing series"};
}
// Warning for a traject column `column` of the deck whose values the state
// overrides at `points` grid points, the first at `point` (X = `x` in the
// state): `deck` there in the deck, `state` in the state.
inline std::string restart_overrides(std::string_view column, int32_t points, int32_t point,
                                     float x, float deck, float state) {
    const std::string name(column);
    char text[320];
    std::snprintf(text, sizeof text,
                  "warning: restart: the state's %s differs from the deck's at %d point%s, first "
                  "at point %d (X = %.2f m): %s %g in the deck, %g in the state; the state's is "
                  "used",
                  name.c_str(), points, points == 1 ? "" : "s", point, static_cast<double>(x),
                  name.c_str(), static_cast<double>(deck), static_cast<double>(state));
    return text;
}
inline RunStop restart_not_written(std::string_view path) {
    return {StopKind::restart_not_written, "cannot write restart state " + std::string(path)};
}

// Stops for the NetCDF output asked for on the command line.
inline RunStop netcdf_not_built() {
    return {StopKind::netcdf_not_built,
            "--netcdf: this braxlin was built without the netCDF library (install libnetcdf-dev "
            "and build again)"};
}
// `why` is the loader's own account; `hint` what to do, when there is one.
inline RunStop netcdf_library_missing(std::string_view why, std::string_view hint) {
    std::string text = "--netcdf: cannot open the netCDF library: " + std::string(why);
    if (!hint.empty()) text += " (" + std::string(hint) + ")";
    return {StopKind::netcdf_library_missing, std::move(text)};
}
inline constexpr const char* NETCDF_INSTALL_HINT =
    "install the netCDF C library the program was built with";
inline RunStop netcdf_function_missing(std::string_view function) {
    return {StopKind::netcdf_function_missing, "--netcdf: the netCDF library has no function " +
                                                   std::string(function) +
                                                   " (netCDF 4.x with HDF5 is needed)"};
}
// The library's call `call` failed with the library's account `why`.
inline RunStop netcdf_not_written(std::string_view path, std::string_view call,
                                  std::string_view why) {
    return {StopKind::netcdf_not_written, "cannot write NetCDF file " + std::string(path) + " (" +
                                              std::string(call) + "): " + std::string(why)};
}
inline RunStop netcdf_not_replaced(std::string_view path) {
    return {StopKind::netcdf_not_written,
            "cannot write NetCDF file " + std::string(path) + ": cannot replace it"};
}
// A distance of --netcdf-points outside the profile's first and last X.
inline RunStop netcdf_point_beyond(double x, double first, double last) {
    char text[160];
    std::snprintf(text, sizeof text, "--netcdf-points: X = %g m is beyond the profile (%g to %g m)",
                  x, first, last);
    return {StopKind::netcdf_point_beyond, text};
}

// Usage errors of the command line: the program ends with status 2 before
// it touches a file. A value the user gave is shown in quotes.
namespace detail {
inline std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}
} // namespace detail

// The one line on standard error that frames every usage error.
inline std::string usage_error_line(std::string_view what) {
    return "braxlin: " + detail::str(what) + " (see braxlin --help)";
}
inline std::string unknown_option(std::string_view argument) {
    return "unknown option " + detail::quoted(argument);
}
inline std::string unexpected_argument(std::string_view argument) {
    return "unexpected argument " + detail::quoted(argument) +
           ": at most a project id ID and a number of days DAYS";
}
inline std::string option_needs(std::string_view option, std::string_view needed) {
    return detail::str(option) + ": allowed only together with " + detail::str(needed);
}
inline std::string id_not_usable(std::string_view id) {
    return "ID: the project id must be 1 to 20 characters, got " + detail::quoted(id);
}
inline std::string days_not_usable(std::string_view days) {
    return "DAYS: the number of days must be a whole number, got " + detail::quoted(days);
}
inline std::string directory_not_usable(std::string_view directory) {
    return "-C: DIR must be an existing directory, got " + detail::quoted(directory);
}
inline std::string threads_not_usable(std::string_view threads, int32_t most) {
    return "--threads: N must be a whole number from 0 (automatic) to " + std::to_string(most) +
           ", got " + detail::quoted(threads);
}
inline std::string file_name_missing(std::string_view option) {
    return detail::str(option) + ": FILE must be a file name, got ''";
}
inline std::string interval_not_usable(std::string_view interval) {
    return "--netcdf-every: INTERVAL must be a positive number followed by d, h, m or s (30d, 6h, "
           "15m, 900s), got " +
           detail::quoted(interval);
}
inline std::string compression_not_usable(std::string_view level) {
    return "--netcdf-compression: LEVEL must be a whole number from 0 (none) to 9, got " +
           detail::quoted(level);
}
inline std::string points_not_usable(std::string_view points) {
    return "--netcdf-points: X1,X2,... must be distances along the profile (m) separated by "
           "commas, got " +
           detail::quoted(points);
}
inline std::string morfac_not_usable(std::string_view value) {
    return "--morfac: N must be a number of at least 1, got " + detail::quoted(value);
}
inline std::string sea_level_rise_not_usable(std::string_view value) {
    return "--sea-level-rise: RATE must be a number of metres per year from -1 to 1, got " +
           detail::quoted(value);
}
inline std::string start_date_not_usable(std::string_view date) {
    return "--start-date: DATE must be a valid YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS, got " +
           detail::quoted(date);
}
// The deck checker's usage error.
inline std::string checker_unknown_option(std::string_view argument) {
    return "braxlin-check: unknown option " + detail::str(argument);
}

} // namespace braxlin::msg
