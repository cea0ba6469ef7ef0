// POSIX stand-in: finds a running wineserver of a prefix by its server folder, socket and lock.
#include "platform/posix/registry/registry_wineserver.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sys/sysmacros.h>
#include <vector>

#include "platform/posix/dir_handle.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/syscalls.h"

namespace vandrel::posix::reg {
namespace {

// The server runs (or is starting) while some process holds its lock: a server takes the
// lock before it makes its socket and before it loads the registry. A socket whose lock
// cannot be tested counts as a running server too.
bool server_folder_active(const std::string& folder) {
    const FileDescriptor lock(syscalls().open((folder + "/lock").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (lock.get() >= 0) {
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (syscalls().lock(lock.get(), F_GETLK, &probe) == 0) return probe.l_type != F_UNLCK;
    }
    struct stat info = {};
    return syscalls().lstat((folder + "/socket").c_str(), &info) == 0;
}

bool read_small_file(const char* path, std::string& text) {
    const FileDescriptor file(syscalls().open(path, O_RDONLY | O_CLOEXEC, 0));
    if (file.get() < 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = syscalls().read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > (std::size_t{16} << 20)) return false;
    }
}

// Whether the process is a wineserver working in the prefix folder itself, as one does for
// a moment after taking its lock and before entering its server folder.
bool server_in_prefix_folder(const std::string& cwd, const struct stat& prefix, long pid) {
    struct stat info = {};
    if (syscalls().stat(cwd.c_str(), &info) != 0 || info.st_dev != prefix.st_dev || info.st_ino != prefix.st_ino) {
        return false;
    }
    std::string command;
    return read_small_file(("/proc/" + std::to_string(pid) + "/comm").c_str(), command) &&
           command.compare(0, 10, "wineserver") == 0;
}

// A lock holder of the kernel's list: its process and the locked file ("fe:00:5956145").
struct Holder {
    long pid = 0;
    unsigned long major_number = 0;
    unsigned long minor_number = 0;
    unsigned long long inode = 0;
};

std::optional<Holder> holder_of(const std::string& pid_text, const std::string& file) {
    Holder held;
    char* rest = nullptr;
    held.pid = std::strtol(pid_text.c_str(), &rest, 10);
    if (*rest != '\0' || held.pid <= 0) return std::nullopt;
    held.major_number = std::strtoul(file.c_str(), &rest, 16);
    if (*rest != ':') return std::nullopt;
    held.minor_number = std::strtoul(rest + 1, &rest, 16);
    if (*rest != ':') return std::nullopt;
    held.inode = std::strtoull(rest + 1, &rest, 10);
    if (*rest != '\0') return std::nullopt;
    return held;
}

// The folder a process works in, when it can be read.
std::optional<std::string> working_folder(long pid) {
    char folder[4096];
    const ssize_t got =
        syscalls().readlink(("/proc/" + std::to_string(pid) + "/cwd").c_str(), folder, sizeof folder - 1);
    if (got <= 0) return std::nullopt;
    return std::string(folder, static_cast<std::size_t>(got));
}

// A server wherever its folder is, whatever temporary folder it was started with: a process
// that holds a write lock on the file "lock" of the folder it works in, that folder being
// named for the prefix, or a wineserver holding a lock while it works in the prefix folder.
// Found through the kernel's list of locks and each holder's working folder; false where
// /proc is missing. complete tells whether the list was read and every holder's working
// folder could be looked at: then no running server was left unseen, since every server
// holds its lock from before it makes its socket until it exits.
bool server_among_lock_holders(const char* name, const struct stat& prefix, bool& complete) {
    complete = false;
    std::string locks;
    if (!read_small_file("/proc/locks", locks)) return false;
    complete = true;
    std::size_t at = 0;
    while (at < locks.size()) {
        std::size_t end = locks.find('\n', at);
        if (end == std::string::npos) end = locks.size();
        const std::string line = locks.substr(at, end - at);
        at = end + 1;
        // "1: POSIX  ADVISORY  WRITE 1234 fe:00:5956145 0 EOF"; waiters ("1: -> ...") hold nothing.
        std::istringstream fields(line);
        std::string number;
        std::string kind;
        std::string mode;
        std::string access;
        std::string holder;
        std::string file;
        if (!(fields >> number >> kind >> mode >> access >> holder >> file) || kind != "POSIX" || access != "WRITE") {
            continue;
        }
        // A holder that cannot be looked at (another PID namespace, another user's process,
        // a line not understood) might be a server: the list is then not complete.
        const std::optional<Holder> held = holder_of(holder, file);
        const std::optional<std::string> cwd = held ? working_folder(held->pid) : std::nullopt;
        if (!cwd) {
            complete = false;
            continue;
        }
        const std::size_t slash = cwd->rfind('/');
        if (slash == std::string::npos || cwd->compare(slash + 1, std::string::npos, name) != 0) {
            if (server_in_prefix_folder(*cwd, prefix, held->pid)) return true;
            continue;
        }
        struct stat info = {};
        if (syscalls().lstat((*cwd + "/lock").c_str(), &info) == 0 && info.st_ino == held->inode &&
            major(info.st_dev) == held->major_number && minor(info.st_dev) == held->minor_number) {
            return true;
        }
    }
    return false;
}

std::string temp_folder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// The wine-XXXXXX folder that the prefix's "wineserver" file names (Debian's Wine keeps it
// there, so that every server of the prefix uses the same folder); empty when none.
std::string named_root(const std::string& prefix) {
    ssize_t got = -1;
    char buffer[256];
    {
        const FileDescriptor file(syscalls().open((prefix + "/wineserver").c_str(), O_RDONLY, 0));
        if (file.get() < 0) return {};
        do {
            got = syscalls().read(file.get(), buffer, sizeof buffer);
        } while (got < 0 && errno == EINTR);
    }
    if (got <= 0 || got == static_cast<ssize_t>(sizeof buffer)) return {};
    std::string name(buffer, static_cast<std::size_t>(got));
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) name.pop_back();
    if (name.compare(0, 5, "wine-") != 0 || name.find('/') != std::string::npos) return {};
    return name;
}

// The wine-* folders of the temporary folder that hold a given server folder name, found by
// one scan and kept while the temporary folder itself is unchanged: a new wine-* folder, or
// one taken away, changes its time. A server folder made inside an existing wine-* folder
// does not, but Debian's Wine makes one there only for a prefix whose "wineserver" file
// names that folder, and such a prefix is not searched for.
struct Scan {
    std::string tmp;
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t mtime_ns = -1;
    std::vector<std::string> roots; // wine-* folders holding the server folder
};

std::mutex scan_mutex;
std::vector<Scan> scans; // one per temporary folder and server folder name seen

const std::vector<std::string>& scanned_roots(const std::string& tmp, const std::string& name) {
    Scan* scan = nullptr;
    for (Scan& s : scans) {
        if (s.tmp == tmp && s.name == name) scan = &s;
    }
    if (scan == nullptr) {
        Scan fresh;
        fresh.tmp = tmp;
        fresh.name = name;
        scans.push_back(std::move(fresh));
        scan = &scans.back();
    }
    struct stat info = {};
    if (syscalls().stat(tmp.c_str(), &info) != 0) {
        scan->mtime_ns = -1;
        scan->roots.clear();
        return scan->roots;
    }
    const std::int64_t mtime_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    if (scan->mtime_ns == mtime_ns && scan->device == info.st_dev && scan->inode == info.st_ino) return scan->roots;
    std::vector<std::string> roots;
    bool complete = false;
    if (const DirHandle dir{syscalls().opendir(tmp.c_str())}) {
        complete = true;
        while (const struct dirent* entry = syscalls().readdir(dir.get())) {
            if (std::strncmp(entry->d_name, "wine-", 5) != 0) continue;
            const std::string root = tmp + "/" + entry->d_name;
            struct stat folder = {};
            std::string path = root;
            path += '/';
            path += name;
            if (syscalls().lstat(path.c_str(), &folder) == 0 || errno != ENOENT) roots.push_back(root);
        }
    }
    scan->roots = std::move(roots);
    // A folder that could not be listed is listed again at the next call, and so is one
    // changed in the last 100 ms: a change within the same tick of the file system's
    // clock (a few ms), after the scan, would leave the time as it was.
    struct timespec now = {};
    syscalls().clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t now_ns = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    scan->mtime_ns = complete && now_ns - mtime_ns > 100000000 ? mtime_ns : -1;
    scan->device = info.st_dev;
    scan->inode = info.st_ino;
    return scan->roots;
}

} // namespace

bool wineserver_running(const std::string& prefix) {
    struct stat info = {};
    if (syscalls().stat(prefix.c_str(), &info) != 0) return false;
    char name[64];
    static_cast<void>(std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                                    static_cast<unsigned long long>(info.st_ino)));

    // Upstream Wine: /tmp/.wine-<uid>; Debian: a wine-XXXXXX folder in the temporary folder.
    if (server_folder_active("/tmp/.wine-" + std::to_string(syscalls().getuid()) + "/" + name)) return true;
    const std::string tmp = temp_folder();
    // Debian's Wine puts every server of a prefix in the folder that the prefix's file names
    // (making it again when it is gone), and writes the file when it makes a new folder: the
    // other wine-* folders are searched only for a prefix without the file.
    const std::string named = named_root(prefix);
    if (!named.empty() && server_folder_active(tmp + "/" + named + "/" + name)) return true;
    // A server started with another temporary folder than ours, or any server at all when
    // every lock holder could be looked at.
    bool complete = false;
    if (server_among_lock_holders(name, info, complete)) return true;
    if (!named.empty() || complete) return false;
    // Without the kernel's full list of locks: the wine-* folders of our temporary folder.
    std::lock_guard<std::mutex> guard(scan_mutex);
    for (const std::string& root : scanned_roots(tmp, name)) {
        if (server_folder_active(root + "/" + name)) return true;
    }
    return false;
}

} // namespace vandrel::posix::reg
