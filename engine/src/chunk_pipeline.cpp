/*
 * Moves file chunks through a fixed ring of slots, from the caller through worker threads to one
 * writer thread. The caller takes the next slot with acquire(), fills it and hands it back with
 * submit(); a worker reads the source at the chunk's offset and runs the transform; the writer
 * takes slots strictly in index order, writes them, and frees each slot for reuse. One mutex
 * guards the slot states, the queue and the failure record, and three condition variables signal
 * queued work, finished chunks and freed slots. After the first failure, workers skip their chunks
 * and the writer stops writing, but slots are still freed so that callers blocked in acquire() or
 * drained() return.
 */
#include "chunk_pipeline.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace tervun_engine {

namespace {

constexpr unsigned kMaxWorkers = 8;
// Enough that the workers never wait for the reader or the writer in the steady state.
constexpr std::size_t kSlotsPerWorker = 3;
constexpr std::size_t kExtraSlots = 2;

} // namespace

unsigned ChunkPipeline::workers_for(uint64_t chunks) {
    // hardware_concurrency may report 0, which is counted as 1. The result is the smallest of 8,
    // the core count and the chunk count (at least 1): for example, 3 chunks on 16 cores give 3
    // workers.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(
        std::min<uint64_t>({kMaxWorkers, cores, std::max<uint64_t>(1, chunks)}));
}

ChunkPipeline::ChunkPipeline(SourceFile &in, AtomicOutput &out, std::size_t chunk_capacity,
                             unsigned workers, Transform transform)
    : in_(in), out_(out), transform_(std::move(transform)),
      slots_(kSlotsPerWorker * std::max(1u, workers) + kExtraSlots),
      memory_(slots_.size() * chunk_capacity) {
    if (!memory_.valid()) {
        // Without memory no thread is started; the failure is recorded as write_failed with
        // ENOMEM.
        failure_.io = {IoError::write_failed, ENOMEM};
        return;
    }
    for (std::size_t i = 0; i < slots_.size(); ++i)
        slots_[i].chunk.bytes = {memory_.data() + i * chunk_capacity, chunk_capacity};
    try {
        // If a thread fails to start, the threads already started keep running, and only a
        // pipeline with no worker or no writer records a failure.
        writer_ = std::thread([this] { write(); });
        for (unsigned i = 0; i < std::max(1u, workers); ++i)
            workers_.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
        // Fewer workers are fine; none, or no writer, is a failure the caller reports, to the
        // user as memory: the system had not the resources for a thread.
        if (workers_.empty() || !writer_.joinable()) {
            std::lock_guard lock(mutex_);
            failure_.io = {IoError::write_failed, ENOMEM};
        }
    }
}

ChunkPipeline::~ChunkPipeline() {
    {
        std::lock_guard lock(mutex_);
        // Workers and the writer return as soon as they see stopping_, so chunks not yet written
        // are dropped; drained() reports when every acquired chunk has been written.
        stopping_ = true;
    }
    work_ready_.notify_all();
    chunk_done_.notify_all();
    for (std::thread &t : workers_)
        t.join();
    if (writer_.joinable())
        writer_.join();
    // Plaintext passed through every chunk that was used.
    const std::size_t used =
        static_cast<std::size_t>(std::min<uint64_t>(next_fill_, slots_.size()));
    for (std::size_t i = 0; i < used; ++i)
        sodium_memzero(slots_[i].chunk.bytes.data(), slots_[i].chunk.bytes.size());
}

ChunkPipeline::Chunk *ChunkPipeline::acquire(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    Slot &s = slot_of(next_fill_);
    // Returns null on timeout or on failure; callers tell these apart through failure().
    if (!slot_freed_.wait_for(lock, wait, [&] { return failure_ || s.state == State::free; }) ||
        failure_)
        return nullptr;
    s.state = State::filling;
    s.fault = ChunkFault::none;
    s.read_error = {};
    // Indices follow the order of acquisition, and the writer writes chunks in this same order.
    s.chunk.index = next_fill_++;
    return &s.chunk;
}

void ChunkPipeline::submit(Chunk *chunk) {
    {
        std::lock_guard lock(mutex_);
        // Between acquire() and this call the caller owns the chunk and fills it without the lock.
        Slot &s = slot_of(chunk->index);
        s.state = State::queued;
        queue_.push_back(&s);
    }
    work_ready_.notify_one();
}

bool ChunkPipeline::drained(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    const uint64_t before = next_write_;
    // Wakes on failure, on full drain, or on any progress of the writer, so the result is false
    // after partial progress as well as after a timeout, and the caller waits again.
    slot_freed_.wait_for(
        lock, wait, [&] { return failure_ || next_write_ == next_fill_ || next_write_ != before; });
    return failure_ || next_write_ == next_fill_;
}

ChunkPipeline::Failure ChunkPipeline::failure() {
    std::lock_guard lock(mutex_);
    return failure_;
}

void ChunkPipeline::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            return;
        Slot *s = queue_.front();
        queue_.pop_front();
        // After a failure, chunks are still marked done, with no fault, so that the writer frees
        // their slots.
        const bool skip = static_cast<bool>(failure_);
        // The read and the transform run without the lock, so other workers and the writer proceed
        // meanwhile.
        lock.unlock();
        ChunkFault fault = ChunkFault::none;
        IoError read_error;
        if (!skip) {
            Chunk &c = s->chunk;
            read_error = in_.read_at(c.bytes.first(c.length), c.offset, c.size);
            if (!read_error)
                fault = c.size == c.length ? transform_(c) : ChunkFault::source_changed;
        }
        lock.lock();
        s->fault = fault;
        s->read_error = read_error;
        s->state = State::done;
        chunk_done_.notify_all();
    }
}

void ChunkPipeline::write() {
    std::unique_lock lock(mutex_);
    for (;;) {
        Slot &s = slot_of(next_write_);
        // Waits for the slot of next_write_ only, even when later slots are already done.
        chunk_done_.wait(lock, [&] { return stopping_ || s.state == State::done; });
        if (stopping_)
            return;
        // Only the first fault or read error is recorded; later ones are ignored.
        if (!failure_ && (s.fault != ChunkFault::none || s.read_error)) {
            failure_.fault = s.fault;
            failure_.read = s.read_error;
            failure_.index = s.chunk.index;
        }
        if (!failure_) {
            lock.unlock();
            // Writes the chunk's size, its length after the transform, while progress below counts
            // its source length.
            const IoError e = out_.write({s.chunk.bytes.data(), s.chunk.size});
            lock.lock();
            if (e && !failure_)
                failure_.io = e;
        }
        if (!failure_)
            consumed_written_.fetch_add(s.chunk.length, std::memory_order_relaxed);
        // The slot is freed even after a failure, so acquire() and drained() wake and see the
        // failure.
        s.state = State::free;
        ++next_write_;
        slot_freed_.notify_all();
    }
}

} // namespace tervun_engine
