// POSIX stand-in: the error Windows gives for a path that names nothing.
#ifndef VANDREL_POSIX_WIDE_PATHS_H
#define VANDREL_POSIX_WIDE_PATHS_H

#include <string_view>

#include "platform/posix/win32_types.h"

namespace vandrel::posix {

// ERROR_FILE_NOT_FOUND when the folder the path names its last component in exists,
// else ERROR_PATH_NOT_FOUND.
DWORD missing_path_error(std::u16string_view path);

} // namespace vandrel::posix

#endif
