// Makes one chosen allocation of the test program throw, to walk an operation's
// failure points. Linking this file replaces the program's operator new and delete.
#ifndef VANDREL_TEST_THROWING_ALLOCATOR_H
#define VANDREL_TEST_THROWING_ALLOCATOR_H

namespace vandrel::test {

enum class AllocationFailure { bad_alloc, length_error, other };

// After `count` more allocations succeed, the next throws `kind`.
void ThrowAtAllocation(long count, AllocationFailure kind = AllocationFailure::bad_alloc);

// Stops counting; true when the chosen allocation was reached and threw.
bool DisarmAllocationFailure();

} // namespace vandrel::test

#endif
