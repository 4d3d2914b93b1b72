/*
 * A bounded queue of row batches links the statement's thread to a worker thread that either reads
 * a driver source ahead or writes a driver target behind. Batches of kBatchRows rows pass through
 * put and take. Spent batches come back through give_back and reused, so row storage is recycled
 * between the threads. finish ends the giver's input while letting waiting batches drain; close
 * drops waiting batches and makes put and take return false. Either call can carry an exception
 * that error() hands to the other thread.
 */
#include "engine/sql/row_pipeline.h"

namespace tarnelo::engine::sql {

namespace {

constexpr size_t kBatchRows = 1024;

}  // namespace

bool RowQueue::put(Rows&& rows) {
    std::unique_lock<std::mutex> lock(m_);
    // put blocks while kMaxBatches (4) batches are waiting, so at most 4 × 1024 rows are queued.
    cv_.wait(lock, [&] { return batches_.size() < kMaxBatches || closed_; });
    if (closed_) return false;
    batches_.push_back(std::move(rows));
    cv_.notify_all();
    return true;
}

bool RowQueue::take(Rows& rows) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return !batches_.empty() || finished_ || closed_; });
    // After finish, the waiting batches are still taken before take returns false. After close,
    // there are none left to take.
    if (closed_ || batches_.empty()) return false;
    rows = std::move(batches_.front());
    batches_.pop_front();
    cv_.notify_all();
    return true;
}

void RowQueue::finish(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(m_);
    finished_ = true;
    if (error) error_ = error;
    cv_.notify_all();
}

void RowQueue::close(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(m_);
    closed_ = true;
    if (error) error_ = error;
    batches_.clear();
    cv_.notify_all();
}

void RowQueue::give_back(Rows&& rows) {
    std::lock_guard<std::mutex> lock(m_);
    // Once kMaxBatches spares are held, a returned batch is not kept.
    if (spare_.size() < kMaxBatches) spare_.push_back(std::move(rows));
}

Rows RowQueue::reused() {
    std::lock_guard<std::mutex> lock(m_);
    if (spare_.empty()) return Rows();
    Rows r = std::move(spare_.back());
    spare_.pop_back();
    return r;
}

std::exception_ptr RowQueue::error() {
    std::lock_guard<std::mutex> lock(m_);
    return error_;
}

// ---- reading ahead

PrefetchReader::PrefetchReader(std::unique_ptr<isam::RowReader> reader) : reader_(std::move(reader)) {
    worker_ = std::thread([this] {
        try {
            for (;;) {
                Rows rows = queue_.reused();
                // A reused batch's rows keep their storage, and the reader's next overwrites them.
                rows.resize(kBatchRows);
                size_t n = 0;
                while (n < kBatchRows && reader_->next(rows[n])) ++n;
                rows.resize(n);
                // A false from put means the reader was closed by the destructor, so the worker
                // returns without calling finish.
                if (n > 0 && !queue_.put(std::move(rows))) return;
                // A short batch means the source is exhausted. An empty last batch is never put.
                if (n < kBatchRows) break;
            }
            queue_.finish();
        } catch (...) { queue_.finish(std::current_exception()); }
    });
}

PrefetchReader::~PrefetchReader() {
    queue_.close();
    worker_.join();
}

bool PrefetchReader::next(std::vector<Value>& row) {
    if (pos_ == batch_.size()) {
        if (done_) return false;
        // The rows go back to the reading thread, which overwrites (or frees) their values.
        if (!batch_.empty()) queue_.give_back(std::move(batch_));
        batch_.clear();
        pos_ = 0;
        // A false take means the end or a failure. The worker's error is rethrown once, and done_
        // makes every later call return false.
        if (!queue_.take(batch_)) {
            done_ = true;
            if (auto e = queue_.error()) std::rethrow_exception(e);
            return false;
        }
    }
    // The swap hands the caller's old row into the batch, which goes back to the worker to be
    // overwritten.
    row.swap(batch_[pos_++]);
    return true;
}

// ---- writing behind

BackgroundWriter::BackgroundWriter(std::unique_ptr<isam::RowWriter> writer) : writer_(std::move(writer)) {
    worker_ = std::thread([this] {
        try {
            Rows rows;
            // If the driver's writer throws, close makes the statement thread's next put fail, and
            // hand_over then rethrows that error.
            while (queue_.take(rows)) {
                for (auto& r : rows) writer_->write(r);
                // Back to the statement's thread, which writes the next values over these.
                queue_.give_back(std::move(rows));
                rows = Rows();
            }
        } catch (...) { queue_.close(std::current_exception()); }
    });
}

BackgroundWriter::~BackgroundWriter() { stop(); }

void BackgroundWriter::stop() {
    if (!worker_.joinable()) return;
    queue_.close();
    worker_.join();
}

void BackgroundWriter::hand_over() {
    batch_.resize(used_);
    // put fails only after close, so the worker's error is rethrown if there is one; otherwise a
    // generic failure is thrown.
    if (!queue_.put(std::move(batch_))) {
        if (auto e = queue_.error()) std::rethrow_exception(e);
        throw Error("写出目标文件失败。");
    }
    batch_ = Rows();
    used_ = 0;
}

std::vector<Value>& BackgroundWriter::next_row() {
    if (used_ == kBatchRows) hand_over();
    // A fresh batch takes spare storage and is sized to a full batch so rows can be filled in
    // place. hand_over trims it to used_.
    if (used_ == 0 && batch_.empty()) batch_ = queue_.reused();
    if (batch_.size() < kBatchRows) batch_.resize(kBatchRows);
    return batch_[used_++];
}

void BackgroundWriter::write(const std::vector<Value>& row) { next_row() = row; }

void BackgroundWriter::commit() {
    // Order: send the last partial batch, finish so the worker drains the queue and exits its
    // loop, join, rethrow any error, and only then commit the driver, whose worker has stopped by
    // that point.
    if (used_ > 0) hand_over();
    queue_.finish();
    worker_.join();
    if (auto e = queue_.error()) std::rethrow_exception(e);
    writer_->commit();
}

}  // namespace tarnelo::engine::sql
