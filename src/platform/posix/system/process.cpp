// POSIX stand-in: GetCurrentProcess and IsWow64Process. The layer is the 32-bit DLL: it runs under
// WOW64 exactly when the prefix is a 64-bit system.
#include "platform/posix/kernel_api.h"
#include "platform/posix/last_error.h"
#include "platform/posix/registry/registry_store.h"

// Answers whether the calling process runs under WOW64 by reading the machine hive of the prefix;
// the constant pseudo-handle -1 returned here is the one handle that IsWow64Process accepts.
HANDLE WINAPI GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

BOOL WINAPI IsWow64Process(HANDLE process, PBOOL wow64) {
    if (process != GetCurrentProcess()) {
        vandrel::posix::set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (wow64 == nullptr) {
        vandrel::posix::set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Filled in by the callback and copied to the caller only after the read succeeds, so each
    // failure leaves *wow64 unchanged.
    bool win64 = false;
    const LONG status = vandrel::posix::reg::read_hive(vandrel::posix::reg::HiveId::machine,
                                                       [&](const vandrel::posix::reg::Hive& hive, std::uint64_t) {
                                                           win64 = hive.win64();
                                                           return ERROR_SUCCESS;
                                                       });
    // The registry status is passed on as the last error, so the caller can tell an unreadable
    // hive from a bad argument.
    if (status != ERROR_SUCCESS) {
        vandrel::posix::set_last_error(static_cast<DWORD>(status));
        return FALSE;
    }
    *wow64 = win64 ? TRUE : FALSE;
    return TRUE;
}
