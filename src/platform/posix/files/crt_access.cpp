// POSIX stand-in: the runtime's _access, over the same path resolution as the kernel functions.
#include <cerrno>

#include "platform/posix/crt_api.h"
#include "platform/posix/files/path_resolve.h"

// Mode 0 (existence) only, the one the core asks; other modes give -1 with EINVAL.
int _access(const char* path, int mode) {
    if (path == nullptr || mode != 0) {
        errno = EINVAL;
        return -1;
    }
    if (!vandrel::posix::resolve_ansi_path(path, vandrel::posix::PathNeeds::attributes)) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}
