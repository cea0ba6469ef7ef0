// POSIX stand-in: the ANSI registry functions of the advanced API library that the core calls,
// over the prefix's hive files. Names and texts convert through Windows-1252.
#include <algorithm>
#include <cstring>

#include "platform/posix/registry/registry_api.h"
#include "platform/posix/registry/registry_keys.h"
#include "platform/posix/text/codepage.h"
#include "platform/posix/text/utf16le.h"

namespace reg = vandrel::posix::reg;
using vandrel::posix::ansi_to_utf16;
using vandrel::posix::ansi_to_utf16_unit;
using vandrel::posix::utf16_to_ansi;

namespace {

bool is_ascii(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

// The name in UTF-16, in a buffer this thread reuses: each function converts one name and
// is done with it before it returns.
std::u16string_view wide_name(LPCSTR name) {
    thread_local std::u16string wide;
    wide.clear();
    if (name != nullptr) {
        for (const char* c = name; *c != '\0'; ++c) wide += ansi_to_utf16_unit(static_cast<unsigned char>(*c));
    }
    return wide;
}

// An ANSI name into the buffer with its NUL; the length without it, as Windows counts.
// ASCII, the common case, is copied unit by unit without a converted copy.
LONG copy_name(std::u16string_view name, LPSTR buffer, LPDWORD length) {
    if (length == nullptr) return ERROR_INVALID_PARAMETER;
    if (is_ascii(name)) {
        if (buffer == nullptr || *length <= name.size()) {
            *length = static_cast<DWORD>(name.size());
            return ERROR_MORE_DATA;
        }
        std::transform(name.begin(), name.end(), buffer, [](char16_t unit) { return static_cast<char>(unit); });
        buffer[name.size()] = '\0';
        *length = static_cast<DWORD>(name.size());
        return ERROR_SUCCESS;
    }
    const std::string ansi = utf16_to_ansi(name);
    if (buffer == nullptr || *length <= ansi.size()) {
        *length = static_cast<DWORD>(ansi.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
    *length = static_cast<DWORD>(ansi.size());
    return ERROR_SUCCESS;
}

// String data, stored as UTF-16LE, in the ANSI code page.
std::string ansi_text(const std::string& bytes) {
    std::string ansi(bytes.size() / 2, '\0');
    for (std::size_t i = 0; i < ansi.size(); ++i) {
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        if (low >= 0x80 || bytes[2 * i + 1] != '\0') {
            return utf16_to_ansi(vandrel::posix::utf16le_units(bytes));
        }
        ansi[i] = static_cast<char>(low);
    }
    return ansi;
}

} // namespace

LONG WINAPI RegOpenKeyExA(HKEY root, LPCSTR sub_key, DWORD, REGSAM access, PHKEY result) {
    return reg::open_key(root, wide_name(sub_key), access, false, result, nullptr);
}

LONG WINAPI RegCreateKeyExA(HKEY root, LPCSTR sub_key, DWORD, LPSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                            PHKEY result, LPDWORD disposition) {
    return reg::open_key(root, wide_name(sub_key), access, true, result, disposition);
}

LONG WINAPI RegEnumKeyExA(HKEY handle, DWORD index, LPSTR name, LPDWORD name_length, LPDWORD, LPSTR key_class,
                          LPDWORD class_length, PFILETIME last_write) {
    reg::SubKeyName found;
    if (const LONG status = reg::sub_key_name(handle, index, found); status != ERROR_SUCCESS) return status;
    if (const LONG copied = copy_name(found.get(), name, name_length); copied != ERROR_SUCCESS) return copied;
    if (key_class != nullptr && class_length != nullptr && *class_length > 0) *key_class = '\0';
    if (class_length != nullptr) *class_length = 0;
    if (last_write != nullptr) *last_write = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LONG WINAPI RegQueryInfoKeyA(HKEY handle, LPSTR key_class, LPDWORD class_length, LPDWORD, LPDWORD sub_keys,
                             LPDWORD max_sub_key_length, LPDWORD max_class_length, LPDWORD values,
                             LPDWORD max_value_name_length, LPDWORD max_value_length,
                             LPDWORD security_descriptor_length, PFILETIME last_write) {
    reg::KeySummary summary;
    if (const LONG status = reg::key_summary(handle, summary); status != ERROR_SUCCESS) return status;
    LONG result = ERROR_SUCCESS;
    if (key_class != nullptr || class_length != nullptr) {
        const std::string ansi = utf16_to_ansi(summary.key_class);
        if (key_class != nullptr && class_length != nullptr && *class_length > ansi.size()) {
            std::memcpy(key_class, ansi.c_str(), ansi.size() + 1);
        } else if (key_class != nullptr) {
            result = ERROR_MORE_DATA;
        }
        if (class_length != nullptr) *class_length = static_cast<DWORD>(ansi.size());
    }
    reg::put_summary(summary, sub_keys, max_sub_key_length, max_class_length, values, max_value_name_length,
                     max_value_length, security_descriptor_length, last_write);
    return result;
}

LONG WINAPI RegQueryValueExA(HKEY handle, LPCSTR value_name, LPDWORD, LPDWORD type, LPBYTE data,
                             LPDWORD data_length) {
    if (data != nullptr && data_length == nullptr) return ERROR_INVALID_PARAMETER;
    reg::ValueData value;
    if (const LONG status = reg::query_value(handle, wide_name(value_name), value); status != ERROR_SUCCESS) {
        return status;
    }
    // Strings are kept as UTF-16 and handed out in the ANSI code page.
    std::string bytes = reg::is_string_type(value.type) ? ansi_text(value.bytes) : std::move(value.bytes);
    if (type != nullptr) *type = value.type;
    if (data != nullptr) {
        if (*data_length < bytes.size()) {
            *data_length = static_cast<DWORD>(bytes.size());
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, bytes.data(), bytes.size());
        // A string stored without its NUL gets one when there is room, as Windows does.
        if (reg::is_string_type(value.type) && !bytes.empty() && bytes.back() != '\0' && *data_length > bytes.size()) {
            data[bytes.size()] = 0;
        }
    }
    if (data_length != nullptr) *data_length = static_cast<DWORD>(bytes.size());
    return ERROR_SUCCESS;
}

LONG WINAPI RegSetValueExA(HKEY handle, LPCSTR value_name, DWORD, DWORD type, const BYTE* data, DWORD data_length) {
    if (data == nullptr && data_length > 0) return ERROR_INVALID_PARAMETER;
    reg::ValueData value;
    value.type = type;
    std::string raw(reinterpret_cast<const char*>(data), data != nullptr ? data_length : 0);
    // Text that lacks its NUL gets one, as Wine stores it; zero bytes stay zero bytes.
    if (reg::is_string_type(type) && !raw.empty() && raw.back() != '\0') raw += '\0';
    value.bytes = reg::is_string_type(type) ? vandrel::posix::utf16le_bytes(ansi_to_utf16(raw)) : raw;
    return reg::set_value(handle, wide_name(value_name), value);
}

LONG WINAPI RegDeleteValueA(HKEY handle, LPCSTR value_name) {
    return reg::delete_value(handle, wide_name(value_name));
}

LONG WINAPI RegFlushKey(HKEY handle) { return reg::flush_key(handle); }

LONG WINAPI RegDeleteKeyA(HKEY root, LPCSTR sub_key) {
    if (sub_key == nullptr) return reg::delete_key(root, std::nullopt);
    return reg::delete_key(root, wide_name(sub_key));
}

LONG WINAPI RegCloseKey(HKEY handle) { return reg::close_key(handle); }
