// POSIX stand-in: an open file descriptor, closed through the system call table when it goes.
#ifndef VANDREL_POSIX_FILE_DESCRIPTOR_H
#define VANDREL_POSIX_FILE_DESCRIPTOR_H

#include "platform/posix/syscalls.h"

namespace vandrel::posix {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) syscalls().close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    // Hands the descriptor over (to close it and look at the result); -1 is left.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

} // namespace vandrel::posix

#endif
