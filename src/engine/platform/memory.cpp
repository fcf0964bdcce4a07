#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

namespace orvek {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kPopulated = size_t{64} << 10;

// The whole pages inside [at, at + bytes) put in place. Only advice: an
// older system leaves them to fault in as they are written.
void populate(void* at, size_t bytes) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(at);
    const uintptr_t first = (start + page - 1) / page * page, end = (start + bytes) / page * page;
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

}  // namespace

ArrayMemory array_memory(size_t bytes) {
    ArrayMemory memory;
    if (bytes < kHugePage) {
        memory.block = memory.at = std::calloc(bytes == 0 ? 1 : bytes, 1);
        if (memory.at != nullptr && bytes >= kPopulated) populate(memory.at, bytes);
        return memory;
    }
    // One huge page longer than the whole huge pages it needs, so that they
    // can start on a boundary; the pages before and after are never touched.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    memory.block = std::calloc(rounded + kHugePage, 1);
    if (memory.block == nullptr) return memory;
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory.block);
    memory.at = reinterpret_cast<void*>((start + kHugePage - 1) / kHugePage * kHugePage);
    // Only advice: without huge pages the array takes ordinary ones.
    madvise(memory.at, rounded, MADV_HUGEPAGE);
    return memory;
}

void release_array_memory(ArrayMemory& memory) {
    std::free(memory.block);
    memory = ArrayMemory{};
}

}  // namespace orvek
