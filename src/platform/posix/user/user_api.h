// POSIX stand-in: the one user-interface call, a message box written to standard error.
#ifndef VANDREL_POSIX_USER_API_H
#define VANDREL_POSIX_USER_API_H

#include "platform/posix/win32_types.h"

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

#endif
