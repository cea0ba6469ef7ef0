// The seam declares the Win32 functions with exactly Windows' signatures: the same
// function types compile against the POSIX layer and against the Windows headers.
#include <gtest/gtest.h>

#include <type_traits>

#include "platform/win32_api.h"

namespace {

// Actual is deduced from the function's address and Expected is spelled out by the caller; the
// value itself is never used, only its type. The match is exact, with no conversions: a parameter
// of const BYTE* where LPBYTE is expected, or a return type that differs only in name and width,
// gives false.
template <typename Expected, typename Actual>
constexpr bool same_function(Actual) {
    return std::is_same_v<Expected, Actual>;
}

// The signature checks below write WCHAR on both sides, so they would pass at whatever width it
// had. This line pins the width; wchar_t is four bytes on Linux and could not serve there.
static_assert(sizeof(WCHAR) == 2, "WCHAR is one UTF-16 unit");
static_assert(std::is_same_v<std::remove_pointer_t<BSTR>, WCHAR>, "BSTR holds WCHAR text");

// Each check runs while compiling: a signature that differs stops the build, and nothing is
// called.
static_assert(same_function<LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY)>(&RegOpenKeyExW));
static_assert(same_function<LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY,
                                         LPDWORD)>(&RegCreateKeyExW));
static_assert(same_function<LONG(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPWSTR, LPDWORD, PFILETIME)>(
    &RegEnumKeyExW));
static_assert(same_function<LONG(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD)>(
    &RegEnumValueW));
static_assert(same_function<LONG(WINAPI*)(HKEY, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD,
                                         LPDWORD, LPDWORD, LPDWORD, PFILETIME)>(&RegQueryInfoKeyW));
static_assert(same_function<LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD)>(&RegQueryValueExW));
// The data is const here but LPBYTE in the query above, and the comparison tells the two apart.
static_assert(same_function<LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD)>(&RegSetValueExW));
static_assert(same_function<LONG(WINAPI*)(HKEY, LPCSTR)>(&RegDeleteValueA));
static_assert(same_function<DWORD(WINAPI*)(LPCWSTR, LPDWORD)>(&GetFileVersionInfoSizeW));
static_assert(same_function<BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID)>(&GetFileVersionInfoW));
static_assert(same_function<BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT)>(&VerQueryValueW));
static_assert(same_function<DWORD(WINAPI*)(LPCWSTR)>(&GetFileAttributesW));
static_assert(same_function<HANDLE(WINAPI*)(LPCWSTR, LPWIN32_FIND_DATAW)>(&FindFirstFileW));
static_assert(same_function<BOOL(WINAPI*)(HANDLE, LPWIN32_FIND_DATAW)>(&FindNextFileW));
static_assert(same_function<BOOL(WINAPI*)(HANDLE)>(&FindClose));
static_assert(same_function<DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD)>(&ExpandEnvironmentStringsW));
static_assert(same_function<HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE)>(
    &CreateFileW));
static_assert(same_function<BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED)>(&ReadFile));
static_assert(same_function<DWORD(WINAPI*)(HANDLE, LONG, PLONG, DWORD)>(&SetFilePointer));
static_assert(same_function<BOOL(WINAPI*)(HANDLE)>(&CloseHandle));
static_assert(same_function<DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD)>(&GetShortPathNameW));
static_assert(same_function<DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD)>(&GetLongPathNameW));
static_assert(same_function<HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR)>(&SHGetFolderPathW));
static_assert(same_function<int(WINAPI*)(UINT, DWORD, LPCCH, int, LPWSTR, int)>(&MultiByteToWideChar));
static_assert(same_function<int(WINAPI*)(UINT, DWORD, LPCWCH, int, LPSTR, int, LPCCH, LPBOOL)>(
    &WideCharToMultiByte));
static_assert(same_function<BOOL(WINAPI*)(HANDLE, PBOOL)>(&IsWow64Process));
static_assert(same_function<HANDLE(WINAPI*)()>(&GetCurrentProcess));
static_assert(same_function<LANGID(WINAPI*)()>(&GetUserDefaultUILanguage));
// The check above names LANGID on both sides, so it cannot notice a wrong underlying type; this
// one does.
static_assert(std::is_same_v<LANGID, WORD>, "LANGID is a 16-bit word");
static_assert(same_function<int(WINAPI*)(LPCWSTR)>(&lstrlenW));

// The letter U+00EB takes two bytes in UTF-8 but one UTF-16 unit. A literal widened byte by byte
// would have length 4 and 0x00C3 at index 2, instead of length 3 and 0x00EB.
TEST(SeamSignatures, WideLiteralsAreWcharText) {
    const WCHAR* text = VANDREL_WIDE("Zo\u00eb");
    EXPECT_EQ(lstrlenW(text), 3);
    EXPECT_EQ(text[2], static_cast<WCHAR>(0x00EB));
}

} // namespace
