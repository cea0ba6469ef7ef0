// POSIX stand-in: the kernel functions the core calls (short paths, code page conversion, lengths).
#ifndef VANDREL_POSIX_KERNEL_API_H
#define VANDREL_POSIX_KERNEL_API_H

#include "platform/posix/win32_types.h"

DWORD WINAPI GetShortPathNameA(LPCSTR long_path, LPSTR short_path, DWORD length);
int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int text_length, LPWSTR wide,
                               int wide_length);
int WINAPI lstrlenA(LPCSTR text);
DWORD WINAPI GetLastError();

#endif
