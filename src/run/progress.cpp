// The progress line: when to read the clock, when to redraw, and the text
// of the line.
#include "run/progress.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <unistd.h>

#include "model/model_clock.h"

namespace braxlin {

namespace {

using Clock = std::chrono::steady_clock;

// The clock is read about every 0.1 to 0.4 seconds; the line is redrawn
// at most every 0.25 seconds.
constexpr double CHECK_MIN_SECONDS = 0.1;
constexpr double CHECK_MAX_SECONDS = 0.4;
constexpr double DRAW_SECONDS = 0.25;
constexpr int32_t CHECK_EVERY_MAX = 1 << 22;
// Speed and time left are shown once this much time has been measured.
constexpr double MEASURE_SECONDS = 0.5;

double seconds_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

std::string time_left_text(double seconds) {
    const int64_t whole = std::llround(seconds);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%" PRId64 ":%02d:%02d", whole / 3600,
                  static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60));
    return buf;
}

void draw(Progress& p, int32_t k, Clock::time_point now) {
    const std::string line = progress_line(k, p.nsteps, p.deltat, seconds_between(p.start, now));
    std::string text = "\r" + line;
    // Blanks over what is left of a longer earlier line.
    if (line.size() < p.drawn_width) text.append(p.drawn_width - line.size(), ' ');
    std::fwrite(text.data(), 1, text.size(), p.err);
    std::fflush(p.err);
    p.drawn_width = std::max(p.drawn_width, line.size());
    p.drawn = true;
    p.last_draw = now;
}

} // namespace

Progress::~Progress() {
    progress_end(*this);
}

void progress_begin(Progress& p, std::FILE* err, int32_t nsteps, float deltat) {
    const bool terminal = err != nullptr && ::isatty(::fileno(err)) == 1;
    progress_start(p, err, nsteps, deltat, terminal);
}

void progress_start(Progress& p, std::FILE* err, int32_t nsteps, float deltat, bool draw) {
    p = Progress{};
    p.active = draw && err != nullptr && nsteps > 0;
    p.err = err;
    p.nsteps = nsteps;
    p.deltat = deltat;
    // The first step draws the line at once; the interval then adapts to
    // the speed of the run.
    p.next_check = p.active ? 1 : INT32_MAX;
    p.check_every = 1;
    p.start = Clock::now();
    p.last_check = p.start;
}

void progress_tick(Progress& p, int32_t k) {
    if (!p.active) {
        p.next_check = INT32_MAX;
        return;
    }
    const Clock::time_point now = Clock::now();
    const double since_check = seconds_between(p.last_check, now);
    // Doubling or halving the interval keeps the clock reads between a few
    // and ten a second, whatever the speed of the run.
    if (since_check < CHECK_MIN_SECONDS && p.check_every < CHECK_EVERY_MAX)
        p.check_every *= 2;
    else if (since_check > CHECK_MAX_SECONDS && p.check_every > 1)
        p.check_every /= 2;
    p.last_check = now;
    if (!p.drawn || seconds_between(p.last_draw, now) >= DRAW_SECONDS) draw(p, k, now);
    p.next_check = k > INT32_MAX - p.check_every ? INT32_MAX : k + p.check_every;
}

void progress_end(Progress& p) {
    if (p.active && p.drawn) {
        std::string text = "\r";
        text.append(p.drawn_width, ' ');
        text += '\r';
        std::fwrite(text.data(), 1, text.size(), p.err);
        std::fflush(p.err);
    }
    p.active = false;
    p.drawn = false;
    p.next_check = INT32_MAX;
}

std::string progress_line(int32_t k, int32_t nsteps, float deltat, double elapsed) {
    const int32_t total_steps = nsteps > 0 ? nsteps : 1;
    const int32_t done_steps = std::clamp(k, 0, total_steps);
    const double total = static_cast<double>(total_steps);
    const double done = static_cast<double>(done_steps);
    const double percent = 100.0 * done / total;
    const double day = model_time(done_steps, deltat) / 86400.0;
    const double days = model_time(total_steps, deltat) / 86400.0;
    char buf[160];
    int n = std::snprintf(buf, sizeof buf, "%5.1f %%  day %.2f of %.2f", percent, day, days);
    std::string line(buf, static_cast<size_t>(std::max(n, 0)));
    if (elapsed >= MEASURE_SECONDS && done > 0.0) {
        const double rate = done / elapsed;
        // The rate in model time too: a split step runs its sub-steps in
        // the time of one step of the deck.
        const double days_per_hour = rate * static_cast<double>(deltat) * 3600.0 / 86400.0;
        n = std::snprintf(buf, sizeof buf, "  %.0f steps/s (%.3g d/h)  ", rate, days_per_hour);
        line.append(buf, static_cast<size_t>(std::max(n, 0)));
        line += time_left_text((total - done) / rate) + " left";
    } else {
        line += "  -- steps/s  --:--:-- left";
    }
    return line;
}

} // namespace braxlin
