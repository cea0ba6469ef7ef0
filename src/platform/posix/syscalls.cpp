// POSIX stand-in: the table of system calls that the layer makes, with the real calls as defaults.
#include "platform/posix/syscalls.h"

#include <cstdio>
#include <unistd.h>

namespace vandrel::posix {
namespace {

int call_open(const char* path, int flags, mode_t mode) { return ::open(path, flags | O_CLOEXEC, mode); }
int call_lock(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }

const SyscallTable kDefault = {
    &call_open, &::close,  &::read,  &::pread, &::write, &::fsync,    &::fdatasync, &::ftruncate, &::rename, &::unlink,
    &::mkdir,   &::stat,   &::lstat, &::fstat, &::fstatat, &::statfs, &::fstatfs, &call_lock, &::readlink, &::opendir, &::readdir,   &::closedir, &::getdents64,
    &::clock_gettime, &::getpid, &::getuid,
    &::inotify_init1, &::inotify_add_watch, &::inotify_rm_watch, &::epoll_create1, &::epoll_ctl, &::epoll_wait,
};

SyscallTable current = kDefault;

} // namespace

SyscallTable& syscalls() { return current; }
const SyscallTable& default_syscalls() { return kDefault; }

} // namespace vandrel::posix
