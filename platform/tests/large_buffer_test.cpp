/*
 * Checks that allocate_large gives memory usable over its whole requested size, and that a request
 * too large for the address space yields nullptr rather than ending the process.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace {

TEST(LargeBufferTest, HoldsWhatIsWrittenAcrossItsWholeSize) {
    // 8 MiB plus 123 bytes, so that the last page is only partly used.
    constexpr std::size_t kBytes = (std::size_t{8} << 20) + 123;  // not a whole number of pages
    auto* memory = static_cast<std::uint8_t*>(platform::allocate_large(kBytes));
    ASSERT_NE(memory, nullptr);
    std::memset(memory, 0x5A, kBytes);
    EXPECT_EQ(memory[0], 0x5A);
    EXPECT_EQ(memory[kBytes - 1], 0x5A);
    platform::free_large(memory, kBytes);
}

TEST(LargeBufferTest, MoreThanTheAddressSpaceHoldsIsRefusedNotFatal) {
    const std::size_t bytes = SIZE_MAX - (std::size_t{1} << 20);
    void* memory = platform::allocate_large(bytes);
    EXPECT_EQ(memory, nullptr);
    // free_large is given the null pointer from the failed allocation and must accept it.
    platform::free_large(memory, bytes);
}

}  // namespace
