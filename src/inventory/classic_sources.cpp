// The classic discovery and the stored list as sources of the inventory: both
// read through the core's own functions, and nothing is stored.
#include <vector>

#include "inventory/sources.h"
#include "list/browser_list.h"

namespace vandrel::inventory {
namespace {

// ANSI code page text to UTF-16; empty when it does not convert.
WideString from_ansi(const char* text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 1) return {};
    std::vector<WCHAR> wide(static_cast<std::size_t>(length));
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length) != length) return {};
    return WideString(wide.data());
}

} // namespace

void AddClassic(Candidates& out) {
    // The probes offer what they find to a list of our own, which is then dropped.
    BrowserPathList list;
    DiscoverInstalledBrowsers(list);
    for (const std::string& entry : list) {
        WideString path = PathOfValue(from_ansi(entry.c_str()));
        if (!path.empty()) out.push_back({std::move(path), Source::kClassic, std::nullopt, std::string()});
    }
}

void AddStored(Candidates& out) {
    StoredPathReader reader;
    KString text;
    while (reader.Next(text)) {
        WideString path = PathOfValue(from_ansi(text));
        if (!path.empty()) out.push_back({std::move(path), Source::kStored, std::nullopt, std::string()});
    }
}

} // namespace vandrel::inventory
