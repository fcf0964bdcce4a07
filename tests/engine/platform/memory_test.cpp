#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace orvek {

namespace {

// Each size class (small, pages put in place, huge pages on their
// boundary): the memory reads as zeros, holds every byte written to it,
// and goes back whole.
TEST(ArrayMemory, EverySizeStartsZeroedAndHoldsWhatIsWritten) {
    constexpr size_t kHuge = size_t{2} << 20;
    for (const size_t bytes : {size_t{1}, size_t{4000}, (size_t{64} << 10) - 1, size_t{64} << 10, size_t{200000},
                               kHuge - 1, kHuge, kHuge + 1, 2 * kHuge + 12345}) {
        ArrayMemory memory = array_memory(bytes);
        auto* at = static_cast<unsigned char*>(memory.at);
        ASSERT_NE(at, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % alignof(std::max_align_t), 0u) << bytes;
        if (bytes >= kHuge) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % kHuge, 0u) << bytes;
        }
        size_t nonzero = 0;
        for (size_t i = 0; i < bytes; ++i) nonzero += at[i] != 0;
        EXPECT_EQ(nonzero, 0u) << bytes;
        for (size_t i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(i * 7 + 1);
        size_t wrong = 0;
        for (size_t i = 0; i < bytes; ++i) wrong += at[i] != static_cast<unsigned char>(i * 7 + 1);
        EXPECT_EQ(wrong, 0u) << bytes;
        release_array_memory(memory);
        EXPECT_EQ(memory.at, nullptr);
        EXPECT_EQ(memory.block, nullptr);
    }
    ArrayMemory none;
    release_array_memory(none);
}

}  // namespace
}  // namespace orvek
