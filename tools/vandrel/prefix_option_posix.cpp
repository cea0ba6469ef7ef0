// --prefix on the POSIX build: the folder becomes VANDREL_PREFIX for the call.
#include <cstdlib>
#include <filesystem>

#include "prefix_option.h"

namespace vandrel::tool {

bool PrefixOptionSupported() { return true; }

bool UsePrefix(const std::string& folder, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code code;
    const fs::path path(folder);
    if (folder.empty()) {
        error = "--prefix needs a folder";
        return false;
    }
    if (fs::exists(path, code) && !fs::is_directory(path, code)) {
        error = "prefix " + folder + " is not a folder";
        return false;
    }
    const fs::path parent = fs::absolute(path, code).parent_path();
    if (!fs::exists(path, code) && !fs::is_directory(parent, code)) {
        error = "prefix " + folder + " does not exist, nor does the folder it would be made in";
        return false;
    }
    setenv("VANDREL_PREFIX", folder.c_str(), 1);
    return true;
}

} // namespace vandrel::tool
