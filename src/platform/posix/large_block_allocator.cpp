// POSIX layer: large blocks as anonymous mappings of their own.
#include "platform/posix/large_block_allocator.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace vandrel::posix {
namespace {

std::size_t page_size() {
    static const std::size_t size = [] {
        const long reported = ::sysconf(_SC_PAGESIZE);
        return reported > 0 ? static_cast<std::size_t>(reported) : std::size_t{4096};
    }();
    return size;
}

// Whole pages: what the mapping holds, so that the same length is given back.
std::size_t mapped_length(std::size_t bytes) { return (bytes + page_size() - 1) & ~(page_size() - 1); }

} // namespace

void* map_large_block(std::size_t bytes) {
    if (bytes == 0 || bytes > static_cast<std::size_t>(-1) / 2) throw std::bad_alloc();
    void* block = ::mmap(nullptr, mapped_length(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
}

void unmap_large_block(void* block, std::size_t bytes) noexcept { ::munmap(block, mapped_length(bytes)); }

void populate_large_block(void* from, std::size_t bytes) noexcept {
    // Only the pages wholly inside the part: a page it shares with text before it is already
    // backed, and one it shares with room after it is left to fault when written.
    const auto begin = (reinterpret_cast<std::uintptr_t>(from) + page_size() - 1) & ~(page_size() - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(from) + bytes) & ~(page_size() - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

} // namespace vandrel::posix
