// POSIX stand-in: reading and saving system.reg and user.reg of the current prefix.
#include "platform/posix/registry/registry_store.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/posix/file_system_types.h"
#include "platform/posix/files/folder_watch.h"
#include "platform/posix/prefix.h"
#include "platform/posix/registry/registry_wineserver.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/syscalls.h"

namespace vandrel::posix::reg {
namespace {

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtime_ns = 0;
    bool operator==(const Identity& o) const {
        return device == o.device && inode == o.inode && size == o.size && mtime_ns == o.mtime_ns;
    }
};

Identity identity_of(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size,
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

enum class State { unknown, missing, present, unreadable };

struct Cached {
    State state = State::unknown;
    Identity identity;
    mode_t mode = 0644;
    std::uint64_t generation = 0;
    Hive hive = Hive::empty("", false);
    // The watching (see HiveWatch) that has seen nothing happen to the file since it was
    // found to match the hive; 0: none, the file is checked with a stat.
    std::uint64_t vouched_by = 0;
};

std::mutex store_mutex;
std::map<std::string, Cached> cache;
std::uint64_t next_generation = 1;


const char* file_name(HiveId id) { return id == HiveId::machine ? "system.reg" : "user.reg"; }
const char* root_comment(HiveId id) {
    return id == HiveId::machine ? "REGISTRY\\\\Machine" : "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000";
}

// Whether the prefix's system.reg says it is a 64-bit prefix (its header only).
bool prefix_is_win64(const std::string& prefix) {
    FileDescriptor fd(syscalls().open((prefix + "/system.reg").c_str(), O_RDONLY, 0));
    if (fd.get() < 0) return false;
    char buffer[256];
    const ssize_t got = syscalls().pread(fd.get(), buffer, sizeof buffer, 0);
    return got > 0 && std::string(buffer, static_cast<std::size_t>(got)).find("#arch=win64") != std::string::npos;
}

// The file's bytes, read straight into the hive's text (its room is not zeroed first).
bool read_all(int fd, HiveText& bytes, struct stat& info) {
    // A hive's text is kept shorter than Hive::kTextLimit; a larger file is not read.
    if (syscalls().fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) >= Hive::kTextLimit) return false;
    // One byte more than the size, so that the read that finds the end needs no larger copy.
    bytes.resize_for_overwrite(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) bytes.resize_for_overwrite(bytes.size() + 65536);
        const ssize_t got = syscalls().pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
        if (done >= Hive::kTextLimit) return false;
    }
    bytes.resize_for_overwrite(done);
    return true;
}

// The hive files of the current prefix, watched so that the check of them at the start of a
// walk costs one wait for events while nothing happens to them: the files (data, attributes,
// moving or going, through any name), the prefix folder (names made, removed or renamed in it, its
// attributes), every folder on the way from the root (its own moving or going) and the mount
// table. The kernel queues an event before the call that made the change returns, so a walk
// that drains them first sees every change finished before it began. Any event of a current
// watch puts both files in doubt; the next check stats them as before and sets the watches
// again. Watched only where that holds: an absolute path of plain folders (no symbolic link,
// no "." or ".."), on file systems whose every change goes through this kernel, and hive
// files that are plain files or missing. Used under the store's lock.
class HiveWatch {
public:
    // Nonzero while the files of prefix are watched and nothing has happened since the
    // watches were set: the number of that watching, never given twice.
    std::uint64_t vouched(const std::string& prefix) {
        if (watching_ == 0 || prefix != prefix_) return 0;
        watch_.drain([this](const FolderEvent& event) {
            if (event.watch < 0) {
                // Every watch in doubt, and maybe a new instance: the numbers held are no longer its.
                end_watching();
                watches_.clear();
            } else if (std::find(watches_.begin(), watches_.end(), event.watch) != watches_.end()) {
                end_watching();
            }
        });
        if (watching_ != 0) ++served_;
        return watching_;
    }
    // Sets the watches for prefix, before its files are looked at, and returns the number
    // that vouches for what is seen of them from now on; 0 when they cannot be set, or
    // while arming rests: after a failure, or a watching that events ended soon after it began
    // (where the watches cannot serve, or things keep changing, a stat is cheaper). Another
    // prefix is tried at once.
    std::uint64_t arm(const std::string& prefix) {
        if (prefix != tried_) {
            tried_ = prefix;
            resting_ = 0;
        }
        if (resting_ > 0) {
            --resting_;
            return 0;
        }
        watching_ = 0;
        served_ = 0;
        std::vector<int> retired = std::move(watches_);
        watches_.clear();
        const bool armed = set_watches(prefix);
        // Watches the new ones do not share go; their last events are of no current watch.
        for (const int watch : retired) {
            if (std::find(watches_.begin(), watches_.end(), watch) == watches_.end()) watch_.remove(watch);
        }
        if (!armed) {
            for (const int watch : watches_) watch_.remove(watch);
            watches_.clear();
            resting_ = kRestAfterFailure;
            return 0;
        }
        prefix_ = prefix;
        watching_ = next_watching_++;
        return watching_;
    }

private:
    static constexpr unsigned kRestAfterFailure = 1024;
    static constexpr unsigned kRestAfterShortWatching = 64;
    static constexpr unsigned kShortWatching = 16; // checks served

    void end_watching() {
        if (watching_ != 0 && served_ < kShortWatching) resting_ = kRestAfterShortWatching;
        watching_ = 0;
    }
    bool set_watches(const std::string& prefix) {
        if (prefix.size() < 2 || prefix[0] != '/' || !watch_.active()) return false;
        // The way from the root (which cannot move), each folder watched before it is looked at.
        std::string folder = "/";
        for (std::size_t at = 1; at <= prefix.size();) {
            const std::size_t end = std::min(prefix.find('/', at), prefix.size());
            const std::string_view part = std::string_view(prefix).substr(at, end - at);
            if (part.empty() || part == "." || part == "..") return false;
            if (folder.size() > 1) folder += '/';
            folder += part;
            at = end + 1;
            if (!add(folder, end == prefix.size() ? FolderWatch::Kind::folder : FolderWatch::Kind::way, true)) {
                return false;
            }
        }
        return add(prefix + "/system.reg", FolderWatch::Kind::file, false) &&
               add(prefix + "/user.reg", FolderWatch::Kind::file, false);
    }
    // A watch on path, then a look at what it is: a folder (folder) or a plain file or
    // nothing (a file), on a file system that tells this kernel's watches of every change.
    bool add(const std::string& path, FolderWatch::Kind kind, bool folder) {
        const int watch = watch_.add(path, kind);
        if (watch >= 0) watches_.push_back(watch);
        struct stat info = {};
        if (syscalls().lstat(path.c_str(), &info) != 0) return !folder && errno == ENOENT;
        if (watch < 0 || (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))) return false;
        return watch_.local(info.st_dev, path);
    }

    FolderWatch watch_;
    std::string prefix_;
    std::vector<int> watches_;
    std::uint64_t watching_ = 0;
    std::uint64_t next_watching_ = 1;
    unsigned served_ = 0;  // checks the current watching has answered
    std::string tried_;    // the prefix arming was last tried for
    unsigned resting_ = 0; // checks left before arming is tried again for it
};

HiveWatch hive_watch;

enum class Check { file, cached };

// The cache entry of a hive file, the last one of each hive found again without building
// its path (entries of the map stay where they are).
struct Entry {
    std::string prefix;
    std::string path;
    Cached* cached = nullptr;
};
Entry last_entries[2];

Entry& entry_of(HiveId id, const std::string& prefix) {
    Entry& entry = last_entries[id == HiveId::machine ? 0 : 1];
    if (entry.cached == nullptr || entry.prefix != prefix) {
        entry.prefix = prefix;
        entry.path = prefix + "/" + file_name(id);
        entry.cached = &cache[entry.path];
    }
    return entry;
}

// Brings the cached hive up to the file on disk; with Check::cached, only when it was
// never read or was forgotten.
Cached& refresh(HiveId id, const std::string& prefix, Check check = Check::file) {
    const Entry& entry = entry_of(id, prefix);
    Cached& cached = *entry.cached;
    if (check == Check::cached && cached.state != State::unknown) return cached;
    const std::uint64_t vouched = hive_watch.vouched(prefix);
    if (cached.state == State::present && vouched != 0 && cached.vouched_by == vouched) return cached;
    // Watched from before the look at the file on, so that any later change is told.
    const std::uint64_t watching = vouched != 0 ? vouched : hive_watch.arm(prefix);
    cached.vouched_by = 0;
    const std::string& path = entry.path;
    struct stat info = {};
    if (syscalls().stat(path.c_str(), &info) != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        const State state = missing ? State::missing : State::unreadable;
        if (cached.state != state) {
            cached.state = state;
            cached.hive = Hive::empty(root_comment(id), prefix_is_win64(prefix));
            cached.generation = next_generation++;
        }
        return cached;
    }
    if (cached.state == State::present && cached.identity == identity_of(info)) {
        cached.vouched_by = watching;
        return cached;
    }

    FileDescriptor fd(syscalls().open(path.c_str(), O_RDONLY, 0));
    HiveText bytes;
    if (fd.get() < 0 || !read_all(fd.get(), bytes, info)) {
        cached.state = State::unreadable;
        cached.hive = Hive::empty(root_comment(id), false);
    } else {
        cached.state = State::present;
        cached.identity = identity_of(info);
        cached.mode = info.st_mode & 0777;
        cached.hive = bytes.empty() ? Hive::empty(root_comment(id), prefix_is_win64(prefix)) : Hive(std::move(bytes));
        cached.vouched_by = watching;
    }
    cached.generation = next_generation++;
    return cached;
}

bool make_folders(const std::string& path) {
    struct stat info = {};
    if (syscalls().stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !make_folders(path.substr(0, slash))) return false;
    return syscalls().mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = syscalls().write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Adds an addition at the end of the hive file, durably. The file must still be the one
// that was read (same inode and size, a plain file with no other link): only writers
// holding the lock change it.
//
// An addition only adds: a new key section, or a value new to its key (see Hive::set_value).
// Cut anywhere, or read as zeros, it costs at most the value being added: Wine reads a cut
// key line as no key and a cut value line as that new value without data, and this layer
// as no value; zeros read as an empty line. The addition still goes in one write() that
// stays within one 4 KiB page of the file, blank lines first filling up the page it would
// have crossed: Linux copies a write into the page cache page by page and raises the size
// after each, so readers, who take no lock, see it whole or not at all. A failed write or
// sync is taken back by cutting the file to its old size.
bool append_file(const std::string& path, std::string_view addition, const struct stat& expected,
                 struct stat& written) {
    constexpr std::size_t kPage = 4096;
    FileDescriptor fd(syscalls().open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    struct stat info = {};
    if (fd.get() < 0 || syscalls().fstat(fd.get(), &info) != 0) return false;
    if (info.st_ino != expected.st_ino || info.st_dev != expected.st_dev || info.st_size != expected.st_size ||
        !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        errno = ESTALE;
        return false;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    const std::size_t used = size % kPage;
    const std::size_t padding = used + addition.size() > kPage ? kPage - used : 0;
    std::string text(padding, '\n');
    text += addition;
    ssize_t wrote = -1;
    do {
        wrote = syscalls().write(fd.get(), text.data(), text.size());
    } while (wrote < 0 && errno == EINTR);
    const bool ok = wrote == static_cast<ssize_t>(text.size()) && syscalls().fdatasync(fd.get()) == 0 &&
                    syscalls().fstat(fd.get(), &written) == 0;
    if (!ok && wrote != 0) {
        const int error = errno;
        if (syscalls().ftruncate(fd.get(), info.st_size) == 0) syscalls().fdatasync(fd.get());
        errno = error;
    }
    // Once synced the addition is stored, whatever close says: report it written.
    if (ok) syscalls().close(fd.release());
    return ok;
}

// Whether additions at the end of a file on this file system can only be lost whole or in
// part, or read as zeros, after a crash: the states shown harmless to Wine and to this
// layer. These file systems never show a crashed file's new length over blocks that hold
// other, older data (ext4 in its default ordered mode, XFS, Btrfs, F2FS and ZFS order or
// zero them; tmpfs does not outlive a crash; overlayfs writes to one of these). Elsewhere
// (NFS, FUSE, FAT, unknown) the whole file is rewritten instead.
bool appends_are_safe(const std::string& path) {
    struct statfs info = {};
    if (syscalls().statfs(path.c_str(), &info) != 0) return false;
    namespace type = file_system;
    switch (static_cast<unsigned long>(info.f_type)) {
    case type::kExt:
    case type::kXfs:
    case type::kBtrfs:
    case type::kF2fs:
    case type::kZfs:
    case type::kTmpfs:
    case type::kOverlayfs:
        return true;
    default:
        return false;
    }
}

bool sync_folder(const std::string& folder) {
    FileDescriptor fd(syscalls().open(folder.c_str(), O_RDONLY | O_DIRECTORY, 0));
    return fd.get() >= 0 && syscalls().fsync(fd.get()) == 0;
}

// A new file beside the hive, written, synced and renamed over it; then the folder synced.
// The new file is made afresh (O_EXCL, no link followed); a name already taken, by a file
// or a link planted there, is passed over for the next.
bool replace_file(const std::string& prefix, const std::string& path, const std::string& text, mode_t mode,
                  struct stat& written) {
    static unsigned counter = 0;
    std::string temp;
    int created = -1;
    for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
        temp = path + "." + std::to_string(syscalls().getpid()) + "-" + std::to_string(++counter) + ".tmp";
        created = syscalls().open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (created < 0 && errno != EEXIST) return false;
    }
    if (created < 0) return false;
    bool ok = false;
    {
        FileDescriptor fd(created);
        ok = write_all(fd.get(), text) && syscalls().fsync(fd.get()) == 0 && syscalls().fstat(fd.get(), &written) == 0;
        ok = syscalls().close(fd.release()) == 0 && ok;
    }
    if (ok) ok = syscalls().rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        syscalls().unlink(temp.c_str());
        return false;
    }
    // After the rename every reader sees the new file and the old one is gone, so the
    // change is reported written even if syncing the folder fails.
    sync_folder(prefix);
    return true;
}

// A server that took its lock after the check before the write may have loaded the old
// file and would save it over the new one: the write is then reported as failed. One that
// takes its lock after this check loads the file as written (it locks before it loads).
template <typename Forget>
LONG server_started_meanwhile(const std::string& prefix, const Forget& forget) {
    if (!wineserver_running(prefix)) return ERROR_SUCCESS;
    forget();
    return ERROR_ACCESS_DENIED;
}

} // namespace

std::int64_t now_nanoseconds() {
    struct timespec now = {};
    syscalls().clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

LONG read_hive(HiveId id, const HiveReader& read) {
    std::lock_guard<std::mutex> guard(store_mutex);
    const Cached& cached = refresh(id, current_prefix());
    return read(cached.hive, cached.generation);
}

LONG read_cached_hive(HiveId id, const HiveReader& read) {
    std::lock_guard<std::mutex> guard(store_mutex);
    const Cached& cached = refresh(id, current_prefix(), Check::cached);
    return read(cached.hive, cached.generation);
}

LONG change_hive(HiveId id, const std::function<LONG(Hive& hive)>& change) {
    std::lock_guard<std::mutex> guard(store_mutex);
    const std::string& prefix = current_prefix(); // nothing below asks for it again
    const std::string path = prefix + "/" + file_name(id);
    if (!make_folders(prefix)) return ERROR_ACCESS_DENIED;

    // One writer at a time across processes: an exclusive lock on a file beside the hive.
    // A link planted in its place is not followed (nor created through).
    FileDescriptor lock(syscalls().open((prefix + "/." + file_name(id) + ".lock").c_str(),
                                        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    struct stat lock_info = {};
    if (lock.get() < 0 || syscalls().fstat(lock.get(), &lock_info) != 0 || !S_ISREG(lock_info.st_mode)) {
        return ERROR_ACCESS_DENIED;
    }
    struct flock request = {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    while (syscalls().lock(lock.get(), F_SETLKW, &request) != 0) {
        if (errno != EINTR) return ERROR_ACCESS_DENIED;
    }

    // Re-read under the lock, so that what another process saved is kept.
    Cached& cached = refresh(id, prefix);
    if (cached.state == State::unreadable || !cached.hive.is_registry_file()) return ERROR_BADDB;
    const LONG result = change(cached.hive);
    if (!cached.hive.changed()) return result;

    const auto forget = [&cached] {
        cached.state = State::unknown;
        cached.generation = next_generation++;
    };
    // A running wineserver would overwrite the file with its own copy.
    if (result != ERROR_SUCCESS || wineserver_running(prefix)) {
        forget();
        return result != ERROR_SUCCESS ? result : ERROR_ACCESS_DENIED;
    }
    // No write goes through a link. A hive that is a symbolic link (or anything but a plain
    // file) is refused: Wine itself writes through such a link, to a file that may lie
    // outside the prefix, so replacing the link would part the prefix from what its owner
    // set up. A file with other hard links is rewritten whole, never appended to, which
    // leaves the bytes seen through its other names as they were.
    struct stat own = {};
    bool other_links = false;
    if (syscalls().lstat(path.c_str(), &own) == 0) {
        if (!S_ISREG(own.st_mode)) {
            forget();
            return ERROR_ACCESS_DENIED;
        }
        other_links = own.st_nlink > 1;
    } else if (errno != ENOENT) {
        forget();
        return ERROR_ACCESS_DENIED;
    }
    struct stat written = {};
    // Values set as text go at the end of the file; the rest, and a file that has grown
    // too many repeated sections, is rewritten whole (which merges them).
    const auto addition = cached.state == State::present && !other_links ? cached.hive.addition() : std::nullopt;
    if (addition && addition->size() <= 4096 && appends_are_safe(path)) {
        struct stat expected = {};
        expected.st_dev = cached.identity.device;
        expected.st_ino = cached.identity.inode;
        expected.st_size = cached.identity.size;
        if (!append_file(path, *addition, expected, written)) {
            forget();
            return ERROR_CANTWRITE;
        }
        // The hive now matches the file, but for the blank lines of any padding.
        cached.hive.mark_saved();
        cached.identity = identity_of(written);
        cached.generation = next_generation++;
        return server_started_meanwhile(prefix, forget);
    }
    std::string text = cached.hive.serialize();
    if (!replace_file(prefix, path, text, cached.state == State::present ? cached.mode : 0644, written)) {
        forget();
        return ERROR_CANTWRITE;
    }
    cached.state = State::present;
    cached.identity = identity_of(written);
    cached.mode = written.st_mode & 0777;
    cached.hive = Hive(text);
    cached.generation = next_generation++;
    return server_started_meanwhile(prefix, forget);
}

LONG flush_hive(HiveId) {
    // Every save is synced before its call returns.
    return ERROR_SUCCESS;
}

} // namespace vandrel::posix::reg
