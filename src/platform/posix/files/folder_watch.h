// POSIX stand-in: change notification for folders whose cached listings go unchecked (inotify and the mount table).
#ifndef VANDREL_POSIX_FOLDER_WATCH_H
#define VANDREL_POSIX_FOLDER_WATCH_H

#include <cstdint>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <unordered_map>
#include <string>
#include <string_view>

#include "platform/posix/file_descriptor.h"

namespace vandrel::posix {

// What one drained event says.
struct FolderEvent {
    int watch = -1;               // -1: every watch is in doubt (lost events, a mount changed, a failed read)
    bool folder_itself = false;   // the folder moved, went, changed its attributes or is watched no more
    std::string_view name;        // else the entry of the folder that was made, removed, renamed or changed
};

// One inotify instance and the mount table of the process. The kernel queues
// the event of a change before the call that made it returns, so a drain at
// the start of a lookup sees every change finished before the lookup began.
// Not thread-safe: the folder cache calls it under its lock.
class FolderWatch {
public:
    // Starts when first asked; false when the system gives no watches, and in
    // a forked child until its first drain (it must not take the parent's events).
    bool active();
    // A watch on the folder at path (a last symbolic link is not followed),
    // or -1: no watches, not a folder, or the system's limit reached. A
    // file's watch reports its attributes changed and its data written
    // (through any of its names), and its moving or going. A watch of the way
    // reports only the folder's own moving or going, and adds to whatever its
    // folder's watch asks already. The watch is trusted only for a file system
    // that local() accepts.
    enum class Kind { folder, file, way };
    int add(const std::string& path, Kind kind = Kind::folder);
    // Whether every change of the file system of device (as a stat gives it)
    // goes through this kernel, so that a watch sees it: not for network or
    // FUSE file systems, whose changes may come from elsewhere. Each device is
    // asked once, through what is at path (no last symbolic link followed) or
    // the open fd; false when that is no longer on device. The answers go
    // when the mount table changes.
    bool local(dev_t device, const std::string& path);
    bool local(dev_t device, int fd);
    void remove(int watch);
    // Hands every event queued since the last drain to handle: one wait when
    // nothing changed. Returns false when the watches failed and were given up
    // (handle has been told that every watch is in doubt).
    bool drain(const std::function<void(const FolderEvent&)>& handle);
    // Drops the instance without touching its watches (after a fork they are
    // the parent's too); the next use starts a new one.
    void forget();

private:
    enum class State { unstarted, watching, unavailable };
    void start();
    bool forked() const;
    bool learn(dev_t device, int fd);
    State state_ = State::unstarted;
    unsigned long fork_generation_ = 0;
    // What the epoll instance tells of each descriptor it waits on.
    static constexpr std::uint32_t kEventsReady = 0;
    static constexpr std::uint32_t kMountsChanged = 1;
    std::optional<FileDescriptor> events_;
    std::optional<FileDescriptor> mounts_;
    std::optional<FileDescriptor> ready_; // epoll instance of the two
    std::unordered_map<dev_t, bool> local_devices_;  // by device: changes only through this kernel
};

} // namespace vandrel::posix

#endif
