// The benchmark of the program's speed: the time loop on the standard decks
// of 100, 1000 and 10000 points, the single-precision power function on
// arguments like the model's, one row of the profile report, and the peak
// resident memory of a whole run of the 10000-point deck. After the
// measurements it prints the figures against the targets: the time loop per
// point-step as a multiple R of one powf call, the growth from 1000 to
// 10000 points, a report row in point-steps, and the peak memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "common/text_file.h"
#include "model/model_parameters.h"
#include "model/model_types.h"
#include "report/profile_report.h"
#include "run/run_driver.h"
#include "run/time_loop.h"
#include "sweep/sweep_path.h"

namespace {

namespace fs = std::filesystem;

// Steps of one day at the decks' time step of 4 s.
constexpr double STEPS_PER_DAY = 86400.0 / 4.0;

// A working directory with the deck of `points` points.
fs::path deck_dir(int points) {
    const fs::path dir = fs::temp_directory_path() / ("braxlin_bench_" + std::to_string(points));
    fs::create_directories(dir);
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

// Peak resident memory (KiB) of a whole run of the 10000-point deck by the
// program itself, as a child process answering the console from a pipe.
long peak_rss_of_run() {
    const fs::path dir = deck_dir(10000);
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        std::FILE* null = std::freopen("/dev/null", "w", stdout);
        (void)null;
        if (chdir(dir.c_str()) != 0) _exit(127);
        execl(BRAXLIN_BINARY, BRAXLIN_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    const char answers[] = "bench10000\n1\n";
    if (write(fds[1], answers, sizeof answers - 1) < 0) return -1;
    close(fds[1]);
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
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

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("sweep path: %s\n",
                braxlin::vector_sweep_available() ? "vector (AVX2, SLEEF)" : "scalar");
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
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
    const long rss = peak_rss_of_run();

    std::printf("\n");
    std::printf("ns per point-step, 100 points:    %8.2f\n", step100);
    std::printf("ns per point-step, 1000 points:   %8.2f\n", step1000);
    std::printf("ns per point-step, 10000 points:  %8.2f\n", step10000);
    std::printf("ns per powf call:                 %8.2f\n", pow_ns);
    std::printf("R = point-step / powf (1000):     %8.2f   target <= 1.5\n", step1000 / pow_ns);
    std::printf("10000 / 1000 points per step:     %8.2f   target <= 1.3\n", step10000 / step1000);
    std::printf("ns per report row:                %8.2f\n", row_ns);
    std::printf("report row in point-steps (1000): %8.2f   target <= 3\n", row_ns / step1000);
    if (rss < 0)
        std::printf("peak RSS of a 10000-point run:    (the run failed)\n");
    else
        std::printf("peak RSS of a 10000-point run:    %8.2f MiB  target <= 16\n",
                    static_cast<double>(rss) / 1024.0);
    benchmark::Shutdown();
    return 0;
}
