// A scenario of the oracle: machine state, a caller's list and calls, played by
// scenario_player on either build. Shared by the player's files.
#ifndef VANDREL_ORACLE_SCENARIO_H
#define VANDREL_ORACLE_SCENARIO_H

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/win32_api.h"
#include "support/registry_values.h"
#include "support/sandbox.h"

namespace vandrel::oracle {

using nlohmann::json;

// Where a Windows path "C:\..." lies for this build's file functions.
std::filesystem::path HostPath(const std::string& windows_path);

// Every folder and file of a scenario lies below this folder.
constexpr const char kScenarioRoot[] = "C:\\Oracle";

// Short names are spelled differently by the two builds, so scenarios name them
// by tokens: <<short:PATH>> is GetShortPathNameA of PATH, <<lshort:PATH>> the same
// lower-cased. Reports turn each spelling back into its token.
class ShortNames {
public:
    std::string Expand(const std::string& text);
    std::string Unexpand(std::string text) const;

private:
    std::vector<std::pair<std::string, std::string>> spellings_; // spelling, token
};

// The sub key names of a key, in enumeration order (registry values and key trees
// come from tests/support/registry_values.h and sandbox.h).
std::vector<std::string> SubKeys(HKEY root, const std::string& key);

// Removes what any scenario may have left: the probe keys, the store, the scenario folder.
void ResetMachine();
// Writes the scenario's files; returns what failed.
std::vector<std::string> WriteFiles(const json& scenario);
// Sets the scenario's registry values and stored list; returns what failed.
std::vector<std::string> SetRegistry(const json& scenario, ShortNames& names);

// Bytes as JSON text: each byte one code point (Latin-1), so any bytes compare exactly.
json Bytes(const std::string& bytes);
// The stored values Path0, Path1, ... as read back raw, and the key's value count.
json StoredValues(const ShortNames& names);

} // namespace vandrel::oracle

#endif
