// The output schedule: the table of reporting times built at step 1 from the
// schedule mode (every 15, 30 or 60 minutes of the first day and of the last
// complete tidal cycle, or hourly blocks of listed tidal cycles) and the
// matching of each later step against the next entry of that table.
#include "report/output_schedule.h"

#include <cmath>

#include "model/messages.h"

namespace braxlin {

namespace {

// Truncates toward zero to an integer; values beyond the integer range (an
// absurd run length or a tidal period of zero) are held at its ends and a
// value that is not a number gives 0, so that no conversion is undefined.
int32_t truncate_to_int(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The times of the table are formed in double precision: wherever the
// single-precision forms are exact (every run of ordinary length) they are
// the same numbers, and a run of many years keeps blocks at whole spacings
// where single precision would have rounded every entry to 1024 s.

// Start (s) of tidal cycle `cycle`, cycle 1 starting at the start of the run:
// ((cycle - 1) * 3600) * t_per. The hour count is formed exactly, so a cycle
// number at the end of the integer range does not overflow.
double cycle_start(int32_t cycle, float t_per) {
    const int64_t hours_as_seconds = (static_cast<int64_t>(cycle) - 1) * 3600;
    return static_cast<double>(hours_as_seconds) * static_cast<double>(t_per);
}

// Start (s) of the last complete tidal cycle of a run of `days` days: the
// number of whole cycles is the truncated quotient of the run's hours by the
// tidal period. The product 24 * days is formed in 64 bits so that it cannot
// overflow; for every sane day count this is the same real.
double last_cycle_start(int32_t days, float t_per) {
    const float hours = static_cast<float>(static_cast<int64_t>(24) * days);
    const int32_t whole_cycles = truncate_to_int(hours / t_per);
    return cycle_start(whole_cycles, t_per);
}

// Appends `count` entries spaced by `spacing` seconds, the first at `first`.
void append_block(OutputSchedule& s, double first, double spacing, int32_t count) {
    s.table[++s.entries] = first;
    for (int32_t k = 2; k <= count; ++k) {
        const double previous = s.table[s.entries];
        s.table[++s.entries] = previous + spacing;
    }
}

// The first day at a fixed spacing, then the twelve hours from the start of
// the last complete tidal cycle at the same spacing.
void build_first_day_and_last_cycle(OutputSchedule& s, double spacing, int32_t first_day_entries,
                                    int32_t days, float t_per) {
    s.entries = 0;
    for (int32_t k = 1; k <= first_day_entries; ++k)
        s.table[++s.entries] = spacing * static_cast<double>(k);
    append_block(s, last_cycle_start(days, t_per), spacing, first_day_entries / 2 + 1);
}

// Every hour of the first twelve hours, then a block of thirteen hourly
// entries for each listed tidal cycle in list order, then the block of the
// last complete tidal cycle.
void build_listed_cycles(OutputSchedule& s, const ModelParameters& params, int32_t days) {
    s.entries = 0;
    for (int32_t k = 1; k <= 12; ++k)
        s.table[++s.entries] = 3600.0 * static_cast<double>(k);
    for (int32_t n = 1; n <= params.schedule_mode; ++n)
        append_block(s, cycle_start(params.resfle[n], params.t_per), 3600.0, 13);
    append_block(s, last_cycle_start(days, params.t_per), 3600.0, 13);
}

void build_table(OutputSchedule& s, const ModelParameters& params, int32_t days) {
    switch (params.schedule_mode) {
    case -1:
        build_first_day_and_last_cycle(s, 900.0, 96, days, params.t_per);
        break;
    case -2:
        build_first_day_and_last_cycle(s, 1800.0, 48, days, params.t_per);
        break;
    case -3:
        build_first_day_and_last_cycle(s, 3600.0, 24, days, params.t_per);
        break;
    default:
        build_listed_cycles(s, params, days);
        break;
    }
    s.next = 1;
}

} // namespace

void write_schedule_complaint(const ModelParameters& params, std::FILE* console) {
    if (params.schedule_mode <= 3 || console == nullptr) return;
    std::fputs(msg::WRONG_RESFLE, console);
    std::fputc('\n', console);
}

bool output_due(OutputSchedule& schedule, const ModelParameters& params, int32_t step, double t,
                int32_t days, int32_t nsteps, std::FILE* console) {
    const int32_t mode = params.schedule_mode;
    if (mode == 0) return step == 1 || step == nsteps;
    if (mode > 3) {
        write_schedule_complaint(params, console);
        return false;
    }
    if (mode < -3) return false;

    if (step == 1) {
        build_table(schedule, params, days);
        return true;
    }
    // Only the next entry is looked at: an entry that no step came within
    // deltat of blocks every later one.
    if (schedule.next > schedule.entries) return false;
    const double due = schedule.table[schedule.next];
    if (std::fabs(t - due) < static_cast<double>(params.deltat)) {
        ++schedule.next;
        return true;
    }
    return false;
}

} // namespace braxlin
