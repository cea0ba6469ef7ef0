// POSIX stand-in: the kernel functions the core calls (files, folder searches, paths, environment, language, text conversion, lengths).
#ifndef VANDREL_POSIX_KERNEL_API_H
#define VANDREL_POSIX_KERNEL_API_H

#include "platform/posix/win32_types.h"

// Declares in the global namespace the Win32-style calls the core makes, failures being told by
// the return value. The path functions also store an error code for the calling thread on failure,
// which GetLastError reads back.
DWORD WINAPI GetShortPathNameA(LPCSTR long_path, LPSTR short_path, DWORD length);
DWORD WINAPI GetShortPathNameW(LPCWSTR long_path, LPWSTR short_path, DWORD length);
// Passing a null buffer asks for the size: a result of 10 units returns 11, and a second call with
// length 11 writes it and returns 10.
DWORD WINAPI GetLongPathNameW(LPCWSTR short_path, LPWSTR long_path, DWORD length);
// Failure is INVALID_FILE_ATTRIBUTES, not 0 as in the path name functions.
DWORD WINAPI GetFileAttributesW(LPCWSTR path);

HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW found);
BOOL WINAPI FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW found);
BOOL WINAPI FindClose(HANDLE search);

HANDLE WINAPI CreateFileW(LPCWSTR path, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES security,
                          DWORD creation, DWORD flags_and_attributes, HANDLE template_file);
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read, LPOVERLAPPED overlapped);
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD move_method);
BOOL WINAPI CloseHandle(HANDLE object);

DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);

HANDLE WINAPI GetCurrentProcess();
BOOL WINAPI IsWow64Process(HANDLE process, PBOOL wow64);

LANGID WINAPI GetUserDefaultUILanguage();

int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCCH text, int text_length, LPWSTR wide,
                               int wide_length);
int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWCH wide, int wide_length, LPSTR text,
                               int text_length, LPCCH default_char, LPBOOL used_default_char);
int WINAPI lstrlenA(LPCSTR text);
int WINAPI lstrlenW(LPCWSTR text);
// Meaningful only right after a failure, because the path functions leave the old code in place
// when they succeed.
DWORD WINAPI GetLastError();

#endif
