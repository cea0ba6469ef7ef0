// POSIX stand-in: resolution of Windows paths to files of the prefix (drive links, case-insensitive names).
#include "platform/posix/path_resolve.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/posix/codepage.h"
#include "platform/posix/prefix.h"
#include "platform/posix/syscalls.h"

namespace vandrel::posix {
namespace {

// Turns an ANSI Windows path into a path on disk by walking its components from the drive's root
// folder, each lookup starting in the folder the previous one found. The first name that is
// missing ends the walk without a result. A path starting with '/' skips the walk and is only
// converted and tested. Existence is tested with stat, which follows symbolic links, so a dangling
// link counts as missing.
bool exists(const std::string& path) {
    struct stat info {};
    return syscalls().stat(path.c_str(), &info) == 0;
}

// The link name uses the lower-case letter, so 'D' looks for dosdevices/d: in the prefix. Only
// drive c has a fallback folder; an empty string means there is no such drive.
std::string drive_root(char letter) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    const std::string prefix = current_prefix();
    const std::string link = prefix + "/dosdevices/" + lower + ":";
    if (exists(link)) {
        return link;
    }
    return lower == 'c' ? prefix + "/drive_c" : std::string();
}

// Folds ASCII letters only, after conversion to UTF-16; text that is not valid UTF-8 matches
// nothing.
bool equal_ignoring_case(const std::string& a, const std::string& b) {
    const auto wa = utf8_to_utf16(a);
    const auto wb = utf8_to_utf16(b);
    if (!wa || !wb || wa->size() != wb->size()) {
        return false;
    }
    for (std::size_t i = 0; i < wa->size(); ++i) {
        char16_t x = (*wa)[i];
        char16_t y = (*wb)[i];
        if (x < 0x80) x = static_cast<char16_t>(std::tolower(x));
        if (y < 0x80) y = static_cast<char16_t>(std::tolower(y));
        if (x != y) return false;
    }
    return true;
}

std::optional<std::string> find_in_folder(const std::string& folder, const std::string& name) {
    // An exact spelling wins over names differing in case and saves reading the folder.
    if (exists(folder + "/" + name)) {
        return folder + "/" + name;
    }
    DIR* dir = syscalls().opendir(folder.c_str());
    if (dir == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (struct dirent* entry = syscalls().readdir(dir)) {
        if (equal_ignoring_case(entry->d_name, name)) {
            // The name is copied before closedir, which ends the life of the entry.
            found = folder + "/" + entry->d_name;
            break;
        }
    }
    syscalls().closedir(dir);
    return found;
}

} // namespace

std::optional<std::string> resolve_existing(std::string_view ansi_path) {
    std::string path;
    std::string_view rest;
    if (!ansi_path.empty() && ansi_path[0] == '/') {
        path = ansi_to_utf8(ansi_path);
        return exists(path) ? std::optional<std::string>(path) : std::nullopt;
    }
    if (ansi_path.size() < 2 || ansi_path[1] != ':' || !std::isalpha(static_cast<unsigned char>(ansi_path[0]))) {
        return std::nullopt;
    }
    path = drive_root(ansi_path[0]);
    if (path.empty()) {
        return std::nullopt;
    }
    rest = ansi_path.substr(2);
    std::size_t start = 0;
    // For "\Games\a.txt" the pieces are "", "Games" and "a.txt"; start then becomes 13, past the
    // size of 12. Empty pieces from leading, doubled or trailing separators are skipped.
    while (start <= rest.size()) {
        std::size_t end = rest.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = rest.size();
        const std::string component = ansi_to_utf8(rest.substr(start, end - start));
        if (!component.empty() && component != ".") {
            auto next = find_in_folder(path, component);
            if (!next) {
                return std::nullopt;
            }
            path = *next;
        }
        start = end + 1;
    }
    // A bare "C:" reaches this with no component looked up, and the drive_c fallback has not been
    // tested yet.
    return exists(path) ? std::optional<std::string>(path) : std::nullopt;
}

} // namespace vandrel::posix
