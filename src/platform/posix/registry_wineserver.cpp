// POSIX stand-in: finds a running wineserver of a prefix by its server folder, socket and lock.
#include "platform/posix/registry_wineserver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/dir_handle.h"
#include "platform/posix/syscalls.h"

namespace vandrel::posix::reg {
namespace {

// The server runs when its socket exists and some process holds its lock.
bool server_folder_active(const std::string& folder) {
    struct stat info = {};
    if (syscalls().lstat((folder + "/socket").c_str(), &info) != 0) return false;
    const int fd = syscalls().open((folder + "/lock").c_str(), O_RDWR, 0);
    if (fd < 0) return true; // a socket without a lock we can test: assume it runs
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool held = syscalls().lock(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
    syscalls().close(fd);
    return held;
}

std::string temp_folder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

} // namespace

bool wineserver_running(const std::string& prefix) {
    struct stat info = {};
    if (syscalls().stat(prefix.c_str(), &info) != 0) return false;
    char name[64];
    std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));

    std::vector<std::string> roots;
    // Upstream Wine: /tmp/.wine-<uid>; Debian: a wine-XXXXXX folder in the temporary folder.
    roots.push_back("/tmp/.wine-" + std::to_string(syscalls().getuid()));
    const std::string tmp = temp_folder();
    if (const DirHandle dir{syscalls().opendir(tmp.c_str())}) {
        while (const struct dirent* entry = syscalls().readdir(dir.get())) {
            if (std::strncmp(entry->d_name, "wine-", 5) == 0) roots.push_back(tmp + "/" + entry->d_name);
        }
    }
    for (const std::string& root : roots) {
        if (server_folder_active(root + "/" + name)) return true;
    }
    return false;
}

} // namespace vandrel::posix::reg
