// The identification table: version resource strings to browser families.
#include "inventory/browser_family.h"

#include <cstdint>

namespace vandrel::inventory {
namespace {

// Which strings a rule looks at.
enum Field : std::uint8_t {
    kProduct = 1,
    kCompany = 2,
    kDescription = 4,
    kFileName = 8,  // OriginalFilename and InternalName
};

struct Rule {
    const char* needle;  // lower-case ASCII, found anywhere in the string
    std::uint8_t fields;
    const char* family;  // null: no browser
};

constexpr std::uint8_t kNames = kProduct | kDescription | kFileName;

// First match wins. Helpers that ship beside a browser and carry its name come first.
constexpr Rule kRules[] = {
    {"webview", kNames, nullptr},
    {"update", kNames, nullptr},
    {"installer", kNames, nullptr},
    {"setup", kNames, nullptr},
    {"uninstall", kNames, nullptr},
    {"maintenance service", kNames, nullptr},
    {"crash", kNames, nullptr},
    {"helper", kNames, nullptr},
    {"notification", kNames, nullptr},
    {"elevation", kNames, nullptr},
    {"plugin", kNames, nullptr},
    {"proxy", kNames, nullptr},
    {"browser agent", kNames, nullptr},
    {"winebrowser", kNames, nullptr},
    {"wine browser", kNames, nullptr},
    // Gecko forks before Firefox, by name: they keep Mozilla's company name.
    {"tor browser", kNames, "tor"},
    {"librewolf", kNames | kCompany, "librewolf"},
    {"waterfox", kNames | kCompany, "waterfox"},
    {"pale moon", kNames, "pale-moon"},
    {"palemoon", kNames, "pale-moon"},
    {"moonchild", kCompany, "pale-moon"},
    {"seamonkey", kNames, "seamonkey"},
    {"firefox", kNames, "firefox"},
    {"netscape", kNames | kCompany, "netscape"},
    // Chromium forks before Chromium and Chrome.
    {"yandex", kNames | kCompany, "yandex"},
    {"vivaldi", kNames | kCompany, "vivaldi"},
    {"brave", kNames | kCompany, "brave"},
    {"opera", kNames | kCompany, "opera"},
    {"microsoft edge", kProduct | kDescription, "edge"},
    {"msedge", kFileName, "edge"},
    {"chromium", kNames | kCompany, "chromium"},
    {"google chrome", kProduct | kDescription, "chrome"},
    {"internet explorer", kProduct | kDescription, "ie"},
    {"iexplore", kFileName, "ie"},
};

bool rule_matches(const Rule& rule, const VersionStrings& lower) {
    auto holds = [&rule](const WideString& text) { return HoldsAscii(text, rule.needle); };
    return ((rule.fields & kProduct) != 0 && holds(lower.product)) ||
           ((rule.fields & kCompany) != 0 && holds(lower.company)) ||
           ((rule.fields & kDescription) != 0 && holds(lower.description)) ||
           ((rule.fields & kFileName) != 0 && (holds(lower.original_filename) || holds(lower.internal_name)));
}

bool is_netscape(BROWSER browser) {
    return browser == BROWSER_NS_2 || browser == BROWSER_NS_3 || browser == BROWSER_NS_4_0 ||
           browser == BROWSER_NS_4_5 || browser == BROWSER_NS_6 || browser == BROWSER_NS_7;
}

} // namespace

FamilyMatch FamilyOf(const VersionStrings& strings, BROWSER classic) {
    const VersionStrings lower{ToLower(strings.product), ToLower(strings.company), ToLower(strings.description),
                               ToLower(strings.original_filename), ToLower(strings.internal_name)};
    for (const Rule& rule : kRules) {
        if (!rule_matches(rule, lower)) continue;
        if (rule.family == nullptr) return {FamilyKind::kNotBrowser, {}};
        return {FamilyKind::kBrowser, rule.family};
    }
    // A Microsoft 4 below 4.70 is no browser for the classic list either.
    if (classic == BROWSER_UNKNOWN || classic == BROWSER_MS_4_OLD) return {};
    return {FamilyKind::kBrowser, is_netscape(classic) ? "netscape" : "ie"};
}

} // namespace vandrel::inventory
