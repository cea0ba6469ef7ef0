// POSIX stand-in: the registry functions of the advanced API library that the core calls,
// over the prefix's hive files. ANSI names and texts convert through Windows-1252.
#include <algorithm>
#include <cstring>

#include "platform/posix/text/codepage.h"
#include "platform/posix/registry/registry_api.h"
#include "platform/posix/registry/registry_handles.h"
#include "platform/posix/registry/registry_store.h"
#include "platform/posix/registry/registry_view.h"

namespace reg = vandrel::posix::reg;

namespace {

bool is_string_type(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The key a root and sub key name, redirected as a 32-bit program sees it.
std::optional<reg::KeyLocation> locate(const reg::OpenKey& base, const char* sub_key, const reg::Hive& hive) {
    auto location = reg::below(base.location, sub_key);
    if (location && location->hive == reg::HiveId::machine) {
        location->path = reg::redirected(location->path, hive.win64());
    }
    return location;
}

// Where a sub key of an open key lies, and whether it exists (then spelled as stored).
LONG find_sub_key(const reg::OpenKey& base, LPCSTR sub_key, std::optional<reg::KeyLocation>& location,
                  bool& exists) {
    return reg::read_hive(base.location.hive, [&](const reg::Hive& hive, std::uint64_t) {
        location = locate(base, sub_key, hive);
        if (!location) return ERROR_BAD_PATHNAME;
        exists = hive.key_exists(location->path);
        if (exists) location->path = hive.spelled(location->path);
        return ERROR_SUCCESS;
    });
}

LONG open_or_create(HKEY root, LPCSTR sub_key, REGSAM access, PHKEY result, bool create, LPDWORD disposition) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const auto base = reg::find_handle(root);
    if (!base) return ERROR_INVALID_HANDLE;
    std::optional<reg::KeyLocation> location;
    bool exists = false;
    if (const LONG located = find_sub_key(*base, sub_key, location, exists); located != ERROR_SUCCESS) {
        return located;
    }
    if (!exists && !create) return ERROR_FILE_NOT_FOUND;
    DWORD outcome = REG_OPENED_EXISTING_KEY;
    if (!exists) {
        // A new sub key needs the right to create one below the key it is named from.
        if ((base->access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
        const LONG created = reg::change_hive(location->hive, [&](reg::Hive& hive) {
            if (hive.create_key(location->path, reg::now_nanoseconds())) outcome = REG_CREATED_NEW_KEY;
            location->path = hive.spelled(location->path);
            return ERROR_SUCCESS;
        });
        if (created != ERROR_SUCCESS) return created;
    }
    if (disposition != nullptr) *disposition = outcome;
    reg::OpenKey key;
    key.location = *location;
    key.access = access;
    *result = reg::add_handle(std::move(key));
    return ERROR_SUCCESS;
}

// The key behind a handle, with the access an operation needs.
LONG usable(HKEY handle, REGSAM needed, reg::OpenKey& key) {
    auto found = reg::find_handle(handle);
    if (!found) return ERROR_INVALID_HANDLE;
    if ((found->access & needed) != needed) return ERROR_ACCESS_DENIED;
    key = std::move(*found);
    return ERROR_SUCCESS;
}

// An ANSI name into the buffer with its NUL; the length without it, as Windows counts.
LONG copy_name(const std::u16string& name, LPSTR buffer, LPDWORD length) {
    const std::string ansi = vandrel::posix::utf16_to_ansi(name);
    if (length == nullptr) return ERROR_INVALID_PARAMETER;
    if (buffer == nullptr || *length <= ansi.size()) {
        *length = static_cast<DWORD>(ansi.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
    *length = static_cast<DWORD>(ansi.size());
    return ERROR_SUCCESS;
}

} // namespace

LONG WINAPI RegOpenKeyExA(HKEY root, LPCSTR sub_key, DWORD, REGSAM access, PHKEY result) {
    return open_or_create(root, sub_key, access, result, false, nullptr);
}

LONG WINAPI RegCreateKeyExA(HKEY root, LPCSTR sub_key, DWORD, LPSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                            PHKEY result, LPDWORD disposition) {
    return open_or_create(root, sub_key, access, result, true, disposition);
}

LONG WINAPI RegEnumKeyExA(HKEY handle, DWORD index, LPSTR name, LPDWORD name_length, LPDWORD, LPSTR key_class,
                          LPDWORD class_length, PFILETIME last_write) {
    reg::OpenKey key;
    if (const LONG status = usable(handle, KEY_ENUMERATE_SUB_KEYS, key); status != ERROR_SUCCESS) return status;
    // An enumeration lists the names the hive held at its first index; the next indexes
    // reuse that list without checking the file again, so a walk of n sub keys reads the
    // file's state once, not n times.
    bool refreshed = false;
    const LONG status = index > 0 && key.sub_keys ? ERROR_SUCCESS : reg::read_hive(key.location.hive, [&](const reg::Hive& hive, std::uint64_t generation) {
        if (!hive.key_exists(key.location.path)) return ERROR_KEY_DELETED;
        if (!key.sub_keys || key.generation != generation) {
            key.sub_keys = std::make_shared<const std::vector<std::u16string>>(hive.sub_keys(key.location.path));
            key.generation = generation;
            refreshed = true;
        }
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
    if (refreshed) reg::update_handle(handle, key);
    if (index >= key.sub_keys->size()) return ERROR_NO_MORE_ITEMS;
    if (const LONG copied = copy_name((*key.sub_keys)[index], name, name_length); copied != ERROR_SUCCESS) {
        return copied;
    }
    if (key_class != nullptr && class_length != nullptr && *class_length > 0) *key_class = '\0';
    if (class_length != nullptr) *class_length = 0;
    if (last_write != nullptr) *last_write = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LONG WINAPI RegQueryInfoKeyA(HKEY handle, LPSTR key_class, LPDWORD class_length, LPDWORD, LPDWORD sub_keys,
                             LPDWORD max_sub_key_length, LPDWORD max_class_length, LPDWORD values,
                             LPDWORD max_value_name_length, LPDWORD max_value_length,
                             LPDWORD security_descriptor_length, PFILETIME last_write) {
    reg::OpenKey key;
    if (const LONG status = usable(handle, KEY_QUERY_VALUE, key); status != ERROR_SUCCESS) return status;
    reg::KeySummary summary;
    const LONG status = reg::read_hive(key.location.hive, [&](const reg::Hive& hive, std::uint64_t) {
        if (!hive.key_exists(key.location.path)) return ERROR_KEY_DELETED;
        summary = hive.summary(key.location.path);
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
    LONG result = ERROR_SUCCESS;
    if (key_class != nullptr || class_length != nullptr) {
        const std::string ansi = vandrel::posix::utf16_to_ansi(summary.key_class);
        if (key_class != nullptr && class_length != nullptr && *class_length > ansi.size()) {
            std::memcpy(key_class, ansi.c_str(), ansi.size() + 1);
        } else if (key_class != nullptr) {
            result = ERROR_MORE_DATA;
        }
        if (class_length != nullptr) *class_length = static_cast<DWORD>(ansi.size());
    }
    const auto put = [](LPDWORD out, std::size_t value) {
        if (out != nullptr) *out = static_cast<DWORD>(value);
    };
    put(sub_keys, summary.sub_keys);
    put(max_sub_key_length, summary.max_sub_key_length);
    put(max_class_length, summary.key_class.size());
    put(values, summary.values);
    put(max_value_name_length, summary.max_value_name_length);
    put(max_value_length, summary.max_value_length);
    put(security_descriptor_length, 0);
    if (last_write != nullptr) {
        last_write->dwLowDateTime = static_cast<DWORD>(summary.filetime & 0xFFFFFFFF);
        last_write->dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(summary.filetime) >> 32);
    }
    return result;
}

LONG WINAPI RegQueryValueExA(HKEY handle, LPCSTR value_name, LPDWORD, LPDWORD type, LPBYTE data,
                             LPDWORD data_length) {
    if (data != nullptr && data_length == nullptr) return ERROR_INVALID_PARAMETER;
    reg::OpenKey key;
    if (const LONG status = usable(handle, KEY_QUERY_VALUE, key); status != ERROR_SUCCESS) return status;
    std::optional<reg::ValueData> value;
    const std::u16string name = vandrel::posix::ansi_to_utf16(value_name != nullptr ? value_name : "");
    const LONG status = reg::read_hive(key.location.hive, [&](const reg::Hive& hive, std::uint64_t) {
        if (!hive.key_exists(key.location.path)) return ERROR_KEY_DELETED;
        value = hive.value(key.location.path, name);
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
    if (!value) return ERROR_FILE_NOT_FOUND;

    // Strings are kept as UTF-16 and handed out in the ANSI code page.
    std::string bytes;
    if (is_string_type(value->type)) {
        std::u16string units(value->bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i) {
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(value->bytes[2 * i]) |
                                             (static_cast<unsigned char>(value->bytes[2 * i + 1]) << 8));
        }
        bytes = vandrel::posix::utf16_to_ansi(units);
    } else {
        bytes = std::move(value->bytes);
    }
    if (type != nullptr) *type = value->type;
    if (data != nullptr) {
        if (*data_length < bytes.size()) {
            *data_length = static_cast<DWORD>(bytes.size());
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, bytes.data(), bytes.size());
        // A string stored without its NUL gets one when there is room, as Windows does.
        if (is_string_type(value->type) && !bytes.empty() && bytes.back() != '\0' && *data_length > bytes.size()) {
            data[bytes.size()] = 0;
        }
    }
    if (data_length != nullptr) *data_length = static_cast<DWORD>(bytes.size());
    return ERROR_SUCCESS;
}

LONG WINAPI RegSetValueExA(HKEY handle, LPCSTR value_name, DWORD, DWORD type, const BYTE* data, DWORD data_length) {
    if (data == nullptr && data_length > 0) return ERROR_INVALID_PARAMETER;
    reg::OpenKey key;
    if (const LONG status = usable(handle, KEY_SET_VALUE, key); status != ERROR_SUCCESS) return status;
    reg::ValueData value;
    value.type = type;
    std::string raw(reinterpret_cast<const char*>(data), data != nullptr ? data_length : 0);
    // Text that lacks its NUL gets one, as Wine stores it; zero bytes stay zero bytes.
    if (is_string_type(type) && !raw.empty() && raw.back() != '\0') raw += '\0';
    if (is_string_type(type)) {
        for (char16_t unit : vandrel::posix::ansi_to_utf16(raw)) {
            value.bytes += static_cast<char>(unit & 0xFF);
            value.bytes += static_cast<char>(unit >> 8);
        }
    } else {
        value.bytes = raw;
    }
    const std::u16string name = vandrel::posix::ansi_to_utf16(value_name != nullptr ? value_name : "");
    return reg::change_hive(key.location.hive, [&](reg::Hive& hive) {
        if (!hive.key_exists(key.location.path)) return ERROR_KEY_DELETED;
        hive.set_value(key.location.path, name, value, reg::now_nanoseconds());
        return ERROR_SUCCESS;
    });
}

LONG WINAPI RegDeleteValueA(HKEY handle, LPCSTR value_name) {
    reg::OpenKey key;
    if (const LONG status = usable(handle, KEY_SET_VALUE, key); status != ERROR_SUCCESS) return status;
    const std::u16string name = vandrel::posix::ansi_to_utf16(value_name != nullptr ? value_name : "");
    return reg::change_hive(key.location.hive, [&](reg::Hive& hive) {
        if (!hive.key_exists(key.location.path)) return ERROR_KEY_DELETED;
        return hive.delete_value(key.location.path, name, reg::now_nanoseconds()) ? ERROR_SUCCESS
                                                                                   : ERROR_FILE_NOT_FOUND;
    });
}

LONG WINAPI RegFlushKey(HKEY handle) {
    reg::OpenKey key;
    if (const LONG status = usable(handle, 0, key); status != ERROR_SUCCESS) return status;
    return reg::flush_hive(key.location.hive);
}

LONG WINAPI RegDeleteKeyA(HKEY root, LPCSTR sub_key) {
    const auto base = reg::find_handle(root);
    if (!base) return ERROR_INVALID_HANDLE;
    if (sub_key == nullptr) return ERROR_INVALID_PARAMETER;
    std::optional<reg::KeyLocation> location;
    bool exists = false;
    if (const LONG located = find_sub_key(*base, sub_key, location, exists); located != ERROR_SUCCESS) {
        return located;
    }
    if (!exists) return ERROR_FILE_NOT_FOUND;
    if (location->path.empty()) return ERROR_ACCESS_DENIED;
    return reg::change_hive(location->hive, [&](reg::Hive& hive) {
        switch (hive.delete_key(location->path, reg::now_nanoseconds())) {
        case reg::DeleteResult::deleted: return ERROR_SUCCESS;
        case reg::DeleteResult::missing: return ERROR_FILE_NOT_FOUND;
        case reg::DeleteResult::has_sub_keys: return ERROR_ACCESS_DENIED;
        }
        return ERROR_ACCESS_DENIED;
    });
}

LONG WINAPI RegCloseKey(HKEY handle) {
    if (reg::predefined_root(handle)) return ERROR_SUCCESS;
    return reg::remove_handle(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
