// Loads the realistic prefix under Wine: files on C:, values through the registry calls.
#include <stdexcept>

#include "platform/win32_api.h"
#include "support/scenario.h"
#include "support/world.h"

namespace vandrel::bench {
namespace {

// Writes the scenario's files, then its values in order through the registry calls. One key handle
// stays open across neighbouring values of the same key and is replaced when the root or key
// changes, so grouped values save calls. A failed create or set ends the load with an exception.
HKEY root_key(Root root) {
    switch (root) {
    case Root::ClassesRoot: return HKEY_CLASSES_ROOT;
    case Root::LocalMachine: return HKEY_LOCAL_MACHINE;
    case Root::CurrentUser: return HKEY_CURRENT_USER;
    }
    return HKEY_CURRENT_USER;
}

} // namespace

void LoadScenario(const Scenario& scenario, const std::string&) {
    for (const ScenarioFile& file : scenario.files) WriteHostFile(file.path, file.bytes);
    HKEY open = nullptr;
    // Points into the caller's scenario, which does not change during the loop.
    const ScenarioValue* open_for = nullptr;
    for (const ScenarioValue& value : scenario.values) {
        if (open_for == nullptr || open_for->root != value.root || open_for->key != value.key) {
            if (open != nullptr) RegCloseKey(open);
            open = nullptr;
            if (RegCreateKeyExA(root_key(value.root), value.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_SET_VALUE, nullptr, &open, nullptr) != ERROR_SUCCESS) {
                throw std::runtime_error("cannot create " + value.key);
            }
            open_for = &value;
        }
        // A null name addresses the key's default value. The size counts the closing NUL, as
        // REG_SZ data requires.
        if (RegSetValueExA(open, value.is_default ? nullptr : value.name.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(value.text.c_str()),
                           static_cast<DWORD>(value.text.size() + 1)) != ERROR_SUCCESS) {
            throw std::runtime_error("cannot set a value of " + value.key);
        }
    }
    if (open != nullptr) RegCloseKey(open);
}

} // namespace vandrel::bench
