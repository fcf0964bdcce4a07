#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace orvek {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

void* array_memory(size_t bytes) {
    if (bytes < kHugePage) return std::malloc(bytes == 0 ? 1 : bytes);
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* at = std::aligned_alloc(kHugePage, rounded);
    // Only advice: without huge pages the array takes ordinary ones.
    if (at != nullptr) madvise(at, rounded, MADV_HUGEPAGE);
    return at;
}

void release_array_memory(void* at) { std::free(at); }

}  // namespace orvek
