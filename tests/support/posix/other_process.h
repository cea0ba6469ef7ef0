// Test support: a change made by another process, finished before the test goes on.
#ifndef VANDREL_TEST_OTHER_PROCESS_H
#define VANDREL_TEST_OTHER_PROCESS_H

#include <functional>

namespace vandrel::test {

// Runs the change in a forked child and waits until it has finished; a child that
// throws or exits otherwise fails the test.
void InOtherProcess(const std::function<void()>& change);

} // namespace vandrel::test

#endif
