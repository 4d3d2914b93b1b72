// External rows moved on a worker thread beside the statement: a source is read (parsed, decoded) ahead of the
// rows the statement takes, a target is written (formatted, encoded) behind the rows the statement gives. The
// driver's reader or writer is used by the worker thread alone; what it throws reaches the statement's thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/isam/driver.h"

namespace tarnelo::engine::sql {

using Rows = std::vector<std::vector<Value>>;

// Batches of rows handed from one thread to the other, at most a few at a time.
class RowQueue {
public:
    // Waits for room; false when the queue was closed (the taker stopped).
    bool put(Rows&& rows);
    // Waits for a batch; false when none will come.
    bool take(Rows& rows);
    // No batch follows (the giver ends, with error when it failed).
    void finish(std::exception_ptr error = nullptr);
    // The taker stops (with error when it failed): the giver's next put returns false.
    void close(std::exception_ptr error = nullptr);
    std::exception_ptr error();
    // Batches handed back for reuse, their rows' storage kept (so that the thread that fills them allocates
    // and frees it).
    void give_back(Rows&& rows);
    Rows reused();

private:
    static constexpr size_t kMaxBatches = 4;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Rows> batches_;
    std::vector<Rows> spare_;
    bool finished_ = false, closed_ = false;
    std::exception_ptr error_;
};

class PrefetchReader : public isam::RowReader {
public:
    explicit PrefetchReader(std::unique_ptr<isam::RowReader> reader);
    ~PrefetchReader() override;
    const std::vector<Column>& columns() const override { return reader_->columns(); }
    // The row is swapped out of the batch: it is the caller's until it passes it in again (its old content
    // goes back to the reading thread to be overwritten).
    bool next(std::vector<Value>& row) override;

private:
    std::unique_ptr<isam::RowReader> reader_;
    RowQueue queue_;
    Rows batch_;
    size_t pos_ = 0;
    bool done_ = false;
    std::thread worker_;
};

class BackgroundWriter : public isam::RowWriter {
public:
    explicit BackgroundWriter(std::unique_ptr<isam::RowWriter> writer);
    // Without commit the target is left as the driver leaves an uncommitted one.
    ~BackgroundWriter() override;
    void write(const std::vector<Value>& row) override;
    // Row storage of the batch being filled: the caller fills it in place of write().
    std::vector<Value>& next_row();
    void commit() override;

private:
    void hand_over();
    void stop();
    std::unique_ptr<isam::RowWriter> writer_;
    RowQueue queue_;
    Rows batch_;
    size_t used_ = 0;
    std::thread worker_;
};

}  // namespace tarnelo::engine::sql
