// The progress line of a run: one self-updating line on the error stream
// while the time loop steps, showing the share of steps done, the simulated
// day, the stepping speed and the time left. It is drawn only when that
// stream is a terminal and never touches the console output or the report.
// Per step it costs one integer compare: the clock is read only every so
// many steps (a few times a second), and the line is redrawn at most four
// times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "model/run_recorder.h"

namespace braxlin {

struct Progress {
    bool active = false;
    std::FILE* err = nullptr;
    int32_t nsteps = 0;
    float deltat = 0.0f;
    // Step at which the clock is read next; never reached when inactive.
    int32_t next_check = INT32_MAX;
    int32_t check_every = 1;
    std::chrono::steady_clock::time_point start{};
    std::chrono::steady_clock::time_point last_check{};
    std::chrono::steady_clock::time_point last_draw{};
    bool drawn = false;
    size_t drawn_width = 0; // characters of the line on the screen
    // A run that stops in the middle of the loop still leaves a clean line
    // for the stop message.
    ~Progress();
};

// Starts the line for a run of `nsteps` steps of `deltat` seconds when `err`
// is a terminal; otherwise every later call does nothing.
void progress_begin(Progress& p, std::FILE* err, int32_t nsteps, float deltat);
// As progress_begin, with the choice of drawing made by the caller.
void progress_start(Progress& p, std::FILE* err, int32_t nsteps, float deltat, bool draw);

// Reads the clock, redraws the line when due and sets the next check.
void progress_tick(Progress& p, int32_t k);

// Called after step k of the loop.
inline void progress_step(Progress& p, int32_t k) {
    if (k >= p.next_check) progress_tick(p, k);
}

// Clears the line; the stream is left as if nothing had been drawn.
void progress_end(Progress& p);

// The text of the line after step k of nsteps, `elapsed` seconds after the
// start: percent done, simulated day of the run's days, steps per second
// and the time left. Speed and time left wait for half a second of
// measurement.
std::string progress_line(int32_t k, int32_t nsteps, float deltat, double elapsed);

// The progress line as an output of the run: started with the loop, moved
// on by every settled step, cleared after the last.
class ProgressLine final : public RunRecorder {
  public:
    explicit ProgressLine(std::FILE* err) : err_(err) {}
    void start(const RunStartView& run) override {
        progress_begin(progress_, err_, run.run_steps, run.params->deltat);
    }
    void settled(const SettledView& step) override { progress_step(progress_, step.run_step); }
    void end() override { progress_end(progress_); }

  private:
    std::FILE* err_;
    Progress progress_;
};

} // namespace braxlin
