// The writer thread against a sink that keeps what it is given: during the
// run only whole blocks, each record once and in order, with the values
// the loop put in its slot; the rest at the end; the loop never overtakes
// the writer by more than the queue; a failure of the file stops the run.
#include "report/netcdf_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/run_stop.h"

namespace braxlin {
namespace {

constexpr int32_t BLOCK = 4;
constexpr int32_t BLOCKS = 3;
const std::vector<int32_t> WIDTHS = {1, 3}; // a head value and three points

struct Write {
    size_t first = 0;
    size_t count = 0;
};

// Keeps every write and checks the records' values as it is given them.
struct KeepingSink : RecordSink {
    std::atomic<size_t>* taken = nullptr; // slots the loop has taken so far
    int32_t fail_at = -1;                 // the write that fails (-1: none)
    int32_t slow = 0;                     // yields in each write, so the loop catches up
    std::vector<Write> writes;
    std::vector<size_t> synced; // the records written at each sync
    bool closed = false;
    size_t bad_values = 0;
    size_t overtaken = 0;

    void write(const RecordQueue& q, size_t first, size_t count, size_t slot) override {
        if (fail_at == static_cast<int32_t>(writes.size()))
            stop_run({WRITE_ERROR_STOP, "the disk is full"});
        for (int32_t y = 0; y < slow; ++y)
            std::this_thread::yield();
        // The slots being written are not yet given to the loop again.
        if (taken != nullptr && taken->load() > first + q.capacity()) ++overtaken;
        for (size_t r = 0; r < count; ++r) {
            const size_t record = first + r;
            const float* points = q.values(1, slot + r);
            const bool good = *q.step(slot + r) == static_cast<int32_t>(record) + 1 &&
                              *q.values(0, slot + r) == static_cast<float>(record) &&
                              points[0] == 0.5f * static_cast<float>(record) &&
                              points[2] == -static_cast<float>(record);
            bad_values += good ? 0 : 1;
        }
        writes.push_back({first, count});
    }
    void sync() override {
        synced.push_back(writes.empty() ? 0 : writes.back().first + writes.back().count);
    }
    void close() override { closed = true; }
};

void put_record(RecordQueue& q, RecordWriter& w, size_t record, std::atomic<size_t>* taken) {
    const size_t slot = w.next_slot();
    if (taken != nullptr) ++*taken;
    *q.step(slot) = static_cast<int32_t>(record) + 1;
    *q.values(0, slot) = static_cast<float>(record);
    float* points = q.values(1, slot);
    points[0] = 0.5f * static_cast<float>(record);
    points[1] = 1.0f;
    points[2] = -static_cast<float>(record);
    w.publish();
}

// Records the writer was given, in the order of its writes, each once.
size_t records_in_order(const KeepingSink& sink) {
    size_t next = 0;
    for (const Write& w : sink.writes) {
        EXPECT_EQ(w.first, next);
        next = w.first + w.count;
    }
    return next;
}

TEST(NetcdfWriter, WholeBlocksDuringTheRunAndTheRestAtTheEnd) {
    // Record counts: less than a block, whole blocks, more than the queue
    // and a part block; the writer slow or fast.
    for (const size_t records : {size_t{3}, size_t{8}, size_t{31}}) {
        for (const int32_t slow : {0, 2000}) {
            SCOPED_TRACE(testing::Message() << records << " records, slow " << slow);
            RecordQueue q(WIDTHS, BLOCK, BLOCKS);
            std::atomic<size_t> taken{0};
            KeepingSink sink;
            sink.taken = &taken;
            sink.slow = slow;
            {
                RecordWriter writer(q, sink, 0.0);
                for (size_t r = 0; r < records; ++r)
                    put_record(q, writer, r, &taken);
                writer.finish();
            }
            EXPECT_EQ(records_in_order(sink), records);
            EXPECT_EQ(sink.bad_values, 0u);
            EXPECT_EQ(sink.overtaken, 0u);
            EXPECT_TRUE(sink.closed);
            ASSERT_FALSE(sink.writes.empty());
            // Only the last write may end inside a block; none crosses the
            // end of the queue.
            for (size_t n = 0; n < sink.writes.size(); ++n) {
                const Write& w = sink.writes[n];
                EXPECT_EQ(w.first % BLOCK, 0u) << n;
                if (n + 1 < sink.writes.size()) {
                    EXPECT_EQ(w.count % BLOCK, 0u) << n;
                }
                EXPECT_LE(q.slot(w.first) + w.count, q.capacity()) << n;
            }
            // Every record is synced by the end; a writer that is behind
            // (slow, with more records than the queue holds) syncs on time
            // all the same.
            ASSERT_FALSE(sink.synced.empty());
            EXPECT_EQ(sink.synced.back(), records);
            if (slow > 0 && records > q.capacity()) {
                EXPECT_LT(sink.synced.front(), records);
            }
        }
    }
}

TEST(NetcdfWriter, StoppedRunWritesWhatIsQueuedButDoesNotClose) {
    RecordQueue q(WIDTHS, BLOCK, BLOCKS);
    KeepingSink sink;
    {
        RecordWriter writer(q, sink, 3600.0);
        for (size_t r = 0; r < 6; ++r)
            put_record(q, writer, r, nullptr);
    } // the run stops here: no finish
    EXPECT_EQ(records_in_order(sink), 6u);
    EXPECT_EQ(sink.bad_values, 0u);
    EXPECT_FALSE(sink.closed) << "a stopped run has no closing values";
    EXPECT_EQ(sink.synced.back(), 6u);
}

TEST(NetcdfWriter, FailureOfTheFileStopsTheRun) {
    // The first write fails: the loop is stopped while it puts records (it
    // runs into the full queue) or at the latest by finish.
    for (const size_t records : {size_t{2}, size_t{40}}) {
        SCOPED_TRACE(records);
        RecordQueue q(WIDTHS, BLOCK, BLOCKS);
        KeepingSink sink;
        sink.fail_at = 0;
        std::string stopped;
        RecordWriter writer(q, sink, 0.0);
        try {
            for (size_t r = 0; r < records; ++r)
                put_record(q, writer, r, nullptr);
            writer.finish();
        } catch (const RunStop& stop) {
            stopped = stop.message;
        }
        EXPECT_EQ(stopped, "the disk is full");
        EXPECT_TRUE(sink.writes.empty());
        EXPECT_FALSE(sink.closed);
    }
}

} // namespace
} // namespace braxlin
