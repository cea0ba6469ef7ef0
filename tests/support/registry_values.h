// Registry values for fixtures and checks, through the same Win32 calls on both builds.
#ifndef VANDREL_TEST_REGISTRY_VALUES_H
#define VANDREL_TEST_REGISTRY_VALUES_H

#include <optional>
#include <string>
#include <vector>

#include "platform/win32_api.h"

namespace vandrel::test {

// Creates the key as needed and sets a value of any type; false on failure.
bool SetRegValue(HKEY root, const std::string& key, const char* name, DWORD type, const std::string& data);
// A REG_SZ value with its terminating NUL; a null name sets the key's default value.
bool SetRegString(HKEY root, const std::string& key, const char* name, const std::string& text);

// The raw data and type of a value, when the key and value exist.
struct RegValue {
    DWORD type = 0;
    std::string data;
};
std::optional<RegValue> GetRegValue(HKEY root, const std::string& key, const char* name);

// The number of values in a key; nullopt when the key does not exist.
std::optional<DWORD> CountRegValues(HKEY root, const std::string& key);

// The stored list's values Path0, Path1, ... as texts (without their NULs), up to the first missing one.
std::vector<std::string> StoredPaths();

} // namespace vandrel::test

#endif
