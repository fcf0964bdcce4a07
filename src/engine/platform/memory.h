// Memory for large arrays that are filled whole as soon as they are made.
#pragma once

#include <cstddef>

namespace orvek {

struct ArrayMemory {
    void* at = nullptr;     // the array; null when memory was short
    void* block = nullptr;  // what release_array_memory gives back
};

// bytes of memory, all zeros, aligned for any object. An array of 2 MB or
// more is laid on the system's huge pages where it offers them (transparent
// huge pages), so that filling it costs a page fault for every 2 MB instead
// of one for every 4 KB; it then starts on a huge page's boundary and its
// size is rounded up to whole huge pages. One of 64 KB or more below that
// has its pages put in place at once where the system can (one call instead
// of a fault for every 4 KB as it is filled). The memory comes from the
// allocator, so that whatever looks for pointers into the heap sees it.
ArrayMemory array_memory(size_t bytes);
void release_array_memory(ArrayMemory& memory);

}  // namespace orvek
