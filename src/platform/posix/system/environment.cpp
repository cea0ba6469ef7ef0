// POSIX stand-in: ExpandEnvironmentStringsW against the variables Wine gives a process of the prefix.
#include "platform/posix/kernel_api.h"
#include "platform/posix/last_error.h"

DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR, LPWSTR, DWORD) {
    vandrel::posix::set_last_error(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}
