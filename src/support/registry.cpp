// Registry access: one string value read with a default, one string value written and flushed.
#include "support/registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/reg_key.h"

namespace {

constexpr const char kWriteErrorText[] = "can not update the registry.";
constexpr const char kWriteErrorCaption[] = "Error";
constexpr DWORD kClassBufferLength = 260;

} // namespace

KString ReadRegString(const char* sub_key, const char* value_name, HKEY root, const char* default_text) {
    KString result(default_text);
    RegKey key;
    if (RegOpenKeyExA(root, sub_key, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
        return result;
    }

    char key_class[kClassBufferLength];
    DWORD class_length = kClassBufferLength;
    DWORD sub_keys = 0;
    DWORD max_sub_key_length = 0;
    DWORD max_class_length = 0;
    DWORD values = 0;
    DWORD max_value_name_length = 0;
    DWORD max_value_length = 0;
    DWORD security_descriptor_length = 0;
    FILETIME last_write = {};
    if (RegQueryInfoKeyA(key.Get(), key_class, &class_length, nullptr, &sub_keys, &max_sub_key_length,
                         &max_class_length, &values, &max_value_name_length, &max_value_length,
                         &security_descriptor_length, &last_write) != ERROR_SUCCESS) {
        return result;
    }

    // Three bytes of slack past the longest data; the size passed is the longest data itself.
    std::vector<BYTE> buffer(static_cast<std::size_t>(max_value_length) + 3);
    DWORD type = REG_NONE;
    DWORD length = max_value_length;
    if (RegQueryValueExA(key.Get(), value_name, nullptr, &type, buffer.data(), &length) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // The data up to its first NUL, or all bytes read when there is none.
        const char* text = reinterpret_cast<const char*>(buffer.data());
        const std::size_t size = std::min<std::size_t>(length, max_value_length);
        const void* nul = std::memchr(text, '\0', size);
        const std::size_t text_length = nul != nullptr ? static_cast<const char*>(nul) - text : size;
        result = KString(std::string(text, text_length));
    }
    return result;
}

bool WriteRegString(const char* sub_key, const char* value_name, HKEY root, const char* text) {
    bool written = false;
    {
        RegKey key;
        if (RegCreateKeyExA(root, sub_key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                            key.Receive(), nullptr) == ERROR_SUCCESS) {
            const auto size = static_cast<DWORD>(std::strlen(text) + 1);
            if (RegSetValueExA(key.Get(), value_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size) ==
                ERROR_SUCCESS) {
                written = RegFlushKey(key.Get()) == ERROR_SUCCESS;
            }
        }
    } // the key is closed before the box is shown
    if (!written) {
        ReportRegistryWriteFailure();
    }
    return written;
}

void ReportRegistryWriteFailure() {
    vandrel::platform::ShowMessageBox(nullptr, kWriteErrorText, kWriteErrorCaption, MB_ICONERROR);
}
