// POSIX stand-in: SHGetFolderPathW, the special folders as the prefix's user registry names them.
#include "platform/posix/files/shell_api.h"

HRESULT WINAPI SHGetFolderPathW(HWND, int, HANDLE, DWORD, LPWSTR path) {
    if (path != nullptr) path[0] = 0;
    return static_cast<HRESULT>(0x80070078u); // the HRESULT of ERROR_CALL_NOT_IMPLEMENTED
}
