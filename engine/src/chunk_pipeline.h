// Seals or opens the chunks of one file on a pool of worker threads: the caller hands out the
// chunks in order, the workers read and transform them in place, and a writer thread writes them
// in order. A fixed number of chunks is in flight, so memory does not grow with the file.
#ifndef TERVUN_ENGINE_CHUNK_PIPELINE_H
#define TERVUN_ENGINE_CHUNK_PIPELINE_H

#include "chunk_memory.h"
#include "file_io.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace tervun_engine {

// What a transform found wrong with a chunk it was to open.
enum class ChunkFault {
    none,
    damaged,        // does not authenticate, or is not what a writer puts at its place
    cut,            // too short to be a chunk: the end of the file is missing
    data_after_end, // marked as the end, yet more of the file follows
    source_changed, // the source is shorter than when it was opened
};

class ChunkPipeline {
public:
    struct Chunk {
        std::span<uint8_t> bytes; // room for the larger of the two forms of a chunk
        uint64_t index = 0;       // position in the file, from 0
        uint64_t offset = 0;      // where its input lies in the source
        std::size_t length = 0;   // how long its input is
        bool last = false;        // nothing of the file follows this chunk
        std::size_t size = 0;     // bytes in use: the input, then the transformed output
    };
    // Changes chunk.bytes[0, size) in place and sets the new size. Runs on the worker threads:
    // for several workers it must not depend on the order of the chunks.
    using Transform = std::function<ChunkFault(Chunk &)>;

    struct Failure {
        ChunkFault fault = ChunkFault::none;
        uint64_t index = 0; // the chunk with the fault
        IoError read;       // or the read that failed
        IoError io;         // or the write that failed
        explicit operator bool() const { return fault != ChunkFault::none || read || io; }
    };

    // At most `workers` threads; at most a few chunks per worker in flight.
    ChunkPipeline(SourceFile &in, AtomicOutput &out, std::size_t chunk_capacity, unsigned workers,
                  Transform transform);
    // Stops the threads (what is still queued is dropped, nothing is committed); wipes the chunks.
    // A pipeline whose memory or threads could not be had fails at once (see failure()).
    ~ChunkPipeline();
    ChunkPipeline(const ChunkPipeline &) = delete;
    ChunkPipeline &operator=(const ChunkPipeline &) = delete;

    // The next chunk, in file order, for the caller to set offset, length and last; null when
    // none became free within `wait` or the pipeline has failed (see failure()).
    Chunk *acquire(std::chrono::milliseconds wait);
    // Hands the acquired chunk on to the workers.
    void submit(Chunk *chunk);
    // True once every submitted chunk is written, or the pipeline has failed. Otherwise false
    // after the next chunk was written or `wait` has passed, whichever comes first.
    bool drained(std::chrono::milliseconds wait);
    Failure failure();
    // Source bytes of the chunks written so far.
    uint64_t consumed_written() const { return consumed_written_.load(std::memory_order_relaxed); }

    // How many workers suit a file of `chunks` chunks on this machine.
    static unsigned workers_for(uint64_t chunks);

private:
    enum class State { free, filling, queued, done };
    struct Slot {
        Chunk chunk;
        State state = State::free;
        ChunkFault fault = ChunkFault::none;
        IoError read_error;
    };

    void work();
    void write();
    Slot &slot_of(uint64_t index) { return slots_[index % slots_.size()]; }

    SourceFile &in_;
    AtomicOutput &out_;
    Transform transform_;
    std::vector<Slot> slots_;
    ChunkMemory memory_;
    std::mutex mutex_;
    std::condition_variable work_ready_; // a chunk queued for the workers, or stopping
    std::condition_variable chunk_done_; // a chunk transformed, for the writer
    std::condition_variable slot_freed_; // a chunk written or a failure, for the caller
    std::deque<Slot *> queue_;
    uint64_t next_fill_ = 0;
    uint64_t next_write_ = 0;
    bool stopping_ = false;
    Failure failure_;
    std::atomic<uint64_t> consumed_written_{0};
    std::vector<std::thread> workers_;
    std::thread writer_;
};

} // namespace tervun_engine

#endif
