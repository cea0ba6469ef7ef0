// POSIX stand-in: GetFileAttributesW, GetShortPathNameW and GetLongPathNameW over the prefix's drive folders.
#include "platform/posix/kernel_api.h"
#include "platform/posix/last_error.h"

using vandrel::posix::set_last_error;

DWORD WINAPI GetFileAttributesW(LPCWSTR) {
    set_last_error(ERROR_CALL_NOT_IMPLEMENTED);
    return INVALID_FILE_ATTRIBUTES;
}

DWORD WINAPI GetShortPathNameW(LPCWSTR, LPWSTR, DWORD) {
    set_last_error(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}

DWORD WINAPI GetLongPathNameW(LPCWSTR, LPWSTR, DWORD) {
    set_last_error(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}
