// POSIX stand-in: the shell calls the core makes: a path's long form, the special folders.
#ifndef VANDREL_POSIX_SHELL_API_H
#define VANDREL_POSIX_SHELL_API_H

#include "platform/posix/win32_types.h"

// An item identifier list; the stand-in's items carry the resolved file.
struct ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

struct IBindCtx;

// The desktop folder: only the two members the core calls.
struct IShellFolder {
    virtual HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND owner, IBindCtx* bind_context, LPWSTR display_name,
                                                       ULONG* eaten, LPITEMIDLIST* item, ULONG* attributes) = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IShellFolder() = default;
};

// The shell's allocator: only the two members the core calls.
struct IMalloc {
    virtual void STDMETHODCALLTYPE Free(void* block) = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IMalloc() = default;
};

HRESULT WINAPI SHGetDesktopFolder(IShellFolder** folder);
BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST item, LPSTR path);
HRESULT WINAPI SHGetMalloc(IMalloc** allocator);
HRESULT WINAPI SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);

#endif
