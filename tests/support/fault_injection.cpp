// Fault injection: counting hooks in front of every entry of the POSIX layer's system call table.
#include "support/fault_injection.h"

#include <cerrno>
#include <stdexcept>
#include <type_traits>

#include "platform/posix/syscalls.h"

namespace vandrel::test {
namespace {

using vandrel::posix::SyscallTable;

// The rule for which call fails next. FailNth and FailNthOfAny fill it by position in braces, so
// the order of the fields matters.
struct Plan {
    bool active = false;
    bool any_kind = false;  // count calls of every kind towards nth
    Call call = Call::open;
    int nth = 0;            // 1-based position, counted from when the plan was made
    int seen = 0;
    int error = 0;
    bool persistent = false;
};

// The hooks are static functions with no object to reach, so counts, plan and the real table live
// in one global. saved holds the functions that the hooks forward to.
struct State {
    bool installed = false;
    SyscallTable saved{};
    std::array<int, kCallKinds> counts{};
    int total = 0;
    int failures = 0;
    std::string failed;
    Plan plan;
};

State state;

// Counts the call and tells whether the plan fails it.
bool should_fail(Call call) {
    // Counting comes before the plan is looked at, so failed calls are counted too, as are calls
    // made with no plan.
    ++state.counts[static_cast<std::size_t>(call)];
    ++state.total;
    Plan& plan = state.plan;
    // Calls that don't match leave seen alone. With FailNth(Call::open, 2, ...), the sequence
    // open, read, open fails at the third call. CanFail is asked only for plans over any kind.
    if (!plan.active || (!plan.any_kind && plan.call != call) || (plan.any_kind && !CanFail(call))) return false;
    ++plan.seen;
    // With nth 2, a single failure hits match 2 only; a persistent one hits 2, 3, 4 and so on.
    if (plan.seen == plan.nth || (plan.persistent && plan.seen > plan.nth)) {
        ++state.failures;
        // The limit stops the text from growing under a persistent failure, while failures goes on
        // counting.
        if (state.failed.size() < 200) state.failed += std::string(state.failed.empty() ? "" : " ") + CallName(call);
        // Set last, because building the text above may allocate and change errno.
        errno = plan.error;
        return true;
    }
    return false;
}

template <Call C, auto Member, typename Pointer>
struct Hook;

// Takes the signature apart, so each pair of Call and member gets its own static function of
// exactly the type its table slot holds.
template <Call C, auto Member, typename R, typename... Args>
struct Hook<C, Member, R (*)(Args...)> {
    static R call(Args... args) {
        if (should_fail(C)) {
            // A failed close or closedir still releases what it was given, as Linux does.
            if constexpr (C == Call::close || C == Call::closedir) {
                // The real close may change errno, so the injected value is kept and put back for
                // the caller.
                const int error = errno;
                (state.saved.*Member)(args...);
                errno = error;
            }
            // Calls that return a pointer, such as opendir, report failure with null; the others
            // with -1.
            if constexpr (std::is_pointer_v<R>) {
                return nullptr;
            } else {
                return static_cast<R>(-1);
            }
        }
        return (state.saved.*Member)(args...);
    }
};

// decltype of the member access is a reference, which must be stripped for the function pointer
// specialization of Hook to match.
template <Call C, auto Member>
void install(SyscallTable& table) {
    using Pointer = std::remove_reference_t<decltype(table.*Member)>;
    table.*Member = &Hook<C, Member, Pointer>::call;
}

void install_all(SyscallTable& t) {
    install<Call::open, &SyscallTable::open>(t);
    install<Call::close, &SyscallTable::close>(t);
    install<Call::read, &SyscallTable::read>(t);
    install<Call::pread, &SyscallTable::pread>(t);
    install<Call::write, &SyscallTable::write>(t);
    install<Call::fsync, &SyscallTable::fsync>(t);
    install<Call::fdatasync, &SyscallTable::fdatasync>(t);
    install<Call::ftruncate, &SyscallTable::ftruncate>(t);
    install<Call::rename, &SyscallTable::rename>(t);
    install<Call::unlink, &SyscallTable::unlink>(t);
    install<Call::mkdir, &SyscallTable::mkdir>(t);
    install<Call::stat, &SyscallTable::stat>(t);
    install<Call::lstat, &SyscallTable::lstat>(t);
    install<Call::fstat, &SyscallTable::fstat>(t);
    install<Call::fstatat, &SyscallTable::fstatat>(t);
    install<Call::statfs, &SyscallTable::statfs>(t);
    install<Call::fstatfs, &SyscallTable::fstatfs>(t);
    install<Call::lock, &SyscallTable::lock>(t);
    install<Call::readlink, &SyscallTable::readlink>(t);
    install<Call::opendir, &SyscallTable::opendir>(t);
    install<Call::readdir, &SyscallTable::readdir>(t);
    install<Call::closedir, &SyscallTable::closedir>(t);
    install<Call::getdents64, &SyscallTable::getdents64>(t);
    install<Call::clock_gettime, &SyscallTable::clock_gettime>(t);
    install<Call::getpid, &SyscallTable::getpid>(t);
    install<Call::getuid, &SyscallTable::getuid>(t);
    install<Call::inotify_init1, &SyscallTable::inotify_init1>(t);
    install<Call::inotify_add_watch, &SyscallTable::inotify_add_watch>(t);
    install<Call::inotify_rm_watch, &SyscallTable::inotify_rm_watch>(t);
    install<Call::epoll_create1, &SyscallTable::epoll_create1>(t);
    install<Call::epoll_ctl, &SyscallTable::epoll_ctl>(t);
    install<Call::epoll_wait, &SyscallTable::epoll_wait>(t);
}

// A table entry added without a hook here would go uncounted.
static_assert(sizeof(SyscallTable) == kCallKinds * sizeof(void*), "a system call has no hook");

// Indexed by the value of Call, so the names must stand in the order of its enumerators.
constexpr std::array<const char*, kCallKinds> kNames = {
    "open", "close", "read", "pread", "write", "fsync", "fdatasync", "ftruncate", "rename", "unlink",
    "mkdir", "stat", "lstat", "fstat", "fstatat", "statfs", "fstatfs", "lock", "readlink", "opendir", "readdir", "closedir", "getdents64", "clock_gettime",
    "getpid", "getuid", "inotify_init1", "inotify_add_watch", "inotify_rm_watch", "epoll_create1", "epoll_ctl", "epoll_wait",
};

} // namespace

bool CanFail(Call call) { return call != Call::getpid && call != Call::getuid; }

const char* CallName(Call call) { return kNames[static_cast<std::size_t>(call)]; }

const std::array<Call, kCallKinds>& AllCalls() {
    static const std::array<Call, kCallKinds> all = [] {
        std::array<Call, kCallKinds> calls{};
        for (std::size_t i = 0; i < kCallKinds; ++i) calls[i] = static_cast<Call>(i);
        return calls;
    }();
    return all;
}

// A second instance would save the hooks as the real functions, and they would then call
// themselves without end; hence the throw before state is touched. The table is saved before the
// hooks go in for the same reason.
FaultInjection::FaultInjection() {
    if (state.installed) throw std::logic_error("one FaultInjection at a time");
    state = State{};
    state.installed = true;
    state.saved = vandrel::posix::syscalls();
    install_all(vandrel::posix::syscalls());
}

FaultInjection::~FaultInjection() {
    vandrel::posix::syscalls() = state.saved;
    state.installed = false;
}

// Replaces the plan before it and starts seen at 0, so nth counts from this call on. Counts and
// failures so far are kept.
void FaultInjection::FailNth(Call call, int nth, int error, bool persistent) {
    state.plan = Plan{true, false, call, nth, 0, error, persistent};
}

// Call::open only fills the field; any_kind makes should_fail ignore it.
void FaultInjection::FailNthOfAny(int nth, int error, bool persistent) {
    state.plan = Plan{true, true, Call::open, nth, 0, error, persistent};
}

void FaultInjection::Clear() { state.plan = Plan{}; }

int FaultInjection::Count(Call call) const { return state.counts[static_cast<std::size_t>(call)]; }

int FaultInjection::Total() const { return state.total; }

// Leaves out the kinds that FailNthOfAny skips, so the result is the highest nth that can hit when
// the same calls are repeated. Five opens and one getpid give 5, where Total gives 6.
int FaultInjection::FailableTotal() const {
    int total = 0;
    for (Call call : AllCalls()) {
        if (CanFail(call)) total += Count(call);
    }
    return total;
}

// Failures, the failed names and the plan's own position stay as they are.
void FaultInjection::ResetCounts() {
    state.counts = {};
    state.total = 0;
}

int FaultInjection::Failures() const { return state.failures; }

std::string FaultInjection::FailedCalls() const { return state.failed; }

// Gives the kinds that were called, in the order of Call, for example "open=2 close=2".
std::string FaultInjection::Summary() const {
    std::string text;
    for (Call call : AllCalls()) {
        if (Count(call) == 0) continue;
        if (!text.empty()) text += ' ';
        text += std::string(CallName(call)) + "=" + std::to_string(Count(call));
    }
    return text;
}

} // namespace vandrel::test
