// POSIX stand-in: folder listings cached per process, each dropped when a watch reports a change on its way or in it.
#include "platform/posix/files/folder_cache.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/posix/file_descriptor.h"
#include "platform/posix/files/folder_watch.h"
#include "platform/posix/syscalls.h"

namespace vandrel::posix {
namespace {

using FolderRef = std::shared_ptr<const CachedEntry>;

// The names in the open folder, or false when it cannot be read to its end.
bool read_names(int folder, std::vector<DiskName>& names) {
    alignas(struct dirent64) char buffer[32768];
    for (;;) {
        const ssize_t got = syscalls().getdents64(folder, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        for (ssize_t at = 0; at < got;) {
            struct dirent64 entry {};
            const std::size_t head = offsetof(struct dirent64, d_name);
            std::memcpy(&entry, buffer + at, head);
            if (entry.d_reclen <= head || at + entry.d_reclen > got) return false;
            const char* name = buffer + at + head;
            const std::size_t length = strnlen(name, entry.d_reclen - head);
            at += entry.d_reclen;
            const std::string_view text(name, length);
            if (text != "." && text != "..") {
                names.push_back(DiskName{std::string(text), entry.d_type == DT_DIR, entry.d_type == DT_REG});
            }
        }
    }
}

// Pushes the components of a path so that the first comes off the back first.
void push_components(std::string_view path, std::vector<std::string>& todo) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) parts.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    todo.insert(todo.end(), parts.rbegin(), parts.rend());
}

// The name under which a watch of the way records its users: no entry is called so, and
// only the folder's own moving or going concerns them.
constexpr std::string_view kItself = "/";

std::string parent_of(const std::string& folder) {
    const std::size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// The listings, most recently used first, with an index by host path, and
// for every watch the listings that a change of each name in its folder
// would make wrong ("" for a change of any name: the folder's own listing).
class FolderCache {
public:
    std::uint64_t begin() {
        watch_.drain([this](const FolderEvent& event) { take(event); });
        return generation_;
    }

    std::uint64_t generation() const { return generation_; }

    FolderRef get(const std::string& host, const CachedEntry* parent, std::string_view name, bool plain_folder) {
        const auto found = index_.find(host);
        if (found != index_.end()) {
            const FolderRef& cached = *found->second;
            if (cached->watched) return cached->listing ? touch(found->second) : nullptr;  // a file is no folder
            struct stat info {};
            if (syscalls().stat(host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
            if (cached->settled && cached->stamp == FileStamp::of(info)) return touch(found->second);
        }

        auto folder = std::make_shared<CachedEntry>();
        folder->host = host;
        std::vector<int> added;  // watches this build may leave without users
        const auto release_added = [&] {
            for (int watch : added) release(watch);
        };
        // The watches stand before the folder is opened and read, so a change after that is an event.
        folder->watched = watch_folder(*folder, parent, name, plain_folder, added);
        const FileDescriptor opened(
            syscalls().open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, 0));
        struct stat info {};
        if (opened.get() < 0 || syscalls().fstat(opened.get(), &info) != 0) {
            release_added();
            return nullptr;
        }
        // Taken before the read: a change after it shows in a later stat.
        folder->stamp = FileStamp::of(info);
        folder->settled = settled(folder->stamp);
        folder->read_only = (info.st_mode & S_IWUSR) == 0;
        if (folder->watched && !watch_.local(info.st_dev, opened.get())) folder->watched = false;
        std::vector<DiskName> names;
        if (!read_names(opened.get(), names)) {
            release_added();
            return nullptr;
        }
        folder->listing = std::make_shared<const FolderListing>(std::move(names));
        if (!folder->watched) {
            folder->chain.reset();
            folder->watch = -1;
            folder->real.clear();
        }
        put(folder);
        release_added();
        return folder;
    }

    std::optional<EntryAttributes> attributes(const std::string& host, const CachedEntry* parent,
                                              std::string_view name, bool plain_file) {
        const auto found = index_.find(host);
        if (found != index_.end() && (*found->second)->watched) {
            const FolderRef cached = touch(found->second);
            return EntryAttributes{cached->is_folder, cached->read_only, cached->serial};
        }
        if (parent == nullptr || !parent->watched || !plain_file) return std::nullopt;
        // The watch stands before the stat, so a change after the stat is an event.
        const int watch = watch_.add(host, FolderWatch::Kind::file);
        if (watch < 0) return std::nullopt;
        struct stat info {};
        if (syscalls().stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !watch_.local(info.st_dev, host)) {
            release(watch);
            return std::nullopt;
        }
        auto file = std::make_shared<CachedEntry>();
        file->host = host;
        file->is_folder = false;
        file->read_only = (info.st_mode & S_IWUSR) == 0;
        file->watched = true;
        file->watch = watch;
        file->chain = std::make_shared<const WayStep>(
            WayStep{WatchedLookup{parent->watch, std::string(name)}, parent->chain});
        put(file);
        return EntryAttributes{false, file->read_only, file->serial};
    }

    void set_bounds(FolderCacheBounds bounds) {
        bounds_ = bounds;
        trim();
    }

    void clear() {
        ++generation_;
        watch_.forget();  // its watches go with it; the next lookup starts a new instance
        while (!order_.empty()) drop(*order_.back());
    }

private:
    using Order = std::list<FolderRef>;

    // Whether the stamp is two seconds or more older than now.
    static bool settled(const FileStamp& stamp) {
        struct timespec now {};
        if (syscalls().clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
        const auto before = [&](const struct timespec& time) {
            return time.tv_sec < now.tv_sec - 2 || (time.tv_sec == now.tv_sec - 2 && time.tv_nsec <= now.tv_nsec);
        };
        return before(stamp.modified) && before(stamp.changed);
    }

    FolderRef touch(Order::iterator at) {
        order_.splice(order_.begin(), order_, at);
        return *at;
    }

    // Watches the way to the folder and the folder itself; false when any
    // of them cannot be watched (the folder is then checked with a stat).
    // The folder's own file system is for the caller to accept, with the
    // folder opened after the watch.
    bool watch_folder(CachedEntry& folder, const CachedEntry* parent, std::string_view name, bool plain_folder,
                      std::vector<int>& added) {
        if (folder.host.empty() || folder.host[0] != '/' || !watch_.active()) return false;
        std::string real = folder.host;
        if (parent != nullptr && parent->watched && plain_folder) {
            // A plain folder named in a watched listing: the parent's way and that name.
            folder.chain = std::make_shared<const WayStep>(
                WayStep{WatchedLookup{parent->watch, std::string(name)}, parent->chain});
        } else if (!trace(folder.host, folder.chain, real, added)) {
            return false;
        }
        folder.watch = watch_.add(real);
        if (folder.watch < 0) return false;
        added.push_back(folder.watch);
        if (real != folder.host) folder.real = std::move(real);
        return true;
    }

    // Follows host as the system resolves it, watching each folder before a
    // name is looked up in it, and gives the folder it ends at without links.
    bool trace(const std::string& host, std::shared_ptr<const WayStep>& chain, std::string& real,
               std::vector<int>& added) {
        std::vector<std::string> todo;
        push_components(host, todo);
        std::string folder = "/";
        int links = 0;
        while (!todo.empty()) {
            std::string name = std::move(todo.back());
            todo.pop_back();
            if (name == ".") continue;
            // The folder reached so far is itself watched (below), so a ".." above it holds.
            if (name == "..") {
                folder = parent_of(folder);
                continue;
            }
            std::string next = folder;
            if (next != "/") next += '/';
            next += name;
            struct stat info {};
            if (syscalls().lstat(next.c_str(), &info) != 0) return false;
            // A folder on the way can only change under this name by moving away (it is not
            // empty, so nothing is renamed over it), which its own watch reports; a link can
            // be replaced in place, which only its folder's watch reports. Each watch stands
            // before the look at what it guards. A link is on its folder's file system.
            const bool link = S_ISLNK(info.st_mode);
            if (!watch_.local(info.st_dev, next)) return false;
            const int watch = link ? watch_.add(folder) : watch_.add(next, FolderWatch::Kind::way);
            if (watch < 0) return false;
            added.push_back(watch);
            chain = std::make_shared<const WayStep>(
                WayStep{WatchedLookup{watch, link ? name : std::string(kItself)}, std::move(chain)});
            struct stat again {};
            if (syscalls().lstat(next.c_str(), &again) != 0 || again.st_dev != info.st_dev ||
                again.st_ino != info.st_ino || S_ISLNK(again.st_mode) != link) {
                return false;
            }
            if (link) {
                char target[PATH_MAX];
                const ssize_t length = syscalls().readlink(next.c_str(), target, sizeof target);
                if (++links > 40 || length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return false;
                push_components(std::string_view(target, static_cast<std::size_t>(length)), todo);
                if (target[0] == '/') folder = "/";
                continue;
            }
            if (!S_ISDIR(info.st_mode)) return false;
            folder = std::move(next);
        }
        real = std::move(folder);
        return true;
    }

    void put(const std::shared_ptr<CachedEntry>& folder) {
        folder->serial = ++serials_;
        if (auto found = index_.find(folder->host); found != index_.end()) drop(**found->second);
        order_.push_front(folder);
        index_.emplace(folder->host, order_.begin());
        bytes_ += cost(*folder);
        if (folder->watched) {
            users_[folder->watch][""].insert(folder.get());
            for (const WayStep* step = folder->chain.get(); step != nullptr; step = step->before.get()) {
                users_[step->lookup.watch][step->lookup.name].insert(folder.get());
            }
        }
        trim();
    }

    static std::size_t cost(const CachedEntry& folder) {
        std::size_t steps = 0;
        for (const WayStep* step = folder.chain.get(); step != nullptr; step = step->before.get()) ++steps;
        return folder.host.size() + (folder.listing ? folder.listing->bytes() : 0) + steps * 96;
    }

    void trim() {
        while (order_.size() > 1 && (order_.size() > bounds_.folders || bytes_ > bounds_.bytes)) drop(*order_.back());
    }

    // Forgets a listing; a watch that no listing needs any more goes.
    void drop(const CachedEntry& folder) {
        ++generation_;
        const FolderRef keep = *index_.at(folder.host);  // the folder lives until its watches are released
        order_.erase(index_.at(folder.host));
        index_.erase(folder.host);
        bytes_ -= cost(folder);
        if (!folder.watched) return;
        unuse(folder.watch, "", folder);
        for (const WayStep* step = folder.chain.get(); step != nullptr; step = step->before.get()) {
            unuse(step->lookup.watch, step->lookup.name, folder);
        }
    }

    void unuse(int watch, const std::string& name, const CachedEntry& folder) {
        const auto by_watch = users_.find(watch);
        if (by_watch == users_.end()) return;
        const auto by_name = by_watch->second.find(name);
        if (by_name != by_watch->second.end()) {
            by_name->second.erase(&folder);
            if (by_name->second.empty()) by_watch->second.erase(by_name);
        }
        release(watch);
    }

    // Removes a watch that no listing uses.
    void release(int watch) {
        const auto by_watch = users_.find(watch);
        if (by_watch != users_.end() && !by_watch->second.empty()) return;
        if (by_watch != users_.end()) users_.erase(by_watch);
        watch_.remove(watch);
    }

    void take(const FolderEvent& event) {
        if (event.watch < 0) {
            ++generation_;
            while (!order_.empty()) drop(*order_.back());
            return;
        }
        const auto by_watch = users_.find(event.watch);
        if (by_watch == users_.end()) return;
        std::vector<const CachedEntry*> stale;
        for (const auto& [name, folders] : by_watch->second) {
            if (event.folder_itself || name.empty() || (name == event.name && name != kItself)) {
                stale.insert(stale.end(), folders.begin(), folders.end());
            }
        }
        std::unordered_set<const CachedEntry*> dropped;
        for (const CachedEntry* folder : stale) {
            if (dropped.insert(folder).second) drop(*folder);
        }
    }

    Order order_;
    // Keyed by views of the host paths of the folders in order_.
    std::unordered_map<std::string_view, Order::iterator> index_;
    std::unordered_map<int, std::unordered_map<std::string, std::unordered_set<const CachedEntry*>>> users_;
    std::size_t bytes_ = 0;
    std::uint64_t serials_ = 0;
    std::uint64_t generation_ = 0;
    FolderCacheBounds bounds_;
    FolderWatch watch_;
};

std::mutex cache_mutex;
FolderCache& cache() {
    static FolderCache folders;
    return folders;
}

} // namespace

std::uint64_t begin_lookups() {
    std::lock_guard<std::mutex> lock(cache_mutex);
    return cache().begin();
}

std::uint64_t folder_cache_generation() {
    std::lock_guard<std::mutex> lock(cache_mutex);
    return cache().generation();
}

std::shared_ptr<const CachedEntry> cached_folder(const std::string& host, const CachedEntry* parent,
                                                  std::string_view name, bool plain_folder) {
    std::lock_guard<std::mutex> lock(cache_mutex);
    return cache().get(host, parent, name, plain_folder);
}

std::optional<EntryAttributes> cached_attributes(const std::string& host, const CachedEntry* parent,
                                                 std::string_view name, bool plain_file) {
    std::lock_guard<std::mutex> lock(cache_mutex);
    return cache().attributes(host, parent, name, plain_file);
}

void clear_folder_listings() {
    std::lock_guard<std::mutex> lock(cache_mutex);
    cache().clear();
}

void set_folder_cache_bounds(FolderCacheBounds bounds) {
    std::lock_guard<std::mutex> lock(cache_mutex);
    cache().set_bounds(bounds);
}

} // namespace vandrel::posix
