// Vandrel: keeps, for a host application, the list of web browser executables
// on a Windows machine. The one public header: the four exported operations,
// the BROWSER classification, the list type and the shared text class.
//
// Host and library exchange standard library objects, so both must be built
// with the same compiler and standard library and share one heap.
#ifndef VANDREL_H
#define VANDREL_H

#include <cstdarg>
#include <cstdint>
#include <list>
#include <string>

#if defined(_WIN32)
#  if defined(VANDREL_BUILD)
#    define VANDREL_API __declspec(dllexport)
#  elif defined(VANDREL_STATIC)
#    define VANDREL_API
#  else
#    define VANDREL_API __declspec(dllimport)
#  endif
#else
#  define VANDREL_API __attribute__((visibility("default")))
#endif

// An OLE automation string: length-prefixed UTF-16, released with SysFreeString.
#if defined(_WIN32)
typedef wchar_t* BSTR;
#else
typedef char16_t* BSTR;
#endif

// Browser family and generation, as told by an executable's version resource.
// The numbers cross the library boundary and never change; 9 is never produced.
enum BROWSER {
    BROWSER_UNKNOWN = 0,
    BROWSER_MS_4_NEW = 1,
    BROWSER_NS_4_0 = 2,
    BROWSER_MS_4_70 = 3,
    BROWSER_NS_3 = 4,
    BROWSER_MS_4_OLD = 5,
    BROWSER_NS_2 = 6,
    BROWSER_NS_4_5 = 7,
    BROWSER_MS_5 = 8,
    BROWSER_NS_6 = 10,
    BROWSER_MS_6 = 11,
    BROWSER_NS_7 = 12,
    BROWSER_MS_7 = 13,
};

// The caller-owned list of browser executable paths (ANSI code page), front first.
typedef std::list<std::string> BrowserPathList;

// The text class shared with the host: a value type around one narrow string.
// Lengths and positions count bytes; -1 is "no position" or "to the end".
class VANDREL_API KString {
public:
    KString();
    KString(const char* text);            // null gives the empty text
    KString(const KString& other);
    KString(const std::string& text);     // all bytes, embedded NULs included
    ~KString();

    KString& operator=(const char* text); // null gives the empty text
    KString& operator=(const KString& other);

    // The text as a NUL-terminated string.
    operator const char*() const;

    bool IsEmpty() const;
    // Byte-wise three-way comparison with a NUL-terminated string (null = empty).
    int Compare(const char* text) const;
    bool operator==(const KString& other) const;
    bool operator==(const char* text) const; // text must not be null
    int Find(char c) const;
    int Find(const char* text) const;        // null = empty text, found at 0
    int FindLast(char c) const;

    KString Left(int count) const;
    KString Mid(int start, int count) const;
    friend VANDREL_API KString operator+(const KString& left, const char* right);

    void ToLower();
    void TrimLeading();
    void TrimTrailing();

    // A writable array of at least count bytes (plus one NUL) inside the text.
    char* LockBuffer(int count);
    // Ends a LockBuffer write: -1 takes the text up to its first NUL.
    void UnlockBuffer(int length);

    // A new automation string converted from the ANSI code page; caller frees it.
    BSTR ToBstr() const;

    // printf-style formatting; the former text plays no part.
    void Format(const char* format, ...);
    void FormatArgs(const char* format, va_list args);

private:
    std::string text_;
};

VANDREL_API KString operator+(const KString& left, const char* right);

// Finds the installed browsers, merges the stored list, stores the result.
// The list passed in is not emptied first.
VANDREL_API void GetBrowserPathList(BrowserPathList& list);

// Offers one path or shell command line: a known entry moves to the front,
// a new existing browser is appended at the back in its long form.
VANDREL_API void UpdateList(BrowserPathList& list, KString candidate);

// Classifies an executable by its version resource, or by two known file
// names when it has none. A non-null minor receives the minor version of a
// Microsoft 4.x browser, 0 when the file name decided, and is otherwise untouched.
VANDREL_API const BROWSER GetBrowserVersion(const char* path, std::uint32_t* const minor);

// Replaces the list stored for the current user with this one.
VANDREL_API void SaveBrowserPathList(BrowserPathList& list);

#endif // VANDREL_H
