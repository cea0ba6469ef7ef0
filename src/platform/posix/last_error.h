// POSIX stand-in: the calling thread's last error code, as GetLastError keeps it.
#ifndef VANDREL_POSIX_LAST_ERROR_H
#define VANDREL_POSIX_LAST_ERROR_H

#include "platform/posix/win32_types.h"

namespace vandrel::posix {

void set_last_error(DWORD error);
DWORD last_error();

} // namespace vandrel::posix

#endif
