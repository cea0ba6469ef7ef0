// POSIX stand-in support: the statfs type numbers of the file systems the layer tells apart.
#ifndef VANDREL_POSIX_FILE_SYSTEM_TYPES_H
#define VANDREL_POSIX_FILE_SYSTEM_TYPES_H

namespace vandrel::posix::file_system {

constexpr unsigned long kExt = 0xEF53UL;  // ext2, ext3, ext4
constexpr unsigned long kXfs = 0x58465342UL;
constexpr unsigned long kBtrfs = 0x9123683EUL;
constexpr unsigned long kF2fs = 0xF2F52010UL;
constexpr unsigned long kZfs = 0x2FC12FC1UL;
constexpr unsigned long kJfs = 0x3153464AUL;
constexpr unsigned long kTmpfs = 0x01021994UL;
constexpr unsigned long kRamfs = 0x858458F6UL;
constexpr unsigned long kOverlayfs = 0x794C7630UL;

} // namespace vandrel::posix::file_system

#endif
