// POSIX stand-in: a per-thread last error code.
#include "platform/posix/last_error.h"

#include "platform/posix/kernel_api.h"

namespace vandrel::posix {
namespace {
thread_local DWORD current_error = ERROR_SUCCESS;
}

void set_last_error(DWORD error) { current_error = error; }
DWORD last_error() { return current_error; }

} // namespace vandrel::posix

DWORD WINAPI GetLastError() { return vandrel::posix::last_error(); }
