// The profile report: the legend and title of the first block, the model-time
// line, the run-constant lines of the step and the 23-column table with one
// row per grid point. Depths are printed as levels (negated), the flow
// direction is shown on the sign of UM, and the printed new bed level is
// lightly smoothed along the profile.
#include "report/profile_report.h"

#include <cmath>
#include <span>
#include <string>

#include "common/record_writer.h"
#include "report/profile_row.h"
#include "report/report_columns.h"

namespace braxlin {

namespace {

void write_title(OutputFile& report) {
    static const EditList title =
        parse_edit_list("(/, ' OUTPUT ALONG X-AXIS (PERPENDICULAR TO BERM)',"
                        " /, ' ===========================================', /, /)");
    write_record(report, title, {});
}

// The lines of the step's run constants, the column header and the units.
void write_block_head(OutputFile& report, float level, float dstar, float ucr, float cprime,
                      float hstorm) {
    static const EditList level_line =
        parse_edit_list("('*** WATER LEVEL TO MSL = ', F6.2, ' (m)')");
    static const EditList storm_line = parse_edit_list("('*** STORM SETUP = ', F6.2, ' (m)')");
    static const EditList dstar_line = parse_edit_list("('*** D* = ', F7.2, ' (-)')");
    static const EditList ucr_line = parse_edit_list("('*** Ucr = ', F5.2, ' (m/s)')");
    // The report shows the roughness as a Chezy-type value: 3.13 times C'.
    static const EditList chezy_line = parse_edit_list("('*** Ch = ', F6.2, ' (m**0.5/s)', /, /)");
    // The column header and units lines are laid out from the column table.
    static const std::string header_text = column_header_line();
    static const std::string units_text = column_units_line();
    static const EditList header = parse_edit_list("(A)");
    static const EditList units = parse_edit_list("(A, /)");

    write_record(report, level_line, {level});
    // A storm set-up of -1 or less marks a run without one (series forcing).
    if (hstorm > -1.0f) write_record(report, storm_line, {hstorm});
    write_record(report, dstar_line, {dstar});
    write_record(report, ucr_line, {ucr});
    write_record(report, chezy_line, {3.13f * cprime});
    write_record(report, header, {std::string_view(header_text)});
    write_record(report, units, {std::string_view(units_text)});
}

// The rows of points 1..nx.
void write_rows(OutputFile& report, int32_t nx, const ProfileState& s, float gamsb) {
    // The rows take most of a report's time: they are written by the
    // writer made for the row's layout, into a block of lines that goes to
    // the file in one write, without a copy into the stream's buffer.
    constexpr size_t BLOCK = size_t{1} << 15;
    constexpr auto ROW = static_cast<size_t>(PROFILE_ROW_LENGTH);
    static_assert(BLOCK > ROW);
    char block[BLOCK];
    size_t used = 0;
    float v[ROW_VALUES];
    for (int32_t i = 1; i <= nx; ++i) {
        if (BLOCK - used <= ROW) {
            write_block(report, std::string_view(block, used));
            used = 0;
        }
        row_values(s, nx, i, gamsb, v);
        format_profile_row(i, v, block + used);
        used += ROW;
        block[used++] = '\n';
    }
    write_block(report, std::string_view(block, used));
}

} // namespace

const EditList& profile_row_edit_list() {
    // The list's text must outlive the parsed list (its items point into it).
    static const std::string text = row_edit_list();
    static const EditList row = parse_edit_list(text);
    return row;
}

void write_legend(OutputFile& report) {
    static const EditList heading = parse_edit_list("(/, /, '      ****** LEGENDA ******', /)");
    static const EditList line = parse_edit_list("(1X, A)");
    write_record(report, heading, {});
    // One line per column that has a meaning in the legend; the text must
    // live as long as the record is written.
    for (const ReportColumn& c : ROW_COLUMNS) {
        if (c.legend == nullptr) continue;
        const std::string text = legend_line(c);
        write_record(report, line, {std::string_view(text)});
    }
}

void model_time_line(double t, OutputFile& report) {
    static const EditList time_line =
        parse_edit_list("('*** MODEL TIME: ', I5, ' d  ', I2, ' h  ', I2, ' m  ', I2, ' s')");
    // The 0.01 s added before truncating keeps a time just short of a whole
    // second from showing one second too few. A time that single precision
    // holds exactly is shifted in single precision, as the model's clock
    // always was; only a time beyond it takes the shift in double.
    const float single = static_cast<float>(t);
    const double shifted =
        static_cast<double>(single) == t ? static_cast<double>(single + 0.01f) : t + 0.01;
    int64_t seconds = 0;
    // Whole seconds; a time beyond any real run is held at the end of the
    // range instead of overflowing the conversion.
    if (shifted >= 9.0e18)
        seconds = INT64_C(9000000000000000000);
    else if (shifted <= -9.0e18)
        seconds = -INT64_C(9000000000000000000);
    else if (!std::isnan(shifted))
        seconds = static_cast<int64_t>(shifted);
    const int64_t days = seconds / 86400;
    const int64_t of_day = seconds % 86400;
    // Day counts that do not fit the field print as asterisks either way.
    const int32_t day_field = days > INT32_MAX   ? INT32_MAX
                              : days < INT32_MIN ? INT32_MIN
                                                 : static_cast<int32_t>(days);
    write_record(report, time_line,
                 {day_field, static_cast<int32_t>(of_day / 3600),
                  static_cast<int32_t>((of_day % 3600) / 60), static_cast<int32_t>(of_day % 60)});
}

void report_block(OutputFile& report, int32_t step, double t, float level, int32_t nx,
                  const ProfileState& state, float dstar, float ucr, float cprime,
                  const ModelParameters& params) {
    if (step == 1) {
        write_legend(report);
        write_title(report);
    }
    model_time_line(t, report);
    write_block_head(report, level, dstar, ucr, cprime, params.hstorm);
    // The profile arrays hold NMAX points; a larger count is never read past them.
    if (nx > NMAX) nx = NMAX;
    write_rows(report, nx, state, params.gamsb);
    static const EditList closing = parse_edit_list("(/, /)");
    write_record(report, closing, {});
}

} // namespace braxlin
