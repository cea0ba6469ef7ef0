// POSIX stand-in: the prefix folder, chosen from the environment at every call.
#include "platform/posix/prefix.h"

#include <cstdlib>
#include <cstring>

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

// The variables in the order they are asked; the first one set (and not empty) decides.
constexpr const char* kVariables[] = {"VANDREL_PREFIX", "WINEPREFIX", "XDG_DATA_HOME", "HOME"};
constexpr int kNone = 4;

std::string prefix_from(int which, const std::string& value) {
    switch (which) {
    case 0:
    case 1: return without_trailing_slashes(value);
    case 2: return without_trailing_slashes(value) + "/vandrel";
    default: return value + "/.local/share/vandrel";
    }
}

// What the last call in this thread found: which variable, its text and the prefix made of it.
struct Chosen {
    int which = -1;
    std::string value;
    std::string prefix;
};

} // namespace

const std::string& current_prefix() {
    thread_local Chosen last;
    int which = kNone;
    const char* value = "";
    for (int i = 0; i < kNone; ++i) {
        if (const char* set = non_empty_env(kVariables[i])) {
            which = i;
            value = set;
            break;
        }
    }
    // The variable and its text are compared, not the pointer only: a caller may have
    // changed the text in place.
    if (which != last.which || std::strcmp(last.value.c_str(), value) != 0) {
        last.value = value;
        last.prefix = prefix_from(which, last.value);
        last.which = which;
    }
    return last.prefix;
}

} // namespace vandrel::posix
