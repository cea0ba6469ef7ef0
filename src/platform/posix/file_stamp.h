// POSIX stand-in: what tells one state of a file or folder from another, as the file system reports it.
#ifndef VANDREL_POSIX_FILE_STAMP_H
#define VANDREL_POSIX_FILE_STAMP_H

#include <sys/stat.h>
#include <sys/types.h>

namespace vandrel::posix {

// Device, inode, size, modification and change times: a file replaced,
// written or renamed in or out of a folder shows a new stamp.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};

    static FileStamp of(const struct stat& info) {
        return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    }

    bool operator==(const FileStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

} // namespace vandrel::posix

#endif
