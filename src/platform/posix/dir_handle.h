// POSIX stand-in: an open folder stream, closed through the system call table when it goes.
#ifndef VANDREL_POSIX_DIR_HANDLE_H
#define VANDREL_POSIX_DIR_HANDLE_H

#include <memory>

#include "platform/posix/syscalls.h"

namespace vandrel::posix {

struct DirCloser {
    void operator()(DIR* dir) const { syscalls().closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

} // namespace vandrel::posix

#endif
