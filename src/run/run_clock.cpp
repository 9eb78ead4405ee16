// The run clock. The time is taken from a monotonic clock, so that a run
// over a leap day, a month end or a change of the wall clock (daylight
// saving, a corrected system time) still reports its true length.
#include "run/run_clock.h"

#include "common/record_writer.h"

namespace braxlin {

std::string format_elapsed(int32_t seconds) {
    static const EditList layout =
        parse_edit_list("('elapsed time: ', I3, ' d  ', I2, ' h  ', I2, ' m  ', I2, ' s', 3X)");
    const int32_t days = seconds / 86400;
    const int32_t of_day = seconds - days * 86400;
    const int32_t hh = of_day / 3600;
    const int32_t mm = (of_day - hh * 3600) / 60;
    const int32_t ss = of_day - hh * 3600 - mm * 60;
    return format_to_string(layout, {days, hh, mm, ss});
}

std::string elapsed_text(RunClock& clock, int32_t mode) {
    const auto now = std::chrono::steady_clock::now();
    if (mode == 0) {
        clock.start = now;
        clock.started = true;
        return std::string(40, ' ');
    }
    const auto since = clock.started ? now - clock.start : std::chrono::steady_clock::duration{};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return format_elapsed(static_cast<int32_t>(seconds > INT32_MAX ? INT32_MAX : seconds));
}

} // namespace braxlin
