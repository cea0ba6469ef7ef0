// POSIX stand-in: MultiByteToWideChar and WideCharToMultiByte for the ANSI code page and UTF-8,
// lstrlenA and lstrlenW; other code pages are refused.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/posix/kernel_api.h"
#include "platform/posix/last_error.h"
#include "platform/posix/text/codepage.h"

using vandrel::posix::set_last_error;

namespace {

int fail(DWORD error) {
    set_last_error(error);
    return 0;
}

// Copies a conversion out as both functions do: the count needed when the buffer's size is 0,
// ERROR_INSUFFICIENT_BUFFER when it is too small.
template <typename Unit>
int copy_out(const std::basic_string<Unit>& converted, Unit* out, int out_length) {
    if (out_length == 0) return static_cast<int>(converted.size());
    if (converted.size() > static_cast<std::size_t>(out_length)) return fail(ERROR_INSUFFICIENT_BUFFER);
    // Like Windows, the copy holds a NUL only when the input held one.
    std::copy(converted.begin(), converted.end(), out);
    return static_cast<int>(converted.size());
}

} // namespace

// UTF-8: invalid sequences become U+FFFD, or fail with ERROR_NO_UNICODE_TRANSLATION under
// MB_ERR_INVALID_CHARS. The ANSI code page maps every byte.
int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCCH text, int text_length, LPWSTR wide,
                               int wide_length) {
    if (text == nullptr || text_length == 0 || wide_length < 0 || (wide == nullptr && wide_length != 0)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (code_page != CP_ACP && code_page != CP_UTF8) return fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) != 0) return fail(ERROR_INVALID_FLAGS);
    // -1 converts the NUL-terminated text and its NUL.
    const std::size_t count = text_length < 0 ? std::strlen(text) + 1 : static_cast<std::size_t>(text_length);
    const std::string_view bytes(text, count);
    std::u16string converted;
    if (code_page == CP_UTF8) {
        bool invalid = false;
        converted = vandrel::posix::utf8_to_utf16_replacing(bytes, invalid);
        if (invalid && (flags & MB_ERR_INVALID_CHARS) != 0) return fail(ERROR_NO_UNICODE_TRANSLATION);
    } else {
        converted = vandrel::posix::ansi_to_utf16(bytes);
    }
    return copy_out(converted, wide, wide_length);
}

// UTF-8: unpaired surrogates become U+FFFD, or fail with ERROR_NO_UNICODE_TRANSLATION under
// WC_ERR_INVALID_CHARS; no default character may be named. The ANSI code page writes the
// default character ('?' unless one is given) for what it cannot spell, without best-fit
// mappings.
int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWCH wide, int wide_length, LPSTR text,
                               int text_length, LPCCH default_char, LPBOOL used_default_char) {
    if (wide == nullptr || wide_length == 0 || text_length < 0 || (text == nullptr && text_length != 0)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const std::size_t count = wide_length < 0 ? static_cast<std::size_t>(lstrlenW(wide)) + 1
                                              : static_cast<std::size_t>(wide_length);
    const std::u16string_view units(wide, count);
    std::string converted;
    if (code_page == CP_UTF8) {
        if ((flags & ~WC_ERR_INVALID_CHARS) != 0) return fail(ERROR_INVALID_FLAGS);
        // Wine converts with a used-default flag given, and leaves it as it was.
        if (default_char != nullptr) return fail(ERROR_INVALID_PARAMETER);
        if ((flags & WC_ERR_INVALID_CHARS) != 0) {
            for (std::size_t i = 0; i < count; ++i) {
                const char16_t unit = units[i];
                if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
                    ++i;
                } else if (unit >= 0xD800 && unit < 0xE000) {
                    return fail(ERROR_NO_UNICODE_TRANSLATION);
                }
            }
        }
        converted = vandrel::posix::utf16_to_utf8(units);
    } else if (code_page == CP_ACP) {
        if ((flags & ~WC_NO_BEST_FIT_CHARS) != 0) return fail(ERROR_INVALID_FLAGS);
        const char fallback = default_char != nullptr ? *default_char : '?';
        bool used = false;
        for (char16_t unit : units) {
            const auto spelled = vandrel::posix::utf16_to_ansi_exact(std::u16string_view(&unit, 1));
            if (!spelled) used = true;
            converted += spelled ? (*spelled)[0] : fallback;
        }
        if (used_default_char != nullptr) *used_default_char = used ? TRUE : FALSE;
    } else {
        return fail(ERROR_INVALID_PARAMETER);
    }
    return copy_out(converted, text, text_length);
}

int WINAPI lstrlenA(LPCSTR text) { return text == nullptr ? 0 : static_cast<int>(std::strlen(text)); }

int WINAPI lstrlenW(LPCWSTR text) {
    if (text == nullptr) return 0;
    int length = 0;
    while (text[length] != 0) ++length;
    return length;
}
