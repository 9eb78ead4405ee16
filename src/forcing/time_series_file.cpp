// The time-series file: its name after the "<tab_2" line of the deck, the
// opening for reading or writing, reading a series into a ForcingSeries and
// writing the analytic forcing of a run in the layout that is read back.
#include "forcing/time_series_file.h"

#include <string>

#include "common/free_format.h"
#include "common/record_writer.h"
#include "common/run_stop.h"
#include "model/messages.h"

namespace braxlin {

namespace {

// The name is kept in a field of this many characters; a longer one is cut.
constexpr size_t NAME_FIELD = 80;

// Makes sure the cursor stands before another value, reading further lines
// of the file while the current one has none left. False at the end of the
// file. Blanks, tabs and commas separate values.
bool next_value_on_lines(FreeFormatCursor& c, InputFile& in) {
    for (;;) {
        while (c.pos < c.text.size() &&
               (c.text[c.pos] == ' ' || c.text[c.pos] == '\t' || c.text[c.pos] == ','))
            ++c.pos;
        if (c.pos < c.text.size()) return true;
        if (!read_line(in)) return false;
        c.text = in.line;
        c.pos = 0;
        c.line_no = in.line_no;
    }
}

// Reads one value of a data line; the end of the file stops the run as a
// series shorter than announced.
float read_data_value(FreeFormatCursor& c, InputFile& in) {
    if (!next_value_on_lines(c, in)) stop_run(msg::series_too_short());
    return read_real(c);
}

} // namespace

std::string find_series_name(InputFile& deck, int32_t* line) {
    if (!find_section(deck, "<tab_2")) stop_run(msg::series_name_missing());
    // A free-format read passes over empty lines; the end of the deck here
    // is a read error.
    FreeFormatCursor cursor;
    begin_read(cursor, deck);
    std::string name = read_text(cursor);
    if (line != nullptr) *line = cursor.line_no;
    if (name.size() > NAME_FIELD) name.resize(NAME_FIELD);
    const size_t last = name.find_last_not_of(' ');
    name.resize(last == std::string::npos ? 0 : last + 1);
    return name;
}

void open_time_series_file(InputFile& deck, int32_t forcing_mode, SeriesFile& series,
                           const OutputFile* report) {
    series.mode = forcing_mode > 0 ? 1 : (forcing_mode < 0 ? -1 : 0);
    const std::string name = find_series_name(deck);
    if (series.mode > 0) {
        const FileKind kind = file_kind(name);
        if (kind == FileKind::missing) stop_run(msg::series_file_missing(name));
        if (kind != FileKind::regular) stop_run(msg::series_file_not_regular(name));
        if (!open_input(series.in, name)) stop_run(msg::series_file_not_opened(name));
    } else if (series.mode < 0) {
        // The file is taken (and locked) now, but replaced only when the
        // time loop starts, so that a stop of the set-up (a grid too large,
        // say) leaves an earlier series intact. Writing it over the deck or
        // the report would destroy them.
        size_t same_as = 0;
        switch (lock_output(series.out, name, {deck.fp, report != nullptr ? report->fp : nullptr},
                            &same_as)) {
        case LockResult::ok:
            break;
        case LockResult::in_use:
            stop_run(msg::series_file_in_use(name));
        case LockResult::same_file:
            stop_run(same_as == 0 ? msg::series_file_is_deck(name)
                                  : msg::series_file_is_report(name));
        case LockResult::cannot_open:
            stop_run(msg::series_file_not_created(name));
        }
    }
}

void create_time_series_file(SeriesFile& series) {
    if (series.mode >= 0 || series.out.fp != nullptr) return;
    // Without a file taken at set-up (a caller that names the file itself)
    // it is taken here.
    if (series.out.fd < 0 && lock_output(series.out, series.out.name, {}) != LockResult::ok)
        stop_run(msg::series_file_not_created(series.out.name));
    if (!start_output(series.out)) stop_run(msg::series_file_not_created(series.out.name));
}

int32_t read_time_series(SeriesFile& file, ForcingSeries& series, int32_t* line_of) {
    InputFile& in = file.in;

    // Free text up to the first line that begins with an asterisk.
    for (;;) {
        if (!read_line(in)) stop_run(msg::series_star_missing());
        if (!in.line.empty() && in.line[0] == '*') break;
    }

    // The count, then one line of column headings.
    FreeFormatCursor cursor;
    begin_read(cursor, in);
    const int32_t n = read_integer(cursor);
    if (n > NSERIES) stop_run(msg::series_count_too_large(n));
    if (n < 1) stop_run(msg::series_count_too_small(n));
    if (!read_line(in)) stop_read_error(in.name, in.line_no, msg::SERIES_HEADINGS_EOF);

    // n data lines of seven values; each starts on a new line and goes on
    // over the following lines while values are missing.
    for (int32_t i = 1; i <= n; ++i) {
        if (!read_line(in)) stop_run(msg::series_too_short());
        begin_read_text(cursor, in.line, in.name, in.line_no);
        const int32_t first_line = in.line_no;
        if (line_of != nullptr) line_of[i] = first_line;
        series.time[i] = read_data_value(cursor, in);
        series.level[i] = read_data_value(cursor, in);
        series.velocity[i] = read_data_value(cursor, in);
        series.alfa_f[i] = read_data_value(cursor, in);
        series.alfa_e[i] = read_data_value(cursor, in);
        series.hs[i] = read_data_value(cursor, in);
        series.tp[i] = read_data_value(cursor, in);
        // The lookup walks forward in time; a time below the previous one
        // would make it skip lines and divide by a negative interval.
        if (i > 1 && series.time[i] < series.time[i - 1])
            stop_run(msg::series_times_decrease(first_line, in.name));
    }
    // The last time is the length of a cycle: without a positive length the
    // lookup could never move past the end of the series.
    if (!(series.time[n] > 0.0f)) stop_run(msg::series_last_time_not_positive());

    series.n = n;
    return n;
}

void write_time_series_header(SeriesFile& file, int32_t line_count) {
    static const EditList header = parse_edit_list(
        "('*',/,I7,/,'  time     level   velocity   alfa_f',' alfa_e   Hs     Tp')");
    write_record(file.out, header, {line_count});
}

void write_time_series_line(SeriesFile& file, float minutes, float level, float velocity,
                            float alfa_f, float alfa_e, float hs, float tp) {
    static const EditList line =
        parse_edit_list("(F7.0,2X,F8.3,2X,F7.3,4X,F5.1,2X,F5.1,2X,F5.2,2X,F5.2)");
    write_record(file.out, line, {minutes, level, velocity, alfa_f, alfa_e, hs, tp});
}

} // namespace braxlin
