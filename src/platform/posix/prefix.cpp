// POSIX stand-in: the prefix folder, chosen from the environment at every call.
#include "platform/posix/prefix.h"

#include <cstdlib>

namespace vandrel::posix {
namespace {

const char* non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

std::string current_prefix() {
    if (const char* prefix = non_empty_env("VANDREL_PREFIX")) {
        return without_trailing_slashes(prefix);
    }
    if (const char* prefix = non_empty_env("WINEPREFIX")) {
        return without_trailing_slashes(prefix);
    }
    if (const char* data = non_empty_env("XDG_DATA_HOME")) {
        return without_trailing_slashes(data) + "/vandrel";
    }
    const char* home = non_empty_env("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/vandrel";
}

} // namespace vandrel::posix
