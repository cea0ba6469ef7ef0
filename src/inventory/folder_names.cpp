// Folder listings for the inventory: one search of a folder, then any number of cheap checks.
#include "inventory/folder_names.h"

#include <memory>
#include <type_traits>

namespace vandrel::inventory {
namespace {

struct CloseSearch {
    void operator()(HANDLE search) const { FindClose(search); }
};
using SearchHolder = std::unique_ptr<std::remove_pointer_t<HANDLE>, CloseSearch>;

bool is_ascii(WCHAR c) { return c < 0x80; }

WCHAR ascii_lower(WCHAR c) { return c >= 'A' && c <= 'Z' ? static_cast<WCHAR>(c + ('a' - 'A')) : c; }

bool all_ascii(const WideString& text) {
    for (WCHAR c : text) {
        if (!is_ascii(c)) return false;
    }
    return true;
}

WideString lowered(WideString text) {
    for (WCHAR& c : text) c = ascii_lower(c);
    return text;
}

bool is_plain(const WideString& name) {
    if (name.empty() || name == Wide(".") || name == Wide("..")) return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    return name.find('~') == WideString::npos;
}

// Equal but for ASCII case, where any character beyond ASCII matches any.
bool may_match(const WideString& listed, const WideString& name) {
    if (listed.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (is_ascii(listed[i]) && is_ascii(name[i]) && ascii_lower(listed[i]) != ascii_lower(name[i])) return false;
    }
    return true;
}

bool is_separator(WCHAR c) { return c == '\\' || c == '/'; }

} // namespace

std::optional<FolderNames> FolderNames::Read(const WideString& folder) {
    const WideString pattern = folder + Wide("\\*");
    WIN32_FIND_DATAW found;
    const HANDLE first = FindFirstFileW(pattern.c_str(), &found);
    if (first == INVALID_HANDLE_VALUE) return std::nullopt;
    const SearchHolder search(first);
    FolderNames names;
    do {
        const WideString name(found.cFileName);
        if (all_ascii(name)) {
            names.ascii_.insert(lowered(name));
        } else {
            names.others_.push_back(name);
        }
    } while (FindNextFileW(search.get(), &found));
    // A search cut short by an error says nothing of the names it did not reach.
    if (GetLastError() != ERROR_NO_MORE_FILES) return std::nullopt;
    return names;
}

bool FolderNames::MayHold(const WideString& name) const {
    if (!is_plain(name)) return true;
    if (all_ascii(name) && ascii_.count(lowered(name)) != 0) return true;
    if (!all_ascii(name)) {
        for (const WideString& listed : ascii_) {
            if (may_match(listed, name)) return true;
        }
    }
    for (const WideString& listed : others_) {
        if (may_match(listed, name)) return true;
    }
    return false;
}

std::optional<std::pair<WideString, WideString>> SplitLastName(const WideString& path) {
    std::size_t at = path.size();
    while (at > 0 && !is_separator(path[at - 1])) --at;
    if (at == 0 || at == path.size() || at < 2 || is_separator(path[at - 2])) return std::nullopt;
    return std::make_pair(path.substr(0, at - 1), path.substr(at));
}

} // namespace vandrel::inventory
