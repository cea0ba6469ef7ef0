// POSIX layer: large blocks as 2 MiB-aligned anonymous mappings advised as huge pages.
#include "platform/posix/large_block_allocator.h"

#include <cstdint>
#include <sys/mman.h>

namespace vandrel::posix {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Whole huge pages: a huge page can only back a whole aligned 2 MiB of the mapping.
std::size_t mapped_length(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

} // namespace

void* map_large_block(std::size_t bytes) {
    if (bytes == 0 || bytes > static_cast<std::size_t>(-1) / 2 - kHugePage) throw std::bad_alloc();
    const std::size_t length = mapped_length(bytes);
    // A huge page more than needed, so that a 2 MiB boundary lies within; the ends are given back.
    void* area = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~static_cast<std::uintptr_t>(kHugePage - 1);
    const std::size_t before = aligned - start;
    if (before > 0) ::munmap(area, before);
    if (kHugePage - before > 0) ::munmap(reinterpret_cast<void*>(aligned + length), kHugePage - before);
    void* block = reinterpret_cast<void*>(aligned);
    // Refused where transparent huge pages are not built in: the block is then ordinary pages.
    ::madvise(block, length, MADV_HUGEPAGE);
    return block;
}

void unmap_large_block(void* block, std::size_t bytes) noexcept { ::munmap(block, mapped_length(bytes)); }

} // namespace vandrel::posix
