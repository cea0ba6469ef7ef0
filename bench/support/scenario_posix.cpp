// Loads the realistic prefix on POSIX: copies the booted hives, then appends the scenario's
// keys in the format that Wine writes (a key may stand anywhere in the file).
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include "support/scenario.h"
#include "support/world.h"

namespace vandrel::bench {
namespace {

// Turns the scenario into text sections of the Wine registry files. LoadScenario first puts the
// booted hives in place, then writes the files, groups the values by key and appends one section
// per key to system.reg or user.reg. The copy has to come before the append, since it overwrites
// the hive. Value names and texts are escaped here by a backslash before each backslash and quote.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// Key names stand between brackets, so brackets are escaped as well as backslashes; quotes stay as
// they are.
std::string key_name(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '\\' || c == '[' || c == ']') out += '\\';
        out += c;
    }
    return out;
}

struct Section {
    std::string key;
    std::string lines;
};

// Appends the sections of one hive file, keys in the order of their first value.
void append_sections(const std::filesystem::path& file, const std::vector<Section>& sections) {
    constexpr long long kUnixTime = 1700000000;
    // Seconds since 1970 become 100-nanosecond units since 1601: (1700000000 + 11644473600) x
    // 10000000 = 133444736000000000, written in hex after #time=.
    const unsigned long long filetime = (static_cast<unsigned long long>(kUnixTime) + 11644473600ULL) * 10000000ULL;
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), " %lld\n#time=%llx\n", kUnixTime, filetime);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    for (const Section& section : sections) out << "\n[" << key_name(section.key) << "]" << stamp << section.lines;
    if (!out) throw std::runtime_error("cannot append to " + file.string());
}

} // namespace

void LoadScenario(const Scenario& scenario, const std::string& hive_folder) {
    namespace fs = std::filesystem;
    const fs::path prefix = PrefixFolder();
    for (const char* hive : {"system.reg", "user.reg", "userdef.reg"}) {
        const fs::path source = fs::path(hive_folder) / hive;
        // Overwriting drops the sections that an earlier load appended; a hive absent from the
        // source folder leaves the prefix's own file as it is.
        if (fs::exists(source)) fs::copy_file(source, prefix / hive, fs::copy_options::overwrite_existing);
    }
    for (const ScenarioFile& file : scenario.files) WriteHostFile(file.path, file.bytes);

    std::vector<Section> machine, user;
    std::map<std::string, std::size_t> machine_index, user_index;
    for (const ScenarioValue& value : scenario.values) {
        const bool is_user = value.root == Root::CurrentUser;
        // The file has no classes root of its own, so "htmlfile" goes to the machine hive as
        // "Software\Classes\htmlfile".
        const std::string key = value.root == Root::ClassesRoot ? "Software\\Classes\\" + value.key : value.key;
        auto& sections = is_user ? user : machine;
        auto& index = is_user ? user_index : machine_index;
        // The index holds positions rather than pointers, as push_back may move the sections.
        auto found = index.find(key);
        if (found == index.end()) {
            found = index.emplace(key, sections.size()).first;
            sections.push_back({key, ""});
        }
        std::string& lines = sections[found->second].lines;
        lines += value.is_default ? "@" : "\"" + escaped(value.name) + "\"";
        lines += "=\"" + escaped(value.text) + "\"\n";
    }
    append_sections(prefix / "system.reg", machine);
    append_sections(prefix / "user.reg", user);
}

} // namespace vandrel::bench
