// The benchmark of the program's speed. Google Benchmark measures the time
// loop on the standard decks through the whole program in-process, the
// single-precision power function on arguments like the model's, and one row
// of the profile report. A stepping harness (stepped_run.h) then measures on
// the 1000- and 2001-point decks the phases of a step one by one (bed
// slope, local pass, carry pass, bed update), the scaling over threads at
// 1000, 2001 and 10000 points, and prints a signature of the final beds. Child runs of the
// program give the whole-process time of one day of the 2001-point deck and
// the peak memory at 10000 points. Every figure is a median over repeats.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bed/bed_update.h"
#include "common/text_file.h"
#include "model/model_parameters.h"
#include "model/model_types.h"
#include "report/profile_report.h"
#include "run/grid_threads.h"
#include "run/run_driver.h"
#include "run/thread_count.h"
#include "step/time_step.h"
#include "stepped_run.h"
#include "sweep/sweep_path.h"

namespace {

namespace fs = std::filesystem;

// Steps of one day at the decks' time step of 4 s.
constexpr double STEPS_PER_DAY = 86400.0 / 4.0;

// A working directory with the deck of `points` points.
fs::path deck_dir(int points) {
    // A folder of this process's own: benchmarks run side by side on a
    // shared machine must not read a deck another one is copying.
    fs::path dir = fs::temp_directory_path() /
                   ("braxlin_bench_" + std::to_string(getpid()) + "_" + std::to_string(points));
    // Removed when the benchmark ends.
    static struct Cleanup {
        std::vector<fs::path> dirs;
        Cleanup() = default;
        Cleanup(const Cleanup&) = delete;
        Cleanup& operator=(const Cleanup&) = delete;
        ~Cleanup() {
            std::error_code ignored;
            for (const fs::path& d : dirs)
                fs::remove_all(d, ignored);
        }
    } cleanup;
    if (fs::create_directories(dir)) cleanup.dirs.push_back(dir);
    const std::string name = "bench" + std::to_string(points) + ".inp";
    fs::copy_file(fs::path(BRAXLIN_BENCH_DECKS) / name, dir / name,
                  fs::copy_options::overwrite_existing);
    return dir;
}

// One day of the deck, run in-process through the whole program.
void BM_time_loop(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const fs::path dir = deck_dir(points);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    const std::string console = "bench" + std::to_string(points) + "\n1\n";
    for (auto _ : state) {
        std::FILE* in = std::tmpfile();
        std::fwrite(console.data(), 1, console.size(), in);
        std::rewind(in);
        std::FILE* out = std::fopen("/dev/null", "w");
        const int status = braxlin::run_program(in, out, out);
        std::fclose(in);
        std::fclose(out);
        if (status != 0) state.SkipWithError("the run stopped");
    }
    fs::current_path(old);
    state.counters["point_steps"] =
        benchmark::Counter(STEPS_PER_DAY * points, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_time_loop)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// powf on bases and exponents like those of the model: mobilities and
// their exponents 2.4 and 1.5, depth ratios, 1 + mud fraction, 1 - exp(-x)
// of the wave dispersion, grain-to-depth ratios, wave friction arguments.
void BM_powf(benchmark::State& state) {
    constexpr int N = 4096;
    static float base[N];
    static float expo[N];
    uint32_t s = 12345u;
    auto uniform = [&s]() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) * (1.0f / 16777216.0f);
    };
    for (int i = 0; i < N; ++i) {
        switch (i % 8) {
        case 0:
            base[i] = 1e-6f + 60.0f * uniform();
            expo[i] = 2.4f;
            break;
        case 1:
            base[i] = 1e-6f + 60.0f * uniform();
            expo[i] = 1.5f;
            break;
        case 2:
            base[i] = 0.2f + 4.0f * uniform();
            expo[i] = 0.4f;
            break;
        case 3:
            base[i] = 1.0f + uniform();
            expo[i] = 1.5f;
            break;
        case 4:
            base[i] = 0.01f + 0.99f * uniform();
            expo[i] = 0.4f;
            break;
        case 5:
            base[i] = 0.01f + 3.0f * uniform();
            expo[i] = 1.25f;
            break;
        case 6:
            base[i] = 2e-5f + 1e-3f * uniform();
            expo[i] = 1.2f;
            break;
        default:
            base[i] = 10.0f + 5000.0f * uniform();
            expo[i] = -0.19f;
            break;
        }
    }
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < N; ++i)
            sum += powf(base[i], expo[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * N);
    state.counters["calls"] = benchmark::Counter(N, benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_powf);

// One report block of 10000 rows with values of a typical width.
void BM_report_row(benchmark::State& state) {
    constexpr int32_t nx = 10000;
    auto ps = std::make_unique<braxlin::ProfileState>();
    for (int32_t i = 1; i <= nx; ++i) {
        const float x = static_cast<float>(i);
        ps->X[i] = 5.0f * x;
        ps->ZB[i] = 9.0f - 0.0006f * x;
        ps->HARD[i] = 12.0f - 0.0007f * x;
        ps->NEWZB[i] = ps->ZB[i] + 0.0123f * std::sin(x);
        ps->DEPTH[i] = ps->NEWZB[i] + 0.31f;
        ps->BS[i] = 20.0f - 0.0008f * x;
        ps->UM[i] = 0.8f + 0.1f * std::cos(x);
        ps->FI[i] = (i % 2 == 0 ? 1.0f : -1.0f) * (60.0f + 0.001f * x);
        ps->UME[i] = 1.1f * ps->UM[i];
        ps->R[i] = 1.0f;
        ps->UMAX[i] = 0.31f;
        ps->USTAR[i] = 0.07f;
        ps->BLTEQ[i] = 0.2f + 0.0001f * x;
        ps->SLTEQ[i] = 12.3f + 0.001f * x;
        ps->SLT[i] = 11.9f + 0.001f * x;
        ps->MLTEQ[i] = 0.05f;
        ps->MLT[i] = 0.049f;
        ps->CMUDE[i] = 0.012f;
        ps->DSAND[i] = 2.5f;
        ps->DMUD[i] = 0.4f;
        ps->PMUD[i] = 0.137f;
    }
    braxlin::ModelParameters params{};
    params.gamsb = 0.001f;
    params.hstorm = 0.2f;
    braxlin::OutputFile file;
    braxlin::open_output(file, "/dev/null");
    for (auto _ : state)
        braxlin::report_block(file, 2, 86400.0f, 0.31f, nx, *ps, 6.24f, 0.29f, 15.9f, params);
    braxlin::close_output(file);
    state.counters["rows"] = benchmark::Counter(nx, benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_report_row)->Unit(benchmark::kMillisecond);

using braxlin::bench::SteppedRun;

// The deck of `points` points, where the stepping harness reads it.
std::string deck_path(int points) {
    return (fs::path(BRAXLIN_BENCH_DECKS) / ("bench" + std::to_string(points) + ".inp")).string();
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// ns per point-step of each phase of a step, on one thread.
struct PhaseFigures {
    double slope = 0.0, local = 0.0, carry = 0.0, update = 0.0, rest = 0.0, whole = 0.0;
};

// The phases of `steps` steps, each timed on its own, repeated `repeats`
// times; the medians. `rest` is the forcing and the step references.
PhaseFigures phase_figures(int points, int32_t steps, int repeats) {
    std::vector<double> slope, local, carry, update, rest;
    for (int r = 0; r < repeats; ++r) {
        SteppedRun run(deck_path(points));
        const int32_t nx = run.nx;
        std::vector<float> scratch(braxlin::SEGMENT_SCRATCH_ARRAYS * (static_cast<size_t>(nx) + 1));
        const braxlin::SegmentScratch faces =
            braxlin::segment_scratch(scratch.data(), static_cast<size_t>(nx) + 1);
        double t_slope = 0, t_local = 0, t_carry = 0, t_update = 0, t_rest = 0;
        for (int32_t n = 0; n < steps; ++n) {
            auto t0 = Clock::now();
            const braxlin::StepWork work = run.next();
            t_rest += seconds_since(t0);
            t0 = Clock::now();
            braxlin::slope_phase(work, 1, nx);
            t_slope += seconds_since(t0);
            t0 = Clock::now();
            braxlin::local_phase(work, 1, nx);
            t_local += seconds_since(t0);
            t0 = Clock::now();
            braxlin::StepCarry carried;
            braxlin::carry_phase(work, 1, nx, carried);
            t_carry += seconds_since(t0);
            t0 = Clock::now();
            braxlin::checked_bed_update(braxlin::bed_view(work), faces);
            t_update += seconds_since(t0);
        }
        const double per = 1e9 / (static_cast<double>(steps) * nx);
        slope.push_back(t_slope * per);
        local.push_back(t_local * per);
        carry.push_back(t_carry * per);
        update.push_back(t_update * per);
        rest.push_back(t_rest * per);
    }
    PhaseFigures f;
    f.slope = median(slope);
    f.local = median(local);
    f.carry = median(carry);
    f.update = median(update);
    f.rest = median(rest);
    f.whole = f.slope + f.local + f.carry + f.update + f.rest;
    return f;
}

// ns per point-step of `steps` steps on n threads (median of `repeats`), and
// the signature of the bed after them.
struct ThreadFigure {
    int32_t threads = 0;
    double ns = 0.0;
    uint64_t signature = 0;
};

ThreadFigure thread_figure(int points, int32_t n, int32_t steps, int repeats) {
    std::vector<double> ns;
    ThreadFigure f;
    for (int r = 0; r < repeats; ++r) {
        SteppedRun run(deck_path(points));
        braxlin::GridThreads grid(run.nx, n);
        f.threads = grid.threads();
        const auto t0 = Clock::now();
        run.run(grid, steps);
        ns.push_back(1e9 * seconds_since(t0) / (static_cast<double>(steps) * run.nx));
        f.signature = run.signature();
    }
    f.ns = median(ns);
    return f;
}

// A whole run of the program on the deck of `points` points for one day, as
// a child process answering the console from a pipe, on `threads` threads
// (BRAXLIN_THREADS); its wall time (s) and peak resident memory (KiB), or a
// negative time when it failed.
struct ChildRun {
    double seconds = -1.0;
    long peak_kib = -1;
};

ChildRun child_run(int points, int threads) {
    const fs::path dir = deck_dir(points);
    ChildRun out;
    int fds[2];
    if (pipe(fds) != 0) return out;
    std::fflush(stdout);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        std::FILE* null = std::freopen("/dev/null", "w", stdout);
        (void)null;
        if (chdir(dir.c_str()) != 0) _exit(127);
        const std::string count = std::to_string(threads);
        setenv("BRAXLIN_THREADS", count.c_str(), 1);
        execl(BRAXLIN_BINARY, BRAXLIN_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    const std::string answers = "bench" + std::to_string(points) + "\n1\n";
    if (write(fds[1], answers.data(), answers.size()) < 0) return out;
    close(fds[1]);
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return out;
    out.seconds = seconds_since(t0);
    out.peak_kib = usage.ru_maxrss;
    return out;
}

ChildRun median_child_run(int points, int threads, int repeats) {
    std::vector<double> t;
    ChildRun c;
    long peak = 0;
    for (int r = 0; r < repeats; ++r) {
        c = child_run(points, threads);
        if (c.seconds < 0) return c;
        t.push_back(c.seconds);
        peak = std::max(peak, c.peak_kib);
    }
    c.seconds = median(t);
    c.peak_kib = peak;
    return c;
}

// Keeps the time per unit of each benchmark for the closing figures.
class FigureReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns_per_unit;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            for (const char* unit : {"point_steps", "calls", "rows"}) {
                const auto it = run.counters.find(unit);
                if (it != run.counters.end())
                    ns_per_unit[run.benchmark_name()] = 1e9 * it->second.value;
            }
        }
    }
};

} // namespace

// Which parts run: --parts=LIST with any of loop, phases, threads, process
// (default all); Google Benchmark's own flags select among its figures.
bool part_on(int argc, char** argv, const char* part) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--parts=", 8) == 0)
            return std::string(",")
                       .append(argv[i] + 8)
                       .append(",")
                       .find(std::string(",") + part + ",") != std::string::npos;
    }
    return true;
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The whole-process runs first, while this process is small: a child
    // starts as a copy of it, and its peak memory would include the copy.
    std::vector<std::pair<std::string, ChildRun>> process;
    if (part_on(argc, argv, "process")) {
        for (const auto& [points, threads] :
             {std::pair{2001, 1}, std::pair{2001, 8}, std::pair{10000, 1}, std::pair{10000, 8}}) {
            char label[64];
            std::snprintf(label, sizeof label, "%6d points, %d thread%s", points, threads,
                          threads == 1 ? " " : "s");
            process.emplace_back(label, median_child_run(points, threads, points > 2001 ? 1 : 3));
        }
    }
    std::printf("sweep path: %s; usable processors: %d\n",
                braxlin::vector_sweep_available() ? "vector (AVX2, inline math)" : "scalar",
                braxlin::usable_processors());
    // The in-process runs and the per-phase figures on one thread.
    braxlin::set_thread_count(1);
    FigureReporter reporter;
    if (part_on(argc, argv, "loop")) benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.ns_per_unit;
    auto get = [&t](const std::string& name) {
        const auto it = t.find(name);
        return it == t.end() ? NAN : it->second;
    };
    const double step100 = get("BM_time_loop/100/min_time:2.000/real_time");
    const double step1000 = get("BM_time_loop/1000/min_time:2.000/real_time");
    const double step10000 = get("BM_time_loop/10000/min_time:2.000/real_time");
    const double pow_ns = get("BM_powf");
    const double row_ns = get("BM_report_row");

    if (part_on(argc, argv, "loop")) {
        std::printf("\n");
        std::printf("ns per point-step, 100 points:    %8.2f\n", step100);
        std::printf("ns per point-step, 1000 points:   %8.2f   target <= 10\n", step1000);
        std::printf("ns per point-step, 10000 points:  %8.2f\n", step10000);
        std::printf("ns per powf call:                 %8.2f\n", pow_ns);
        std::printf("R = point-step / powf (1000):     %8.2f   target <= 1.7\n", step1000 / pow_ns);
        std::printf("10000 / 1000 points per step:     %8.2f\n", step10000 / step1000);
        std::printf("ns per report row:                %8.2f   target <= 120\n", row_ns);
    }

    if (part_on(argc, argv, "phases")) {
        std::printf("\nphases of a step, ns per point-step, 1 thread (median of 5)\n");
        std::printf("%8s %8s %8s %8s %8s %8s %8s\n", "points", "slope", "local", "carry", "update",
                    "forcing", "sum");
        for (const int points : {1000, 2001}) {
            const PhaseFigures f = phase_figures(points, points > 1000 ? 2000 : 4000, 5);
            std::printf("%8d %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n", points, f.slope, f.local,
                        f.carry, f.update, f.rest, f.whole);
        }
    }

    if (part_on(argc, argv, "threads")) {
        std::printf("\nthreads: ns per point-step (median of 5) and the signature of the bed\n");
        std::printf("%8s %8s %10s %10s  %s\n", "points", "threads", "ns", "speed-up", "signature");
        for (const int points : {1000, 2001, 10000}) {
            const int32_t steps = braxlin::bench::signature_steps(points);
            double one = 0.0;
            uint64_t first = 0;
            for (const int32_t n : {1, 2, 4, 8}) {
                const ThreadFigure f = thread_figure(points, n, steps, 5);
                if (n == 1) {
                    one = f.ns;
                    first = f.signature;
                }
                std::printf("%8d %8d %10.2f %10.2f  %016llx%s\n", points, f.threads, f.ns,
                            one / f.ns, static_cast<unsigned long long>(f.signature),
                            f.signature == first ? "" : "  DIFFERS FROM 1 THREAD");
            }
        }
    }

    if (!process.empty())
        std::printf("\nwhole process, one day (median of 3; 10000 points: 1 run)\n");
    for (const auto& [label, c] : process) {
        if (c.seconds < 0)
            std::printf("%s: the run failed\n", label.c_str());
        else
            std::printf("%s: %7.3f s, peak RSS %6.2f MiB\n", label.c_str(), c.seconds,
                        static_cast<double>(c.peak_kib) / 1024.0);
    }
    benchmark::Shutdown();
    return 0;
}
