// The realistic prefix: the browsers and discovery entries of the sample prefix, 2,000 uninstall
// entries of which 20 are Netscape installs, padding keys that bring the machine hive to the
// size of a 64-bit Wine boot, and about 1 MB of other settings of the current user.
#ifndef VANDREL_BENCH_SCENARIO_H
#define VANDREL_BENCH_SCENARIO_H

#include <string>
#include <vector>

namespace vandrel::bench {

enum class Root { ClassesRoot, LocalMachine, CurrentUser };

struct ScenarioValue {
    Root root;
    std::string key;
    std::string name;          // empty with is_default: the key's default value
    bool is_default = false;
    std::string text;          // stored as REG_SZ
};

struct ScenarioFile {
    std::string path;          // "C:\..."
    std::string bytes;
};

struct Scenario {
    std::vector<ScenarioFile> files;
    std::vector<ScenarioValue> values;
};

// pad_keys: how many padding keys the machine hive gets beyond the scenario's own.
Scenario RealisticScenario(int pad_keys);

// Writes the files and the registry values into the current prefix: on POSIX as sections
// appended to the prefix's Wine registry files (copied from hive_folder first), under Wine
// through the registry calls.
void LoadScenario(const Scenario& scenario, const std::string& hive_folder);

} // namespace vandrel::bench

#endif
