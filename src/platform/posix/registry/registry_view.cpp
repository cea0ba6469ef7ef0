// POSIX stand-in: the predefined roots and the 32-bit view of a 64-bit prefix's machine hive.
#include "platform/posix/registry/registry_view.h"

#include <vector>

#include "platform/posix/text/codepage.h"
#include "platform/posix/registry/registry_text.h"

namespace vandrel::posix::reg {
namespace {

std::vector<std::u16string_view> split(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t stop = std::min(path.find(u'\\', start), path.size());
        parts.push_back(path.substr(start, stop - start));
        start = stop + 1;
    }
    return parts;
}

bool same_name(std::u16string_view a, std::u16string_view b) { return fold_name(a) == fold_name(b); }

} // namespace

std::optional<KeyLocation> predefined_root(HKEY root) {
    if (root == HKEY_CLASSES_ROOT) return KeyLocation{HiveId::machine, u"Software\\Classes"};
    if (root == HKEY_CURRENT_USER) return KeyLocation{HiveId::user, u""};
    if (root == HKEY_LOCAL_MACHINE) return KeyLocation{HiveId::machine, u""};
    return std::nullopt;
}

std::optional<KeyLocation> below(const KeyLocation& base, const char* sub_key) {
    std::u16string sub = ansi_to_utf16(sub_key != nullptr ? sub_key : "");
    // One leading separator and any trailing ones are tolerated, as Windows does.
    if (!sub.empty() && sub.front() == u'\\') sub.erase(0, 1);
    while (!sub.empty() && sub.back() == u'\\') sub.pop_back();
    if (sub.find(u"\\\\") != std::u16string::npos || (!sub.empty() && sub.front() == u'\\')) return std::nullopt;
    KeyLocation location = base;
    if (!sub.empty()) location.path = location.path.empty() ? sub : location.path + u'\\' + sub;
    return location;
}

std::u16string redirected(std::u16string_view path, bool win64) {
    if (!win64 || path.empty()) return std::u16string(path);
    const auto parts = split(path);
    if (!same_name(parts[0], u"Software")) return std::u16string(path);
    if (parts.size() == 1) return std::u16string(parts[0]) + u"\\Wow6432Node";
    if (same_name(parts[1], u"Wow6432Node")) return std::u16string(path);
    const std::size_t rest = parts[0].size() + 1 + parts[1].size();
    if (same_name(parts[1], u"Classes")) {
        static constexpr std::u16string_view kRedirected[] = {u"CLSID", u"AppID", u"Interface", u"TypeLib"};
        if (parts.size() < 3) return std::u16string(path);
        for (auto name : kRedirected) {
            if (same_name(parts[2], name)) {
                return std::u16string(path.substr(0, rest)) + u"\\Wow6432Node" + std::u16string(path.substr(rest));
            }
        }
        return std::u16string(path);
    }
    return std::u16string(parts[0]) + u"\\Wow6432Node\\" + std::u16string(path.substr(parts[0].size() + 1));
}

} // namespace vandrel::posix::reg
