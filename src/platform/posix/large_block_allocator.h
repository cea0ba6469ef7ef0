// POSIX layer: memory for large buffers, mapped on their own and given back to the system whole.
#ifndef VANDREL_POSIX_LARGE_BLOCK_ALLOCATOR_H
#define VANDREL_POSIX_LARGE_BLOCK_ALLOCATOR_H

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace vandrel::posix {

// Blocks of at least this many bytes are mapped on their own; smaller ones come from the heap.
// A hive's text and index are such blocks: they come zeroed from the kernel (a read into the
// text needs no fill of its own), only the pages touched count against memory (the index's
// room is reserved far beyond what it uses), and they go back to the system when freed.
// Huge pages were tried and left: they count whole 2 MiB pages against memory, and where a
// virtual machine's host takes back free memory, clearing one can cost milliseconds.
constexpr std::size_t kLargeBlock = std::size_t{512} << 10;

// An anonymous mapping of at least bytes (zeroed, as the kernel gives it), whole pages.
// Throws std::bad_alloc.
void* map_large_block(std::size_t bytes);
// Gives back a block from map_large_block of the same size.
void unmap_large_block(void* block, std::size_t bytes) noexcept;
// Backs the whole pages of this part of a block from map_large_block now, in one call, rather
// than a fault a page as they are first written: for room about to be filled whole (a file
// read into it). A kernel without it (before Linux 5.14) leaves them to fault as before.
void populate_large_block(void* from, std::size_t bytes) noexcept;

// std::allocator for small blocks, map_large_block for large ones; which one is told by
// the size alone, so a block goes back the way it came.
template <typename T>
class LargeBlockAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = std::true_type;

    LargeBlockAllocator() noexcept = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (!large(n)) return std::allocator<T>().allocate(n);
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(map_large_block(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept {
        if (large(n)) {
            unmap_large_block(block, n * sizeof(T));
        } else {
            std::allocator<T>().deallocate(block, n);
        }
    }

private:
    // n * sizeof(T) >= kLargeBlock, without overflow.
    static bool large(std::size_t n) { return n > (kLargeBlock - 1) / sizeof(T); }
};

template <typename T, typename U>
bool operator==(const LargeBlockAllocator<T>&, const LargeBlockAllocator<U>&) noexcept {
    return true;
}
template <typename T, typename U>
bool operator!=(const LargeBlockAllocator<T>&, const LargeBlockAllocator<U>&) noexcept {
    return false;
}

} // namespace vandrel::posix

#endif
