// The NetCDF file of a run, written with the netCDF C library (opened when
// the output is asked for, report/netcdf_library.h): dimensions time
// (unlimited) and x, the profile variables chunked one record at a time and
// compressed, each record synced to disk as it is written.
#include "report/netcdf_output.h"

#include "common/run_stop.h"
#include "model/messages.h"

#ifdef BRAXLIN_HAVE_NETCDF

#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <limits>
#include <pthread.h>
#include <vector>

#include "deck/keyword_table.h"
#include "model/messages.h"
#include "model/model_clock.h"
#include "report/netcdf_library.h"
#include "report/report_columns.h"

namespace braxlin {

namespace {

const char* const COMMENT =
    "ZB, HARD and NEWZB are levels, positive upward; NEWZB is the current bed lightly smoothed "
    "(gamsb) as the report prints it. UM is signed: positive in flood (towards increasing x), "
    "negative in ebb; FI is the magnitude of the angle. The transports are magnitudes through the "
    "whole streamtube, in kg/s over its width BS, in the direction of UM; TLT is the magnitude of "
    "bed load plus suspended load, the signed values added first. Values are the model's own, in "
    "single precision, not rounded to the report's printed decimals.";

// The head values of a record, on the time axis.
enum HeadVariable {
    HEAD_WATER_LEVEL,
    HEAD_STORM_SETUP,
    HEAD_DSTAR,
    HEAD_UCR,
    HEAD_CHEZY,
    HEAD_HS,
    HEAD_TP,
    HEAD_COUNT
};

struct HeadInfo {
    const char* name;
    const char* units;
    const char* long_name;
    const char* standard_name;
};

const HeadInfo HEADS[HEAD_COUNT] = {
    {"water_level", "m", "water level relative to mean sea level",
     "sea_surface_height_above_mean_sea_level"},
    {"storm_setup", "m", "storm set-up", nullptr},
    {"dstar", "1", "dimensionless grain size D*", nullptr},
    {"ucr", "m s-1", "critical velocity of sand at the inflow point", nullptr},
    {"chezy", "m0.5 s-1", "Chezy coefficient at the inflow point", nullptr},
    {"wave_height", "m", "significant wave height Hs of the step",
     "sea_surface_wave_significant_height"},
    {"wave_period", "s", "peak wave period Tp of the step", nullptr},
};

class NetcdfRecorder final : public RunRecorder {
  public:
    explicit NetcdfRecorder(NetcdfSettings s) : settings_(std::move(s)) {}
    ~NetcdfRecorder() override {
        if (ncid_ >= 0) nc_.close(ncid_);
        // A file that failed while it was being defined is not left behind.
        if (!part_.empty()) std::remove(part_.c_str());
    }

    void start(const RunStartView& run) override;
    bool due(int32_t k, double t, bool reported) override;
    void record(const StepView& step) override;
    void balance(const BalanceView& balance) override;

  private:
    void check(int status, const char* what) const {
        if (status != NC_NOERR)
            stop_run(msg::netcdf_not_written(settings_.path, what, nc_.strerror(status)));
    }
    void text_att(int var, const char* name, const std::string& value) const {
        check(nc_.put_att_text(ncid_, var, name, value.size(), value.c_str()), name);
    }
    int define(const char* name, nc_type type, int ndims, const int* dims, const char* units,
               const char* long_name, const char* standard_name);
    void keyword_attributes(const ModelParameters& p);

    const NetcdfLibrary& nc_ = netcdf_library();
    NetcdfSettings settings_;
    std::string part_; // the temporary name while the file is defined
    int ncid_ = -1;
    int32_t nx_ = 0;
    int32_t first_step_ = 1;
    int32_t nsteps_ = 0;
    float gamsb_ = 0.0f;
    double next_time_ = 0.0;
    size_t records_ = 0;
    int time_var_ = -1;
    int step_var_ = -1;
    int head_var_[HEAD_COUNT] = {};
    int column_var_[ROW_VALUES] = {};
    std::vector<float> columns_; // ROW_VALUES rows of nx values, filled per record
};

int NetcdfRecorder::define(const char* name, nc_type type, int ndims, const int* dims,
                           const char* units, const char* long_name, const char* standard_name) {
    int var = -1;
    check(nc_.def_var(ncid_, name, type, ndims, dims, &var), name);
    if (type == NC_FLOAT) {
        const float fill = std::numeric_limits<float>::quiet_NaN();
        check(nc_.def_var_fill(ncid_, var, 0, &fill), name);
    }
    text_att(var, "units", units);
    text_att(var, "long_name", long_name);
    if (standard_name != nullptr) text_att(var, "standard_name", standard_name);
    return var;
}

// The deck's keyword values, each as a global attribute keyword_<name>:
// the scalar keywords through the keyword table's fields, the lists with
// their counts.
void NetcdfRecorder::keyword_attributes(const ModelParameters& p) {
    for (const KeywordInfo& kw : MODEL_KEYWORDS) {
        std::string name = kw.name;
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        const std::string att = "keyword_" + name;
        auto put_real = [&](const float* v, size_t n) {
            check(nc_.put_att_float(ncid_, NC_GLOBAL, att.c_str(), NC_FLOAT, n, v), att.c_str());
        };
        auto put_int = [&](const int32_t* v, size_t n) {
            check(nc_.put_att_int(ncid_, NC_GLOBAL, att.c_str(), NC_INT, n, v), att.c_str());
        };
        const float* real = kw.real_field != nullptr ? &(p.*kw.real_field) : nullptr;
        const int32_t* integer = kw.int_field != nullptr ? &(p.*kw.int_field) : nullptr;
        size_t count = 1;
        int32_t mode_value = 0;
        // The lists, with their counts.
        if (kw.index == KW_HSA) {
            real = &p.hsa[1];
            count = static_cast<size_t>(p.hsa_count);
        } else if (kw.index == KW_TSA) {
            real = &p.tsa[1];
            count = static_cast<size_t>(p.tsa_count);
        } else if (kw.index == KW_NWAV) {
            integer = &p.nwav[1];
            count = static_cast<size_t>(p.wave_classes);
        } else if (kw.index == KW_RESFLE) {
            // A first value of 0 or less is the schedule mode; otherwise the
            // listed tidal cycles.
            if (p.schedule_mode <= 0) {
                mode_value = p.schedule_mode;
                integer = &mode_value;
            } else {
                integer = &p.resfle[1];
                count = static_cast<size_t>(p.schedule_mode < RESFLE_CAPACITY ? p.schedule_mode
                                                                              : RESFLE_CAPACITY);
            }
        }
        if (count == 0) continue; // an empty list has no value to store
        if (real != nullptr) put_real(real, count);
        if (integer != nullptr) put_int(integer, count);
    }
}

void NetcdfRecorder::start(const RunStartView& run) {
    const ModelParameters& p = *run.params;
    const ProfileState& ps = *run.state;
    nx_ = run.nx;
    first_step_ = run.first_step;
    nsteps_ = run.nsteps;
    gamsb_ = p.gamsb;
    if (settings_.every > 0.0) {
        const double t0 = model_time(first_step_ - 1, p.deltat);
        next_time_ = (std::floor(t0 / settings_.every) + 1.0) * settings_.every;
    }
    columns_.assign(static_cast<size_t>(ROW_VALUES) * static_cast<size_t>(nx_ > 0 ? nx_ : 1), 0.0f);

    // The file is made complete under a temporary name and then renamed, so
    // that the name never holds a half-defined file.
    const std::string part = settings_.path + ".part";
    check(nc_.create(part.c_str(), NC_CLOBBER | NC_NETCDF4, &ncid_), "create");
    part_ = part;
    int time_dim = -1;
    int x_dim = -1;
    check(nc_.def_dim(ncid_, "time", NC_UNLIMITED, &time_dim), "time");
    check(nc_.def_dim(ncid_, "x", static_cast<size_t>(nx_ > 0 ? nx_ : 0), &x_dim), "x");
    const int tx[2] = {time_dim, x_dim};

    const std::string units = "seconds since " + settings_.start_date;
    time_var_ = define("time", NC_DOUBLE, 1, &time_dim, units.c_str(), "model time", "time");
    text_att(time_var_, "axis", "T");
    text_att(time_var_, "calendar", "standard");
    const int x_var =
        define("x", NC_DOUBLE, 1, &x_dim, "m", "distance along the profile from point 1", nullptr);
    text_att(x_var, "axis", "X");
    const int i_var = define("I", NC_INT, 1, &x_dim, "1", "grid point number", nullptr);
    step_var_ =
        define("step", NC_INT, 1, &time_dim, "1", "time step number of the record", nullptr);

    const size_t time_chunk = 512;
    for (int h = 0; h < HEAD_COUNT; ++h) {
        head_var_[h] = -1;
        // The storm set-up is stored only when the report shows it.
        if (h == HEAD_STORM_SETUP && !(p.hstorm > -1.0f)) continue;
        head_var_[h] = define(HEADS[h].name, NC_FLOAT, 1, &time_dim, HEADS[h].units,
                              HEADS[h].long_name, HEADS[h].standard_name);
        check(nc_.def_var_chunking(ncid_, head_var_[h], NC_CHUNKED, &time_chunk), HEADS[h].name);
    }
    check(nc_.def_var_chunking(ncid_, time_var_, NC_CHUNKED, &time_chunk), "time");
    check(nc_.def_var_chunking(ncid_, step_var_, NC_CHUNKED, &time_chunk), "step");

    // One chunk is one record of the whole profile.
    const size_t profile_chunk[2] = {1, static_cast<size_t>(nx_ > 0 ? nx_ : 1)};
    for (int32_t c = 1; c < ROW_VALUES; ++c) {
        const ReportColumn& col = REPORT_COLUMNS[c];
        const std::string_view name = col.name;
        const char* standard = name == "DEPTH" ? "sea_floor_depth_below_sea_surface" : nullptr;
        column_var_[c] = define(col.name, NC_FLOAT, 2, tx, col.units, col.long_name, standard);
        if (nx_ > 0) {
            check(nc_.def_var_chunking(ncid_, column_var_[c], NC_CHUNKED, profile_chunk), col.name);
            check(nc_.def_var_deflate(ncid_, column_var_[c], 1, 1, 4), col.name);
        }
    }
    const int bed_var = define("initial_bed", NC_FLOAT, 1, &x_dim, "m",
                               "initial bed level of the run (positive upward)", nullptr);
    const int hard_var = define("hard_layer", NC_FLOAT, 1, &x_dim, "m",
                                "level of the hard layer (positive upward)", nullptr);

    text_att(NC_GLOBAL, "Conventions", "CF-1.8");
    text_att(NC_GLOBAL, "title", "braxlin profile report " + settings_.id);
    text_att(NC_GLOBAL, "source", "braxlin, version " + settings_.version);
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) != nullptr)
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    text_att(NC_GLOBAL, "history", std::string(stamp) + " " + settings_.command);
    text_att(NC_GLOBAL, "comment", COMMENT);
    text_att(NC_GLOBAL, "time_reference", settings_.start_date);
    keyword_attributes(p);
    check(nc_.enddef(ncid_), "enddef");

    if (nx_ > 0) {
        std::vector<double> x(static_cast<size_t>(nx_));
        std::vector<int32_t> number(static_cast<size_t>(nx_));
        std::vector<float> bed(static_cast<size_t>(nx_));
        std::vector<float> hard(static_cast<size_t>(nx_));
        for (int32_t i = 1; i <= nx_; ++i) {
            x[static_cast<size_t>(i - 1)] = ps.X[i];
            number[static_cast<size_t>(i - 1)] = i;
            bed[static_cast<size_t>(i - 1)] = -ps.ZB[i];
            hard[static_cast<size_t>(i - 1)] = -ps.HARD[i];
        }
        check(nc_.put_var_double(ncid_, x_var, x.data()), "x");
        check(nc_.put_var_int(ncid_, i_var, number.data()), "I");
        check(nc_.put_var_float(ncid_, bed_var, bed.data()), "initial_bed");
        check(nc_.put_var_float(ncid_, hard_var, hard.data()), "hard_layer");
    }
    const int closed = nc_.close(ncid_);
    ncid_ = -1;
    check(closed, "close");
    if (std::rename(part.c_str(), settings_.path.c_str()) != 0) {
        stop_run(msg::netcdf_not_replaced(settings_.path));
    }
    part_.clear();
    check(nc_.open(settings_.path.c_str(), NC_WRITE, &ncid_), "open");
}

bool NetcdfRecorder::due(int32_t k, double t, bool reported) {
    if (settings_.every <= 0.0) return reported;
    // The first and the last step of the run, and the first step at or
    // after each whole interval of model time.
    const bool at_interval = t >= next_time_ * (1.0 - 1e-12);
    if (at_interval) next_time_ = (std::floor(t / settings_.every) + 1.0) * settings_.every;
    return at_interval || k == first_step_ || k == nsteps_;
}

// Holds back an interrupt or termination signal while a record is written,
// so that a run stopped that way ends with every record complete.
struct SignalsHeld {
    sigset_t held{};
    sigset_t before{};
    SignalsHeld() {
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &held, &before);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
};

void NetcdfRecorder::record(const StepView& s) {
    const SignalsHeld hold;
    const size_t r = records_;
    check(nc_.put_var1_double(ncid_, time_var_, &r, &s.time), "time");
    check(nc_.put_var1_int(ncid_, step_var_, &r, &s.step), "step");
    const float head[HEAD_COUNT] = {s.level,          s.hstorm, s.dstar, s.ucr,
                                    3.13f * s.cprime, s.hs,     s.tp};
    for (int h = 0; h < HEAD_COUNT; ++h)
        if (head_var_[h] >= 0)
            check(nc_.put_var1_float(ncid_, head_var_[h], &r, &head[h]), HEADS[h].name);

    if (nx_ > 0) {
        const size_t n = static_cast<size_t>(nx_);
        float v[ROW_VALUES];
        for (int32_t i = 1; i <= nx_; ++i) {
            row_values(*s.state, nx_, i, gamsb_, v);
            for (int32_t c = 0; c < ROW_VALUES; ++c)
                columns_[static_cast<size_t>(c) * n + static_cast<size_t>(i - 1)] = v[c];
        }
        const size_t start[2] = {r, 0};
        const size_t count[2] = {1, n};
        for (int32_t c = 1; c < ROW_VALUES; ++c)
            check(nc_.put_vara_float(ncid_, column_var_[c], start, count,
                                     &columns_[static_cast<size_t>(c) * n]),
                  REPORT_COLUMNS[c].name);
    }
    ++records_;
    check(nc_.sync(ncid_), "sync");
}

void NetcdfRecorder::balance(const BalanceView& b) {
    const SignalsHeld hold;
    check(nc_.redef(ncid_), "redef");
    const std::pair<const char*, double> atts[] = {
        {"sediment_balance_sedimentation_m3", b.sedimentation},
        {"sediment_balance_erosion_m3", b.erosion},
        {"sediment_balance_remains_inside_m3", b.sedimentation - b.erosion},
        {"sediment_balance_out_in_boundaries_m3", b.boundaries}};
    for (const auto& [name, value] : atts)
        check(nc_.put_att_double(ncid_, NC_GLOBAL, name, NC_DOUBLE, 1, &value), name);
    check(nc_.enddef(ncid_), "enddef");
    check(nc_.sync(ncid_), "sync");
}

} // namespace

bool netcdf_available() {
    return true;
}

void require_netcdf_output() {
    (void)netcdf_library();
}

std::unique_ptr<RunRecorder> make_netcdf_recorder(const NetcdfSettings& settings) {
    return std::make_unique<NetcdfRecorder>(settings);
}

} // namespace braxlin

#else // no netCDF library in this build

namespace braxlin {

namespace {

[[noreturn]] void stop_without_netcdf() {
    stop_run(msg::netcdf_not_built());
}

} // namespace

bool netcdf_available() {
    return false;
}

void require_netcdf_output() {
    stop_without_netcdf();
}

std::unique_ptr<RunRecorder> make_netcdf_recorder(const NetcdfSettings&) {
    stop_without_netcdf();
}

} // namespace braxlin

#endif
