// The DLL entry point: the library has no start-up or shut-down work.
#include "platform/win32_api.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
