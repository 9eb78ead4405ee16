// The program's own NetCDF file, read back with the netCDF C library: every
// value equals what the report prints, to the printed decimals; the layout
// (dimensions, units, long names, chunking, attributes) is the documented
// one; --netcdf-every keeps its own schedule; --netcdf-points and
// --netcdf-compression keep the values; a refused or stopped run leaves an
// earlier file alone; a killed run leaves a readable file of whole records.
#include "report/netcdf_output.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

#ifdef BRAXLIN_HAVE_NETCDF

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <netcdf.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "report/report_columns.h"
#include "support/golden_support.h"

extern char** environ;

namespace braxlin {
namespace {

using test::exists;
using test::read_file;
using test::run_with_arguments;
using test::TempDir;

// One block of a report, as printed.
struct PrintedBlock {
    long seconds = 0;                           // model time, whole seconds
    std::string head[5];                        // water level, storm set-up (or empty), D*, Ucr, Ch
    std::vector<std::vector<std::string>> rows; // the 22 value fields of each row
};

// The widths of the row fields after I (each with its leading blanks).
constexpr int FIELD_WIDTH[ROW_VALUES] = {10, 9,  9,  8,  8, 7, 6, 7, 5, 6, 7,
                                         9,  10, 10, 10, 8, 8, 8, 8, 8, 7, 9};

std::vector<PrintedBlock> printed_blocks(const std::string& report) {
    std::vector<PrintedBlock> blocks;
    const auto lines = test::split_lines(report);
    auto after = [](const std::string& line, const char* prefix, const char* suffix) {
        const size_t from = std::string(prefix).size();
        return line.substr(from, line.size() - from - std::string(suffix).size());
    };
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (line.rfind("*** MODEL TIME:", 0) == 0) {
            PrintedBlock b;
            int d = 0, h = 0, m = 0, s = 0;
            std::sscanf(line.c_str(), "*** MODEL TIME: %d d %d h %d m %d s", &d, &h, &m, &s);
            b.seconds = ((d * 24L + h) * 60L + m) * 60L + s;
            blocks.push_back(b);
        } else if (line.rfind("*** WATER LEVEL TO MSL = ", 0) == 0) {
            blocks.back().head[0] = after(line, "*** WATER LEVEL TO MSL = ", " (m)");
        } else if (line.rfind("*** STORM SETUP = ", 0) == 0) {
            blocks.back().head[1] = after(line, "*** STORM SETUP = ", " (m)");
        } else if (line.rfind("*** D* = ", 0) == 0) {
            blocks.back().head[2] = after(line, "*** D* = ", " (-)");
        } else if (line.rfind("*** Ucr = ", 0) == 0) {
            blocks.back().head[3] = after(line, "*** Ucr = ", " (m/s)");
        } else if (line.rfind("*** Ch = ", 0) == 0) {
            blocks.back().head[4] = after(line, "*** Ch = ", " (m**0.5/s)");
        } else if (!blocks.empty() && line.size() == 182) {
            std::vector<std::string> fields;
            size_t at = 5;
            for (int w : FIELD_WIDTH) {
                fields.push_back(line.substr(at, static_cast<size_t>(w)));
                at += static_cast<size_t>(w);
            }
            blocks.back().rows.push_back(fields);
        }
    }
    return blocks;
}

// True when a value rounds to the printed field (a field of asterisks
// stands for a value too wide for it, or NaN or Inf).
bool matches_print(const std::string& field, double value, int decimals) {
    if (field.find('*') != std::string::npos) return true;
    if (field.find("NaN") != std::string::npos) return std::isnan(value);
    const double printed = std::strtod(field.c_str(), nullptr);
    const double half_unit = 0.5 * std::pow(10.0, -decimals);
    return std::fabs(value - printed) <= half_unit * (1.0 + 1e-4) + 1e-6 * std::fabs(printed);
}

struct File {
    int id = -1;
    explicit File(const std::string& path) { open_status = nc_open(path.c_str(), NC_NOWRITE, &id); }
    ~File() {
        if (id >= 0) nc_close(id);
    }
    int open_status = NC_NOERR;

    int var(const char* name) const {
        int v = -1;
        return nc_inq_varid(id, name, &v) == NC_NOERR ? v : -1;
    }
    size_t dim(const char* name) const {
        int d = -1;
        size_t n = 0;
        if (nc_inq_dimid(id, name, &d) != NC_NOERR || nc_inq_dimlen(id, d, &n) != NC_NOERR)
            return static_cast<size_t>(-1);
        return n;
    }
    std::vector<double> doubles(const char* name) const {
        const int v = var(name);
        int ndims = 0;
        int dims[2] = {};
        nc_inq_varndims(id, v, &ndims);
        nc_inq_vardimid(id, v, dims);
        size_t n = 1;
        for (int k = 0; k < ndims; ++k) {
            size_t len = 0;
            nc_inq_dimlen(id, dims[k], &len);
            n *= len;
        }
        std::vector<double> out(n);
        if (n > 0) {
            EXPECT_EQ(nc_get_var_double(id, v, out.data()), NC_NOERR) << name;
        }
        return out;
    }
    std::string text(int v, const char* att) const {
        size_t len = 0;
        if (nc_inq_attlen(id, v, att, &len) != NC_NOERR) return "<none>";
        std::string s(len, '\0');
        nc_get_att_text(id, v, att, s.data());
        return s;
    }
    bool has_att(int v, const char* att) const {
        int n = 0;
        return nc_inq_attid(id, v, att, &n) == NC_NOERR;
    }
    double att_double(const char* att) const {
        double d = NAN;
        nc_get_att_double(id, NC_GLOBAL, att, &d);
        return d;
    }
};

struct ExampleCase {
    const char* folder;
    std::vector<const char*> decks;
    std::vector<std::vector<std::string>> before; // runs that make the case's input
    const char* id;
    const char* days;
};

// Every printed value of every block of the report equals the file's value
// to its printed decimals, and the file has one record per block.
TEST(NetcdfOutput, ValuesEqualThePrintedReport) {
    const ExampleCase cases[] = {
        {"dune1", {"dune1.inp"}, {}, "dune1", "2"},
        {"mudflat", {"mudflat.inp"}, {}, "mudflat", "3"},
        {"storm", {"storm.inp"}, {}, "storm", "4"},
        {"roundtrip", {"write.inp", "read.inp"}, {{"-q", "write", "1"}}, "read", "2"},
    };
    for (const ExampleCase& c : cases) {
        SCOPED_TRACE(c.folder);
        TempDir dir;
        for (const char* deck : c.decks)
            test::copy_source_file(std::string("examples/") + c.folder + "/" + deck, deck);
        for (const auto& args : c.before)
            ASSERT_EQ(run_with_arguments(args).status, 0);
        const auto r = run_with_arguments({"-q", "--netcdf", "run.nc", c.id, c.days});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto blocks = printed_blocks(read_file(std::string(c.id) + ".out"));
        ASSERT_FALSE(blocks.empty());

        File f("run.nc");
        ASSERT_EQ(f.open_status, NC_NOERR);
        const size_t records = f.dim("time");
        const size_t nx = f.dim("x");
        ASSERT_EQ(records, blocks.size());
        ASSERT_EQ(nx, blocks[0].rows.size());

        const auto time = f.doubles("time");
        const auto x = f.doubles("x");
        for (size_t b = 0; b < records; ++b)
            EXPECT_EQ(static_cast<long>(time[b] + 0.01), blocks[b].seconds) << b;

        const char* heads[5] = {"water_level", "storm_setup", "dstar", "ucr", "chezy"};
        for (int h = 0; h < 5; ++h) {
            if (blocks[0].head[h].empty()) {
                EXPECT_EQ(f.var(heads[h]), -1) << heads[h] << " only where the report shows it";
                continue;
            }
            const auto v = f.doubles(heads[h]);
            for (size_t b = 0; b < records; ++b)
                EXPECT_TRUE(matches_print(blocks[b].head[h], v[b], 2))
                    << heads[h] << " block " << b << ": " << v[b] << " vs " << blocks[b].head[h];
        }

        for (int32_t c2 = 0; c2 < ROW_VALUES; ++c2) {
            const ReportColumn& col = REPORT_COLUMNS[c2];
            const std::vector<double> v = c2 == 0 ? x : f.doubles(col.name);
            int32_t mismatches = 0;
            for (size_t b = 0; b < records; ++b)
                for (size_t i = 0; i < nx; ++i) {
                    const double value = c2 == 0 ? v[i] : v[b * nx + i];
                    if (!matches_print(blocks[b].rows[i][static_cast<size_t>(c2)], value,
                                       col.decimals) &&
                        mismatches++ < 3)
                        ADD_FAILURE()
                            << col.name << " block " << b << " point " << i + 1 << ": " << value
                            << " vs '" << blocks[b].rows[i][static_cast<size_t>(c2)] << "'";
                }
        }
        // The balance as printed (F12.2).
        const std::string report = read_file(std::string(c.id) + ".out");
        const std::pair<const char*, const char*> balance[] = {
            {"*** above initial bed (sedimentation): ", "sediment_balance_sedimentation_m3"},
            {"*** beneath initial bed (erosion):     ", "sediment_balance_erosion_m3"},
            {"*** total remains inside:              ", "sediment_balance_remains_inside_m3"},
            {"*** out-in boundaries:                 ", "sediment_balance_out_in_boundaries_m3"}};
        for (const auto& [label, att] : balance) {
            const size_t at = report.find(label);
            ASSERT_NE(at, std::string::npos) << label;
            const std::string field = report.substr(at + std::string(label).size(), 12);
            EXPECT_TRUE(matches_print(field, f.att_double(att), 2))
                << att << ": " << f.att_double(att) << " vs " << field;
        }
    }
}

TEST(NetcdfOutput, LayoutIsTheDocumentedOne) {
    TempDir dir;
    test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
    const auto r = run_with_arguments(
        {"-q", "--netcdf", "d.nc", "--start-date", "2010-06-01T12:00:00", "dune1", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    File f("d.nc");
    ASSERT_EQ(f.open_status, NC_NOERR);

    int format = 0;
    nc_inq_format(f.id, &format);
    EXPECT_EQ(format, NC_FORMAT_NETCDF4);
    int unlimited = -1, time_dim = -1, x_dim = -1;
    nc_inq_unlimdim(f.id, &unlimited);
    nc_inq_dimid(f.id, "time", &time_dim);
    nc_inq_dimid(f.id, "x", &x_dim);
    EXPECT_EQ(unlimited, time_dim);
    EXPECT_EQ(f.dim("x"), 21u);

    EXPECT_EQ(f.text(NC_GLOBAL, "Conventions"), "CF-1.8");
    EXPECT_EQ(f.text(NC_GLOBAL, "title"), "braxlin profile report dune1");
    EXPECT_EQ(f.text(NC_GLOBAL, "source").rfind("braxlin, version ", 0), 0u);
    EXPECT_NE(f.text(NC_GLOBAL, "history").find("--netcdf d.nc"), std::string::npos);
    EXPECT_EQ(f.text(NC_GLOBAL, "time_reference"), "2010-06-01 12:00:00");
    const int time = f.var("time");
    EXPECT_EQ(f.text(time, "units"), "seconds since 2010-06-01 12:00:00");
    EXPECT_EQ(f.text(time, "calendar"), "standard");
    EXPECT_EQ(f.text(time, "axis"), "T");
    EXPECT_EQ(f.text(f.var("x"), "axis"), "X");
    // The deck's keyword values, as the run used them.
    float deltat = 0.0f;
    int resfle = 0;
    EXPECT_EQ(nc_get_att_float(f.id, NC_GLOBAL, "keyword_deltat", &deltat), NC_NOERR);
    EXPECT_EQ(deltat, 4.0f);
    EXPECT_EQ(nc_get_att_int(f.id, NC_GLOBAL, "keyword_resfle", &resfle), NC_NOERR);
    EXPECT_EQ(resfle, -3);
    EXPECT_TRUE(f.has_att(NC_GLOBAL, "sediment_balance_out_in_boundaries_m3"));
    int natts = 0;
    nc_inq_natts(f.id, &natts);
    int keywords = 0;
    for (int a = 0; a < natts; ++a) {
        char name[NC_MAX_NAME + 1] = "";
        nc_inq_attname(f.id, NC_GLOBAL, a, name);
        keywords += std::string(name).rfind("keyword_", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(keywords, 46) << "every keyword of the deck";

    // Units and a long name on every variable; the profile variables are
    // chunked in blocks of records of the whole profile (of about 128 KiB),
    // shuffled and compressed at the default level.
    int nvars = 0;
    nc_inq_nvars(f.id, &nvars);
    EXPECT_EQ(nvars, 6 + 7 + 21 + 2);
    for (int v = 0; v < nvars; ++v) {
        char name[NC_MAX_NAME + 1] = "";
        nc_inq_varname(f.id, v, name);
        EXPECT_TRUE(f.has_att(v, "units")) << name;
        EXPECT_TRUE(f.has_att(v, "long_name")) << name;
        int ndims = 0;
        int dims[2] = {};
        nc_inq_varndims(f.id, v, &ndims);
        nc_inq_vardimid(f.id, v, dims);
        if (ndims == 2) {
            EXPECT_EQ(dims[0], time_dim) << name;
            EXPECT_EQ(dims[1], x_dim) << name;
            int storage = 0;
            size_t chunks[2] = {};
            nc_inq_var_chunking(f.id, v, &storage, chunks);
            EXPECT_EQ(storage, NC_CHUNKED) << name;
            EXPECT_EQ(chunks[0], 128u * 1024u / (21u * 4u)) << name;
            EXPECT_EQ(chunks[1], 21u) << name;
            int shuffle = 0, deflate = 0, level = 0;
            nc_inq_var_deflate(f.id, v, &shuffle, &deflate, &level);
            EXPECT_EQ(shuffle, 1) << name;
            EXPECT_EQ(deflate, 1) << name;
            EXPECT_EQ(level, NETCDF_DEFAULT_COMPRESSION) << name;
        }
    }
    // The initial bed and the hard layer over x alone.
    const auto bed = f.doubles("initial_bed");
    const auto zb = f.doubles("ZB");
    const auto hard = f.doubles("hard_layer");
    const auto hard_t = f.doubles("HARD");
    ASSERT_EQ(bed.size(), 21u);
    for (size_t i = 0; i < 21; ++i) {
        EXPECT_EQ(bed[i], zb[i]);
        EXPECT_EQ(hard[i], hard_t[i]);
    }
}

// After a restart the time axis goes on from the saved state.
TEST(NetcdfOutput, RestartedRunContinuesTheTimeAxis) {
    TempDir dir;
    test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
    ASSERT_EQ(run_with_arguments({"-q", "--save-state", "s.state", "dune1", "1"}).status, 0);
    ASSERT_EQ(run_with_arguments({"-q", "--restart", "s.state", "--netcdf", "r.nc",
                                  "--netcdf-every", "12h", "dune1", "1"})
                  .status,
              0);
    File f("r.nc");
    const std::vector<double> expected = {86404, 129600, 172800};
    EXPECT_EQ(f.doubles("time"), expected);
    EXPECT_EQ(f.doubles("step").front(), 21601.0);
}

// An interval gives the file its own records: the first step, the first
// step at or after each whole interval, and the last step; the values at a
// time the report also shows are the same.
TEST(NetcdfOutput, IntervalKeepsItsOwnSchedule) {
    TempDir dir;
    test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
    ASSERT_EQ(run_with_arguments({"-q", "--netcdf", "r.nc", "dune1", "2"}).status, 0);
    ASSERT_EQ(
        run_with_arguments({"-q", "--netcdf", "e.nc", "--netcdf-every", "6h", "dune1", "2"}).status,
        0);
    File every("e.nc");
    File reported("r.nc");
    const auto t = every.doubles("time");
    const std::vector<double> expected = {4,      21600,  43200,  64800, 86400,
                                          108000, 129600, 151200, 172800};
    EXPECT_EQ(t, expected);
    const auto steps = every.doubles("step");
    EXPECT_EQ(steps.back(), 43200.0);
    // 24 h is record 4 of the interval file and a reported time (record 24).
    const auto rt = reported.doubles("time");
    ASSERT_EQ(rt[24], 86400.0);
    const auto a = every.doubles("NEWZB");
    const auto b = reported.doubles("NEWZB");
    for (size_t i = 0; i < 21; ++i)
        EXPECT_EQ(a[4 * 21 + i], b[24 * 21 + i]) << i;

    // At 30 h the report writes no block: the values that only a report
    // shows must still be those of the step (as the reference sweep, which
    // writes every value at every step, has them).
    test::use_reference_sweep();
    const int status =
        run_with_arguments({"-q", "--netcdf", "ref.nc", "--netcdf-every", "6h", "dune1", "2"})
            .status;
    test::use_default_sweep();
    ASSERT_EQ(status, 0);
    ASSERT_EQ(t[5], 108000.0);
    File ref("ref.nc");
    for (int32_t c = 1; c < ROW_VALUES; ++c) {
        const auto got = every.doubles(REPORT_COLUMNS[c].name);
        const auto want = ref.doubles(REPORT_COLUMNS[c].name);
        for (size_t i = 0; i < 21; ++i) {
            const double w = want[5 * 21 + i];
            EXPECT_NEAR(got[5 * 21 + i], w, 1e-3 * (1.0 + std::fabs(w)))
                << REPORT_COLUMNS[c].name << " point " << i + 1;
        }
    }

    // Intervals not a whole number of steps: the first step at or after.
    ASSERT_EQ(
        run_with_arguments({"-q", "--netcdf", "o.nc", "--netcdf-every", "7s", "dune1", "0"}).status,
        0);
    EXPECT_EQ(File("o.nc").dim("time"), 0u) << "no step, no record";
}

TEST(NetcdfOutput, RefusedOrStoppedRunLeavesAnEarlierFile) {
    TempDir dir;
    test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
    test::write_file("keep.nc", "an earlier file\n");
    test::write_file("broken.inp", "'deltat' 4.0\nend\n");
    // The set-up stops (no traject table) before the time loop starts.
    const auto stopped = run_with_arguments({"--netcdf", "keep.nc", "broken", "1"});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.err, "traject table not found\n");
    EXPECT_EQ(read_file("keep.nc"), "an earlier file\n");

    // A NetCDF file that would replace the deck or the report.
    for (const char* name : {"dune1.inp", "dune1.out", "./dune1.inp"}) {
        test::write_file("dune1.out", "an earlier report\n");
        const auto r = run_with_arguments({"--netcdf", name, "dune1", "1"});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("--netcdf"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("would replace the"), std::string::npos) << r.err;
        EXPECT_EQ(read_file("dune1.out"), "an earlier report\n") << name;
    }
    const auto both = run_with_arguments({"--netcdf", "s", "--save-state", "s", "dune1", "1"});
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.err, "--netcdf and --save-state name the same file s\n");
    EXPECT_EQ(read_file("dune1.out"), "an earlier report\n");
    // Nor the forcing series a deck reads or writes.
    test::copy_source_file("examples/roundtrip/write.inp", "write.inp");
    test::copy_source_file("examples/roundtrip/read.inp", "read.inp");
    ASSERT_EQ(run_with_arguments({"-q", "write", "1"}).status, 0);
    const std::string series = read_file("tide.tss");
    for (const char* id : {"write", "read"}) {
        for (const char* option : {"--netcdf", "--save-state"}) {
            const auto s = run_with_arguments({option, "tide.tss", id, "1"});
            EXPECT_EQ(s.status, 1) << id << option;
            EXPECT_EQ(s.err,
                      std::string(option) + " tide.tss would replace the time series file\n");
            EXPECT_EQ(read_file("tide.tss"), series);
        }
    }
    // A file that cannot be created stops the run with one line.
    const auto r = run_with_arguments({"--netcdf", "no-such-dir/x.nc", "dune1", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("cannot write NetCDF file no-such-dir/x.nc", 0), 0u) << r.err;
}

// A run stopped by a signal in the middle leaves a file that opens and
// holds every record written so far. Only the signals the program answers:
// a run killed outright (SIGKILL) while the writer is inside the netCDF
// library can leave its file damaged, which no test can make certain.
TEST(NetcdfOutput, KilledRunLeavesAReadableFile) {
    // Reading while the program writes needs HDF5 without file locks.
    setenv("HDF5_USE_FILE_LOCKING", "FALSE", 1);
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
        char program[] = BRAXLIN_BINARY;
        std::vector<std::string> args = {program,          "-q", "--netcdf", "k.nc",
                                         "--netcdf-every", "1h", "dune1",    "3000"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ), 0);
        // Wait until a few records are on disk (the run itself takes far
        // longer than this on any machine).
        size_t seen = 0;
        for (int tries = 0; tries < 60000 && seen < 5; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            File f("k.nc");
            const size_t n = f.open_status == NC_NOERR ? f.dim("time") : 0;
            seen = n == static_cast<size_t>(-1) ? 0 : n;
        }
        kill(pid, signal);
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        ASSERT_TRUE(WIFSIGNALED(wstatus)) << "the run ended before it was stopped";
        ASSERT_GE(seen, 5u);

        File f("k.nc");
        ASSERT_EQ(f.open_status, NC_NOERR) << nc_strerror(f.open_status);
        const size_t records = f.dim("time");
        ASSERT_GE(records, seen);
        const auto time = f.doubles("time");
        const auto bed = f.doubles("NEWZB");
        ASSERT_EQ(bed.size(), records * 21);
        for (size_t r = 1; r < records; ++r)
            EXPECT_GT(time[r], time[r - 1]);
        // Every record is whole: a termination signal has every record
        // reached written first.
        for (size_t k = 0; k < records * 21; ++k)
            EXPECT_TRUE(std::isfinite(bed[k])) << k;
        EXPECT_FALSE(f.has_att(NC_GLOBAL, "sediment_balance_erosion_m3"));
    }
}

// A run stopped by a signal while the writer thread is behind (every step
// of a 1000-point profile, records queued and blocks written since the last
// sync) leaves a file that opens and holds whole records only, in order.
TEST(NetcdfOutput, KilledRunWithQueuedRecordsLeavesWholeRecords) {
    setenv("HDF5_USE_FILE_LOCKING", "FALSE", 1);
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        test::copy_source_file("bench/decks/bench1000.inp", "b.inp");
        char program[] = BRAXLIN_BINARY;
        std::vector<std::string> args = {program,          "-q", "--netcdf", "k.nc",
                                         "--netcdf-every", "4s", "b",        "3000"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ), 0);
        // Until the first sync has put records on disk.
        size_t seen = 0;
        for (int tries = 0; tries < 60000 && seen == 0; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            File f("k.nc");
            const size_t n = f.open_status == NC_NOERR ? f.dim("time") : 0;
            seen = n == static_cast<size_t>(-1) ? 0 : n;
        }
        kill(pid, signal);
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        ASSERT_TRUE(WIFSIGNALED(wstatus)) << "the run ended before it was stopped";
        EXPECT_EQ(WTERMSIG(wstatus), signal) << "the process ends by the signal it was sent";
        ASSERT_GT(seen, 0u);

        File f("k.nc");
        ASSERT_EQ(f.open_status, NC_NOERR) << nc_strerror(f.open_status);
        const size_t records = f.dim("time");
        ASSERT_GE(records, seen);
        const auto time = f.doubles("time");
        const auto step = f.doubles("step");
        ASSERT_EQ(time.size(), records);
        for (size_t r = 0; r < records; ++r) {
            ASSERT_EQ(step[r], static_cast<double>(r + 1)) << r;
            ASSERT_EQ(time[r], 4.0 * static_cast<double>(r + 1)) << r;
        }
        for (const char* name : {"NEWZB", "DEPTH", "water_level"}) {
            const auto v = f.doubles(name);
            ASSERT_EQ(v.size(), records * (name[0] == 'w' ? 1 : 1000)) << name;
            EXPECT_EQ(std::count_if(v.begin(), v.end(), [](double d) { return !std::isfinite(d); }),
                      0)
                << name << ": a record not whole";
        }
    }
}

// --netcdf-points records only the grid points nearest the distances
// given, each once and in order along the profile, with the values of the
// whole profile's file at those points; a distance beyond the profile is
// refused before the file is touched.
TEST(NetcdfOutput, PointsAreTheNearestGridPointsWithTheirValues) {
    TempDir dir;
    test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
    ASSERT_EQ(
        run_with_arguments({"-q", "--netcdf", "a.nc", "--netcdf-every", "6h", "dune1", "1"}).status,
        0);
    // 55 is as near 50 as 60: the first; 96 and 104 are both nearest 100.
    const auto r = run_with_arguments({"-q", "--netcdf", "p.nc", "--netcdf-every", "6h",
                                       "--netcdf-points", "200,104,55,0,96", "dune1", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    File all("a.nc");
    File some("p.nc");
    ASSERT_EQ(some.open_status, NC_NOERR);
    const std::vector<double> numbers = {1, 6, 11, 21};
    EXPECT_EQ(some.doubles("I"), numbers);
    EXPECT_EQ(some.doubles("x"), (std::vector<double>{0, 50, 100, 200}));
    EXPECT_EQ(some.doubles("time"), all.doubles("time"));
    EXPECT_EQ(some.doubles("water_level"), all.doubles("water_level"));
    const size_t records = all.dim("time");
    ASSERT_EQ(some.dim("time"), records);
    std::vector<const char*> names = {"initial_bed", "hard_layer"};
    for (int32_t c = 1; c < ROW_VALUES; ++c)
        names.push_back(REPORT_COLUMNS[c].name);
    for (const char* name : names) {
        const auto want = all.doubles(name);
        const auto got = some.doubles(name);
        const size_t rows = want.size() / 21;
        ASSERT_EQ(got.size(), rows * numbers.size()) << name;
        for (size_t t = 0; t < rows; ++t)
            for (size_t j = 0; j < numbers.size(); ++j) {
                const double w = want[t * 21 + static_cast<size_t>(numbers[j]) - 1];
                const double g = got[t * numbers.size() + j];
                EXPECT_TRUE(g == w || (std::isnan(g) && std::isnan(w)))
                    << name << " record " << t << " point " << numbers[j] << ": " << g << " vs "
                    << w;
            }
    }
    EXPECT_TRUE(some.has_att(NC_GLOBAL, "points"));

    test::write_file("keep.nc", "an earlier file\n");
    for (const char* beyond : {"250", "0,-0.5"}) {
        const auto refused = run_with_arguments(
            {"-q", "--netcdf", "keep.nc", "--netcdf-points", beyond, "dune1", "1"});
        EXPECT_EQ(refused.status, 1) << beyond;
        EXPECT_EQ(refused.err.rfind("--netcdf-points: X = ", 0), 0u) << refused.err;
        EXPECT_NE(refused.err.find("is beyond the profile (0 to 200 m)"), std::string::npos)
            << refused.err;
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
        EXPECT_EQ(read_file("keep.nc"), "an earlier file\n");
    }
}

// Every compression level keeps the values bit for bit; level 0 stores the
// profile variables as they are, the others shuffled and compressed.
TEST(NetcdfOutput, CompressionLevelKeepsTheValues) {
    TempDir dir;
    test::copy_source_file("examples/storm/storm.inp", "storm.inp");
    ASSERT_EQ(run_with_arguments({"-q", "--netcdf", "d.nc", "storm", "1"}).status, 0);
    File reference("d.nc");
    const struct {
        const char* level;
        int shuffle, deflate, stored_level;
    } cases[] = {{"0", 0, 0, 0}, {"1", 1, 1, 1}, {"9", 1, 1, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const std::string name = std::string("c") + c.level + ".nc";
        ASSERT_EQ(run_with_arguments(
                      {"-q", "--netcdf", name, "--netcdf-compression", c.level, "storm", "1"})
                      .status,
                  0);
        File f(name);
        ASSERT_EQ(f.open_status, NC_NOERR);
        for (int32_t col = 1; col < ROW_VALUES; ++col) {
            const char* var = REPORT_COLUMNS[col].name;
            int shuffle = -1, deflate = -1, level = -1;
            nc_inq_var_deflate(f.id, f.var(var), &shuffle, &deflate, &level);
            EXPECT_EQ(shuffle, c.shuffle) << var;
            EXPECT_EQ(deflate, c.deflate) << var;
            if (c.deflate != 0) {
                EXPECT_EQ(level, c.stored_level) << var;
            }
            const auto want = reference.doubles(var);
            const auto got = f.doubles(var);
            ASSERT_EQ(got.size(), want.size()) << var;
            for (size_t k = 0; k < want.size(); ++k)
                ASSERT_TRUE(got[k] == want[k] || (std::isnan(got[k]) && std::isnan(want[k])))
                    << var << " " << k;
        }
    }
}

// The program started as a child with `args` and, when `library` is given,
// BRAXLIN_NETCDF_LIBRARY set to it; its console input and output are pipes.
struct Child {
    pid_t pid = -1;
    int in = -1;  // the child's console input
    int out = -1; // the child's console output
    std::FILE* err = nullptr;

    Child(const std::vector<std::string>& args, const char* library) {
        int to[2] = {-1, -1};
        int from[2] = {-1, -1};
        EXPECT_EQ(pipe(to), 0);
        EXPECT_EQ(pipe(from), 0);
        err = std::tmpfile();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to[0], 0);
        posix_spawn_file_actions_adddup2(&actions, from[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fileno(err), 2);
        posix_spawn_file_actions_addclose(&actions, to[1]);
        posix_spawn_file_actions_addclose(&actions, from[0]);
        std::vector<std::string> words = {BRAXLIN_BINARY};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_words;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string_view(*e).rfind("BRAXLIN_NETCDF_LIBRARY=", 0) != 0)
                env_words.emplace_back(*e);
        if (library != nullptr)
            env_words.push_back(std::string("BRAXLIN_NETCDF_LIBRARY=") + library);
        std::vector<char*> envp;
        for (auto& e : env_words)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(to[0]);
        close(from[1]);
        in = to[1];
        out = from[0];
    }
    ~Child() {
        if (in >= 0) close(in);
        if (out >= 0) close(out);
        if (err != nullptr) std::fclose(err);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The console output up to and including the first line end.
    std::string line() const {
        std::string text;
        char c = 0;
        while (read(out, &c, 1) == 1) {
            text += c;
            if (c == '\n') break;
        }
        return text;
    }
    // True when a library whose file name starts with `name` is mapped.
    bool maps(const char* name) const {
        const std::string maps = read_file("/proc/" + std::to_string(pid) + "/maps");
        EXPECT_FALSE(maps.empty());
        return maps.find(std::string("/") + name) != std::string::npos;
    }
    // Answers the dialogue, and returns the exit status and the error text.
    std::pair<int, std::string> finish(const std::string& answers) {
        if (!answers.empty()) {
            EXPECT_EQ(write(in, answers.data(), answers.size()),
                      static_cast<ssize_t>(answers.size()));
        }
        close(in);
        in = -1;
        std::string rest;
        char buf[256];
        for (ssize_t n = 0; (n = read(out, buf, sizeof buf)) > 0;)
            rest.append(buf, static_cast<size_t>(n));
        int wstatus = 0;
        EXPECT_EQ(waitpid(pid, &wstatus, 0), pid);
        EXPECT_TRUE(WIFEXITED(wstatus));
        return {WEXITSTATUS(wstatus), test::read_stream(err)};
    }
};

// The netCDF library and the HDF5 library it brings are in the process only
// when the run writes a NetCDF file: looked at while the program waits for
// the first console answer.
TEST(NetcdfOutput, LibraryOpenedOnlyWhenAskedFor) {
    TempDir dir;
    test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
    for (const bool netcdf : {false, true}) {
        SCOPED_TRACE(netcdf);
        std::vector<std::string> args = {"-q"};
        if (netcdf) args.insert(args.end(), {"--netcdf", "d.nc"});
        Child child(args, nullptr);
        EXPECT_EQ(child.line(), " project id (max 20 chars)?\n");
        EXPECT_EQ(child.maps("libnetcdf"), netcdf);
        EXPECT_EQ(child.maps("libhdf5"), netcdf);
        const auto [status, err] = child.finish("dune1\n1\n");
        EXPECT_EQ(status, 0) << err;
        EXPECT_EQ(exists("d.nc"), netcdf);
    }
}

// A netCDF library that cannot be opened, or that lacks a function the
// output calls, stops the run with one line before any file is touched.
TEST(NetcdfOutput, MissingLibraryStopsBeforeTheRun) {
    TempDir dir;
    test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
    const struct {
        const char* library;
        const char* says;
    } cases[] = {
        {"/no-such-dir/libnetcdf.so", "--netcdf: cannot open the netCDF library: "
                                      "/no-such-dir/libnetcdf.so: cannot open shared object file"},
        {"libz.so.1", "--netcdf: the netCDF library has no function nc_strerror"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        Child child({"--netcdf", "d.nc", "dune1", "1"}, c.library);
        const auto [status, err] = child.finish("");
        EXPECT_EQ(status, 1);
        EXPECT_EQ(err.rfind(c.says, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(exists("dune1.out"));
        EXPECT_FALSE(exists("d.nc"));
        EXPECT_FALSE(exists("d.nc.part"));
    }
}

} // namespace
} // namespace braxlin

#else

TEST(NetcdfOutput, BuildWithoutNetcdfSaysSo) {
    EXPECT_FALSE(braxlin::netcdf_available());
    const auto r = braxlin::test::run_with_arguments({"--netcdf", "x.nc", "p", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("built without the netCDF library"), std::string::npos) << r.err;
}

#endif
