/*
 * Runs AtomicOutput writes on a worker thread: the caller takes a free buffer with acquire, fills
 * it and passes it to submit, and the worker writes queued buffers in order, then returns each to
 * the free list. One mutex and one condition variable guard both lists and the flags, and finish
 * waits for the queue to drain.
 */
#include "pipelined_output.h"

#include <sodium.h>

namespace tervun_engine {

PipelinedOutput::PipelinedOutput(AtomicOutput &out, std::size_t buffer_bytes, std::size_t buffers)
    : out_(out), buffers_(buffers) {
    for (Buffer &b : buffers_) {
        b.bytes.resize(buffer_bytes);
        free_.push_back(&b);
    }
    // Started only after every buffer is on the free list, because run and acquire read that list
    // under the same mutex.
    thread_ = std::thread([this] { run(); });
}

PipelinedOutput::~PipelinedOutput() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    // Decrypted plaintext passed through these.
    for (Buffer &b : buffers_)
        sodium_memzero(b.bytes.data(), b.bytes.size());
}

PipelinedOutput::Buffer *PipelinedOutput::acquire() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty() || error_; });
    if (error_)
        return nullptr;
    Buffer *b = free_.front();
    free_.pop_front();
    return b;
}

void PipelinedOutput::submit(Buffer *buffer, std::size_t size) {
    {
        std::lock_guard lock(mutex_);
        buffer->size = size;
        pending_.push_back(buffer);
    }
    changed_.notify_all();
}

IoError PipelinedOutput::finish() {
    std::unique_lock lock(mutex_);
    // writing_ covers the buffer the worker has already taken off pending_ but has not finished
    // writing.
    changed_.wait(lock, [this] { return (pending_.empty() && !writing_) || error_; });
    return error_;
}

IoError PipelinedOutput::error() {
    std::lock_guard lock(mutex_);
    return error_;
}

void PipelinedOutput::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !pending_.empty() || stopping_; });
        if (pending_.empty())
            return; // stopping, nothing left
        Buffer *b = pending_.front();
        pending_.pop_front();
        // After a failure, or once stopping, queued buffers are only returned to the free list and
        // not written.
        const bool skip = static_cast<bool>(error_) || stopping_;
        writing_ = true;
        // Unlocked during the write so that acquire and submit can proceed while the disk works.
        lock.unlock();
        IoError e;
        if (!skip)
            e = out_.write({b->bytes.data(), b->size});
        lock.lock();
        writing_ = false;
        if (e && !error_)
            error_ = e;
        free_.push_back(b);
        changed_.notify_all();
    }
}

} // namespace tervun_engine
