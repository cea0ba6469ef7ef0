// POSIX stand-in: every system call of the layer goes through one table, so tests can make any of them fail.
#ifndef VANDREL_POSIX_SYSCALLS_H
#define VANDREL_POSIX_SYSCALLS_H

#include <dirent.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <ctime>

namespace vandrel::posix {

struct SyscallTable {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buffer, size_t count);
    ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
    ssize_t (*write)(int fd, const void* buffer, size_t count);
    int (*fsync)(int fd);
    int (*fdatasync)(int fd);
    int (*ftruncate)(int fd, off_t length);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*mkdir)(const char* path, mode_t mode);
    int (*stat)(const char* path, struct stat* info);
    int (*lstat)(const char* path, struct stat* info);
    int (*fstat)(int fd, struct stat* info);
    int (*fstatat)(int folder, const char* path, struct stat* info, int flags);
    int (*statfs)(const char* path, struct statfs* info);
    int (*fstatfs)(int fd, struct statfs* info);
    // fcntl with F_GETLK, F_SETLK or F_SETLKW.
    int (*lock)(int fd, int command, struct flock* lock);
    ssize_t (*readlink)(const char* path, char* buffer, size_t size);
    DIR* (*opendir)(const char* path);
    struct dirent* (*readdir)(DIR* dir);
    int (*closedir)(DIR* dir);
    // The entries of an open folder, from its position on, as the kernel packs them (struct dirent64).
    ssize_t (*getdents64)(int fd, void* buffer, size_t size);
    int (*clock_gettime)(clockid_t clock, struct timespec* time);
    pid_t (*getpid)();
    uid_t (*getuid)();
    // The folder watches that let cached folder listings go unchecked.
    int (*inotify_init1)(int flags);
    int (*inotify_add_watch)(int fd, const char* path, uint32_t mask);
    int (*inotify_rm_watch)(int fd, int watch);
    // The watches' two descriptors (inotify's and the mount table's) polled together.
    int (*epoll_create1)(int flags);
    int (*epoll_ctl)(int epoll, int operation, int fd, struct epoll_event* event);
    int (*epoll_wait)(int epoll, struct epoll_event* events, int count, int timeout);
};

// The table in use: the layer calls through it; tests may replace entries.
SyscallTable& syscalls();
// The real system calls.
const SyscallTable& default_syscalls();

} // namespace vandrel::posix

#endif
