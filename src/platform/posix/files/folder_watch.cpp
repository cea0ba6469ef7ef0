// POSIX stand-in: inotify watches on cached folders, and the mount table's change flag, drained with one epoll wait.
#include "platform/posix/files/folder_watch.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/vfs.h>

#include "platform/posix/file_system_types.h"

namespace vandrel::posix {
namespace {

// What changes a folder's listing or the way to it; a folder's own
// IN_ATTRIB, IN_MOVE_SELF and IN_DELETE_SELF, IN_IGNORED and IN_UNMOUNT
// come as well. Folders never report IN_MODIFY.
constexpr std::uint32_t kFolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
// A file's attributes and data (a write or truncation is IN_MODIFY), and its own moving or going.
constexpr std::uint32_t kFileMask = IN_ATTRIB | IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW;
// A folder on the way to a watched one: only its own moving or going. No event of its entries
// is asked for, since the kernel marks every name it holds in memory when a watch first asks
// for those (milliseconds for a folder like /tmp with many names seen). Added to any mask the
// folder's watch already has, never in place of it.
constexpr std::uint32_t kWayMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_MASK_ADD;

// File systems whose every change goes through this kernel, so inotify sees
// it. Any other (NFS, CIFS, FUSE, 9p, ...) may be changed by another machine
// or a user-space server: its folders are checked with a stat at each use.
bool changes_only_here(const struct statfs& info) {
    namespace type = file_system;
    switch (static_cast<unsigned long>(info.f_type)) {
    case type::kExt:
    case type::kXfs:
    case type::kBtrfs:
    case type::kTmpfs:
    case type::kRamfs:
    case type::kOverlayfs:  // changes made through it
    case type::kF2fs:
    case type::kJfs:
        return true;
    default:
        return false;
    }
}

// Counted up in every child a fork makes: the child's copy of the inotify
// instance is the parent's, so the child must not read from it.
std::atomic<unsigned long> forks{0};
void count_fork() { forks.fetch_add(1, std::memory_order_relaxed); }
std::once_flag fork_handler;

} // namespace

void FolderWatch::start() {
    std::call_once(fork_handler, [] { pthread_atfork(nullptr, nullptr, &count_fork); });
    fork_generation_ = forks.load(std::memory_order_relaxed);
    state_ = State::unavailable;
    const int events = syscalls().inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (events < 0) return;
    events_.emplace(events);
    // Mounting over a folder tells inotify nothing; the mount table flags
    // every change to a wait on this file.
    const int mounts = syscalls().open("/proc/self/mounts", O_RDONLY | O_CLOEXEC, 0);
    if (mounts < 0) {
        events_.reset();
        return;
    }
    mounts_.emplace(mounts);
    // Both asked at once: a wait on an epoll instance costs half a poll of the two.
    const int ready = syscalls().epoll_create1(EPOLL_CLOEXEC);
    if (ready >= 0) ready_.emplace(ready);
    struct epoll_event queued {};
    queued.events = EPOLLIN;
    queued.data.u32 = kEventsReady;
    struct epoll_event remounted {};
    remounted.events = EPOLLPRI;
    remounted.data.u32 = kMountsChanged;
    if (ready < 0 || syscalls().epoll_ctl(ready, EPOLL_CTL_ADD, events_->get(), &queued) != 0 ||
        syscalls().epoll_ctl(ready, EPOLL_CTL_ADD, mounts_->get(), &remounted) != 0) {
        ready_.reset();
        mounts_.reset();
        events_.reset();
        return;
    }
    state_ = State::watching;
}

bool FolderWatch::forked() const {
    return state_ != State::unstarted && fork_generation_ != forks.load(std::memory_order_relaxed);
}

bool FolderWatch::active() {
    if (forked()) return false;
    if (state_ == State::unstarted) start();
    return state_ == State::watching;
}

void FolderWatch::forget() {
    ready_.reset();
    events_.reset();
    mounts_.reset();
    local_devices_.clear();
    state_ = State::unstarted;
}

int FolderWatch::add(const std::string& path, Kind kind) {
    if (!active()) return -1;
    const std::uint32_t mask = kind == Kind::folder ? kFolderMask : kind == Kind::file ? kFileMask : kWayMask;
    return syscalls().inotify_add_watch(events_->get(), path.c_str(), mask);
}

bool FolderWatch::local(dev_t device, const std::string& path) {
    if (const auto known = local_devices_.find(device); known != local_devices_.end()) return known->second;
    // The device and its file system type from one open file, so that both are of the same thing.
    const FileDescriptor file(syscalls().open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0));
    return file.get() >= 0 && learn(device, file.get());
}

bool FolderWatch::local(dev_t device, int fd) {
    if (const auto known = local_devices_.find(device); known != local_devices_.end()) return known->second;
    return learn(device, fd);
}

bool FolderWatch::learn(dev_t device, int fd) {
    struct stat file {};
    struct statfs system {};
    if (syscalls().fstat(fd, &file) != 0 || syscalls().fstatfs(fd, &system) != 0) return false;
    const bool only_here = changes_only_here(system);
    // Kept only while the watches are: a drain that finds the mount table changed drops it.
    if (active()) local_devices_[file.st_dev] = only_here;
    return file.st_dev == device && only_here;
}

void FolderWatch::remove(int watch) {
    if (state_ == State::watching && !forked() && watch >= 0) syscalls().inotify_rm_watch(events_->get(), watch);
}

bool FolderWatch::drain(const std::function<void(const FolderEvent&)>& handle) {
    if (forked()) {
        // A child starts afresh, leaving the parent's watches alone.
        forget();
        handle(FolderEvent{});
    }
    if (!active()) return true;
    struct epoll_event ready[2] = {};
    int count = -1;
    do {
        count = syscalls().epoll_wait(ready_->get(), ready, 2, 0);
    } while (count < 0 && errno == EINTR);
    // The next lookup starts a new instance.
    const auto give_up = [&] {
        handle(FolderEvent{});
        forget();
        return false;
    };
    if (count < 0 || count > 2) return give_up();
    std::uint32_t events = 0;
    std::uint32_t mounts = 0;
    for (int i = 0; i < count; ++i) (ready[i].data.u32 == kMountsChanged ? mounts : events) |= ready[i].events;
    if ((events & (EPOLLERR | EPOLLHUP)) != 0) return give_up();
    if ((mounts & (EPOLLPRI | EPOLLERR)) != 0) {
        // A mount may have put another file system under a device number already asked about.
        local_devices_.clear();
        handle(FolderEvent{});
    }
    if ((events & EPOLLIN) == 0) return true;
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = syscalls().read(events_->get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (got <= 0) return give_up();
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= got;) {
            struct inotify_event event {};
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            at += static_cast<ssize_t>(sizeof event + event.len);
            if (at > got) return give_up();
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                handle(FolderEvent{});
                continue;
            }
            FolderEvent told;
            told.watch = event.wd;
            told.folder_itself = event.len == 0 ||
                                 (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0;
            if (!told.folder_itself) told.name = std::string_view(name, strnlen(name, event.len));
            handle(told);
        }
    }
}

} // namespace vandrel::posix
