#include "chunk_memory.h"

#include <sys/mman.h>

namespace tervun_engine {

namespace {

constexpr std::size_t kLargePage = 2 * 1024 * 1024;
constexpr std::size_t kLargeBlock = 4 * kLargePage;

} // namespace

ChunkMemory::ChunkMemory(std::size_t bytes) {
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    // One large page more, so that the block can start on a large-page boundary.
    const std::size_t mapped = rounded + kLargePage;
    void *p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return;
    auto *base = static_cast<uint8_t *>(p);
    auto *aligned = reinterpret_cast<uint8_t *>(
        (reinterpret_cast<uintptr_t>(base) + kLargePage - 1) / kLargePage * kLargePage);
    // Both are hints: without them the block works the same, only with small pages or in dumps.
    // A small block (a small file) stays in small pages: it touches only a few of them.
    if (bytes >= kLargeBlock)
        ::madvise(aligned, rounded, MADV_HUGEPAGE);
    ::madvise(base, mapped, MADV_DONTDUMP);
    data_ = aligned;
    mapped_ = mapped;
    base_ = base;
}

ChunkMemory::~ChunkMemory() {
    if (base_)
        ::munmap(base_, mapped_);
}

} // namespace tervun_engine
