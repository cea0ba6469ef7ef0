// Fault injection for the POSIX layer: replaces entries of its system call table so
// that the Nth call of one kind fails with a chosen errno, and counts every call.
#ifndef VANDREL_TEST_FAULT_INJECTION_H
#define VANDREL_TEST_FAULT_INJECTION_H

#include <array>
#include <cstddef>
#include <string>

namespace vandrel::test {

// The entries of vandrel::posix::SyscallTable, in its order.
enum class Call : std::size_t {
    open, close, read, pread, write, fsync, fdatasync, ftruncate, rename, unlink, mkdir,
    stat, lstat, fstat, fstatat, statfs, fstatfs, lock, readlink, opendir, readdir, closedir, getdents64, clock_gettime, getpid, getuid,
    inotify_init1, inotify_add_watch, inotify_rm_watch, epoll_create1, epoll_ctl, epoll_wait,
};
constexpr std::size_t kCallKinds = static_cast<std::size_t>(Call::epoll_wait) + 1;

const char* CallName(Call call);
// Every kind, in table order, for loops over them.
const std::array<Call, kCallKinds>& AllCalls();
// False for the calls that cannot fail in real life (getpid, getuid): the
// "of any kind" plans count them but pass them by.
bool CanFail(Call call);

// While it lives, every call of the layer goes through counting hooks; on
// destruction the table is restored as it was. One guard at a time.
class FaultInjection {
public:
    FaultInjection();
    ~FaultInjection();
    FaultInjection(const FaultInjection&) = delete;
    FaultInjection& operator=(const FaultInjection&) = delete;

    // The nth call of that kind from now (1-based) fails with error; with
    // persistent, every later call of that kind fails too. Replaces an earlier plan.
    void FailNth(Call call, int nth, int error, bool persistent = false);
    // Fails the nth call of any kind from now (1-based), counting all kinds together.
    void FailNthOfAny(int nth, int error, bool persistent = false);
    // Cancels the plan; counting goes on.
    void Clear();

    // Calls of a kind, and of all kinds, since the guard was made or last reset.
    int Count(Call call) const;
    int Total() const;
    // Calls of the kinds that can fail: the range over which FailNthOfAny is moved.
    int FailableTotal() const;
    void ResetCounts();
    // How many calls the plan has failed so far, and the kinds they were ("write fsync").
    int Failures() const;
    std::string FailedCalls() const;
    // "open=3 write=2 ..." for the kinds that were called.
    std::string Summary() const;
};

} // namespace vandrel::test

#endif
