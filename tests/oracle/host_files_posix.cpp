// Scenario files on POSIX: drive C: is the drive_c folder of the prefix in VANDREL_PREFIX.
#include <cstdlib>
#include <stdexcept>

#include "scenario.h"

namespace vandrel::oracle {

std::filesystem::path HostPath(const std::string& windows_path) {
    const char* prefix = std::getenv("VANDREL_PREFIX");
    if (prefix == nullptr || windows_path.size() < 3 || (windows_path[0] != 'C' && windows_path[0] != 'c') ||
        windows_path.compare(1, 2, ":\\") != 0) {
        throw std::runtime_error("not a path on C: of VANDREL_PREFIX: " + windows_path);
    }
    std::string relative = windows_path.substr(3);
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    return std::filesystem::path(prefix) / "drive_c" / relative;
}

} // namespace vandrel::oracle
