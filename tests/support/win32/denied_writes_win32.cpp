// Denied writes under Wine: the key's parent is created volatile, and a volatile key
// refuses non-volatile sub keys (ERROR_CHILD_MUST_BE_VOLATILE).
#include "support/registry_values.h"
#include "support/sandbox.h"

namespace vandrel::test {

DeniedWrites::DeniedWrites(HKEY root, const std::string& path) : root_(root), path_(path.substr(0, path.rfind('\\'))) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path_.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_READ, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        RegCloseKey(key);
    }
}

DeniedWrites::~DeniedWrites() { DeleteKeyTree(root_, path_); }

} // namespace vandrel::test
