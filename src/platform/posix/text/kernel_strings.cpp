// POSIX stand-in: MultiByteToWideChar and WideCharToMultiByte, lstrlenA and lstrlenW.
#include <cstring>

#include "platform/posix/text/codepage.h"
#include "platform/posix/kernel_api.h"
#include "platform/posix/last_error.h"

int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCCH text, int text_length, LPWSTR wide,
                               int wide_length) {
    if (code_page != CP_ACP || flags != 0 || text == nullptr || text_length == 0 || wide_length < 0 ||
        (wide == nullptr && wide_length != 0)) {
        vandrel::posix::set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // -1 converts the NUL-terminated text and its NUL.
    const std::size_t count = text_length < 0 ? std::strlen(text) + 1 : static_cast<std::size_t>(text_length);
    if (wide_length == 0) {
        return static_cast<int>(count);
    }
    if (count > static_cast<std::size_t>(wide_length)) {
        vandrel::posix::set_last_error(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        wide[i] = vandrel::posix::ansi_to_utf16_unit(static_cast<unsigned char>(text[i]));
    }
    return static_cast<int>(count);
}

int WINAPI lstrlenA(LPCSTR text) { return text == nullptr ? 0 : static_cast<int>(std::strlen(text)); }

int WINAPI WideCharToMultiByte(UINT, DWORD, LPCWCH, int, LPSTR, int, LPCCH, LPBOOL) {
    vandrel::posix::set_last_error(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}

int WINAPI lstrlenW(LPCWSTR text) {
    if (text == nullptr) return 0;
    int length = 0;
    while (text[length] != 0) ++length;
    return length;
}
