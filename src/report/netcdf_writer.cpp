// The writer thread of the NetCDF output, its queue of records and the
// signals it answers.
#include "report/netcdf_writer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <exception>
#include <pthread.h>
#include <unistd.h>

namespace braxlin {

namespace {

// The signals that end a run from outside and that the writer answers by
// making the file whole first. A signal the process ignores stays ignored,
// and one with a handler of its own keeps it.
constexpr int ANSWERED[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t ANSWERED_COUNT = sizeof ANSWERED / sizeof ANSWERED[0];

std::atomic<int> caught_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores it");
struct sigaction signal_before[ANSWERED_COUNT];
bool signal_taken[ANSWERED_COUNT] = {};

void note_signal(int signal) {
    caught_signal.store(signal, std::memory_order_relaxed);
}

void take_signals() {
    caught_signal.store(0, std::memory_order_relaxed);
    for (size_t n = 0; n < ANSWERED_COUNT; ++n) {
        struct sigaction& before = signal_before[n];
        signal_taken[n] = false;
        if (::sigaction(ANSWERED[n], nullptr, &before) != 0) continue;
        if ((before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL) continue;
        struct sigaction noted {};
        noted.sa_handler = note_signal;
        sigemptyset(&noted.sa_mask);
        // The model's own writes (the report) go on undisturbed.
        noted.sa_flags = SA_RESTART;
        signal_taken[n] = ::sigaction(ANSWERED[n], &noted, nullptr) == 0;
    }
}

void give_back_signals() {
    for (size_t n = 0; n < ANSWERED_COUNT; ++n) {
        if (signal_taken[n]) ::sigaction(ANSWERED[n], &signal_before[n], nullptr);
        signal_taken[n] = false;
    }
}

// Ends the process by the signal it was sent, as its default action would.
[[noreturn]] void end_by(int signal) {
    give_back_signals();
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

} // namespace

RecordQueue::RecordQueue(const std::vector<int32_t>& widths, int32_t block, int32_t blocks)
    : block_(std::max(block, 1)),
      capacity_(static_cast<size_t>(block_) * static_cast<size_t>(std::max(blocks, 1))),
      width_(widths) {
    size_t total = 0;
    for (int32_t w : width_) {
        offset_.push_back(total);
        total += capacity_ * static_cast<size_t>(w);
    }
    steps_.reset(new int32_t[capacity_]);
    times_.reset(new double[capacity_]);
    morph_times_.reset(new double[capacity_]);
    substeps_.reset(new int32_t[capacity_]);
    values_.reset(new float[total]);
}

RecordWriter::RecordWriter(RecordQueue& queue, RecordSink& sink, double sync_seconds)
    : queue_(queue), sink_(sink), sync_seconds_(sync_seconds) {
    take_signals();
    thread_ = std::thread([this] { run(); });
}

RecordWriter::~RecordWriter() {
    end_thread(false);
}

size_t RecordWriter::next_slot() {
    std::unique_lock<std::mutex> lock(mutex_);
    space_.wait(lock, [this] { return failed_ || published_ - written_ < queue_.capacity(); });
    if (failed_) stop_run(error_);
    return queue_.slot(published_);
}

void RecordWriter::publish() {
    bool block_full = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++published_;
        block_full = published_ % static_cast<size_t>(queue_.block()) == 0;
    }
    if (block_full) work_.notify_one();
}

void RecordWriter::finish() {
    end_thread(true);
    if (failed_) stop_run(error_);
}

void RecordWriter::end_thread(bool closing) {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
        closing_ = closing;
    }
    work_.notify_one();
    thread_.join();
    give_back_signals();
    // A signal that came as the writer ended still ends the process.
    const int signal = caught_signal.load(std::memory_order_relaxed);
    if (signal != 0) end_by(signal);
}

void RecordWriter::write_out(std::unique_lock<std::mutex>& lock, size_t upto) {
    while (written_ < upto) {
        const size_t first = written_;
        const size_t slot = queue_.slot(first);
        const size_t count = std::min(upto - first, queue_.capacity() - slot);
        lock.unlock();
        sink_.write(queue_, first, count, slot);
        lock.lock();
        written_ = first + count;
        space_.notify_one();
    }
}

void RecordWriter::run() {
    using Clock = std::chrono::steady_clock;
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sync_seconds_));
    // How often a signal is looked for while the writer waits.
    const auto look = std::chrono::milliseconds(50);
    const size_t block = static_cast<size_t>(queue_.block());
    auto next_sync = Clock::now() + interval;
    size_t synced = 0;
    // On a signal: the records the loop had given by then (it goes on
    // giving more until the process ends).
    bool signalled = false;
    size_t signal_upto = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    try {
        sink_.begin();
        for (;;) {
            const int signal = caught_signal.load(std::memory_order_relaxed);
            if (signal != 0 && !signalled) {
                signalled = true;
                signal_upto = published_;
            }
            const bool everything = ending_ || signal != 0;
            // During the run only whole blocks; at the end every record.
            size_t upto = everything ? published_ : published_ - published_ % block;
            if (signal != 0) upto = std::min(upto, signal_upto);
            // A writer that is behind still syncs on time.
            const bool sync_due = written_ > synced && Clock::now() >= next_sync;
            if (upto > written_ && !sync_due) {
                write_out(lock, upto);
                continue;
            }
            if (written_ > synced && (everything || sync_due)) {
                const size_t now_written = written_;
                lock.unlock();
                sink_.sync();
                lock.lock();
                synced = now_written;
                next_sync = Clock::now() + interval;
                continue;
            }
            if (signal != 0) {
                lock.unlock();
                end_by(signal);
            }
            if (ending_) break;
            auto until = Clock::now() + look;
            if (written_ > synced) until = std::min(until, next_sync);
            work_.wait_until(lock, until);
        }
        if (closing_) {
            lock.unlock();
            sink_.close();
            lock.lock();
        }
    } catch (const RunStop& stop) {
        if (!lock.owns_lock()) lock.lock();
        failed_ = true;
        error_ = stop;
    } catch (const std::exception& e) {
        if (!lock.owns_lock()) lock.lock();
        failed_ = true;
        error_ = {WRITE_ERROR_STOP, std::string("cannot write the NetCDF file: ") + e.what()};
    }
    lock.unlock();
    space_.notify_all();
}

} // namespace braxlin
