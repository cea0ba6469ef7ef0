// POSIX stand-in: OLE automation strings (length-prefixed UTF-16).
#ifndef VANDREL_POSIX_OLEAUT_API_H
#define VANDREL_POSIX_OLEAUT_API_H

#include "platform/posix/win32_types.h"

BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length);
void WINAPI SysFreeString(BSTR text);
UINT WINAPI SysStringLen(BSTR text);

#endif
