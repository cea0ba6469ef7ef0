// Folder listings for the inventory: one search of a folder, then any number of cheap checks.
#include "inventory/folder_names.h"

#include <algorithm>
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

bool all_ascii(WideView text) { return std::all_of(text.begin(), text.end(), is_ascii); }

// Ordered as the lower-cased names are.
bool before(WideView a, WideView b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](WCHAR x, WCHAR y) { return ascii_lower(x) < ascii_lower(y); });
}

bool is_plain(WideView name) {
    if (name.empty() || name == WideView(VANDREL_WIDE(".")) || name == WideView(VANDREL_WIDE(".."))) return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    return name.find('~') == WideView::npos;
}

// Equal but for ASCII case, where any character beyond ASCII matches any.
bool may_match(WideView listed, WideView name) {
    if (listed.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (is_ascii(listed[i]) && is_ascii(name[i]) && ascii_lower(listed[i]) != ascii_lower(name[i])) return false;
    }
    return true;
}

bool is_separator(WCHAR c) { return c == '\\' || c == '/'; }

} // namespace

std::optional<FolderNames> FolderNames::Read(const WideString& folder) {
    const WideString pattern = folder + VANDREL_WIDE("\\*");
    WIN32_FIND_DATAW found;
    const HANDLE first = FindFirstFileW(pattern.c_str(), &found);
    if (first == INVALID_HANDLE_VALUE) return std::nullopt;
    const SearchHolder search(first);
    FolderNames names;
    do {
        WideString name(found.cFileName);
        if (all_ascii(name)) {
            std::transform(name.begin(), name.end(), name.begin(), ascii_lower);
            names.ascii_.push_back(std::move(name));
        } else {
            names.others_.push_back(std::move(name));
        }
    } while (FindNextFileW(search.get(), &found));
    // A search cut short by an error says nothing of the names it did not reach.
    if (GetLastError() != ERROR_NO_MORE_FILES) return std::nullopt;
    std::sort(names.ascii_.begin(), names.ascii_.end());
    return names;
}

bool FolderNames::MayHold(WideView name) const {
    if (!is_plain(name)) return true;
    if (all_ascii(name)) {
        const auto at = std::lower_bound(ascii_.begin(), ascii_.end(), name,
                                         [](const WideString& listed, WideView wanted) { return before(listed, wanted); });
        if (at != ascii_.end() && may_match(*at, name)) return true;
    } else if (std::any_of(ascii_.begin(), ascii_.end(), [name](const WideString& listed) { return may_match(listed, name); })) {
        return true;
    }
    return std::any_of(others_.begin(), others_.end(), [name](const WideString& listed) { return may_match(listed, name); });
}

std::optional<std::size_t> LastNameAt(WideView path) {
    std::size_t at = path.size();
    while (at > 0 && !is_separator(path[at - 1])) --at;
    if (at < 2 || at == path.size() || is_separator(path[at - 2])) return std::nullopt;
    return at;
}

} // namespace vandrel::inventory
