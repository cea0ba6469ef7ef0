// The sample on POSIX: a prefix folder with drive_c and the dosdevices links that Wine makes.
#include <cstdlib>
#include <fstream>

#include "host_path.h"

namespace vandrel::sample {
namespace {
std::filesystem::path prefix_folder;
}

bool UsePrefix(int argc, char** argv, std::string& error) {
    if (argc != 2) {
        error = "usage: vandrel_make_sample [--reg-files FOLDER] PREFIX-FOLDER";
        return false;
    }
    namespace fs = std::filesystem;
    prefix_folder = fs::absolute(argv[1]);
    fs::create_directories(prefix_folder / "drive_c");
    fs::create_directories(prefix_folder / "dosdevices");
    if (!fs::exists(fs::symlink_status(prefix_folder / "dosdevices" / "c:"))) {
        fs::create_directory_symlink("../drive_c", prefix_folder / "dosdevices" / "c:");
    }
    if (!fs::exists(fs::symlink_status(prefix_folder / "dosdevices" / "z:"))) {
        fs::create_directory_symlink("/", prefix_folder / "dosdevices" / "z:");
    }
    // A prefix made afresh is a 64-bit one, as today's machines are; one that has a machine
    // hive keeps the kind it has.
    if (!fs::exists(prefix_folder / "system.reg")) {
        std::ofstream hive(prefix_folder / "system.reg", std::ios::binary);
        hive << "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n";
        if (!hive) {
            error = "can not write " + (prefix_folder / "system.reg").string();
            return false;
        }
    }
    setenv("VANDREL_PREFIX", prefix_folder.c_str(), 1);
    return true;
}

std::filesystem::path HostPath(const std::string& windows_path) {
    std::string relative = windows_path.substr(3); // after "C:\"
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    return prefix_folder / "drive_c" / std::filesystem::u8path(relative);
}

} // namespace vandrel::sample
