// Writes chunks on a thread of its own, so that waiting for the disk overlaps the encryption.
#ifndef TERVUN_ENGINE_PIPELINED_OUTPUT_H
#define TERVUN_ENGINE_PIPELINED_OUTPUT_H

#include "file_io.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace tervun_engine {

class PipelinedOutput {
public:
    struct Buffer {
        std::vector<uint8_t> bytes;
        std::size_t size = 0;
    };

    // `buffers` buffers of `buffer_bytes` each circulate; memory stays bounded by them.
    PipelinedOutput(AtomicOutput &out, std::size_t buffer_bytes, std::size_t buffers = 4);
    // Stops the thread after the queued writes; commits nothing. Buffers are wiped.
    ~PipelinedOutput();
    PipelinedOutput(const PipelinedOutput &) = delete;
    PipelinedOutput &operator=(const PipelinedOutput &) = delete;

    // A free buffer to fill; waits while all are queued. Null once a write has failed.
    Buffer *acquire();
    // Queues buffer->bytes[0, size) for writing, in the order of the calls.
    void submit(Buffer *buffer, std::size_t size);
    // Waits until everything queued is written; the first write error, if any.
    IoError finish();
    // The first write error so far.
    IoError error();

private:
    void run();

    AtomicOutput &out_;
    std::vector<Buffer> buffers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Buffer *> free_;
    std::deque<Buffer *> pending_;
    bool writing_ = false;
    bool stopping_ = false;
    IoError error_;
    std::thread thread_;
};

} // namespace tervun_engine

#endif
