// Memory for large arrays that are filled whole as soon as they are made.
#pragma once

#include <cstddef>

namespace orvek {

// bytes of memory, aligned for any object. An array of 2 MB or more is laid
// on the system's huge pages where it offers them (transparent huge pages),
// so that filling it costs a page fault for every 2 MB instead of one for
// every 4 KB; its size is then rounded up to whole huge pages. Null when
// memory is short. Given back by release_array_memory.
void* array_memory(size_t bytes);
void release_array_memory(void* at);

}  // namespace orvek
