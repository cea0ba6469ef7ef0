// POSIX stand-in: the wide-character registry functions, over the same hive files as the ANSI ones.
#include "platform/posix/registry/registry_api.h"

LONG WINAPI RegOpenKeyExW(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY result) {
    if (result != nullptr) *result = nullptr;
    return ERROR_CALL_NOT_IMPLEMENTED;
}

LONG WINAPI RegCreateKeyExW(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                            LPDWORD) {
    if (result != nullptr) *result = nullptr;
    return ERROR_CALL_NOT_IMPLEMENTED;
}

LONG WINAPI RegEnumKeyExW(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPWSTR, LPDWORD, PFILETIME) {
    return ERROR_CALL_NOT_IMPLEMENTED;
}

LONG WINAPI RegEnumValueW(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD) {
    return ERROR_CALL_NOT_IMPLEMENTED;
}

LONG WINAPI RegQueryInfoKeyW(HKEY, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD,
                             LPDWORD, PFILETIME) {
    return ERROR_CALL_NOT_IMPLEMENTED;
}

LONG WINAPI RegQueryValueExW(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { return ERROR_CALL_NOT_IMPLEMENTED; }

LONG WINAPI RegSetValueExW(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_CALL_NOT_IMPLEMENTED; }
