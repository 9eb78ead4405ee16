// The thread that writes the records of the run's NetCDF file, so that the
// time loop does not wait for the disk. The records go through a queue of
// fixed capacity, made before the loop: whole blocks of records, one block
// being one chunk of the profile variables. The loop fills one record at a
// time and waits only when the writer is the whole queue behind. The writer
// hands the file whole blocks only (so that a compressed chunk is written
// once and never moved), syncs the file every few seconds of wall-clock
// time, and at the end, at a stop, or on an interrupt, termination or
// hang-up signal writes every record the loop has given it, partial block
// included. After a signal it syncs the file and lets the signal end the
// process, as it would have without the file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/run_stop.h"

namespace braxlin {

// Wall-clock seconds between two syncs of the file while records arrive.
inline constexpr double NETCDF_SYNC_SECONDS = 5.0;

// The records in flight: the step number, model time, morphological time
// and sub-steps of each, and
// variables of a fixed
// number of float values a record. A record has a slot; the slots of
// consecutive records are consecutive within a block, and the values of one
// variable for the slots of a block are contiguous (slot-major), ready to
// be written as one piece.
class RecordQueue {
  public:
    RecordQueue(const std::vector<int32_t>& widths, int32_t block, int32_t blocks);

    int32_t block() const { return block_; }
    size_t capacity() const { return capacity_; }
    int32_t variables() const { return static_cast<int32_t>(offset_.size()); }
    int32_t width(int32_t v) const { return width_[static_cast<size_t>(v)]; }
    // The slot of record r.
    size_t slot(size_t r) const { return r % capacity_; }

    int32_t* step(size_t slot) { return &steps_[slot]; }
    const int32_t* step(size_t slot) const { return &steps_[slot]; }
    double* time(size_t slot) { return &times_[slot]; }
    const double* time(size_t slot) const { return &times_[slot]; }
    // The bed's (morphological) time and the sub-steps run since the record
    // before.
    double* morph_time(size_t slot) { return &morph_times_[slot]; }
    const double* morph_time(size_t slot) const { return &morph_times_[slot]; }
    int32_t* substeps(size_t slot) { return &substeps_[slot]; }
    const int32_t* substeps(size_t slot) const { return &substeps_[slot]; }
    float* values(int32_t v, size_t slot) {
        return &values_[offset_[static_cast<size_t>(v)] +
                        slot * static_cast<size_t>(width_[static_cast<size_t>(v)])];
    }
    const float* values(int32_t v, size_t slot) const {
        return &values_[offset_[static_cast<size_t>(v)] +
                        slot * static_cast<size_t>(width_[static_cast<size_t>(v)])];
    }

  private:
    int32_t block_;
    size_t capacity_;
    std::vector<int32_t> width_;
    std::vector<size_t> offset_;
    // Made before the loop; a page becomes resident when a record first
    // reaches it.
    std::unique_ptr<int32_t[]> steps_;
    std::unique_ptr<double[]> times_;
    std::unique_ptr<double[]> morph_times_;
    std::unique_ptr<int32_t[]> substeps_;
    std::unique_ptr<float[]> values_;
};

// What the writer writes to: the file. Called on the writer's thread only;
// a failure is a RunStop, which the writer hands to the time loop.
class RecordSink {
  public:
    virtual ~RecordSink() = default;
    // First, on the writer's thread.
    virtual void begin() {}
    // Records first to first + count - 1 of the file, in the queue's slots
    // from `slot` on (never across the end of the queue).
    virtual void write(const RecordQueue& queue, size_t first, size_t count, size_t slot) = 0;
    virtual void sync() = 0;
    // After the last record of a run that ended: what closes the file.
    virtual void close() = 0;
};

class RecordWriter {
  public:
    // Starts the thread and takes the interrupt, termination and hang-up
    // signals that would otherwise end the process at once.
    RecordWriter(RecordQueue& queue, RecordSink& sink, double sync_seconds = NETCDF_SYNC_SECONDS);
    // Writes what is queued (as at a stop) and ends the thread.
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // The slot of the next record, once it is free; stops the run when the
    // writer has failed.
    size_t next_slot();
    // The record in the slot is complete: it is the writer's from now on.
    void publish();
    // Every record written, the file closed by the sink and the thread
    // ended; stops the run when the writer failed.
    void finish();

  private:
    void run();
    void write_out(std::unique_lock<std::mutex>& lock, size_t upto);
    void end_thread(bool closing);

    RecordQueue& queue_;
    RecordSink& sink_;
    double sync_seconds_;
    std::mutex mutex_;
    std::condition_variable space_; // the loop waits here for a free slot
    std::condition_variable work_;  // the writer waits here for a whole block
    size_t published_ = 0;          // records the loop has given
    size_t written_ = 0;            // records handed to the file
    bool ending_ = false;           // no more records: write them all and stop
    bool closing_ = false;          // the run ended: the sink closes the file
    bool failed_ = false;
    RunStop error_{};
    std::thread thread_;
};

} // namespace braxlin
