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
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(
        std::min<uint64_t>({kMaxWorkers, cores, std::max<uint64_t>(1, chunks)}));
}

ChunkPipeline::ChunkPipeline(AtomicOutput &out, std::size_t chunk_capacity, unsigned workers,
                             Transform transform)
    : out_(out), transform_(std::move(transform)),
      slots_(kSlotsPerWorker * std::max(1u, workers) + kExtraSlots) {
    for (Slot &s : slots_)
        s.chunk.bytes.resize(chunk_capacity);
    try {
        writer_ = std::thread([this] { write(); });
        for (unsigned i = 0; i < std::max(1u, workers); ++i)
            workers_.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
        // Fewer workers are fine; none, or no writer, is a failure the caller reports.
        if (workers_.empty() || !writer_.joinable()) {
            std::lock_guard lock(mutex_);
            failure_.io = {IoError::write_failed, EAGAIN};
        }
    }
}

ChunkPipeline::~ChunkPipeline() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    chunk_done_.notify_all();
    for (std::thread &t : workers_)
        t.join();
    if (writer_.joinable())
        writer_.join();
    // Plaintext passed through every chunk.
    for (Slot &s : slots_)
        sodium_memzero(s.chunk.bytes.data(), s.chunk.bytes.size());
}

ChunkPipeline::Chunk *ChunkPipeline::acquire(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    Slot &s = slot_of(next_fill_);
    if (!slot_freed_.wait_for(lock, wait, [&] { return failure_ || s.state == State::free; }) ||
        failure_)
        return nullptr;
    s.state = State::filling;
    s.fault = ChunkFault::none;
    s.chunk.index = next_fill_++;
    return &s.chunk;
}

void ChunkPipeline::submit(Chunk *chunk) {
    {
        std::lock_guard lock(mutex_);
        Slot &s = slot_of(chunk->index);
        s.state = State::queued;
        queue_.push_back(&s);
    }
    work_ready_.notify_one();
}

bool ChunkPipeline::drained(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    const uint64_t before = next_write_;
    slot_freed_.wait_for(lock, wait, [&] {
        return failure_ || next_write_ == next_fill_ || next_write_ != before;
    });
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
        const bool skip = static_cast<bool>(failure_);
        lock.unlock();
        const ChunkFault fault = skip ? ChunkFault::none : transform_(s->chunk);
        lock.lock();
        s->fault = fault;
        s->state = State::done;
        chunk_done_.notify_all();
    }
}

void ChunkPipeline::write() {
    std::unique_lock lock(mutex_);
    for (;;) {
        Slot &s = slot_of(next_write_);
        chunk_done_.wait(lock, [&] { return stopping_ || s.state == State::done; });
        if (stopping_)
            return;
        if (!failure_ && s.fault != ChunkFault::none) {
            failure_.fault = s.fault;
            failure_.index = s.chunk.index;
        }
        if (!failure_) {
            lock.unlock();
            const IoError e = out_.write({s.chunk.bytes.data(), s.chunk.size});
            lock.lock();
            if (e && !failure_)
                failure_.io = e;
        }
        if (!failure_)
            consumed_written_.fetch_add(s.chunk.consumed, std::memory_order_relaxed);
        s.state = State::free;
        ++next_write_;
        slot_freed_.notify_all();
    }
}

} // namespace tervun_engine
