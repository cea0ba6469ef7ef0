// POSIX stand-in: the wide-character version-information functions.
#include "platform/posix/last_error.h"
#include "platform/posix/version/version_api.h"

using vandrel::posix::set_last_error;

// Each wide entry point fails at once and leaves ERROR_CALL_NOT_IMPLEMENTED as the last error; the
// size query first zeroes a non-null handle, while the other two write no outputs.
DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR, LPDWORD handle) {
    if (handle != nullptr) *handle = 0;
    set_last_error(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR, DWORD, DWORD, LPVOID) {
    set_last_error(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

BOOL WINAPI VerQueryValueW(LPCVOID, LPCWSTR, LPVOID*, PUINT) {
    set_last_error(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}
