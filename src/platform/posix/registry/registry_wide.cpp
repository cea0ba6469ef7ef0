// POSIX stand-in: the wide-character registry functions, over the same hive files as the ANSI ones.
// Names and string data pass as the UTF-16 units the files hold, unpaired surrogates too.
#include <cstring>

#include "platform/posix/registry/registry_api.h"
#include "platform/posix/registry/registry_keys.h"

namespace reg = vandrel::posix::reg;

namespace {

std::u16string_view name_of(LPCWSTR name) { return name != nullptr ? std::u16string_view(name) : std::u16string_view(); }

// Copies data out as RegQueryValueExW and RegEnumValueW do: the size needed always reported;
// a string without its NUL gets one when the buffer has room for it.
LONG copy_data(const reg::ValueData& value, LPBYTE data, LPDWORD data_length) {
    const std::string& bytes = value.bytes;
    LONG status = ERROR_SUCCESS;
    if (data != nullptr) {
        if (*data_length < bytes.size()) {
            status = ERROR_MORE_DATA;
        } else {
            std::memcpy(data, bytes.data(), bytes.size());
            const std::size_t size = bytes.size();
            if (reg::is_string_type(value.type) && size >= 2 && size + 2 <= *data_length &&
                (bytes[size - 1] != '\0' || bytes[size - 2] != '\0')) {
                data[size] = 0;
                data[size + 1] = 0;
            }
        }
    }
    if (data_length != nullptr) *data_length = static_cast<DWORD>(bytes.size());
    return status;
}

// A name into a buffer of *length units: with its NUL, or ERROR_MORE_DATA and nothing written.
LONG copy_name(std::u16string_view name, LPWSTR buffer, LPDWORD length) {
    if (name.size() >= *length) return ERROR_MORE_DATA;
    std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
    buffer[name.size()] = 0;
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

} // namespace

LONG WINAPI RegOpenKeyExW(HKEY root, LPCWSTR sub_key, DWORD, REGSAM access, PHKEY result) {
    return reg::open_key(root, name_of(sub_key), access, false, result, nullptr);
}

LONG WINAPI RegCreateKeyExW(HKEY root, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                            PHKEY result, LPDWORD disposition) {
    return reg::open_key(root, name_of(sub_key), access, true, result, disposition);
}

// As Wine: a name that does not fit leaves the buffer and its length as they were.
LONG WINAPI RegEnumKeyExW(HKEY handle, DWORD index, LPWSTR name, LPDWORD name_length, LPDWORD reserved,
                          LPWSTR key_class, LPDWORD class_length, PFILETIME last_write) {
    if (name == nullptr || name_length == nullptr || reserved != nullptr) return ERROR_INVALID_PARAMETER;
    reg::SubKeyName found;
    if (const LONG status = reg::sub_key_name(handle, index, found); status != ERROR_SUCCESS) return status;
    if (key_class != nullptr && class_length != nullptr && *class_length == 0) return ERROR_MORE_DATA;
    if (const LONG copied = copy_name(found.get(), name, name_length); copied != ERROR_SUCCESS) return copied;
    if (key_class != nullptr && class_length != nullptr) *key_class = 0;
    if (class_length != nullptr) *class_length = 0;
    if (last_write != nullptr) *last_write = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

// As Wine: the name first (too long: ERROR_MORE_DATA, nothing written), then the data;
// the type and the data's size are reported either way.
LONG WINAPI RegEnumValueW(HKEY handle, DWORD index, LPWSTR value_name, LPDWORD value_name_length, LPDWORD reserved,
                          LPDWORD type, LPBYTE data, LPDWORD data_length) {
    if (value_name_length == nullptr || reserved != nullptr || (data != nullptr && data_length == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    reg::ParsedValue value;
    if (const LONG status = reg::value_at(handle, index, value); status != ERROR_SUCCESS) return status;
    LONG status = ERROR_SUCCESS;
    if (value_name != nullptr) status = copy_name(value.name, value_name, value_name_length);
    if (status == ERROR_SUCCESS) {
        status = copy_data(value.data, data, data_length);
    } else if (data_length != nullptr) {
        *data_length = static_cast<DWORD>(value.data.bytes.size());
    }
    if (type != nullptr) *type = value.data.type;
    return status;
}

LONG WINAPI RegQueryInfoKeyW(HKEY handle, LPWSTR key_class, LPDWORD class_length, LPDWORD reserved,
                             LPDWORD sub_keys, LPDWORD max_sub_key_length, LPDWORD max_class_length,
                             LPDWORD values, LPDWORD max_value_name_length, LPDWORD max_value_length,
                             LPDWORD security_descriptor_length, PFILETIME last_write) {
    if ((key_class != nullptr && class_length == nullptr) || reserved != nullptr) return ERROR_INVALID_PARAMETER;
    reg::KeySummary summary;
    if (const LONG status = reg::key_summary(handle, summary); status != ERROR_SUCCESS) return status;
    LONG result = ERROR_SUCCESS;
    if (key_class != nullptr && *class_length > 0) {
        if (summary.key_class.size() + 1 > *class_length) {
            result = ERROR_MORE_DATA;
        } else {
            std::memcpy(key_class, summary.key_class.c_str(), (summary.key_class.size() + 1) * sizeof(WCHAR));
        }
    }
    if (class_length != nullptr) *class_length = static_cast<DWORD>(summary.key_class.size());
    reg::put_summary(summary, sub_keys, max_sub_key_length, max_class_length, values, max_value_name_length,
                     max_value_length, security_descriptor_length, last_write);
    return result;
}

LONG WINAPI RegQueryValueExW(HKEY handle, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                             LPDWORD data_length) {
    if ((data != nullptr && data_length == nullptr) || reserved != nullptr) return ERROR_INVALID_PARAMETER;
    // Read into storage this thread reuses: a value no larger than one read before costs
    // no allocation. A large one is not kept past the call.
    constexpr std::size_t kKeptBytes = 4096;
    thread_local reg::ValueData value;
    struct Trim {
        ~Trim() {
            if (value.bytes.capacity() > kKeptBytes) std::string().swap(value.bytes);
        }
    } trim;
    if (const LONG status = reg::query_value(handle, name_of(value_name), value); status != ERROR_SUCCESS) {
        return status;
    }
    if (type != nullptr) *type = value.type;
    return copy_data(value, data, data_length);
}

// Data is stored as given, but that string data whose last unit is not NUL gets one, as
// the ANSI function stores it (Wine adds one only when the unit after the data is NUL,
// which means reading past what the caller handed over).
LONG WINAPI RegSetValueExW(HKEY handle, LPCWSTR value_name, DWORD, DWORD type, const BYTE* data, DWORD data_length) {
    if (data == nullptr && data_length > 0) return ERROR_INVALID_PARAMETER;
    reg::ValueData value;
    value.type = type;
    value.bytes.assign(reinterpret_cast<const char*>(data), data != nullptr ? data_length : 0);
    const std::size_t size = value.bytes.size();
    if (reg::is_string_type(type) && size >= 2 && size % 2 == 0 &&
        (value.bytes[size - 1] != '\0' || value.bytes[size - 2] != '\0')) {
        value.bytes.append(2, '\0');
    }
    return reg::set_value(handle, name_of(value_name), value);
}

LONG WINAPI RegDeleteKeyW(HKEY root, LPCWSTR sub_key) {
    if (sub_key == nullptr) return reg::delete_key(root, std::nullopt);
    return reg::delete_key(root, sub_key);
}

// The view flags choose the key to delete, as they choose the key to open.
LONG WINAPI RegDeleteKeyExW(HKEY root, LPCWSTR sub_key, REGSAM access, DWORD) {
    if (sub_key == nullptr) return reg::delete_key(root, std::nullopt);
    return reg::delete_key(root, sub_key, access & (KEY_WOW64_64KEY | KEY_WOW64_32KEY));
}

LONG WINAPI RegDeleteValueW(HKEY handle, LPCWSTR value_name) { return reg::delete_value(handle, name_of(value_name)); }
