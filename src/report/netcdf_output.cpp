// The NetCDF file of a run, written with the netCDF C library (opened when
// the output is asked for, report/netcdf_library.h): dimensions time
// (unlimited) and x (every grid point, or the points asked for), the
// profile variables chunked in blocks of records of about 128 KiB each,
// shuffled and compressed. The file is defined here, on the time loop's
// thread; its records are written by the writer thread
// (report/netcdf_writer.h).
#include "report/netcdf_output.h"

#include "common/run_stop.h"
#include "model/messages.h"

#ifdef BRAXLIN_HAVE_NETCDF

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

#include "model/model_clock.h"
#include "report/netcdf_library.h"
#include "report/netcdf_writer.h"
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
    // These values index HEADS, head_var_ and the head array filled in record(), so a new head
    // value needs its entry at the same position in each of them.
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
    // Null where no standard name is given; define() then leaves the attribute out.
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

// The bytes of one chunk of a profile variable the block length aims at:
// large enough for the shuffle and zlib to find the profile's repetitions
// and for few chunks per variable, small enough that a block fills within
// moments at any record rate.
constexpr size_t CHUNK_BYTES = 128 * 1024;
constexpr size_t BLOCK_MAX = 4096; // records of a block at the fewest points
// The records in flight are at most this many bytes (and two blocks).
constexpr size_t QUEUE_BYTES = 16 * 1024 * 1024;
constexpr size_t TIME_CHUNK = 512; // records of a chunk of the time variables

class NetcdfRecorder final : public RunRecorder, public RecordSink {
  public:
    explicit NetcdfRecorder(NetcdfSettings s) : settings_(std::move(s)) {}
    ~NetcdfRecorder() override {
        // The writer ends (writing what is queued) before the file closes.
        writer_.reset();
        if (ncid_ >= 0) nc_.close(ncid_);
        // A file that failed while it was being defined is not left behind.
        if (!part_.empty()) std::remove(part_.c_str());
    }

    void start(const RunStartView& run) override;
    bool due(int32_t k, double t, bool reported) override;
    void record(const StepView& step) override;
    void balance(const BalanceView& balance) override;
    void end() override;

  private:
    // The writer thread's side.
    void begin() override {
        if (nc_.hdf5_error_printing != nullptr) nc_.hdf5_error_printing(0, nullptr, nullptr);
    }
    void write(const RecordQueue& queue, size_t first, size_t count, size_t slot) override;
    void sync() override;
    void close() override;

    void choose_points(const ProfileState& ps);
    void define_file(const RunStartView& run, const ModelParameters& p, const ProfileState& ps);
    void check(int status, const char* what) const {
        if (status != NC_NOERR)
            stop_run(msg::netcdf_not_written(settings_.path, what, nc_.strerror(status)));
    }
    void text_att(int var, const char* name, const std::string& value) const {
        check(nc_.put_att_text(ncid_, var, name, value.size(), value.c_str()), name);
    }
    int define(const char* name, nc_type type, int ndims, const int* dims, const char* units,
               const char* long_name, const char* standard_name);
    void keyword_attributes();

    const NetcdfLibrary& nc_ = netcdf_library();
    NetcdfSettings settings_;
    std::string part_; // the temporary name while the file is defined
    int ncid_ = -1;
    int32_t nx_ = 0;
    std::vector<int32_t> points_; // the grid points recorded, in order along the profile
    int32_t first_step_ = 1;
    int32_t nsteps_ = 0;
    float gamsb_ = 0.0f;
    double next_time_ = 0.0;
    int time_var_ = -1;
    int step_var_ = -1;
    int morph_var_ = -1;    // the bed's time of each record
    int substeps_var_ = -1; // the sub-steps run since the record before
    int64_t substeps_ = 0;  // sub-steps run up to the record before
    int head_var_[HEAD_COUNT] = {};
    int column_var_[ROW_VALUES] = {};
    size_t block_ = 1;
    std::unique_ptr<RecordQueue> queue_;
    std::unique_ptr<RecordWriter> writer_;
    bool has_balance_ = false;
    BalanceView balance_;
};

// The queue's variables: the head values, then the profile columns after X.
constexpr int32_t column_in_queue(int32_t c) {
    return HEAD_COUNT + c - 1;
}

// Works only while the file is in define mode. Float variables get NaN as fill value, so an
// element that was not written reads as missing and not as a plausible number; the 0 before the
// fill pointer keeps filling switched on.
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

// The deck's keyword values, each as a global attribute keyword_<name>;
// a list given with no value has nothing to store.
void NetcdfRecorder::keyword_attributes() {
    for (const KeywordSetting& kw : settings_.keywords) {
        const std::string att = "keyword_" + kw.name;
        if (!kw.reals.empty())
            check(nc_.put_att_float(ncid_, NC_GLOBAL, att.c_str(), NC_FLOAT, kw.reals.size(),
                                    kw.reals.data()),
                  att.c_str());
        if (!kw.integers.empty())
            check(nc_.put_att_int(ncid_, NC_GLOBAL, att.c_str(), NC_INT, kw.integers.size(),
                                  kw.integers.data()),
                  att.c_str());
    }
}

// The grid points the file records: every one, or the nearest to each
// distance asked for (the nearer of two at the same distance: the first),
// each once, in order along the profile.
void NetcdfRecorder::choose_points(const ProfileState& ps) {
    points_.clear();
    if (settings_.points.empty()) {
        for (int32_t i = 1; i <= nx_; ++i)
            points_.push_back(i);
        return;
    }
    if (nx_ < 1) return;
    const double first = ps.X[1];
    const double last = ps.X[nx_];
    for (const double x : settings_.points) {
        if (x < std::min(first, last) || x > std::max(first, last))
            stop_run(msg::netcdf_point_beyond(x, first, last));
        int32_t nearest = 1;
        for (int32_t i = 2; i <= nx_; ++i)
            if (std::fabs(ps.X[i] - x) < std::fabs(ps.X[nearest] - x)) nearest = i;
        points_.push_back(nearest);
    }
    std::sort(points_.begin(), points_.end());
    points_.erase(std::unique(points_.begin(), points_.end()), points_.end());
}

void NetcdfRecorder::define_file(const RunStartView& run, const ModelParameters& p,
                                 const ProfileState& ps) {
    const size_t npoints = points_.size();
    // The file is made complete under a temporary name and then renamed, so
    // that the name never holds a half-defined file.
    const std::string part = settings_.path + ".part";
    check(nc_.create(part.c_str(), NC_CLOBBER | NC_NETCDF4, &ncid_), "create");
    part_ = part;
    int time_dim = -1;
    int x_dim = -1;
    check(nc_.def_dim(ncid_, "time", NC_UNLIMITED, &time_dim), "time");
    check(nc_.def_dim(ncid_, "x", npoints, &x_dim), "x");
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
    morph_var_ = define("morphological_time", NC_DOUBLE, 1, &time_dim, units.c_str(),
                        "morphological time: the time the bed has evolved over (the model time "
                        "run times morfac)",
                        nullptr);
    substeps_var_ =
        define("substeps", NC_INT, 1, &time_dim, "1",
               "sub-steps run since the record before, for steps too long for the bed", nullptr);

    const size_t time_chunk = std::max(TIME_CHUNK, block_);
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
    check(nc_.def_var_chunking(ncid_, morph_var_, NC_CHUNKED, &time_chunk), "morphological_time");
    check(nc_.def_var_chunking(ncid_, substeps_var_, NC_CHUNKED, &time_chunk), "substeps");

    // One chunk is one block of records of the points.
    const size_t profile_chunk[2] = {block_, std::max<size_t>(npoints, 1)};
    for (int32_t c = 1; c < ROW_VALUES; ++c) {
        const ReportColumn& col = REPORT_COLUMNS[c];
        const std::string_view name = col.name;
        const char* standard = name == "DEPTH" ? "sea_floor_depth_below_sea_surface" : nullptr;
        column_var_[c] = define(col.name, NC_FLOAT, 2, tx, col.units, col.long_name, standard);
        if (npoints > 0) {
            check(nc_.def_var_chunking(ncid_, column_var_[c], NC_CHUNKED, profile_chunk), col.name);
            if (settings_.compression > 0)
                check(nc_.def_var_deflate(ncid_, column_var_[c], 1, 1, settings_.compression),
                      col.name);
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
    if (!settings_.points.empty()) {
        // The distances asked for, beside the points' own x.
        check(nc_.put_att_double(ncid_, NC_GLOBAL, "points_requested_x_m", NC_DOUBLE,
                                 settings_.points.size(), settings_.points.data()),
              "points_requested_x_m");
        text_att(NC_GLOBAL, "points",
                 "only the grid points nearest the distances points_requested_x_m of the "
                 "profile's " +
                     std::to_string(nx_) + "; x and I name them");
    }
    keyword_attributes();
    // The bed's change of every step is morfac times what the forcing moves;
    // the water level holds the rise of the sea at its rate.
    const double morfac = run.morfac;
    check(nc_.put_att_double(ncid_, NC_GLOBAL, "morfac", NC_DOUBLE, 1, &morfac), "morfac");
    check(nc_.put_att_double(ncid_, NC_GLOBAL, "sea_level_rise_m_per_year", NC_DOUBLE, 1,
                             &run.sea_level_rise),
          "sea_level_rise_m_per_year");
    check(nc_.enddef(ncid_), "enddef");

    if (npoints > 0) {
        std::vector<double> x;
        std::vector<int32_t> number;
        std::vector<float> bed;
        std::vector<float> hard;
        for (const int32_t i : points_) {
            x.push_back(ps.X[i]);
            number.push_back(i);
            bed.push_back(-ps.ZB[i]);
            hard.push_back(-ps.HARD[i]);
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
    // A whole block goes through the compression straight to the file,
    // not through the library's chunk cache: each chunk is written once.
    if (npoints > 0)
        for (int32_t c = 1; c < ROW_VALUES; ++c)
            check(nc_.set_var_chunk_cache(ncid_, column_var_[c], 1, 1, 0.75f),
                  REPORT_COLUMNS[c].name);
}

void NetcdfRecorder::start(const RunStartView& run) {
    const ModelParameters& p = *run.params;
    const ProfileState& ps = *run.state;
    nx_ = run.nx;
    first_step_ = run.first_step;
    nsteps_ = run.nsteps;
    gamsb_ = p.gamsb;
    double run_records = static_cast<double>(std::max(nsteps_ - first_step_ + 1, 1));
    if (settings_.every > 0.0) {
        const double t0 = run.start_time;
        next_time_ = (std::floor(t0 / settings_.every) + 1.0) * settings_.every;
        run_records = std::min(run_records, run_records * p.deltat / settings_.every + 2.0);
    }
    choose_points(ps);

    // The block: a chunk of about CHUNK_BYTES, no longer than the run.
    const size_t point_bytes = sizeof(float) * std::max<size_t>(points_.size(), 1);
    block_ = std::clamp<size_t>(CHUNK_BYTES / point_bytes, 1, BLOCK_MAX);
    block_ = std::min(block_, static_cast<size_t>(run_records));
    define_file(run, p, ps);

    std::vector<int32_t> widths(HEAD_COUNT, 1);
    widths.insert(widths.end(), ROW_VALUES - 1, static_cast<int32_t>(points_.size()));
    const size_t block_bytes =
        block_ * (sizeof(int32_t) + sizeof(float) * HEAD_COUNT + point_bytes * (ROW_VALUES - 1));
    const size_t blocks = std::max<size_t>(QUEUE_BYTES / block_bytes, 2);
    queue_ = std::make_unique<RecordQueue>(widths, static_cast<int32_t>(block_),
                                           static_cast<int32_t>(std::min<size_t>(blocks, 8)));
    writer_ = std::make_unique<RecordWriter>(*queue_, *this);
}

bool NetcdfRecorder::due(int32_t k, double t, bool reported) {
    if (settings_.every <= 0.0) return reported;
    // The first and the last step of the run, and the first step at or
    // after each whole interval of model time.
    const bool at_interval = t >= next_time_ * (1.0 - 1e-12);
    if (at_interval) next_time_ = (std::floor(t / settings_.every) + 1.0) * settings_.every;
    return at_interval || k == first_step_ || k == nsteps_;
}

// The values of the step into the next free slot of the queue; the writer
// takes them from there.
void NetcdfRecorder::record(const StepView& s) {
    RecordQueue& q = *queue_;
    const size_t slot = writer_->next_slot();
    *q.step(slot) = s.step;
    *q.time(slot) = s.time;
    *q.morph_time(slot) = s.morphological_time;
    *q.substeps(slot) = static_cast<int32_t>(s.substeps - substeps_);
    substeps_ = s.substeps;
    const float head[HEAD_COUNT] = {s.level,          s.hstorm, s.dstar, s.ucr,
                                    3.13f * s.cprime, s.hs,     s.tp};
    for (int h = 0; h < HEAD_COUNT; ++h)
        *q.values(h, slot) = head[h];
    float* column[ROW_VALUES] = {};
    for (int32_t c = 1; c < ROW_VALUES; ++c)
        column[c] = q.values(column_in_queue(c), slot);
    float v[ROW_VALUES];
    for (size_t j = 0; j < points_.size(); ++j) {
        row_values(*s.state, nx_, points_[j], gamsb_, v);
        for (int32_t c = 1; c < ROW_VALUES; ++c)
            column[c][j] = v[c];
    }
    writer_->publish();
}

void NetcdfRecorder::write(const RecordQueue& q, size_t first, size_t count, size_t slot) {
    check(nc_.put_vara_double(ncid_, time_var_, &first, &count, q.time(slot)), "time");
    check(nc_.put_vara_int(ncid_, step_var_, &first, &count, q.step(slot)), "step");
    check(nc_.put_vara_double(ncid_, morph_var_, &first, &count, q.morph_time(slot)),
          "morphological_time");
    check(nc_.put_vara_int(ncid_, substeps_var_, &first, &count, q.substeps(slot)), "substeps");
    for (int h = 0; h < HEAD_COUNT; ++h)
        if (head_var_[h] >= 0)
            check(nc_.put_vara_float(ncid_, head_var_[h], &first, &count, q.values(h, slot)),
                  HEADS[h].name);
    if (points_.empty()) return;
    const size_t start[2] = {first, 0};
    const size_t counts[2] = {count, points_.size()};
    for (int32_t c = 1; c < ROW_VALUES; ++c)
        check(nc_.put_vara_float(ncid_, column_var_[c], start, counts,
                                 q.values(column_in_queue(c), slot)),
              REPORT_COLUMNS[c].name);
}

void NetcdfRecorder::sync() {
    check(nc_.sync(ncid_), "sync");
}

// After the last record: the sediment balance, then the file closed.
void NetcdfRecorder::close() {
    if (has_balance_) {
        check(nc_.redef(ncid_), "redef");
        const BalanceView& b = balance_;
        const std::pair<const char*, double> atts[] = {
            {"sediment_balance_sedimentation_m3", b.sedimentation},
            {"sediment_balance_erosion_m3", b.erosion},
            {"sediment_balance_remains_inside_m3", b.sedimentation - b.erosion},
            {"sediment_balance_out_in_boundaries_m3", b.boundaries}};
        for (const auto& [name, value] : atts)
            check(nc_.put_att_double(ncid_, NC_GLOBAL, name, NC_DOUBLE, 1, &value), name);
        check(nc_.enddef(ncid_), "enddef");
    }
    const int closed = nc_.close(ncid_);
    ncid_ = -1;
    check(closed, "close");
}

// The balance comes after the last record; the writer writes it as it
// closes the file.
void NetcdfRecorder::balance(const BalanceView& b) {
    balance_ = b;
    has_balance_ = true;
}

// After the last step: the writer writes what is queued and the balance,
// and closes the file, before the run goes on.
void NetcdfRecorder::end() {
    if (writer_ != nullptr) writer_->finish();
}

} // namespace

bool netcdf_available() {
    return true;
}

// Called for its effect only: the first call loads the library and stops the run on failure, and
// later calls get the same table.
void require_netcdf_output() {
    (void)netcdf_library();
}

// The recorder keeps its own copy of the settings. No file is touched until start() is called.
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

// The same interface as in a build with the library, so callers need no conditional code; they can
// ask netcdf_available() first to avoid the stop.
void require_netcdf_output() {
    stop_without_netcdf();
}

std::unique_ptr<RunRecorder> make_netcdf_recorder(const NetcdfSettings&) {
    stop_without_netcdf();
}

} // namespace braxlin

#endif
