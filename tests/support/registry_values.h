// Registry fixtures for tests on both builds: values of any type set and read back
// through the same Win32 calls the library makes, and a key made unwritable.
#ifndef VANDREL_TEST_REGISTRY_VALUES_H
#define VANDREL_TEST_REGISTRY_VALUES_H

#include <optional>
#include <string>
#include <vector>

#include "platform/win32_api.h"

namespace vandrel::test {

// Creates the key when needed and sets one value of any type (null name: the default value).
LONG SetValue(HKEY root, const std::string& path, const char* name, DWORD type, const std::string& bytes);

// A REG_SZ value with its terminating NUL (null name: the default value).
LONG SetString(HKEY root, const std::string& path, const char* name, const std::string& text);

struct StoredValue {
    DWORD type = 0;
    std::string bytes;
};
// The value as RegQueryValueExA gives it, or nothing when it cannot be read.
std::optional<StoredValue> GetValue(HKEY root, const std::string& path, const char* name);

// Number of values and sub keys of a key; nullopt when it cannot be opened.
struct KeyCounts {
    DWORD values = 0;
    DWORD sub_keys = 0;
};
std::optional<KeyCounts> CountKey(HKEY root, const std::string& path);

// The stored list's texts, Path0 first, up to the first value that is missing.
std::vector<std::string> StoredPaths();

// While it lives, the key (which must not exist yet) cannot be created, so every write
// to it fails. Under Wine its parent is made a volatile key, which takes no lasting sub
// keys; on POSIX writes to the whole hive are stopped.
class DeniedWrites {
public:
    DeniedWrites(HKEY root, const std::string& path);
    ~DeniedWrites();
    DeniedWrites(const DeniedWrites&) = delete;
    DeniedWrites& operator=(const DeniedWrites&) = delete;

private:
    HKEY root_;
    std::string path_;
};

} // namespace vandrel::test

#endif
