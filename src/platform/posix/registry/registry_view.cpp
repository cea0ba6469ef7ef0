// POSIX stand-in: the predefined roots, the two registry views of a 64-bit prefix and symbolic-link keys.
#include "platform/posix/registry/registry_view.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/posix/registry/registry_text.h"
#include "platform/posix/text/case_fold.h"

namespace vandrel::posix::reg {
namespace {

std::vector<std::u16string_view> split(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    if (path.empty()) return parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t stop = std::min(path.find(u'\\', start), path.size());
        parts.push_back(path.substr(start, stop - start));
        start = stop + 1;
    }
    return parts;
}

// The number of parts split() would give.
std::size_t parts_of(std::u16string_view path) {
    return path.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(path.begin(), path.end(), u'\\'));
}

std::u16string join(const std::vector<std::u16string_view>& parts, std::size_t from = 0) {
    std::u16string path;
    for (std::size_t i = from; i < parts.size(); ++i) {
        if (!path.empty()) path += u'\\';
        path += parts[i];
    }
    return path;
}

bool same_name(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold_lower(a[i]) != fold_lower(b[i])) return false;
    }
    return true;
}

// The class keys that each view has for itself; the rest of Software\Classes is shared.
bool per_view_class_key(std::u16string_view name) {
    static constexpr std::u16string_view kPerView[] = {u"CLSID", u"DirectShow", u"Interface", u"Media Type",
                                                       u"MediaFoundation"};
    for (auto per_view : kPerView) {
        if (same_name(name, per_view)) return true;
    }
    return false;
}

// The 32-bit view of a machine path whose parts from `named` on were named by the caller.
std::u16string redirected(std::u16string path, std::size_t named) {
    // Only the first three parts are ever redirected; past them the caller named none of those.
    if (named > 2) return path;
    auto parts = split(path);
    if (parts.empty() || !same_name(parts[0], u"Software")) return std::u16string(path);
    // HKLM\Software itself, named by the caller, is the 32-bit view's Software key.
    if (parts.size() == 1) return named == 0 ? std::u16string(parts[0]) + u"\\Wow6432Node" : std::u16string(path);
    if (same_name(parts[1], u"Wow6432Node")) return std::u16string(path);
    if (!same_name(parts[1], u"Classes")) {
        if (named > 1) return std::u16string(path);
        parts.insert(parts.begin() + 1, u"Wow6432Node");
        return join(parts);
    }
    if (parts.size() < 3 || named > 2 || same_name(parts[2], u"Wow6432Node") || !per_view_class_key(parts[2])) {
        return std::u16string(path);
    }
    parts.insert(parts.begin() + 2, u"Wow6432Node");
    return join(parts);
}

// A link target "\Registry\Machine\X" as a path of the machine hive.
std::optional<std::u16string> machine_path(std::u16string_view target) {
    constexpr std::u16string_view kMachine = u"\\Registry\\Machine";
    if (target.size() < kMachine.size() || !same_name(target.substr(0, kMachine.size()), kMachine)) {
        return std::nullopt;
    }
    target.remove_prefix(kMachine.size());
    if (!target.empty() && target.front() != u'\\') return std::nullopt;
    while (!target.empty() && target.front() == u'\\') target.remove_prefix(1);
    while (!target.empty() && target.back() == u'\\') target.remove_suffix(1);
    return std::u16string(target);
}

// The path with every link key on the way replaced by its target; nullopt after too many links.
std::optional<std::u16string> followed(const Hive& hive, std::u16string path) {
    for (int hops = 0; hops < 16; ++hops) {
        const auto link = hive.first_link(path);
        if (!link) return path;
        const auto inside = machine_path(link->second);
        if (!inside) return path; // a link out of this hive is left as the key it is
        const std::u16string rest = link->first < path.size() ? path.substr(link->first + 1) : std::u16string();
        path = rest.empty() ? *inside : inside->empty() ? rest : *inside + u'\\' + rest;
    }
    return std::nullopt;
}

} // namespace

std::size_t find_separator(std::u16string_view path, std::size_t from) {
    // Four units at a time: a unit equal to '\' is a zero lane of word ^ separators, and
    // (x - ones) & ~x & high is not zero exactly when x has a zero lane.
    constexpr std::uint64_t kOnes = 0x0001000100010001u;
    constexpr std::uint64_t kHigh = 0x8000800080008000u;
    constexpr std::uint64_t kSeparators = kOnes * u'\\';
    std::size_t at = from;
    for (; at + 4 <= path.size(); at += 4) {
        std::uint64_t word = 0;
        std::memcpy(&word, path.data() + at, sizeof word);
        const std::uint64_t x = word ^ kSeparators;
        if (((x - kOnes) & ~x & kHigh) != 0) break;
    }
    for (; at < path.size(); ++at) {
        if (path[at] == u'\\') return at;
    }
    return std::u16string_view::npos;
}

std::optional<KeyLocation> predefined_root(HKEY root) {
    if (root == HKEY_CLASSES_ROOT) return KeyLocation{HiveId::machine, u"Software\\Classes"};
    if (root == HKEY_CURRENT_USER) return KeyLocation{HiveId::user, u""};
    if (root == HKEY_LOCAL_MACHINE) return KeyLocation{HiveId::machine, u""};
    return std::nullopt;
}

std::optional<KeyLocation> below(const KeyLocation& base, std::u16string_view sub_key) {
    std::u16string_view sub = sub_key;
    // One leading separator and any trailing ones are tolerated, as Windows does.
    if (!sub.empty() && sub.front() == u'\\') sub.remove_prefix(1);
    while (!sub.empty() && sub.back() == u'\\') sub.remove_suffix(1);
    // No empty part: no separator first, none right after another (nor last, as trimmed).
    for (std::size_t at = find_separator(sub); at != std::u16string_view::npos; at = find_separator(sub, at + 1)) {
        if (at == 0 || sub[at + 1] == u'\\') return std::nullopt;
    }
    // The path is built in one allocation.
    std::optional<KeyLocation> location(std::in_place);
    location->hive = base.hive;
    location->path.reserve(base.path.size() + 1 + sub.size());
    location->path = base.path;
    if (!sub.empty()) {
        if (!location->path.empty()) location->path += u'\\';
        location->path += sub;
    }
    return location;
}

std::optional<KeyLocation> locate(const KeyLocation& base, std::u16string_view sub_key, REGSAM access,
                                  const Hive& hive) {
    auto location = below(base, sub_key);
    if (!location || location->hive != HiveId::machine) return location;
    if (hive.win64() && (access & KEY_WOW64_64KEY) == 0) {
        location->path = redirected(std::move(location->path), parts_of(base.path));
    }
    auto path = followed(hive, std::move(location->path));
    if (!path) return std::nullopt;
    location->path = std::move(*path);
    return location;
}

} // namespace vandrel::posix::reg
