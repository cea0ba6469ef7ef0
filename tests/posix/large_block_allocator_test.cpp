// Large blocks mapped on their own, small ones from the heap, each given back the way it came.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/posix/large_block_allocator.h"

namespace {

using vandrel::posix::kLargeBlock;
using vandrel::posix::LargeBlockAllocator;

TEST(LargeBlockAllocator, BlocksOnEitherSideOfTheThresholdHoldWhatIsWrittenAndLargeOnesStartOnAPage) {
    // A block of its own starts a mapping; the heap puts its bookkeeping before a block.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    LargeBlockAllocator<char> bytes;
    for (const std::size_t size : {std::size_t{1}, kLargeBlock - 1, kLargeBlock, kLargeBlock + 1, 4 * kMiB,
                                   4 * kMiB + 4097}) {
        SCOPED_TRACE(size);
        char* block = bytes.allocate(size);
        // Every byte can be written, the last one included.
        std::memset(block, 0x5a, size);
        EXPECT_EQ(block[0], 0x5a);
        EXPECT_EQ(block[size - 1], 0x5a);
        if (size >= kLargeBlock) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % page, 0u);
        }
        bytes.deallocate(block, size);
    }
    // Elements larger than a byte: the threshold counts bytes.
    LargeBlockAllocator<std::uint64_t> words;
    std::uint64_t* large = words.allocate(kLargeBlock / 8);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large) % page, 0u);
    words.deallocate(large, kLargeBlock / 8);
}

TEST(LargeBlockAllocator, PopulatingBacksOnlyThePagesWhollyInsideThePart) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t pages = kLargeBlock / page + 4;
    char* block = static_cast<char*>(vandrel::posix::map_large_block(pages * page));
    // Five pages' worth from the middle of page 0 to the middle of page 5: pages 1 to 4 whole.
    vandrel::posix::populate_large_block(block + page / 2, 5 * page);
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(mincore(block, pages * page, resident.data()), 0);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(resident[i] & 1, i >= 1 && i <= 4 ? 1 : 0);
    }
    // What was backed reads as zeros, like the rest of a new block.
    EXPECT_EQ(block[page], 0);
    EXPECT_EQ(block[5 * page - 1], 0);
    vandrel::posix::unmap_large_block(block, pages * page);
}

TEST(LargeBlockAllocator, AVectorGrowingPastTheThresholdKeepsItsElements) {
    std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>> items;
    const std::uint32_t count = 3 * kLargeBlock / sizeof(std::uint32_t);
    for (std::uint32_t i = 0; i < count; ++i) items.push_back(i * 7);
    for (std::uint32_t i = 0; i < count; ++i) ASSERT_EQ(items[i], i * 7) << i;
    // Moved whole, and emptied back down through every size.
    auto moved = std::move(items);
    EXPECT_EQ(moved.size(), count);
    moved.resize(10);
    moved.shrink_to_fit();
    EXPECT_EQ(moved[9], 63u);
}

} // namespace
