// POSIX stand-in: RegGetValueW without opening the sub key; refused (ERROR_INVALID_PARAMETER): no RRF_NOEXPAND, RRF_ZEROONFAILURE, unknown flags.
#include <cstring>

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

// Whether string data lacks a terminating NUL unit (its last whole unit is not NUL, or it
// has none), as the call decides before it adds one.
bool lacks_nul(const std::string& bytes) {
    const std::size_t units = bytes.size() / 2;
    if (units == 0) return true;
    return bytes[units * 2 - 2] != '\0' || bytes[units * 2 - 1] != '\0';
}

// Copies the value out: string data that lacks a terminating NUL gets one, written over
// the odd byte of data of odd length, and counts in the size; any data as it is.
// ERROR_MORE_DATA when it does not fit, the data as stored written when that fits.
LONG copy_out(const reg::ValueData& value, LPBYTE data, DWORD room, DWORD& size) {
    const std::string& bytes = value.bytes;
    const bool terminate = reg::is_string_type(value.type) && lacks_nul(bytes);
    // Without a buffer, only data shorter than one unit is seen to lack its NUL.
    const bool counted = terminate && (data != nullptr || bytes.size() < 2);
    size = static_cast<DWORD>(bytes.size() + (counted ? 2 : 0));
    if (data == nullptr) return ERROR_SUCCESS;
    if (size > room) {
        if (bytes.size() <= room) std::memcpy(data, bytes.data(), bytes.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    if (terminate) {
        const std::size_t nul = bytes.size() / 2 * 2;
        data[nul] = 0;
        data[nul + 1] = 0;
        if (nul + 2 < size) data[nul + 2] = 0;
    }
    return ERROR_SUCCESS;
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
    DWORD size = 0;
    status = copy_out(value, static_cast<LPBYTE>(data), data != nullptr ? *data_length : 0, size);
    const DWORD accepted = type_flag(value.type) & flags;
    if (accepted == 0) {
        status = ERROR_UNSUPPORTED_TYPE;
    } else if (value.type == REG_BINARY) {
        // Binary data asked for as a number must have the number's size.
        const DWORD types = flags & RRF_RT_ANY;
        const DWORD expected = types == RRF_RT_DWORD ? 4 : types == RRF_RT_QWORD ? 8 : 0;
        if (expected != 0 && size != expected) status = ERROR_DATATYPE_MISMATCH;
    }
    if (type != nullptr) *type = value.type;
    if (data_length != nullptr) *data_length = size;
    return status;
}
