// POSIX stand-in: finds a running wineserver of a prefix by its server folder, socket and lock.
#include "platform/posix/registry/registry_wineserver.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/posix/dir_handle.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/syscalls.h"

namespace vandrel::posix::reg {
namespace {

// The server runs when its socket exists and some process holds its lock.
bool server_folder_active(const std::string& folder) {
    struct stat info = {};
    if (syscalls().lstat((folder + "/socket").c_str(), &info) != 0) return false;
    const FileDescriptor lock(syscalls().open((folder + "/lock").c_str(), O_RDWR, 0));
    if (lock.get() < 0) return true; // a socket without a lock we can test: assume it runs
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return syscalls().lock(lock.get(), F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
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
    if (!named.empty()) return server_folder_active(tmp + "/" + named + "/" + name);
    std::lock_guard<std::mutex> guard(scan_mutex);
    for (const std::string& root : scanned_roots(tmp, name)) {
        if (server_folder_active(root + "/" + name)) return true;
    }
    return false;
}

} // namespace vandrel::posix::reg
