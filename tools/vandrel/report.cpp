// Printing paths and their classification.
#include "report.h"

#include <nlohmann/json.hpp>

#include "ansi_text.h"
#include "browser_names.h"

namespace vandrel::tool {
namespace {
// No minor version is above 65535, so this value left in place means none was written.
constexpr std::uint32_t kNoMinor = 0xFFFFFFFFu;
} // namespace

// The marker is put in before the call and compared afterwards: if it is still there, no minor was
// handed back. A minor of 0 therefore counts as present. When has_minor is false, the minor field
// still holds the marker and must not be printed.
Classified Classify(const std::string& path) {
    std::uint32_t minor = kNoMinor;
    const BROWSER browser = GetBrowserVersion(path.c_str(), &minor);
    return Classified{path, browser, minor != kNoMinor, minor};
}

void PrintPaths(std::ostream& out, const BrowserPathList& list) {
    for (const std::string& path : list) {
        out << AnsiToUtf8(path) << '\n';
    }
}

void PrintClassified(std::ostream& out, const std::vector<Classified>& items) {
    for (const Classified& item : items) {
        out << AnsiToUtf8(item.path) << ": " << BrowserName(item.browser) << " (" << static_cast<int>(item.browser) << ")";
        if (item.has_minor) {
            out << ", minor " << item.minor;
        }
        out << '\n';
    }
}

void PrintJson(std::ostream& out, const std::vector<Classified>& items) {
    // The ordered type keeps the keys in insertion order: path, browser, number, then minor.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const Classified& item : items) {
        // The path must be UTF-8 by this point, since dump throws on a string that is not.
        nlohmann::ordered_json entry = {{"path", AnsiToUtf8(item.path)},
                                {"browser", BrowserName(item.browser)},
                                {"number", static_cast<int>(item.browser)}};
        if (item.has_minor) {
            entry["minor"] = item.minor;
        }
        array.push_back(entry);
    }
    // Indents by two spaces; an empty list prints as [].
    out << array.dump(2) << '\n';
}

} // namespace vandrel::tool
