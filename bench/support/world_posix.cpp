// The benchmarks' prefix on POSIX: the folder that VANDREL_PREFIX names, as the library reads it.
#include <cstdlib>
#include <stdexcept>

#include "support/world.h"

namespace vandrel::bench {

// Resolves Windows paths to files below the prefix folder. HostPath calls PrefixFolder each time,
// so the variable is read and the folders and drive links are ensured on every lookup.
std::filesystem::path PrefixFolder() {
    const char* prefix = std::getenv("VANDREL_PREFIX");
    if (prefix == nullptr || *prefix == '\0') throw std::runtime_error("VANDREL_PREFIX is not set");
    namespace fs = std::filesystem;
    const fs::path folder = fs::absolute(prefix);
    fs::create_directories(folder / "drive_c");
    fs::create_directories(folder / "dosdevices");
    // Looks at the link itself, so a dangling one still counts as present and is not created
    // twice.
    if (!fs::exists(fs::symlink_status(folder / "dosdevices" / "c:"))) {
        fs::create_directory_symlink("../drive_c", folder / "dosdevices" / "c:");
    }
    if (!fs::exists(fs::symlink_status(folder / "dosdevices" / "z:"))) {
        fs::create_directory_symlink("/", folder / "dosdevices" / "z:");
    }
    return folder;
}

std::filesystem::path HostPath(const std::string& windows_path) {
    // Drops three characters whatever the drive letter; a shorter path throws.
    std::string relative = windows_path.substr(3); // after "C:\"
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    return PrefixFolder() / "drive_c" / relative;
}

} // namespace vandrel::bench
