// The command's text on Windows: the wide command line, the process's ANSI code page for
// the library, wide text to a console and UTF-8 to a pipe or file.
#include <cstdio>

#include "command_text.h"
#include "platform/win32_api.h"

#include <shellapi.h>

namespace vandrel::tool {
namespace {

// Converts in two passes: the first call only counts the UTF-16 units, the second fills a string
// of that size. Empty input returns early with valid true, because MultiByteToWideChar fails on a
// length of zero and that would look like malformed text. An empty result therefore means bad
// UTF-8 only when valid is false.
std::wstring wide_of(const std::string& utf8, bool& valid) {
    valid = true;
    if (utf8.empty()) return {};
    const int length = static_cast<int>(utf8.size());
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (units <= 0) {
        valid = false;
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, &wide[0], units);
    return wide;
}

// The length of -1 makes Windows count the terminating NUL as well: "ab" gives 3 bytes, and the
// resize drops the NUL to leave 2. A count of 1 is an empty string and 0 a failed call; both
// return empty text.
std::string utf8_of(const wchar_t* wide) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &utf8[0], bytes, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(bytes) - 1);
    return utf8;
}

void write_to(DWORD which, std::FILE* stream, const std::string& utf8) {
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    bool valid = true;
    const std::wstring wide = wide_of(utf8, valid);
    // GetConsoleMode succeeds only on a console handle, so a pipe or file fails this test and gets
    // the UTF-8 bytes unchanged. Text that is not valid UTF-8 has no wide form and also takes the
    // byte path, even on a console.
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) && valid) {
        // A console shows wide text whatever its code page.
        std::fflush(stream);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

} // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int count = 0;
    // Splits the wide command line again instead of using argv, whose narrow text holds only what
    // the ANSI code page can spell.
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return {argv, argv + argc};
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(utf8_of(words[i]));
    // The pointers and their strings are one allocation, so a single LocalFree releases them, and
    // only after each word has been copied.
    LocalFree(words);
    return arguments;
}

std::optional<std::string> Utf8ToAnsi(const std::string& utf8) {
    bool valid = true;
    const std::wstring wide = wide_of(utf8, valid);
    if (!valid) return std::nullopt;
    if (wide.empty()) return std::string();
    const int length = static_cast<int>(wide.size());
    // No best-fit: a character the code page lacks is refused, not replaced by a look-alike.
    BOOL defaulted = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr,
                                          &defaulted);
    // The sizing call already reports a replaced character. With code page 1252, a Chinese
    // character sets defaulted here, and the function returns nullopt before any buffer is made.
    if (bytes <= 0 || defaulted) return std::nullopt;
    std::string ansi(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, &ansi[0], bytes, nullptr, &defaulted);
    if (defaulted) return std::nullopt;
    return ansi;
}

std::string AnsiCodePageName() { return "code page " + std::to_string(GetACP()); }

void WriteOut(const std::string& utf8) { write_to(STD_OUTPUT_HANDLE, stdout, utf8); }

void WriteError(const std::string& utf8) { write_to(STD_ERROR_HANDLE, stderr, utf8); }

} // namespace vandrel::tool
