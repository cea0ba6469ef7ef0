// POSIX stand-in: the registry functions the core calls, over the prefix's Wine registry files.
#ifndef VANDREL_POSIX_REGISTRY_API_H
#define VANDREL_POSIX_REGISTRY_API_H

#include "platform/posix/win32_types.h"

// Declares the Win32 registry calls that open, create, enumerate, read, write and delete keys and
// values; most come in a narrow (A) and a UTF-16 (W) form. Open and create hand back an HKEY
// through result, later calls take it as their key or root, and RegCloseKey ends it. Status comes
// back as the LONG, everything else through pointers.
LONG WINAPI RegOpenKeyExA(HKEY root, LPCSTR sub_key, DWORD options, REGSAM access, PHKEY result);
LONG WINAPI RegCreateKeyExA(HKEY root, LPCSTR sub_key, DWORD reserved, LPSTR key_class, DWORD options,
                            REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
LONG WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_length, LPDWORD reserved,
                          LPSTR key_class, LPDWORD class_length, PFILETIME last_write);
LONG WINAPI RegQueryInfoKeyA(HKEY key, LPSTR key_class, LPDWORD class_length, LPDWORD reserved,
                             LPDWORD sub_keys, LPDWORD max_sub_key_length, LPDWORD max_class_length,
                             LPDWORD values, LPDWORD max_value_name_length, LPDWORD max_value_length,
                             LPDWORD security_descriptor_length, PFILETIME last_write);
LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                             LPDWORD data_length);
LONG WINAPI RegSetValueExA(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type, const BYTE* data,
                           DWORD data_length);
LONG WINAPI RegDeleteValueA(HKEY key, LPCSTR value_name);
// Hive::delete_value takes the name out of every section of the key, as a copy left in an earlier
// one would show again.
LONG WINAPI RegDeleteValueW(HKEY key, LPCWSTR value_name);
LONG WINAPI RegOpenKeyExW(HKEY root, LPCWSTR sub_key, DWORD options, REGSAM access, PHKEY result);
LONG WINAPI RegCreateKeyExW(HKEY root, LPCWSTR sub_key, DWORD reserved, LPWSTR key_class, DWORD options,
                            REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
// Deleting sub keys while counting index up skips some: with a, b, c, deleting a moves b to 0, so
// index 1 gives c.
LONG WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_length, LPDWORD reserved,
                          LPWSTR key_class, LPDWORD class_length, PFILETIME last_write);
LONG WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR value_name, LPDWORD value_name_length, LPDWORD reserved,
                          LPDWORD type, LPBYTE data, LPDWORD data_length);
LONG WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR key_class, LPDWORD class_length, LPDWORD reserved,
                             LPDWORD sub_keys, LPDWORD max_sub_key_length, LPDWORD max_class_length,
                             LPDWORD values, LPDWORD max_value_name_length, LPDWORD max_value_length,
                             LPDWORD security_descriptor_length, PFILETIME last_write);
LONG WINAPI RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                             LPDWORD data_length);
// data_length counts bytes: "ab" with its terminator is 6. Without the terminator, Hive::set_value
// cannot append the string and marks the file for rewriting.
LONG WINAPI RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD reserved, DWORD type, const BYTE* data,
                           DWORD data_length);
LONG WINAPI RegFlushKey(HKEY key);
LONG WINAPI RegDeleteKeyA(HKEY root, LPCSTR sub_key);
// Hive::delete_key refuses a key that still has sub keys, so a tree goes from its leaves up.
LONG WINAPI RegDeleteKeyW(HKEY root, LPCWSTR sub_key);
LONG WINAPI RegDeleteKeyExW(HKEY root, LPCWSTR sub_key, REGSAM access, DWORD reserved);
// A call still holding the OpenKey from find_handle keeps it alive after remove_handle drops the
// table's reference.
LONG WINAPI RegCloseKey(HKEY key);

#endif
