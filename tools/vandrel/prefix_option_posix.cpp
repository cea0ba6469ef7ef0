// The prefix on the POSIX build: named by --prefix or the environment, or the default folder.
#include <cstdlib>
#include <filesystem>

#include "prefix_option.h"

namespace vandrel::tool {
namespace {

// Treats a variable set to nothing as unset, so an empty VANDREL_PREFIX lets WINEPREFIX be
// considered.
const char* non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// A folder that is there, or (allowed_missing) one that is not there at all.
bool usable(const std::string& folder, const std::string& source, bool allowed_missing, std::string& error) {
    namespace fs = std::filesystem;
    // The error_code form reports a failed lookup without throwing. Links are followed, so a link
    // to a folder passes as a folder.
    std::error_code code;
    const fs::file_status status = fs::status(folder, code);
    if (fs::is_directory(status)) return true;
    // Something other than a folder is refused even for the default location, where only absence
    // is allowed.
    if (fs::exists(status)) {
        error = "prefix " + folder + " (" + source + ") is not a folder";
        return false;
    }
    if (!allowed_missing) {
        error = "prefix " + folder + " (" + source + ") does not exist";
        return false;
    }
    return true;
}

} // namespace

bool PrefixOptionSupported() { return true; }

bool ChoosePrefix(const std::string& option, std::string& error) {
    std::string folder;
    std::string source;
    // Stays true for a folder the user named and turns false for the two defaults. It is passed on
    // negated as allowed_missing, so only a default may be absent.
    bool named = true;
    if (!option.empty()) {
        folder = option;
        source = "from --prefix";
    } else if (const char* prefix = non_empty_env("VANDREL_PREFIX")) {
        folder = prefix;
        source = "from VANDREL_PREFIX";
    } else if (const char* wine = non_empty_env("WINEPREFIX")) {
        folder = wine;
        source = "from WINEPREFIX";
    } else if (const char* data = non_empty_env("XDG_DATA_HOME")) {
        // With XDG_DATA_HOME set to /data the folder is /data/vandrel, and HOME is not consulted.
        folder = std::string(data) + "/vandrel";
        source = "the default below XDG_DATA_HOME";
        named = false;
    } else if (const char* home = non_empty_env("HOME")) {
        folder = std::string(home) + "/.local/share/vandrel";
        source = "the default below HOME";
        named = false;
    } else {
        error = "no prefix to work on: HOME and XDG_DATA_HOME are not set; name one with --prefix, "
                "VANDREL_PREFIX or WINEPREFIX";
        return false;
    }
    if (!usable(folder, source, !named, error)) return false;
    // The last argument overwrites an existing value, so a folder given by --prefix wins over an
    // inherited VANDREL_PREFIX. Nothing is set when the check above fails.
    setenv("VANDREL_PREFIX", folder.c_str(), 1);
    return true;
}

} // namespace vandrel::tool
