// POSIX stand-in: CreateFileW, ReadFile, SetFilePointer and CloseHandle for reading files of the prefix.
#include "platform/posix/kernel_api.h"
#include "platform/posix/last_error.h"

using vandrel::posix::set_last_error;

HANDLE WINAPI CreateFileW(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    set_last_error(ERROR_CALL_NOT_IMPLEMENTED);
    return INVALID_HANDLE_VALUE;
}

BOOL WINAPI ReadFile(HANDLE, LPVOID, DWORD, LPDWORD bytes_read, LPOVERLAPPED) {
    if (bytes_read != nullptr) *bytes_read = 0;
    set_last_error(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

DWORD WINAPI SetFilePointer(HANDLE, LONG, PLONG, DWORD) {
    set_last_error(ERROR_CALL_NOT_IMPLEMENTED);
    return INVALID_SET_FILE_POINTER;
}

BOOL WINAPI CloseHandle(HANDLE) {
    set_last_error(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}
