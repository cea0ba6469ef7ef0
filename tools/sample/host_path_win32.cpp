// The sample on Windows (under Wine): the files go to the system's own C: drive.
#include "host_path.h"

namespace vandrel::sample {

bool UsePrefix(int argc, char**, std::string& error) {
    if (argc != 1) {
        error = "usage: vandrel_make_sample [--reg-files FOLDER] (run it under Wine with WINEPREFIX set)";
        return false;
    }
    return true;
}

std::filesystem::path HostPath(const std::string& windows_path) { return std::filesystem::u8path(windows_path); }

} // namespace vandrel::sample
