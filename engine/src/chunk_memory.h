// Memory for the chunks in flight: one block, in large pages where the system offers them (a
// few page faults instead of thousands), kept out of core dumps.
#ifndef TERVUN_ENGINE_CHUNK_MEMORY_H
#define TERVUN_ENGINE_CHUNK_MEMORY_H

#include <cstddef>
#include <cstdint>

namespace tervun_engine {

class ChunkMemory {
public:
    explicit ChunkMemory(std::size_t bytes);
    // Returns the memory; wipe what held secrets first.
    ~ChunkMemory();
    ChunkMemory(const ChunkMemory &) = delete;
    ChunkMemory &operator=(const ChunkMemory &) = delete;

    // False when the memory could not be had.
    bool valid() const { return data_ != nullptr; }
    uint8_t *data() { return data_; }

private:
    uint8_t *data_ = nullptr;
    void *base_ = nullptr;
    std::size_t mapped_ = 0;
};

} // namespace tervun_engine

#endif
