// POSIX stand-in: GetCurrentProcess and IsWow64Process, telling whether the prefix is a 64-bit system.
#include "platform/posix/kernel_api.h"
#include "platform/posix/last_error.h"

HANDLE WINAPI GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

BOOL WINAPI IsWow64Process(HANDLE, PBOOL wow64) {
    if (wow64 != nullptr) *wow64 = FALSE;
    vandrel::posix::set_last_error(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}
