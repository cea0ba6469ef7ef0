// operator new and delete over malloc, with one allocation made to throw on request.
#include "support/throwing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace {

std::atomic<long> allocations_left{-1};
std::atomic<vandrel::test::AllocationFailure> failure_kind{vandrel::test::AllocationFailure::bad_alloc};

} // namespace

namespace vandrel::test {

void ThrowAtAllocation(long count, AllocationFailure kind) {
    failure_kind = kind;
    allocations_left = count;
}

bool DisarmAllocationFailure() {
    // The count stands at -1 once the chosen allocation has thrown.
    return allocations_left.exchange(-1) < 0;
}

} // namespace vandrel::test

void* operator new(std::size_t size) {
    if (allocations_left.load() >= 0 && allocations_left.fetch_sub(1) == 0) {
        switch (failure_kind.load()) {
        case vandrel::test::AllocationFailure::bad_alloc: throw std::bad_alloc();
        case vandrel::test::AllocationFailure::length_error: throw std::length_error("too long");
        case vandrel::test::AllocationFailure::other: throw std::runtime_error("unexpected");
        }
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}

// The blocks come from malloc above, so free is their match (GCC cannot see that).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
#pragma GCC diagnostic pop
