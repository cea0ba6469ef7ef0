// POSIX stand-in: RegGetValueW without opening the sub key; refused (ERROR_INVALID_PARAMETER): no RRF_NOEXPAND, RRF_ZEROONFAILURE, unknown flags.
// As Wine 8 does it: the data as RegQueryValueExW gives it (no NUL added when the buffer
// lacks room for one, nor counted in the size), then the type restrictions.
#include "platform/posix/registry/registry_api.h"
#include "platform/posix/registry/registry_keys.h"

namespace reg = vandrel::posix::reg;

namespace {

constexpr DWORD kKnownFlags = RRF_RT_ANY | RRF_WOW64_MASK | RRF_NOEXPAND;

// The type flag that lets a value of this type through; 0 for a type no flag names.
DWORD type_flag(DWORD type) {
    switch (type) {
    case REG_NONE: return RRF_RT_REG_NONE;
    case REG_SZ: return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ: return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY: return RRF_RT_REG_BINARY;
    case REG_DWORD: return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ: return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD: return RRF_RT_REG_QWORD;
    default: return 0;
    }
}

// The status once the flags have had their say about the type (and, for binary data asked
// for as a number, its size).
LONG restricted(LONG status, DWORD flags, DWORD type, DWORD size) {
    if ((type_flag(type) & flags) == 0) return ERROR_UNSUPPORTED_TYPE;
    if (type == REG_BINARY) {
        const DWORD types = flags & RRF_RT_ANY;
        const DWORD expected = types == RRF_RT_DWORD ? 4 : types == RRF_RT_QWORD ? 8 : 0;
        if (expected != 0 && size != expected) return ERROR_DATATYPE_MISMATCH;
    }
    return status;
}

} // namespace

LONG WINAPI RegGetValueW(HKEY handle, LPCWSTR sub_key, LPCWSTR value_name, DWORD flags, LPDWORD type, PVOID data,
                         LPDWORD data_length) {
    if (data != nullptr && data_length == nullptr) return ERROR_INVALID_PARAMETER;
    if ((flags & ~kKnownFlags) != 0 || (flags & RRF_NOEXPAND) == 0) return ERROR_INVALID_PARAMETER;
    if ((flags & RRF_WOW64_MASK) == RRF_WOW64_MASK) return ERROR_INVALID_PARAMETER;
    // Storage this thread reuses, as RegQueryValueExW's; a large value is not kept.
    constexpr std::size_t kKeptBytes = 4096;
    thread_local reg::ValueData value;
    struct Trim {
        ~Trim() {
            if (value.bytes.capacity() > kKeptBytes) std::string().swap(value.bytes);
        }
    } trim;
    const std::u16string_view name = value_name != nullptr ? std::u16string_view(value_name) : std::u16string_view();
    LONG status = ERROR_SUCCESS;
    if (sub_key != nullptr && sub_key[0] != 0) {
        REGSAM access = KEY_QUERY_VALUE;
        if ((flags & RRF_SUBKEY_WOW6464KEY) != 0) access |= KEY_WOW64_64KEY;
        if ((flags & RRF_SUBKEY_WOW6432KEY) != 0) access |= KEY_WOW64_32KEY;
        status = reg::query_sub_key_value(handle, sub_key, access, name, value);
    } else {
        status = reg::query_value(handle, name, value);
    }
    if (status != ERROR_SUCCESS) return status;
    // Without a buffer only the size is asked for.
    DWORD size = data != nullptr ? *data_length : 0;
    status = reg::copy_value_data(value, static_cast<LPBYTE>(data), &size);
    status = restricted(status, flags, value.type, size);
    if (type != nullptr) *type = value.type;
    if (data_length != nullptr) *data_length = size;
    return status;
}
