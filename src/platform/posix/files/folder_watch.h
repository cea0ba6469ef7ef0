// POSIX stand-in: change notification for folders whose cached listings go unchecked (inotify and the mount table).
#ifndef VANDREL_POSIX_FOLDER_WATCH_H
#define VANDREL_POSIX_FOLDER_WATCH_H

#include <functional>
#include <optional>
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
    // or -1: no watches, not a folder, a file system whose changes may come
    // from elsewhere (network, FUSE), or the system's limit reached. A file's
    // watch reports its attributes changed (through any of its names), and
    // its moving or going. A watch of the way reports only the folder's own
    // moving or going, and adds to whatever its folder's watch asks already.
    enum class Kind { folder, file, way };
    int add(const std::string& path, Kind kind = Kind::folder);
    void remove(int watch);
    // Hands every event queued since the last drain to handle: one poll when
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
    State state_ = State::unstarted;
    unsigned long fork_generation_ = 0;
    std::optional<FileDescriptor> events_;
    std::optional<FileDescriptor> mounts_;
};

} // namespace vandrel::posix

#endif
